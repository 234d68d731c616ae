#include "output/netcdf_export.hpp"


#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"
#include "output/netcdf_library.hpp"

namespace buoyspec {
namespace {

// The netCDF library keeps state of its own that is not safe for threads,
// and a batch runs archives on several: every call into it holds this lock.
std::mutex& netcdf_lock() {
  static std::mutex lock;
  return lock;
}

constexpr float kFill = NC_FILL_FLOAT;
constexpr double kTimeFill = NC_FILL_DOUBLE;
// The time series are written this many hours at a time (and chunked so).
constexpr std::size_t kBlockHours = 1024;
// The chunk cache of each variable: a few of efth's one-hour chunks.
constexpr std::size_t kChunkCacheBytes = 1 << 20;
constexpr int kDeflateLevel = 1;

float or_fill(float v) { return std::isfinite(v) ? v : kFill; }

// The per-hour series besides time, in the order of their definitions.
enum Series { Wspd, Wdir, Hs, Tp, Tm01, Tm02, Dm, Dp, Dspr, kSeriesCount };

struct SeriesInfo {
  const char* name;
  const char* units;
  const char* standard_name;
  const char* long_name;
};

constexpr std::array<SeriesInfo, kSeriesCount> kSeries = {{
    {"wspd", "m s-1", "wind_speed", "10-m wind speed of the hour's 'B' line"},
    {"wdir", "degree", "wind_from_direction",
     "direction the 10-m wind comes from, clockwise from north"},
    {"hs", "m", "sea_surface_wave_significant_height", "significant wave height, 4 sqrt(m0)"},
    {"tp", "s", "sea_surface_wave_period_at_variance_spectral_density_maximum",
     "peak period, 1 / the frequency of the band of most energy density"},
    {"tm01", "s", "sea_surface_wave_mean_period_from_variance_spectral_density_first_frequency_moment",
     "mean period m0 / m1"},
    {"tm02", "s",
     "sea_surface_wave_mean_period_from_variance_spectral_density_second_frequency_moment",
     "mean period sqrt(m0 / m2)"},
    {"dm", "degree", "sea_surface_wave_mean_from_direction",
     "mean direction waves come from, of the energy-weighted first moments, clockwise from north"},
    {"dp", "degree", "sea_surface_wave_from_direction_at_variance_spectral_density_maximum",
     "mean direction of the peak band, clockwise from north"},
    {"dspr", "degree", "sea_surface_wave_directional_spread",
     "directional spread sqrt(2 (1 - R1)) of the energy-weighted first moments"},
}};

class NetcdfFile {
 public:
  NetcdfFile(std::string path, const ExportSettings& settings)
      : path_(std::move(path)), settings_(settings) {}
  ~NetcdfFile() { abandon(); }

  const std::string& path() const { return path_; }

  // The hidden temporary file beside the target; the library writes it.
  void stage() {
    staged_.create(path_, what());
    const int fd = staged_.release_fd();
    if (fd >= 0) ::close(fd);
    // The library seeks in the file it writes: a pipe or a device will not do.
    if (staged_.temporary().empty()) {
      staged_.abandon();
      throw RunError("cannot create " + what() + ": a NetCDF file must be a regular file");
    }
  }

