/*
 * Sorts spectral rows, whole archive hours and met rows into the hours they are filed under,
 * settles on one spectral time for each hour, and fills the archive's record from it.
 * assemble_hours builds the list in time order and must run first; note_missing_kinds then reports
 * what the list lacks, and fill_archive_hour merges one entry into an ArchiveHour. The entries
 * point into the StationData they were made from, so that data must outlive them unchanged.
 * Contradictory input throws RunError, while spectral times that lose to a nearer one are only
 * counted in a note.
 */
#include "ingest/hours.hpp"

#include <algorithm>
#include <map>

#include "fields/run_error.hpp"

namespace buoyspec::import {
namespace {

// The candidates for one archive hour before a choice is made. An entry is created only when
// something is put in it, so at least one of the three members is filled.
struct HourParts {
  std::vector<std::int64_t> spectral_times;
  const ArchiveHour* whole = nullptr;
  std::vector<const MetRow*> met;
};

// Comparing each row with the first one present is enough, as equality carries over between the
// others. fill_bands relies on this check: it uses one band index for all five rows and takes the
// frequency from the density row alone.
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
      throw RunError(printable(row->file->path) + ": " + text_of(hour.time) + ": " +
                      std::to_string(mine.size()) + " bands, but " +
                      printable(first->file->path) + " has " + std::to_string(theirs.size()) +
                      (mine.size() == theirs.size()
                           ? " with other frequencies"
                           : "") +
                      " at the same time");
  }
}

// A whole hour at the time of spectral rows: the archive can take one.
void check_whole_hour(const ArchiveHour& whole, const std::array<const SpectralRow*, 5>& rows) {
  for (const SpectralRow* row : rows)
    if (row != nullptr)
      throw RunError(printable(*whole.bands_from) + ": " + text_of(whole.time) +
                      ": the spectra of this time are in " + printable(row->file->path) +
                      " as well");
}

// Where the kinds of file come from, for the notes on what is missing.
std::string sources_of(Kind kind) {
  return std::string(description_of(kind)) + " ('" + letter_of(kind) + "', " +
         realtime_extension(kind) + ")";
}

// A missing row and a missing value within a row look the same to the caller: both give nothing.
std::optional<Decimal> value_of(const SpectralRow* row, std::size_t band) {
  if (row == nullptr || !row->values[band].present) return std::nullopt;
  return row->values[band].value();
}

// An r value as a fraction: the file's value over 10^(2 - to_hundredths),
// exactly.
std::optional<Decimal> fraction_of(const SpectralRow* row, std::size_t band) {
  std::optional<Decimal> v = value_of(row, band);
  // Only the scale moves, so no digit is lost: with to_hundredths 0, a value of 85 becomes 85 at
  // scale 2, which is 0.85; with to_hundredths 2, 0.85 stays as it is.
  if (v) v->scale += 2 - row->file->to_hundredths;
  return v;
}

// Resets the band fields before the early return, so a reused `out` keeps no bands of an earlier
// hour. Without a complete density row the hour has no bands at all, even if directional rows
// exist.
void fill_bands(const Hour& hour, ArchiveHour& out) {
  out.bands.clear();
  out.lines = hour.has_bands();
  out.bands_from = nullptr;
  const SpectralRow* w = hour.row(Kind::Density);
  if (w == nullptr || !w->complete()) return;
  out.bands_from = &w->file->path;
  const SpectralRow* d = hour.row(Kind::Alpha1);
  const SpectralRow* i = hour.row(Kind::Alpha2);
  const SpectralRow* j = hour.row(Kind::R1);
  const SpectralRow* k = hour.row(Kind::R2);
  out.bands.resize(w->values.size());
  for (std::size_t b = 0; b < out.bands.size(); ++b) {
    HourBand& band = out.bands[b];
    band.freq_e4 = w->bands->freq_e4[b];
    band.energy = w->values[b].value();
    band.alpha1 = value_of(d, b);
    band.alpha2 = value_of(i, b);
    band.r1 = fraction_of(j, b);
    band.r2 = fraction_of(k, b);
  }
}

}  // namespace

// False for an hour taken from a whole archive hour too, because its spectral rows are cleared;
// callers therefore test `whole` first.
bool Hour::has_bands() const {
  const SpectralRow* density = row(Kind::Density);
  return density != nullptr && density->complete();
}

// Asks only whether the rows exist. A row with gaps still counts, and its missing values stay
// empty in their bands.
bool Hour::directions_complete() const {
  for (const SpectralRow* row : spectral)
    if (row == nullptr) return false;
  return true;
}

