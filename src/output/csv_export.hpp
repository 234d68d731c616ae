// The CSV export: one file for the run (it has no frequency axis, so a
// change of band layout does not split it). A header row with the units,
// then a row per kept hour:
//   time (ISO 8601, UTC, the hour of the stamp), station, hs (4 sqrt(m0)),
//   tp, tm01, tm02, dm and dp (mean and peak direction, compass, coming
//   from), dspr (directional spread), wspd and wdir (the hour's 10-m wind),
//   quality (the hour's flags as an integer) and quality flags (their
//   words, separated by blanks; spectrum/quality_flags.hpp)
// and with option 2 the values of the *.dat row of the hour's set. A value
// the hour does not have is left empty: the parameters of an hour without a
// spectral set, the directions that bands without one leave undefined, a
// missing wind.
#pragma once

#include <memory>

#include "fields/text_sink.hpp"
#include "output/exports.hpp"

namespace buoyspec {

class CsvWriter {
 public:
  // `split`, `partitions`: the columns of the wind sea and swell, and of
  // the first kCsvPartitions watershed partitions (--partitions).
  // `source_flags`: the source's own flags of each hour (CDIP's primary and
  // secondary, for the hours kept with --keep-flagged), last.
  explicit CsvWriter(bool boundary_columns, bool split = false, bool partitions = false,
                     bool source_flags = false)
      : boundary_columns_(boundary_columns),
        split_(split),
        partitions_(partitions),
        source_flags_(source_flags) {}
  void write_head(TextSink& file) const;
  void write_hour(TextSink& file, const ExportHour& hour) const;

 private:
  bool boundary_columns_;
  bool split_, partitions_;
  bool source_flags_;
};

// The watershed partitions the CSV export gives columns to.
inline constexpr int kCsvPartitions = 3;

// The factory of the table's row (output/export_formats.cpp).
std::unique_ptr<HourExporter> make_csv_exporter(const ExportRequest& request,
                                                const ExportSettings& settings);

}  // namespace buoyspec