  void hour(const ExportHour& h) {
    if (ncid_ < 0) define(h.layout, &h.station);
    const std::size_t slot = hours_ - block_start_;
    times_[slot] = static_cast<double>(h.time_s);
    series_[Wspd][slot] = or_fill(h.wind_speed_ms);
    series_[Wdir][slot] = or_fill(h.wind_from_deg);
    series_[Hs][slot] = or_fill(h.params.hs_m);
    series_[Tp][slot] = or_fill(h.params.peak_period_s);
    series_[Tm01][slot] = or_fill(h.params.tm01_s);
    series_[Tm02][slot] = or_fill(h.params.tm02_s);
    series_[Dm][slot] = or_fill(h.params.mean_from_deg);
    series_[Dp][slot] = or_fill(h.params.peak_from_deg);
    series_[Dspr][slot] = or_fill(h.params.spread_deg);
    if (h.has_row) note_anemometer(h.anemometer_height_m);
    if (h.efth != nullptr && h.band_count > 0) {
      const std::size_t start[3] = {hours_, 0, 0};
      const std::size_t count[3] = {1, static_cast<std::size_t>(h.band_count), kDirections};
      check(netcdf_library().put_vara_float(ncid_, efth_, start, count, h.efth), "efth");
    }
    ++hours_;
    if (hours_ - block_start_ == kBlockHours) write_block();
  }

  void finish() {
    if (ncid_ < 0) define(nullptr, nullptr);
    write_block();
    check(netcdf_library().redef(ncid_), "define mode");
    if (!anemometer_heights_.empty())
      check(netcdf_library().put_att_float(ncid_, NC_GLOBAL, "anemometer_height_m", NC_FLOAT,
                             anemometer_heights_.size(), anemometer_heights_.data()),
            "anemometer_height_m");
    check(netcdf_library().enddef(ncid_), "header");
    const int ncid = ncid_;
    ncid_ = -1;
    check(netcdf_library().close(ncid), "close");
  }

  void commit() { staged_.commit(); }

  void abandon() noexcept {
    if (ncid_ >= 0) {
      netcdf_library().abort(ncid_);
      ncid_ = -1;
    }
    staged_.abandon();
  }

 private:
  std::string what() const { return "export file " + printable(path_) + " (netcdf)"; }

  void check(int status, const char* step) const {
    if (status != NC_NOERR)
      throw RunError("cannot write " + what() + ": " + step + ": " + netcdf_library().strerror(status));
  }

  void text_att(int var, const char* name, const std::string& value) const {
    check(netcdf_library().put_att_text(ncid_, var, name, value.size(), value.data()), name);
  }

  int define_var(const char* name, nc_type type, int ndims, const int* dims) const {
    int var = -1;
    check(netcdf_library().def_var(ncid_, name, type, ndims, dims, &var), name);
    return var;
  }

  void describe(int var, const char* units, const char* standard_name, const char* long_name) const {
    text_att(var, "units", units);
    text_att(var, "standard_name", standard_name);
    text_att(var, "long_name", long_name);
  }

  void fill_float(int var) const { check(netcdf_library().def_var_fill(ncid_, var, NC_FILL, &kFill), "_FillValue"); }

  void compress(int var, const std::size_t* chunks) const {
    check(netcdf_library().def_var_chunking(ncid_, var, NC_CHUNKED, chunks), "chunking");
    check(netcdf_library().def_var_deflate(ncid_, var, 1, 1, kDeflateLevel), "deflate");
    check(netcdf_library().set_var_chunk_cache(ncid_, var, kChunkCacheBytes, 31, 1.0f), "chunk cache");
  }

