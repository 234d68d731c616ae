// The archive hours of one station: NDBC's spectral rows of the five kinds
// matched by their date and time, the hours files gave whole, and the
// standard met rows of the same hour, all filed under the hour the tool
// counts them in (minutes 30-59 count as the next hour). Each becomes a
// common hour (archive_hour.hpp) when it is written, one at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ingest/archive_hour.hpp"
#include "ingest/station_data.hpp"

namespace buoyspec::import {

struct Hour {
  Clock time;                                    // written on every line of the hour
  std::int64_t minutes = 0;                      // of `time`
  std::int64_t start = 0;                        // the hour the tool counts the lines in (minutes)
  std::array<const SpectralRow*, 5> spectral{};  // rows at `time` (by spectral_index), or null
  const ArchiveHour* whole = nullptr;            // or the hour a file gave whole
  std::vector<const MetRow*> met;                // the met rows of the hour, nearest `time` first

  // The energy density is there with a value for every band: the hour has
  // spectral lines, its bands with their directions where the other four
  // kinds give them.
  bool has_bands() const;
  // All five spectral rows are there.
  bool directions_complete() const;
  const SpectralRow* row(Kind kind) const {
    return spectral[static_cast<std::size_t>(spectral_index(kind))];
  }
};

// The hours in time order. Each hour is one of the tool's hours:
// - its spectral time is that of the spectral rows or the whole hour
//   nearest the full hour (other spectral times of the same hour are left
//   out, with a note);
// - without spectral rows, the met row nearest the full hour gives the time;
// - the met rows of the hour are all kept, nearest the hour's time first
//   (the earlier of two equally near), so that each value can be taken
//   from the nearest row that has it.
// Throws RunError when rows of one time have different band frequencies,
// and when a whole hour has the time of spectral rows.
std::vector<Hour> assemble_hours(const StationData& data, std::vector<std::string>& notes);

// The notes on the hours without spectral lines (no energy density) and on
// the hours whose bands go without direction (no alpha1, alpha2, r1 or r2):
// which kinds they lack, and which of them no file gave.
void note_missing_kinds(const std::vector<Hour>& hours, const StationData& data,
                        std::vector<std::string>& notes);

// The common hour of `hour` into `out` (whose buffers are reused): the
// met values from the nearest met row that has each, the bands from the
// five spectral rows where the density is complete, and the kind of file
// they came from.
void fill_archive_hour(const Hour& hour, ArchiveHour& out);

// The kind of a file's layout.
std::optional<HourSource> source_of_layout(Layout layout);
// The kind of file an hour's bands came from: realtime when any of its rows
// came from a realtime file; none for an hour without spectral lines.
std::optional<HourSource> spectrum_source(const Hour& hour);

}  // namespace buoyspec::import