std::vector<Hour> assemble_hours(const StationData& data, std::vector<std::string>& notes) {
  std::map<std::int64_t, std::array<const SpectralRow*, 5>> by_time;
  // The index k is the spectral_index of the kind, and a new map entry starts with five null
  // pointers, so kinds absent at a time stay null.
  for (std::size_t k = 0; k < data.spectral.size(); ++k)
    for (const auto& [minutes, row] : data.spectral[k]) by_time[minutes][k] = &row;

  std::map<std::int64_t, HourParts> parts;
  for (const auto& [minutes, rows] : by_time)
    parts[archive_hour(minutes)].spectral_times.push_back(minutes);
  // The keys of whole_hours are used as hour starts as they stand, while row times go through
  // archive_hour: a row at 12:40 and one at 13:10 both land in 13:00.
  for (const auto& [start, whole] : data.whole_hours) parts[start].whole = &whole;
  for (const auto& [minutes, row] : data.met) parts[archive_hour(minutes)].met.push_back(&row);

  std::vector<Hour> hours;
  hours.reserve(parts.size());
  std::size_t left_out = data.whole_hours_left_out;
  for (auto& [start, part] : parts) {
    Hour hour;
    hour.start = start;
    const std::int64_t s = start;
    auto& times = part.spectral_times;
    if (!times.empty()) {
      // The time closest to the full hour wins, the earlier one on a tie: for 13:00, 13:10 beats
      // 12:40, but 12:50 beats 13:10.
      hour.minutes =
          *std::min_element(times.begin(), times.end(),
                            [s](std::int64_t a, std::int64_t b) { return nearer(a, b, s); });
      left_out += times.size() - 1;
      hour.spectral = by_time.at(hour.minutes);
    }
    if (const ArchiveHour* whole = part.whole) {
      // Tested against all row times, before nearness is weighed, so the same time given twice is
      // an error even if another time would win the hour.
      if (auto same = by_time.find(whole->minutes); same != by_time.end())
        check_whole_hour(*whole, same->second);
      // The empty test must come first, as hour.minutes is not yet chosen without row times.
      if (times.empty() || nearer(whole->minutes, hour.minutes, s)) {
        hour.spectral = {};
        hour.whole = whole;
        hour.minutes = whole->minutes;
      }
      // Whichever side won, one more time lost. Two row times and a whole hour make three
      // candidates: one was counted above and one here, leaving one.
      left_out += times.empty() ? 0 : 1;
    }
    // Met rows alone make this hour, so the list cannot be empty here and the result of
    // min_element can be dereferenced.
    if (times.empty() && part.whole == nullptr) {
      hour.minutes = (*std::min_element(part.met.begin(), part.met.end(),
                                        [s](const MetRow* a, const MetRow* b) {
                                          return nearer(a->minutes, b->minutes, s);
                                        }))
                         ->minutes;
    }
    hour.time = clock_of(hour.minutes);
    const std::int64_t t = hour.minutes;
    hour.met = std::move(part.met);
    // Ordered by distance from the chosen time, not from the full hour: with spectra at 12:50, a
    // met row of 12:50 comes before one of 13:00. fill_archive_hour depends on this order.
    std::stable_sort(hour.met.begin(), hour.met.end(), [t](const MetRow* a, const MetRow* b) {
      return nearer(a->minutes, b->minutes, t);
    });
    // Runs after the choice, so rows at times left out are not compared.
    check_band_layouts(hour);
    hours.push_back(std::move(hour));
  }
  if (left_out > 0)
    notes.push_back(std::to_string(left_out) +
                    " spectral time(s) left out: another spectral time of the same hour lies "
                    "nearer the full hour");
  return hours;
}

