/*
 * Turns separation frequencies into the text of their file and back, and looks up one hour's
 * frequency by binary search. The parser takes hours only in strictly rising order, and the search
 * relies on that order, so a list filled in any other way must be sorted before it is searched.
 * Hours are written and read with the station file's own pair, epoch_hour_text and
 * read_epoch_hour.
 */
#include "formats/separation_file.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "formats/station_file.hpp"

namespace buoyspec {

std::optional<float> SeparationFrequencies::of(std::int64_t epoch_hour) const {
  const auto it = std::lower_bound(
      hours.begin(), hours.end(), epoch_hour,
      [](const HourSeparation& h, std::int64_t hour) { return h.epoch_hour < hour; });
  // The search stops at the first hour not before the one asked for, so in a gap it lands on a
  // later hour; only an exact match counts.
  if (it == hours.end() || it->epoch_hour != epoch_hour) return std::nullopt;
  return it->freq_hz;
}

std::string separation_file_name(const std::string& archive_name) { return archive_name + ".fsep"; }

std::string separation_file_text(const SeparationFrequencies& frequencies) {
  std::string text = "# buoyspec separation frequencies: hour (UTC, as the tool counts it), Hz\n";
  // The kept text is written, not freq_hz, so NDBC's digits come back unchanged.
  for (const HourSeparation& h : frequencies.hours)
    text += epoch_hour_text(h.epoch_hour) + " " + h.text + "\n";
  return text;
}

std::optional<SeparationFrequencies> parse_separation_file(const std::string& text,
                                                           std::string& error) {
  SeparationFrequencies out;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find(' ');
    std::optional<std::int64_t> hour =
        space == std::string_view::npos ? std::nullopt : read_epoch_hour(line.substr(0, space));
    HourSeparation h;
    if (hour) {
      h.epoch_hour = *hour;
      const std::string_view value = line.substr(space + 1);
      h.text = std::string(value);
      // The number must fill the rest of the line: a trailing blank refuses it. The negated
      // comparison also catches NaN.
      const auto r = std::from_chars(value.data(), value.data() + value.size(), h.freq_hz);
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !(h.freq_hz > 0.0f) ||
          !std::isfinite(h.freq_hz))
        hour.reset();
    }
    if (!hour) {
      error = "line " + std::to_string(number) + ": not an hour yyyy-mm-ddThh and a frequency in Hz";
      return std::nullopt;
    }
    // Equal hours fail here too, which keeps one entry an hour.
    if (!out.hours.empty() && out.hours.back().epoch_hour >= h.epoch_hour) {
      error = "line " + std::to_string(number) + ": the hours are not in time order";
      return std::nullopt;
    }
    out.hours.push_back(std::move(h));
  }
  return out;
}

}  // namespace buoyspec
