/*
 * Turns the rows of one station's files into a time-ordered list with one Hour per archive hour.
 * Rows are gathered by minute, then put into buckets by archive_hour; in a bucket with spectra,
 * the spectral time nearest the full hour becomes the Hour's time, and the meteorological rows are
 * ranked against it. The Hours point into the StationData rather than copying its rows, so the
 * data must outlive them.
 */
#include "hours.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "errors.hpp"
#include "fields/run_error.hpp"

namespace buoyspec::import {
namespace {

struct HourParts {
  std::vector<std::int64_t> spectral_times;
  std::vector<const MetRow*> met;
};

// Nearer `target` first; of two equally near, the earlier.
bool nearer(std::int64_t a, std::int64_t b, std::int64_t target) {
  const std::int64_t da = std::llabs(a - target), db = std::llabs(b - target);
  return da != db ? da < db : a < b;
}

// Compares every row present with the first one; a null entry means that kind has no row at this
// time. Equal counts can hide different frequencies, so the message then says so in words.
void check_band_layouts(const Hour& hour) {
  const SpectralRow* first = nullptr;
  for (const SpectralRow* row : hour.spectral) {
    if (row == nullptr) continue;
    if (first == nullptr) {
      first = row;
      continue;
    }
    const std::vector<int>& mine = row->bands->freq_e4;
    const std::vector<int>& theirs = first->bands->freq_e4;
    if (mine != theirs)
      throw DataError(printable(row->file->path) + ": " + text_of(hour.time) + ": " +
                      std::to_string(mine.size()) + " bands, but " +
                      printable(first->file->path) + " has " + std::to_string(theirs.size()) +
                      (mine.size() == theirs.size()
                           ? " with other frequencies"
                           : "") +
                      " at the same time");
  }
}

}  // namespace

// The null test over all kinds comes first because the density row is dereferenced after it.
bool Hour::has_bands() const {
  for (const SpectralRow* row : spectral)
    if (row == nullptr) return false;
  return row(Kind::Density)->complete();
}

std::vector<Hour> assemble_hours(const StationData& data, std::vector<std::string>& notes) {
  std::map<std::int64_t, std::array<const SpectralRow*, 5>> by_time;
  // A new map entry starts with five null pointers, so kinds without a row at this minute stay
  // null.
  for (std::size_t k = 0; k < data.spectral.size(); ++k)
    for (const auto& [minutes, row] : data.spectral[k]) by_time[minutes][k] = &row;

  std::map<std::int64_t, HourParts> parts;
  for (const auto& [minutes, rows] : by_time)
    parts[archive_hour(minutes)].spectral_times.push_back(minutes);
  for (const auto& [minutes, row] : data.met) parts[archive_hour(minutes)].met.push_back(&row);

  std::vector<Hour> hours;
  hours.reserve(parts.size());
  std::size_t left_out = 0;
  for (auto& [start, part] : parts) {
    Hour hour;
    hour.start = start;
    const std::int64_t s = start;
    if (!part.spectral_times.empty()) {
      auto& times = part.spectral_times;
      // With the full hour at minute 600, 595 beats 610, and of 590 and 610 the earlier wins.
      hour.minutes =
          *std::min_element(times.begin(), times.end(),
                            [s](std::int64_t a, std::int64_t b) { return nearer(a, b, s); });
      left_out += times.size() - 1;
      hour.spectral = by_time.at(hour.minutes);
    } else {
      // A bucket exists only because a row was put in it, so without spectral times part.met is
      // not empty here.
      hour.minutes = (*std::min_element(part.met.begin(), part.met.end(),
                                        [s](const MetRow* a, const MetRow* b) {
                                          return nearer(a->minutes, b->minutes, s);
                                        }))
                         ->minutes;
    }
    hour.time = clock_of(hour.minutes);
    const std::int64_t t = hour.minutes;
    hour.met = std::move(part.met);
    // Nearness is now measured from the chosen time, not from the full hour.
    std::stable_sort(hour.met.begin(), hour.met.end(), [t](const MetRow* a, const MetRow* b) {
      return nearer(a->minutes, b->minutes, t);
    });
    check_band_layouts(hour);
    hours.push_back(std::move(hour));
  }
  if (left_out > 0)
    notes.push_back(std::to_string(left_out) +
                    " spectral time(s) left out: another spectral time of the same hour lies "
                    "nearer the full hour");
  return hours;
}

}  // namespace buoyspec::import