void note_missing_kinds(const std::vector<Hour>& hours, const StationData& data,
                        std::vector<std::string>& notes) {
  // Counted by files, not rows: a kind whose file was read but has no row for an hour is reported
  // as lacking there, not as a file not given.
  std::array<bool, kSpectralKinds> given{};
  for (const auto& file : data.spectral_files)
    given[static_cast<std::size_t>(spectral_index(file->kind))] = true;
  // Hours without spectral lines lack the energy density; hours with it
  // but without some of the four directional kinds keep their bands,
  // written without direction.
  std::array<std::size_t, kSpectralKinds> lacking{};
  std::size_t without = 0, density_gaps = 0, undirected = 0;
  for (const Hour& hour : hours) {
    // A whole hour has no separate rows by kind to count.
    if (hour.whole != nullptr) continue;
    if (hour.has_bands()) {
      if (hour.directions_complete()) continue;
      ++undirected;
      for (int k = 1; k < kSpectralKinds; ++k)
        if (hour.spectral[static_cast<std::size_t>(k)] == nullptr)
          ++lacking[static_cast<std::size_t>(k)];
      continue;
    }
    ++without;
    // Tells a density row that is absent from one that is there but incomplete; the two get
    // different wording in the note.
    if (hour.row(Kind::Density) == nullptr)
      ++lacking[0];
    else
      ++density_gaps;
  }
  // "; no file given of ...; hours lacking ..." for the kinds [first, last).
  auto lacks = [&](int first, int last) {
    std::string none, some;
    for (int k = first; k < last; ++k) {
      const std::size_t n = lacking[static_cast<std::size_t>(k)];
      // Index 0 is the density, while Kind starts with Met, hence the shift by one.
      const Kind kind = static_cast<Kind>(k + 1);
      if (n == 0) continue;
      // A kind without a file is named once with its letter and extension, others with a count. No
      // r2 file and three hours without alpha1 give "; no file given of r2 ('k', .swr2); hours
      // lacking alpha1 for 3".
      if (!given[static_cast<std::size_t>(k)])
        none += (none.empty() ? "" : ", ") + sources_of(kind);
      else
        some += (some.empty() ? "" : ", ") + std::string(description_of(kind)) + " for " +
                std::to_string(n);
    }
    std::string text;
    if (!none.empty()) text += "; no file given of " + none;
    if (!some.empty()) text += "; hours lacking " + some;
    return text;
  };
  if (without > 0) {
    std::string text = std::to_string(without) +
                       " hour(s) without spectral lines, which need the energy density" +
                       lacks(0, 1);
    if (density_gaps > 0)
      text += "; hours whose energy density lacks values: " + std::to_string(density_gaps);
    notes.push_back(text);
  }
  if (undirected > 0)
    notes.push_back(std::to_string(undirected) +
                    " hour(s) with their energy density but without directions, their bands "
                    "written with r1 = r2 = 0" +
                    lacks(1, kSpectralKinds));
}

std::optional<HourSource> source_of_layout(Layout layout) {
  switch (layout) {
    case Layout::Historical: return HourSource::Historical;
    case Layout::Realtime: return HourSource::Realtime;
    case Layout::NetCdf: return HourSource::Netcdf;
  }
  return std::nullopt;
}

// One source stands for the whole hour, with realtime before NetCDF before historical: historical
// density with a NetCDF r1 row counts as NetCDF. An hour without bands has no source.
std::optional<HourSource> spectrum_source(const Hour& hour) {
  if (hour.whole != nullptr) return hour.whole->lines ? hour.whole->source : std::nullopt;
  if (!hour.has_bands()) return std::nullopt;
  // Rows of realtime files make the hour a realtime one: their rounding
  // reaches its bands, whatever the other files.
  bool realtime = false, netcdf = false;
  for (const SpectralRow* row : hour.spectral) {
    if (row == nullptr) continue;  // an hour without directions lacks some
    realtime = realtime || row->file->layout == Layout::Realtime;
    netcdf = netcdf || row->file->layout == Layout::NetCdf;
  }
  return realtime ? HourSource::Realtime : netcdf ? HourSource::Netcdf : HourSource::Historical;
}

void fill_archive_hour(const Hour& hour, ArchiveHour& out) {
  if (hour.whole != nullptr) {
    // Copies the record as a whole, met values included; the loop below then fills only the fields
    // it left empty.
    out = *hour.whole;
  } else {
    out.met_rows = false;
    out.met.fill(std::nullopt);
    fill_bands(hour, out);
    out.source = spectrum_source(hour);
  }
  out.time = hour.time;
  out.minutes = hour.minutes;
  out.start = hour.start;
  // Each met value from the nearest met row that has it (the rows are in
  // that order); a whole hour's own values stand.
  out.met_rows = out.met_rows || !hour.met.empty();
  for (int f = 0; f < kMetFields; ++f) {
    std::optional<MetValue>& value = out.met[static_cast<std::size_t>(f)];
    if (value) continue;
    // The search runs per field, so one hour can combine several rows: a field the nearest row
    // lacks comes from the next that has it. Each value therefore carries the path and time of its
    // own row.
    for (const MetRow* row : hour.met)
      if (std::optional<Decimal> v = (*row)[static_cast<MetField>(f)]) {
        value = MetValue{*v, row->path, row->time};
        break;
      }
  }
}

}  // namespace buoyspec::import
