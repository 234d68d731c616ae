/*
 * Writes a StationInfo as the lines of a station file, reads such text back and answers lookups in
 * the result. The writer puts the station's facts first, then each archive line followed by the
 * lines that belong to it; the parser depends on this order, as it adds input, hours, flagged and
 * separation lines to the latest archive. Both directions share kSourceNames for the kinds and one
 * pair of functions for the hours. The first line that does not read ends the parse with its
 * number in the error, and no partial result is returned.
 */
#include "formats/station_file.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "formats/calendar.hpp"
#include "formats/stamps.hpp"

namespace buoyspec {
namespace {

// The whole text must be the number, so a leading blank or a unit after it fails. from_chars
// accepts "inf" and "nan", hence the finite test.
bool read_number(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto result = std::from_chars(first, last, value);
  return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

// The first word of `text` and the rest after the blanks that follow it.
std::string_view first_word(std::string_view text, std::string_view& rest) {
  // Both views point into the caller's text, which must outlive them. A text without blanks is all
  // word and leaves `rest` empty.
  const std::size_t space = text.find_first_of(" \t");
  const std::string_view word = text.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view() : text.substr(space);
  const std::size_t next = rest.find_first_not_of(" \t");
  rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
  return word;
}

// Serves both directions of the lookup. A kind added to HourSource needs a row here: without one
// it is written as "unknown", which the parser refuses.
constexpr struct {
  HourSource source;
  std::string_view name;
} kSourceNames[] = {{HourSource::Historical, "historical"},
                    {HourSource::Realtime, "realtime"},
                    {HourSource::Netcdf, "netcdf"},
                    {HourSource::Cdip, "cdip"}};

}  // namespace

// "2019-02-06T00": an hour of a span.
std::string epoch_hour_text(std::int64_t epoch_hour) {
  const CivilHour h = hour_of_epoch_hours(epoch_hour);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d", h.year, h.month, h.day, h.hour);
  return buf;
}

std::optional<std::int64_t> read_epoch_hour(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0;
  auto digits = [&](std::size_t at, std::size_t n, int& v) {
    const auto r = std::from_chars(text.data() + at, text.data() + at + n, v);
    return r.ec == std::errc() && r.ptr == text.data() + at + n;
  };
  // The length is tested first because the indexing and the digit reads after it do not check
  // bounds.
  if (text.size() != 13 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      !digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, hour) ||
      !is_valid_date(year, month, day) || hour > 23)
    return std::nullopt;
  return epoch_hours_of({year, month, day, hour});
}

std::string_view hour_source_name(HourSource source) {
  for (const auto& n : kSourceNames)
    if (n.source == source) return n.name;
  return "unknown";
}

std::optional<HourSource> hour_source_named(std::string_view name) {
  for (const auto& n : kSourceNames)
    if (n.name == name) return n.source;
  return std::nullopt;
}

// Spans are tried in their stored order, so the first one wins if two overlap; the parser does not
// refuse overlaps. An hour in a gap between spans has no kind.
std::optional<HourSource> ArchiveSources::source_of(std::int64_t epoch_hour) const {
  for (const SourceSpan& s : spans)
    if (epoch_hour >= s.first_hour && epoch_hour <= s.last_hour) return s.source;
  return std::nullopt;
}

// The pointer leads into `flagged` and is good only until that vector changes or goes away.
const FlaggedHour* ArchiveSources::flags_of(std::int64_t epoch_hour) const {
  for (const FlaggedHour& f : flagged)
    if (f.hour == epoch_hour) return &f;
  return nullptr;
}

// Returns a pointer into `archives`, so adding an archive can invalidate it. The parser keeps
// repeated archive names as separate entries, and only the first is found here.
const ArchiveSources* StationInfo::archive_named(std::string_view name) const {
  for (const ArchiveSources& a : archives)
    if (a.archive == name) return &a;
  return nullptr;
}

std::string station_file_path(const std::string& dir, std::int32_t station) {
  char name[32];
  std::snprintf(name, sizeof name, "%05d.station", static_cast<int>(station));
  // Without this case an empty `dir` would put a slash in front of the name and point at the root
  // folder.
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string station_file_text(const StationInfo& info) {
  char buf[64];
  std::string text = "# buoyspec station file\n";
  std::snprintf(buf, sizeof buf, "station %05d\n", static_cast<int>(info.station));
  text += buf;
  // Tests whether a value is present, not whether it is zero: latitude 0 is written, an unknown
  // one gets no line and reads back as unknown.
  if (info.latitude_deg) {
    std::snprintf(buf, sizeof buf, "latitude %.6g\n", *info.latitude_deg);
    text += buf;
  }
  if (info.longitude_deg) {
    // Six significant digits are kept: -82.931 survives whole, while -122.98765 is written as
    // -122.988, so reading back can differ slightly from the value given.
    std::snprintf(buf, sizeof buf, "longitude %.6g\n", *info.longitude_deg);
    text += buf;
  }
  if (!info.source.empty()) text += "source " + info.source + "\n";
  if (info.depth_m) {
    std::snprintf(buf, sizeof buf, "depth %.6g\n", *info.depth_m);
    text += buf;
  }
  for (const ArchiveSources& a : info.archives) {
    text += "archive " + a.archive + "\n";
    for (const SourceFile& f : a.inputs)
      text += "input " + std::string(hour_source_name(f.source)) + " " + f.name + "\n";
    for (const SourceSpan& s : a.spans)
      text += "hours " + std::string(hour_source_name(s.source)) + " " + epoch_hour_text(s.first_hour) +
              " " + epoch_hour_text(s.last_hour) + "\n";
    // A negative secondary flag is written as "-", which the parser turns back into -1.
    for (const FlaggedHour& f : a.flagged)
      text += "flagged " + epoch_hour_text(f.hour) + " " + std::to_string(f.primary) + " " +
              (f.secondary < 0 ? std::string("-") : std::to_string(f.secondary)) + "\n";
    if (!a.separation.empty()) text += "separation " + a.separation + "\n";
  }
  return text;
}

std::optional<StationInfo> parse_station_file(const std::string& text, std::string& error) {
  StationInfo info;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline still counts; `start` then passes the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::size_t space = line.find_first_of(" \t", first);
    const std::string key = line.substr(first, space == std::string::npos ? std::string::npos : space - first);
    std::string value;
    // Blanks around the value are dropped but those inside it stay, so file names with spaces come
    // through whole.
    if (space != std::string::npos) {
      const std::size_t v = line.find_first_not_of(" \t", space);
      if (v != std::string::npos) value = line.substr(v);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    }
    // Sets the error and returns nullopt, so that each check below can refuse its line in a single
    // return.
    auto bad = [&](const std::string& what) {
      error = "line " + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    if (key == "station") {
      double v = 0;
      // The number is read as a double, so the floor test is what refuses fractions: 42098.5
      // fails, 42098.0 passes.
      if (!read_number(value, v) || v < 0 || v > 99999 || v != std::floor(v))
        return bad("the station is no number of at most five digits");
      info.station = static_cast<std::int32_t>(v);
    } else if (key == "latitude") {
      double v = 0;
      if (!read_number(value, v) || v < -90 || v > 90) return bad("the latitude is not -90 to 90");
      info.latitude_deg = v;
    } else if (key == "longitude") {
      double v = 0;
      if (!read_number(value, v) || v < -180 || v > 360)
        return bad("the longitude is not -180 to 360");
      info.longitude_deg = v;
    } else if (key == "depth") {
      double v = 0;
      if (!read_number(value, v) || v < 0 || v > 12000) return bad("the depth is not 0 to 12000 m");
      info.depth_m = v;
    } else if (key == "flagged") {
      if (info.archives.empty()) return bad("flagged before any archive line");
      std::string_view rest, secondary;
      const std::optional<std::int64_t> hour = read_epoch_hour(first_word(value, rest));
      const std::string_view primary = first_word(rest, secondary);
      int p = -1, q = -1;
      const auto small = [](std::string_view t, int& v) {
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        return r.ec == std::errc() && r.ptr == t.data() + t.size() && v >= 0 && v <= 255;
      };
      // `secondary` holds everything after the primary flag, so a third word makes its number fail
      // and refuses the line. With "-" it is not parsed and `q` keeps its -1.
      if (!hour || !small(primary, p) || (secondary != "-" && !small(secondary, q)))
        return bad("a flagged hour is not yyyy-mm-ddThh with two flags of 0 to 255 (or -)");
      info.archives.back().flagged.push_back({*hour, p, q});
    } else if (key == "source") {
      info.source = value;
    } else if (key == "archive") {
      if (value.empty()) return bad("an archive line without the archive file's name");
      // From here on this entry is the one that the following lines add to.
      info.archives.push_back({value, {}, {}, {}, {}});
    } else if (key == "separation") {
      if (info.archives.empty()) return bad("separation before any archive line");
      // The name stands for a file in the archive's own folder, so one with a slash is refused. A
      // second separation line for the same archive replaces the first.
      if (value.empty() || value.find('/') != std::string::npos)
        return bad("the separation line names no file beside the archive");
      info.archives.back().separation = value;
    } else if (key == "input" || key == "hours") {
      if (info.archives.empty()) return bad(key + " before any archive line");
      std::string_view rest;
      const std::string_view kind = first_word(value, rest);
      const std::optional<HourSource> source = hour_source_named(kind);
      // Unlike an unknown key, an unknown kind refuses the whole file.
      if (!source) return bad("the kind \"" + std::string(kind) + "\" is not historical, realtime, netcdf or cdip");
      ArchiveSources& a = info.archives.back();
      if (key == "input") {
        if (rest.empty()) return bad("an input line without the file's name");
        a.inputs.push_back({*source, std::string(rest)});
      } else {
        std::string_view last;
        const std::optional<std::int64_t> first = read_epoch_hour(first_word(rest, last));
        const std::optional<std::int64_t> end = read_epoch_hour(last);
        // Equal ends are allowed, as both are included: such a span is one hour long.
        if (!first || !end || *end < *first)
          return bad("the hours are not two hours yyyy-mm-ddThh, the first not after the last");
        a.spans.push_back({*source, *first, *end});
      }
    }
  }
  // No line is compulsory: an empty text gives station 0 and no archives, so a caller that needs
  // the station must check for it.
  return info;
}

}  // namespace buoyspec