  // The file's header, from its first hour (`station` null: the file has no
  // hour).
  void define(const BandLayout* layout, const std::int32_t* station) {
    check(netcdf_library().create(staged_.temporary().c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_), "create");
    const std::size_t bands = layout ? static_cast<std::size_t>(layout->band_count) : 0;
    int time_dim = -1, freq_dim = -1, dir_dim = -1;
    check(netcdf_library().def_dim(ncid_, "time", NC_UNLIMITED, &time_dim), "time");
    // A length of 0 would make a fixed dimension unlimited: a run without
    // sets says so by an unlimited, empty freq.
    check(netcdf_library().def_dim(ncid_, "freq", bands, &freq_dim), "freq");
    check(netcdf_library().def_dim(ncid_, "dir", kDirections, &dir_dim), "dir");

    time_ = define_var("time", NC_DOUBLE, 1, &time_dim);
    describe(time_, "seconds since 1970-01-01 00:00:00", "time", "time of the hour, UTC");
    text_att(time_, "calendar", "standard");
    text_att(time_, "axis", "T");
    const std::size_t series_chunk[1] = {kBlockHours};
    compress(time_, series_chunk);

    freq_ = define_var("freq", NC_FLOAT, 1, &freq_dim);
    describe(freq_, "Hz", "sea_surface_wave_frequency", "band frequency of the archive");
    dir_ = define_var("dir", NC_FLOAT, 1, &dir_dim);
    describe(dir_, "degree", "sea_surface_wave_from_direction",
             "direction waves come from, clockwise from north");

    const int efth_dims[3] = {time_dim, freq_dim, dir_dim};
    efth_ = define_var("efth", NC_FLOAT, 3, efth_dims);
    describe(efth_, "m2 s degree-1", "sea_surface_wave_directional_variance_spectral_density",
             "directional variance density at the buoy, per hertz and per degree");
    fill_float(efth_);
    text_att(efth_, "coordinates", "lat lon");
    const std::size_t efth_chunk[3] = {1, bands > 0 ? bands : 1, kDirections};
    compress(efth_, efth_chunk);

    lat_ = define_var("lat", NC_FLOAT, 0, nullptr);
    describe(lat_, "degrees_north", "latitude", "latitude of the buoy");
    fill_float(lat_);
    lon_ = define_var("lon", NC_FLOAT, 0, nullptr);
    describe(lon_, "degrees_east", "longitude", "longitude of the buoy");
    fill_float(lon_);
    dpt_ = define_var("dpt", NC_FLOAT, 0, nullptr);
    describe(dpt_, "m", "sea_floor_depth_below_sea_surface", "water depth at the buoy");
    fill_float(dpt_);

    for (int s = 0; s < kSeriesCount; ++s) {
      const SeriesInfo& info = kSeries[static_cast<std::size_t>(s)];
      series_vars_[static_cast<std::size_t>(s)] = define_var(info.name, NC_FLOAT, 1, &time_dim);
      const int var = series_vars_[static_cast<std::size_t>(s)];
      describe(var, info.units, info.standard_name, info.long_name);
      fill_float(var);
      text_att(var, "coordinates", "lat lon");
      compress(var, series_chunk);
    }

    text_att(NC_GLOBAL, "Conventions", "CF-1.8");
    if (station != nullptr) {
      char station_text[16];
      std::snprintf(station_text, sizeof station_text, "%05d", static_cast<int>(*station));
      text_att(NC_GLOBAL, "title",
               "Directional wave spectra at NDBC station " + std::string(station_text));
      text_att(NC_GLOBAL, "station", station_text);
    } else {
      text_att(NC_GLOBAL, "title", "Directional wave spectra at an NDBC station");
    }
    text_att(NC_GLOBAL, "source", "buoyspec " + settings_.tool_version);
    text_att(NC_GLOBAL, "archive_file", settings_.archive_path);
    text_att(NC_GLOBAL, "estimator", settings_.estimator);
    text_att(NC_GLOBAL, "command_line", settings_.command_line);
    text_att(NC_GLOBAL, "directions",
             "dir is where the waves come from, clockwise from north; efth(dir) is the "
             "estimate's density at the circle angle 270 - dir (where the waves travel, "
             "counter-clockwise from east), divided by 180/pi");
    check(netcdf_library().enddef(ncid_), "header");

    if (bands > 0) {
      const std::size_t start = 0, count = bands;
      check(netcdf_library().put_vara_float(ncid_, freq_, &start, &count, layout->freq_hz.data()), "freq");
    }
    std::array<float, kDirections> dirs{};
    for (int k = 0; k < kDirections; ++k) dirs[static_cast<std::size_t>(k)] = export_direction_deg(k);
    check(netcdf_library().put_var_float(ncid_, dir_, dirs.data()), "dir");
    if (settings_.position) {
      const float lat = static_cast<float>(settings_.position->latitude_deg);
      const float lon = static_cast<float>(settings_.position->longitude_deg);
      check(netcdf_library().put_var_float(ncid_, lat_, &lat), "lat");
      check(netcdf_library().put_var_float(ncid_, lon_, &lon), "lon");
    }
    if (settings_.depth_m) check(netcdf_library().put_var_float(ncid_, dpt_, &*settings_.depth_m), "dpt");
  }

