// The importer's NetCDF readers run in a child process (fields/child_reader.hpp):
// the reader's work gets a `ChildIntake`, which has the calls a reader makes
// on the run's Intake and StationBuilder, and sends each as a message; the
// parent checks every message and makes the same calls on the real ones, so
// that every check of the builder, and every message naming the file, is
// the same as if the reader ran in the parent.
//
// Moving a reader into the child: wrap its body in read_in_child(path,
// intake, [&](ChildIntake& out) { ... }) and call `out` where it called
// `intake` and `intake.builder()`. Nothing of the netCDF library may be
// called outside such a body.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fields/child_reader.hpp"
#include "ingest/input_kinds.hpp"
#include "ingest/station_data.hpp"

namespace buoyspec::import {

class ChildIntake {
 public:
  explicit ChildIntake(ReplyChannel& channel) : channel_(channel) {}

  // As Intake's.
  void take_station(const std::string& station, const std::string& from);
  void take_position(const Position& position);

  // As StationBuilder's; a file and a layout are numbers the rows refer to.
  using FileId = std::uint32_t;
  using LayoutId = std::uint32_t;
  FileId open_spectral(const std::string& path, Kind kind, Layout layout, bool fractions);
  LayoutId layout_of(const std::vector<Decimal>& freqs, const std::vector<std::string>& labels,
                     const std::string& where);
  // A row at `minutes` since 1970 (line 0) with one cell per band.
  void add_spectral(FileId file, LayoutId bands, std::int64_t minutes, const std::vector<Cell>& cells);
  // `out_of_order`: the file's times were not in order, whichever rows of
  // them were sent.
  void close_spectral(FileId file, bool out_of_order);
  // An hour a file holds whole; its met values' files are `path`.
  void add_hour(const std::string& path, const ArchiveHour& hour);
  // Times of the file's that it did not send, another time of the same
  // hour lying nearer the full hour.
  void times_left_out(std::size_t count);

 private:
  ReplyChannel& channel_;
  MessageWriter message_;
  FileId files_ = 0;
  LayoutId layouts_ = 0;
};

// The limits of the importer's NetCDF children.
ChildLimits netcdf_child_limits();

// Runs `work` on the file `path` in a child and makes its calls on `intake`.
// Throws what the work throws, the builder's errors, and a RunError naming
// the file when the child fails.
void read_in_child(const std::string& path, Intake& intake,
                   const std::function<void(ChildIntake&)>& work);

// What a NetCDF file holds, for the kinds to recognise it by (read in a
// child).
struct NetCdfContents {
  std::optional<std::string> failure;  // the message when the library cannot read it
  std::vector<std::string> variables;  // the names of its variables
};
NetCdfContents netcdf_contents(const std::string& path);

}  // namespace buoyspec::import
