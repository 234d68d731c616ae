/*
 * Turns a station plan into files on disk, downloading what is absent or too old and noting what
 * the server did not have. settings_of first resolves flags and environment into settings, and the
 * StationFetch constructor then picks one root folder, lasting or temporary. From there run walks
 * the plan and hands each file to obtain, which returns a path at once or downloads into a staged
 * file first. A file that was not found comes back as an empty optional and becomes a note; a run
 * without a single data file ends in a RunError.
 */
#include "fetch/station_fetch.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "fetch/gzip_check.hpp"
#include "fields/progress.hpp"
#include "fields/run_error.hpp"
#include "fields/run_lock.hpp"
#include "fields/staged_file.hpp"

namespace buoyspec::fetch {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kRealtimeMaxAgeS = 3600;
constexpr std::size_t kLongestFolder = 96;

// Whether the cached file at `path` may be used as it is.
bool usable(const std::string& path, bool realtime) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!realtime) return true;
  // Strictly less: a realtime file 3599 seconds old is used, one of exactly 3600 is fetched again.
  return static_cast<std::int64_t>(std::time(nullptr)) - st.st_mtime < kRealtimeMaxAgeS;
}

void make_folder(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw RunError(printable(dir) + ": cannot create the folder: " + ec.message());
}

std::string read_small_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "nothing found for station 41010 at BASE (looked in data/historical/swden/,
// ...)": the folders of the plan, each once.
std::string nothing_found(const StationPlan& plan, const std::string& source) {
  std::vector<std::string> folders;
  bool months = false;
  for (const PlanItem& item : plan.items) {
    // Keeps the last slash: data/historical/swden/41010w2019.txt.gz gives data/historical/swden/.
    const std::string folder = item.file.path.substr(0, item.file.path.rfind('/') + 1);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
    months = months || !item.months.empty();
  }
  std::string text = "nothing found for station " + plan.station + " at " + source + " (looked in ";
  for (std::size_t i = 0; i < folders.size(); ++i) text += (i == 0 ? "" : ", ") + folders[i];
  if (months) text += ", and the monthly folders data/FOLDER/Jan/ to Dec/";
  return text + ")";
}

}  // namespace

std::string source_address(const std::string& text, const std::string& flag) {
  const std::string scheme = scheme_of(text);
  if (scheme != "http" && scheme != "https")
    throw UsageError(flag + ": \"" + printable(text) +
                     "\" is not an http:// or https:// address");
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127)
      throw UsageError(flag + ": \"" + printable(text) +
                       "\" holds a blank or a character that is not printable ASCII");
  if (text.size() <= scheme.size() + 3)
    throw UsageError(flag + ": \"" + printable(text) + "\" names no host");
  // obtain joins address and path with nothing between them, so the slash has to be here.
  return text.back() == '/' ? text : text + "/";
}

std::string default_cache_dir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // The XDG rule: a relative value is ignored.
  if (xdg != nullptr && xdg[0] == '/') return (fs::path(xdg) / "buoyspec").string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return (fs::path(home) / ".cache" / "buoyspec").string();
  throw RunError("no folder for the cache: HOME is not set; give one with --cache DIR or use "
                 "--no-cache");
}

std::string source_folder(const std::string& source) {
  std::string s = source;
  while (!s.empty() && s.back() == '/') s.pop_back();
  std::string folder;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (s.compare(i, 3, "://") == 0) {
      folder += '_';
      i += 2;
    } else {
      folder += std::isalnum(c) || c == '.' || c == '-' ? static_cast<char>(c) : '_';
    }
  }
  if (folder.size() > kLongestFolder) {
    // A long address: its start and a digest (FNV-1a) of the whole.
    std::uint64_t h = 14695981039346656037ull;
    // Hashes the address as passed, not the folder name, so long addresses that agree in their
    // first 79 characters, or differ just in replaced ones, are told apart.
    for (unsigned char c : source) h = (h ^ c) * 1099511628211ull;
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
    // 79 characters, the ~ and 16 hex digits make exactly 96 again.
    folder = folder.substr(0, kLongestFolder - 17) + "~" + digest;
  }
  return folder;
}

FetchSettings settings_of(const FetchFlags& flags, const HttpSettings& http, int progress_fd) {
  FetchSettings settings;
  const char* env = std::getenv("BUOYSPEC_SOURCE");
  // An empty variable counts as unset. Flag and variable pass the same check, each under its own
  // name in the error; the default already ends in a slash.
  settings.source = flags.source ? source_address(*flags.source, "--source")
                    : env != nullptr && env[0] != '\0' ? source_address(env, "BUOYSPEC_SOURCE")
                                                       : kDefaultSource;
  // --no-cache wins over --cache, and the default folder is worked out just when it is needed, so
  // a missing HOME does not matter otherwise.
  if (!flags.no_cache) settings.cache = flags.cache ? *flags.cache : default_cache_dir();
  settings.http = http;
  settings.progress_fd =
      progress_fd >= 0 && progress_wanted(progress_fd, flags.quiet) ? progress_fd : -1;
  return settings;
}

