// The column tables of NDBC's text files, in all their layouts:
//
//   current   "#YY  MM DD hh mm  .0200  .0325 ..."  (units lines with "#" may
//             follow; four-digit years; a minute column)
//   older     "YYYY MM DD hh   .030   .040 ..."     (no "#", no minute column)
//   oldest    "YY MM DD hh   .030 ..."              (two-digit years)
//   realtime  "#YY  MM DD hh mm Sep_Freq  < spec_1 (freq_1) ... >" and the like:
//             newest row first, every band value followed by its frequency
//             in parentheses ("0.218 (0.068)"), so each row names its bands
//
// The header line names the columns after the date: band frequencies in the
// historical spectral files, quantities (WDIR, WSPD, ...) in the standard
// met files, the kind of value in the realtime spectral files. The rows are
// read one at a time, so a file of any length takes the memory of one row.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ingest/clock.hpp"
#include "ingest/decimal.hpp"
#include "ingest/file_name.hpp"
#include "ingest/text_input.hpp"

namespace buoyspec::import {

struct TableLayout {
  Layout layout = Layout::Historical;
  // The kind the header tells (met columns, a realtime spectral header);
  // nothing for a historical spectral header, which names frequencies only.
  std::optional<Kind> kind;
  bool summary = false;           // the realtime spectral summary (WVHT SwH SwP ...)
  std::size_t date_columns = 0;   // 4 or 5
  bool separation_column = false;  // realtime density: the separation frequency first
  std::vector<std::string> columns;  // historical: the header's names after the date
  std::vector<std::string> header;   // all its words, to pass over a repeated header
};

// What a table's first line says; nothing when it is none of NDBC's headers.
std::optional<TableLayout> read_header(std::string_view line);

struct TableRow {
  Clock time;
  long line = 0;
  std::vector<std::optional<Decimal>> cells;  // one per value; "MM" reads as nothing
  std::vector<Decimal> freqs;                 // realtime spectral rows: each value's band (Hz)
  std::optional<Decimal> separation;          // realtime density rows: Sep_Freq (Hz), unless "MM"
};

// The bands of a row for messages: the header's column, or the frequency
// the realtime row gives.
std::string band_label(const TableLayout& layout, const TableRow& row, std::size_t band);

// Reads the rows after the header line from `in`, handing each to `sink`
// (the row is reused for the next one). Blank lines, "#" lines and repeats
// of the header are passed over. Throws RunError naming the file and line
// for a row with another number of values than the header names, a value
// that is not a number, a realtime value without its frequency, or an
// impossible date.
void read_rows(TextInput& in, const std::string& path, const TableLayout& layout,
               const std::function<void(const TableRow&)>& sink);

// The same, with the file decompressed and its rows read on a thread of
// their own, a block of rows ahead of `sink`, which gets them on the
// calling thread in the file's order: the same rows, and the same failure
// after the same rows. A failure of `sink` stops the reading.
void read_rows_ahead(TextInput& in, const std::string& path, const TableLayout& layout,
                     const std::function<void(const TableRow&)>& sink);

// A decimal as it is shown in messages ("0.29", "-1.5").
std::string text_of(const Decimal& d);

}  // namespace buoyspec::import
