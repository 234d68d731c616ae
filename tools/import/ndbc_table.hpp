// The column tables of NDBC's historical text files, in all their layouts:
//
//   current  "#YY  MM DD hh mm  .0200  .0325 ..."  (units lines with "#" may
//            follow; four-digit years; a minute column)
//   older    "YYYY MM DD hh   .030   .040 ..."     (no "#", no minute column)
//   oldest   "YY MM DD hh   .030 ..."              (two-digit years)
//
// The header line names the columns after the date: band frequencies in the
// spectral files, quantities (WDIR, WSPD, ...) in the standard met files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clock.hpp"
#include "decimal.hpp"
#include "file_name.hpp"

namespace buoyspec::import {

struct TableRow {
  Clock time;
  long line = 0;                              // line number in the file
  std::vector<std::optional<Decimal>> cells;  // one per column; "MM" reads as nothing
};

struct Table {
  std::string path;  // as given on the command line
  NdbcName name;
  std::vector<std::string> columns;  // header names after the date columns
  bool has_minute = false;
  std::vector<TableRow> rows;  // in file order
};

// Parses the lines of one file. Throws DataError naming the file and line
// for a missing or unknown header, a row with another number of values than
// the header names, a value that is not a number, or an impossible date.
Table parse_table(const std::string& path, const NdbcName& name,
                  const std::vector<std::string>& lines);

// Reads (plain or gzip) and parses one file.
Table read_table(const std::string& path, const NdbcName& name);

}  // namespace buoyspec::import