// client_ is built from settings_, as the parameter has been moved from by then. This relies on
// settings_ being declared before client_ in the class.
StationFetch::StationFetch(FetchSettings settings)
    : settings_(std::move(settings)), client_(settings_.http) {
  if (settings_.cache) {
    root_ = (fs::path(*settings_.cache) / source_folder(settings_.source)).string();
    return;
  }
  std::string base = fs::temp_directory_path().string() + "/buoyspec-fetch-XXXXXX";
  if (::mkdtemp(base.data()) == nullptr)
    throw RunError("cannot create a temporary folder for the fetched files: " +
                   std::string(std::strerror(errno)));
  root_ = base;
  // Set once the folder exists: the destructor deletes root_ on this flag alone, and a cache must
  // stay.
  temporary_ = true;
}

StationFetch::~StationFetch() {
  if (!temporary_) return;
  std::error_code ec;
  // The error_code form, since an exception must not leave a destructor; a folder that cannot be
  // removed stays behind.
  fs::remove_all(root_, ec);
}

std::optional<std::string> StationFetch::obtain(const PlannedFile& file, const std::string& dir,
                                                int number, int count) {
  const std::string target = (fs::path(dir) / file.name).string();
  if (usable(target, file.realtime)) return target;
  make_folder(dir);
  const std::string url = settings_.source + file.path;
  auto staged = std::make_unique<StagedFile>();
  // The download goes to the staged file, and when fetch throws, commit is not reached, so no
  // partial file takes the target's name.
  staged->create(target, "cache file " + printable(target));
  ProgressMeter meter(settings_.progress_fd, settings_.progress_fd >= 0,
                      file.name + " (" + std::to_string(number) + " of " + std::to_string(count) +
                          ")",
                      "bytes");
  std::int64_t shown = 0;
  const FetchStatus status =
      client_.fetch(
          url, staged->fd(),
          file.gzip ? CheckFn([&] { return gzip_fault(staged->temporary()); }) : CheckFn(),
          [&](std::int64_t done, std::int64_t total) {
            meter.set_total(total);
            // The callback gets a running total, the meter wants the step: totals of 100 and then
            // 250 advance it by 100 and 150. A total that falls back advances nothing, and shown
            // follows it down.
            if (done > shown) meter.advance(done - shown);
            shown = done;
          });
  meter.finish();
  if (status == FetchStatus::NotFound) {
    staged->abandon();
    return std::nullopt;
  }
  staged->commit();
  return target;
}

// The returned paths lie under root_. Without a cache they vanish with this object, so the caller
// must read the files before destroying it.
FetchedStation StationFetch::run(const StationPlan& plan) {
  FetchedStation got;
  if (!plan.meteorology)
    got.notes.push_back("without --anemometer-height the meteorological files (h) are not "
                        "fetched: the 'B' lines carry no wind");
  const std::string station_dir = (fs::path(root_) / plan.station).string();
  // Temporaries of fetches that were killed.
  for (const std::string& dir : {root_, station_dir}) {
    std::error_code ec;
    // On a first run the folders do not exist yet and are passed over. The cleaning comes before
    // the first obtain, when this object has no staged file open.
    if (fs::is_directory(dir, ec))
      remove_stale_temporaries(dir, [](std::string_view) { return true; });
  }
  const int count = static_cast<int>(plan.items.size());
  int number = 0;
  for (const PlanItem& item : plan.items) {
    ++number;
    if (std::optional<std::string> path = obtain(item.file, station_dir, number, count)) {
      got.files.push_back(*path);
      continue;
    }
    // Each month is tried even when others are missing, and one found month is enough to drop the
    // note.
    bool any_month = false;
    for (const PlannedFile& month : item.months)
      if (std::optional<std::string> path = obtain(month, station_dir, number, count)) {
        got.files.push_back(*path);
        any_month = true;
      }
    if (any_month) continue;
    got.notes.push_back("no " + item.what + " at " + settings_.source + item.file.path +
                        (item.months.empty() ? "" : " nor in monthly files"));
  }
  if (got.files.empty()) throw RunError(nothing_found(plan, settings_.source));
  // Kept in root_ and not in the station's folder, as one table serves all stations of the source.
  const std::optional<std::string> table = obtain(plan.station_table, root_, count, count);
  if (!table) {
    got.notes.push_back("no station table at " + settings_.source + plan.station_table.path +
                        ": no position from it");
    return got;
  }
  got.position = station_position(read_small_file(*table), plan.station);
  if (!got.position)
    got.notes.push_back("station " + plan.station + " is not in NDBC's station table (" +
                        settings_.source + plan.station_table.path +
                        "): no position from it");
  return got;
}

}  // namespace buoyspec::fetch