  void write_block() {
    const std::size_t n = hours_ - block_start_;
    if (n == 0) return;
    const std::size_t start = block_start_;
    check(netcdf_library().put_vara_double(ncid_, time_, &start, &n, times_.data()), "time");
    for (int s = 0; s < kSeriesCount; ++s)
      check(netcdf_library().put_vara_float(ncid_, series_vars_[static_cast<std::size_t>(s)], &start, &n,
                              series_[static_cast<std::size_t>(s)].data()),
            kSeries[static_cast<std::size_t>(s)].name);
    block_start_ = hours_;
  }

  void note_anemometer(float height) {
    for (float h : anemometer_heights_)
      if (h == height) return;
    anemometer_heights_.push_back(height);
  }

  std::string path_;
  const ExportSettings& settings_;
  StagedFile staged_;
  int ncid_ = -1;
  int time_ = -1, freq_ = -1, dir_ = -1, efth_ = -1, lat_ = -1, lon_ = -1, dpt_ = -1;
  std::array<int, kSeriesCount> series_vars_{};
  std::size_t hours_ = 0;        // written to the time dimension
  std::size_t block_start_ = 0;  // the first hour of the block not yet written
  std::array<double, kBlockHours> times_{};
  std::array<std::array<float, kBlockHours>, kSeriesCount> series_{};
  std::vector<float> anemometer_heights_;  // the distinct heights, in the order seen
};

// The deflate filter sets up and frees zlib's state (about 270 kB) for every
// chunk it compresses. With glibc's default the freed top of the heap goes
// back to the system each time and is faulted in again: a quarter of the
// export's time. The heap keeps up to this much instead.
void keep_freed_heap() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, 8 << 20); });
#endif
}

class NetcdfExporter : public HourExporter {
 public:
  explicit NetcdfExporter(const ExportSettings& settings) : settings_(settings) {}

  bool needs_densities() const override { return true; }

  void start() override {
    keep_freed_heap();
    std::lock_guard<std::mutex> lock(netcdf_lock());
    file(0);
  }

  void hour(const ExportHour& h) override {
    std::lock_guard<std::mutex> lock(netcdf_lock());
    file(h.layout ? h.layout->index : 0).hour(h);
  }

  void finish() override {
    std::lock_guard<std::mutex> lock(netcdf_lock());
    for (const auto& f : files_) f->finish();
  }

  void commit() override {
    for (const auto& f : files_) f->commit();
  }

  void abandon() noexcept override {
    std::lock_guard<std::mutex> lock(netcdf_lock());
    for (const auto& f : files_) f->abandon();
  }

  std::string file_of_layout(int index) const override {
    return layout_file_path(settings_.netcdf_path, index);
  }

 private:
  NetcdfFile& file(int index) {
    while (files_.size() <= static_cast<std::size_t>(index)) {
      auto f = std::make_unique<NetcdfFile>(
          layout_file_path(settings_.netcdf_path, static_cast<int>(files_.size())), settings_);
      f->stage();
      files_.push_back(std::move(f));
    }
    return *files_[static_cast<std::size_t>(index)];
  }

  ExportSettings settings_;
  std::vector<std::unique_ptr<NetcdfFile>> files_;
};

}  // namespace

std::unique_ptr<HourExporter> make_netcdf_exporter(const ExportSettings& settings) {
  return std::make_unique<NetcdfExporter>(settings);
}

}  // namespace buoyspec
