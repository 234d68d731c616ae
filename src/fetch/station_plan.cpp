/*
 * Works out which files to ask for, as remote paths and local names, and reads a station's
 * position out of the table's text. It does no network or file access; the clock is read just in
 * the one-argument plan_station, which passes year and month to the other one. That one lowers the
 * station id, then goes through kKinds once per year and once more for realtime, so the order of
 * the rows is the order of the plan. station_position works on text the caller has already loaded.
 */
#include "fetch/station_plan.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "fields/run_error.hpp"

namespace buoyspec::fetch {
namespace {

struct KindRow {
  char letter;
  const char* folder;
  const char* extension;  // realtime
  const char* what;
  bool meteorology;
};

constexpr std::array<KindRow, 6> kKinds{{
    {'w', "swden", ".data_spec", "spectral energy density", false},
    {'d', "swdir", ".swdir", "alpha1", false},
    {'i', "swdir2", ".swdir2", "alpha2", false},
    {'j', "swr1", ".swr1", "r1", false},
    {'k', "swr2", ".swr2", "r2", false},
    {'h', "stdmet", ".txt", "standard meteorological data", true},
}};

constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// "28.878 N" -> 28.878; "78.485 W" -> -78.485.
std::optional<double> coordinate(std::string_view& s, char positive, char negative) {
  // from_chars skips no leading blanks, so they have to go first; it reads a dot as the decimal
  // sign in any locale.
  s = trim(s);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc()) return std::nullopt;
  // What was read is cut off the caller's view, so the next call goes on at the longitude.
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  s = trim(s);
  if (s.empty()) return std::nullopt;
  const char hemi = static_cast<char>(std::toupper(static_cast<unsigned char>(s.front())));
  s.remove_prefix(1);
  if (hemi == positive) return v;
  if (hemi == negative) return -v;
  return std::nullopt;
}

}  // namespace

bool valid_station_id(std::string_view id) {
  if (id.empty() || id.size() > 10) return false;
  // The bound of 127 keeps out bytes that some locales count as letters.
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127)
      return false;
  return true;
}

StationPlan plan_station(const StationRequest& request, int year, int month) {
  if (!valid_station_id(request.station))
    throw UsageError("station \"" + printable(request.station) +
                     "\": a station id is letters and digits only");
  StationPlan plan;
  plan.station = lower(request.station);
  plan.meteorology = request.meteorology;
  const std::string& s = plan.station;
  // A first_year of 0 plans no yearly files; nor does a last_year before first_year.
  for (int y = request.first_year; request.first_year > 0 && y <= request.last_year; ++y) {
    const std::string ys = std::to_string(y);
    for (const KindRow& k : kKinds) {
      if (k.meteorology && !request.meteorology) continue;
      PlanItem item;
      item.what = std::string(k.what) + " (" + k.letter + ") of " + ys;
      const std::string name = s + k.letter + ys + ".txt.gz";
      item.file = {"data/historical/" + std::string(k.folder) + "/" + name, name, false, true};
      // A year NDBC may not have gathered into one file yet.
      if (y == year || y == year - 1)
        for (int m = 1; m <= (y == year ? month : 12); ++m) {
          // In March 2024 the loop covers three months of 2024 and all twelve of 2023. The month
          // becomes one character: 9 gives '9', 10 gives 'a', 12 gives 'c'.
          char code = m <= 9 ? static_cast<char>('0' + m) : static_cast<char>('a' + m - 10);
          char mm[3];
          std::snprintf(mm, sizeof mm, "%02d", m);
          // The site's name has no kind letter: for station 41010 in March 2024 it is
          // 4101032024.txt.gz in each kind's folder. All kinds share one local folder, so the kept
          // name, 41010w202403.txt.gz, needs the letter.
          item.months.push_back({"data/" + std::string(k.folder) + "/" + kMonths[m - 1] + "/" + s +
                                     code + ys + ".txt.gz",
                                 s + k.letter + ys + mm + ".txt.gz", false, true});
        }
      plan.items.push_back(std::move(item));
    }
  }
  if (request.realtime)
    for (const KindRow& k : kKinds) {
      if (k.meteorology && !request.meteorology) continue;
      PlanItem item;
      item.what = std::string("realtime ") + k.what + " (" + k.extension + ")";
      const std::string name = s + k.extension;
      item.file = {"data/realtime2/" + name, name, true, false};
      plan.items.push_back(std::move(item));
    }
  // Marked realtime so that a cached table is renewed after an hour.
  plan.station_table = {"data/stations/station_table.txt", "station_table.txt", true, false};
  return plan;
}

StationPlan plan_station(const StationRequest& request) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 2 are March 2024.
  return plan_station(request, utc.tm_year + 1900, utc.tm_mon + 1);
}

std::optional<TablePosition> station_position(std::string_view table, std::string_view station) {
  const std::string wanted = lower(station);
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    std::string_view line = table.substr(0, end);
    table = end == std::string_view::npos ? std::string_view{} : table.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    std::array<std::string_view, 7> fields{};
    std::size_t n = 0;
    while (n < fields.size()) {
      const std::size_t bar = line.find('|');
      fields[n++] = line.substr(0, bar);
      // Must come before the cut: npos + 1 would be 0, and the same field would be read again.
      if (bar == std::string_view::npos) break;
      line.remove_prefix(bar + 1);
    }
    if (n < fields.size() || lower(trim(fields[0])) != wanted) continue;
    std::string_view location = fields[6];
    const std::optional<double> lat = coordinate(location, 'N', 'S');
    // Read just after a good latitude, as coordinate has then moved location on to it: "28.878 N
    // 78.485 W" gives 28.878 and -78.485.
    const std::optional<double> lon = lat ? coordinate(location, 'E', 'W') : std::nullopt;
    // The first full row with the id decides: when its position cannot be read or is out of range,
    // later rows are not tried. Longitudes up to 360 pass unchanged.
    if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 360) return std::nullopt;
    return TablePosition{*lat, *lon};
  }
  return std::nullopt;
}

}  // namespace buoyspec::fetch
