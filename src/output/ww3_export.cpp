// The WAVEWATCH III export: one spectral NetCDF file as ww3_bounc reads it
// (formats/model_files.hpp), its spectra on a geometric frequency axis
// (spectrum/geometric_axis.hpp) made from the run's first band layout; the
// hours of later layouts are put on the same axis, since every file of a
// boundary must have one.
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "formats/model_files.hpp"
#include "output/model_exports.hpp"
#include "output/netcdf_dataset.hpp"
#include "spectrum/geometric_axis.hpp"

namespace buoyspec {
namespace {

namespace names = ww3;

// 1990-01-01 00:00 UTC in seconds since 1970.
constexpr std::int64_t kEpoch1990 = 631152000;
// Number of hours in one chunk of the hourly series. Variables over an unlimited dimension are
// stored in chunks, and a length of 1 would make a separate chunk of each value.
constexpr std::size_t kSeriesChunk = 1024;

constexpr NetcdfText kTimeTexts[] = {{"calendar", "standard"}, {"axis", "T"}};
constexpr NetcdfText kDirectionTexts[] = {
    {"convention", "nautical: where the waves travel to, clockwise from north"}};
constexpr NetcdfText kWindTexts[] = {{"convention", "nautical: where the wind comes from"}};

// File direction i: where the waves travel to, 90 - 2.5 i (mod 360),
// decreasing as WAVEWATCH III's point output writes them; it holds the
// export's compass direction (where they come from) 270 - 2.5 i.
float file_direction_deg(int i) {
  // Index 0 gives 90 and index 36 gives 0; index 37 gives -2.5, which the next line wraps to
  // 357.5.
  const float d = 90.0f - kDirectionStepDeg * static_cast<float>(i);
  return d < 0 ? d + 360.0f : d;
}
// Compass direction 270 - 2.5 i has index 108 - i in the export's order, so i = 0 reads index 108.
// For i = 109 the difference is -1; C++ keeps the sign in a remainder, so kDirections is added
// before the second one, giving 143, which is 357.5 degrees.
constexpr int export_index_of_file_direction(int i) { return ((108 - i) % kDirections + kDirections) % kDirections; }

// NaN and infinity become the fill value, which netCDF readers take as missing.
float or_fill(float v) { return std::isfinite(v) ? v : kNetcdfFloatFill; }

std::string number_text(double v, const char* form) {
  char buf[64];
  std::snprintf(buf, sizeof buf, form, v);
  return buf;
}

// Writes one record per accepted hour. The first accepted hour triggers define, which fixes the
// axis, the buffers and the file's header; later hours are resampled onto that axis and put at
// index hours_. axis_ must not change after define, since the cached resamplings and the
// frequencies already in the file depend on it.
class Ww3Exporter : public HourExporter {
 public:
  Ww3Exporter(const ExportRequest& request, const ExportSettings& settings)
      : HourExporter(request),
        settings_(settings),
        data_(request.path, describe_file(request.path)),
        left_out_(settings.interval_hours) {}

  // Only the staging happens here. The header has to wait for define, because the length of the
  // frequency dimension comes from the axis.
  void start() override { data_.stage(); }

  void hour(const ExportHour& h) override {
    std::string refusal = spectral_refusal(h, settings_.models.keep_undirected);
    // The test for a null layout also guards the dereferences of h.layout further down.
    if (refusal.empty() && (h.layout == nullptr || h.layout->widths.empty()))
      refusal = "without band widths for a frequency axis";
    if (!refusal.empty()) {
      // A left-out hour writes no record and does not move hours_, so the time variable steps over
      // it.
      left_out_.add(refusal, h.stamp);
      return;
    }
    // Refused hours have returned by now, so the axis comes from the first hour that is really
    // written.
    if (!data_.is_created()) define(h.layout, &h.station);
    // This needs axis_, so it must come after define.
    const GeometricResampling& r = resampling_of(*h.layout);
    const std::size_t n = static_cast<std::size_t>(axis_.count);
    r.resample(h.efth, kDirections, geometric_.data());
    // Reorders the directions from the export's order to the file's and turns densities per degree
    // into densities per radian. The division is done in double and narrowed last.
    for (std::size_t k = 0; k < n; ++k)
      for (int i = 0; i < kDirections; ++i)
        efth_[k * kDirections + static_cast<std::size_t>(i)] = static_cast<float>(
            static_cast<double>(
                geometric_[k * kDirections +
                           static_cast<std::size_t>(export_index_of_file_direction(i))]) /
            kPerRadianToPerDegree);
    // Start and count of this hour's record: one time, one station, all frequencies and all
    // directions. Variables with fewer dimensions use the leading entries of the same two arrays,
    // so the order time, station, frequency, direction matters.
    const std::size_t at[4] = {hours_, 0, 0, 0};
    const std::size_t one[4] = {1, 1, n, kDirections};
    // Fractional days since the 1990 epoch: a time 21600 s after it gives 0.25.
    const double days = static_cast<double>(h.time_s - kEpoch1990) / 86400.0;
    data_.put(time_, std::span(at, 1), std::span(one, 1), &days);
    data_.put(efth_var_, at, one, efth_.data());
    // Position is a variable over time in this file, so it is repeated with each hour, or filled
    // where the settings have none.
    const float lat = settings_.position ? static_cast<float>(settings_.position->latitude_deg) : kNetcdfFloatFill;
    const float lon = settings_.position ? static_cast<float>(settings_.position->longitude_deg) : kNetcdfFloatFill;
    const std::span<const std::size_t> at2(at, 2), one2(one, 2);
    data_.put(latitude_, at2, one2, &lat);
    data_.put(longitude_, at2, one2, &lon);
    const float wnd = or_fill(h.wind_speed_ms), wnddir = or_fill(h.wind_from_deg);
    data_.put(wnd_, at2, one2, &wnd);
    data_.put(wnddir_, at2, one2, &wnddir);
    // define sets dpt_ only where the settings hold a depth, so this test also guards the
    // dereference of depth_m.
    if (dpt_ >= 0) data_.put(dpt_, at2, one2, &*settings_.depth_m);
    // Raised last, so that all the puts above use the same record index.
    ++hours_;
  }

  void finish() override {
    // With no accepted hour the header has not been written yet, and it has to exist before it can
    // be reopened for the attribute below.
    if (!data_.is_created()) define(nullptr, nullptr);
    // The number of left-out hours is known only at the end, so the file goes back to definition
    // mode for one more attribute.
    data_.redefine();
    const std::int32_t left[1] = {static_cast<std::int32_t>(left_out_.count())};
    data_.int_attribute(NetcdfDataset::kGlobal, "hours_left_out", left);
    data_.end_definitions();
    data_.finish();
  }
  void add_to(StagedCommit& files) override { data_.add_to(files); }
  void abandon() noexcept override { data_.abandon(); }

  std::vector<std::string> warnings() const override {
    std::vector<std::string> out = left_out_.warnings(describe_file(request().path));
    for (const std::string& c : coverage_) out.push_back(describe_file(request().path) + ": " + c);
    return out;
  }

 private:
  // Builds the resampling of a layout on first use and keeps it, so the coverage warning is
  // recorded once per layout and not once per hour. A std::map leaves its elements in place when
  // others are inserted, so the returned reference stays valid.
  const GeometricResampling& resampling_of(const BandLayout& layout) {
    auto it = resamplings_.find(layout.index);
    if (it != resamplings_.end()) return it->second;
    std::vector<double> freq(static_cast<std::size_t>(layout.band_count));
    for (std::size_t j = 0; j < freq.size(); ++j) freq[j] = layout.freq_hz[j];
    GeometricResampling r(axis_, freq, layout.widths);
    // The small margin keeps rounding from reporting an axis that covers the whole span; a share
    // of 0.95 is reported as 95.0 %.
    if (r.covered_share() < 1 - 1e-9)
      coverage_.push_back(
          "the geometric axis (" + std::to_string(axis_.count) + " frequencies, " +
          number_text(axis_.lower_edge_hz(0), "%.5f") + " to " +
          number_text(axis_.upper_edge_hz(axis_.count - 1), "%.5f") + " Hz) covers " +
          number_text(100 * r.covered_share(), "%.1f") + " % of the frequency span of the " +
          std::to_string(layout.band_count) + "-band layout: the energy beyond it is left out");
    // The warning above reads r, so the move into the map comes after it.
    return resamplings_.emplace(layout.index, std::move(r)).first->second;
  }

  // The file's header, from its first hour (null: a file without hours,
  // whose frequency dimension is empty).
  void define(const BandLayout* layout, const std::int32_t* station) {
    const ModelExportSettings& m = settings_.models;
    if (layout != nullptr) {
      std::vector<double> freq(static_cast<std::size_t>(layout->band_count));
      for (std::size_t j = 0; j < freq.size(); ++j) freq[j] = layout->freq_hz[j];
      axis_ = geometric_axis_over(freq, layout->widths, m.ww3_factor, m.ww3_frequencies);
    } else {
      // Count 0 makes the frequency dimension empty; the factor is still set because the
      // attributes below print it.
      axis_ = GeometricAxis{0, m.ww3_factor, 0};
    }
    const std::size_t n = static_cast<std::size_t>(axis_.count);
    // Both buffers are sized once for the axis and reused by each hour; resample fills the first
    // and put reads the second.
    geometric_.assign(n * kDirections, 0.0f);
    efth_.assign(n * kDirections, 0.0f);

    data_.create();
    const int time_dim = data_.define_dimension(names::kTimeDimension, NetcdfDataset::kUnlimited);
    const int station_dim = data_.define_dimension(names::kStationDimension, 1);
    const int string_dim = data_.define_dimension(names::kStringDimension, names::kStationNameLength);
    const int freq_dim = data_.define_dimension(names::kFrequencyDimension, n);
    const int dir_dim = data_.define_dimension(names::kDirectionDimension, kDirections);

    // The second entry belongs to the station dimension; time_ has one dimension and so takes a
    // span of the first entry only.
    const std::size_t series_chunk[2] = {kSeriesChunk, 1};
    time_ = data_.define_variable({.names = names::kTime,
                                   .type = NetcdfType::Double,
                                   .dims = std::span(&time_dim, 1),
                                   .texts = kTimeTexts,
                                   .chunks = std::span(series_chunk, 1)});
    const int name_dims[2] = {station_dim, string_dim};
    station_name_ = data_.define_variable(
        {.names = names::kStationName, .type = NetcdfType::Char, .dims = name_dims});
    const int over_time[2] = {time_dim, station_dim};
    latitude_ = data_.define_variable(
        {.names = names::kLatitude, .dims = over_time, .filled = true, .chunks = series_chunk});
    longitude_ = data_.define_variable(
        {.names = names::kLongitude, .dims = over_time, .filled = true, .chunks = series_chunk});
    frequency_ = data_.define_variable({.names = names::kFrequency, .dims = std::span(&freq_dim, 1)});
    frequency1_ = data_.define_variable(
        {.names = {"frequency1", "Hz", nullptr, "frequency of lower band"}, .dims = std::span(&freq_dim, 1)});
    frequency2_ = data_.define_variable(
        {.names = {"frequency2", "Hz", nullptr, "frequency of upper band"}, .dims = std::span(&freq_dim, 1)});
    direction_ = data_.define_variable(
        {.names = names::kDirection, .dims = std::span(&dir_dim, 1), .texts = kDirectionTexts});
    const int efth_dims[4] = {time_dim, station_dim, freq_dim, dir_dim};
    // One hour per chunk, which matches the way hour writes. A chunk length has to be at least 1,
    // even when the axis is empty.
    const std::size_t efth_chunk[4] = {1, 1, n > 0 ? n : 1, kDirections};
    efth_var_ = data_.define_variable(
        {.names = names::kEfth, .dims = efth_dims, .filled = true, .chunks = efth_chunk});
    wnd_ = data_.define_variable(
        {.names = names::kWnd, .dims = over_time, .filled = true, .chunks = series_chunk});
    wnddir_ = data_.define_variable({.names = names::kWnddir,
                                     .dims = over_time,
                                     .filled = true,
                                     .texts = kWindTexts,
                                     .chunks = series_chunk});
    if (settings_.depth_m)
      dpt_ = data_.define_variable(
          {.names = names::kDpt, .dims = over_time, .filled = true, .chunks = series_chunk});

    const int global = NetcdfDataset::kGlobal;
    // Stays empty without a station, which leaves the number out of the title and the station name
    // all NUL. Otherwise it holds at least five digits: 41 becomes 00041.
    char station_text[16] = "";
    if (station != nullptr)
      std::snprintf(station_text, sizeof station_text, "%05d", static_cast<int>(*station));
    data_.text_attribute(global, "Conventions", "CF-1.8");
    data_.text_attribute(global, "title",
                         station != nullptr
                             ? "WAVEWATCH III boundary spectra at NDBC station " + std::string(station_text)
                             : std::string("WAVEWATCH III boundary spectra at an NDBC station"));
    data_.text_attribute(global, "source", "buoyspec " + settings_.tool_version);
    data_.text_attribute(global, "archive_file", settings_.archive_path);
    data_.text_attribute(global, "estimator", settings_.estimator);
    data_.text_attribute(global, "command_line", settings_.command_line);
    const float factor[1] = {static_cast<float>(axis_.factor)};
    data_.float_attribute(global, "frequency_factor", factor);
    data_.text_attribute(
        global, "frequency_axis",
        "geometric, f(k+1) = f(k) x " + number_text(axis_.factor, "%g") + ", " +
            std::to_string(axis_.count) +
            " frequencies; band k spans f(k)/sqrt(factor) to f(k) sqrt(factor) (frequency1, "
            "frequency2) and holds the buoy's energy between those edges, each buoy band read "
            "as its density over NDBC's band width, so that every band's energy and Hs are kept");
    data_.text_attribute(global, "directions",
                         "direction is where the waves travel to, clockwise from north, "
                         "decreasing by 2.5 from 90 as WAVEWATCH III's point output writes it; "
                         "efth is per radian");
    // This follows the setting alone, so the note is present even if no such hour occurred.
    if (settings_.models.keep_undirected)
      data_.text_attribute(global, "undirected_hours",
                           "hours whose bands without direction hold most of the energy are "
                           "written, those bands spread evenly over the directions");
    // The puts below need the file in data mode, so every definition the header makes has to stand
    // above this call.
    data_.end_definitions();

    // A fixed-length character field padded with NULs. The copy stops at the end of the text or of
    // the array, whichever comes first, so a text filling the array would have no terminator.
    std::array<char, names::kStationNameLength> name{};
    for (std::size_t c = 0; c < name.size() && station_text[c] != '\0'; ++c) name[c] = station_text[c];
    const std::size_t name_start[2] = {0, 0}, name_count[2] = {1, name.size()};
    data_.put(station_name_, name_start, name_count, name.data());
    // An empty axis has no values to put, and its edges are not asked for.
    if (n > 0) {
      std::vector<float> f(n), lo(n), hi(n);
      for (std::size_t k = 0; k < n; ++k) {
        f[k] = static_cast<float>(axis_.freq_hz(static_cast<int>(k)));
        // With a factor of 1.1, a band centred on 0.1 Hz has edges near 0.0953 and 0.1049 Hz, and
        // its upper edge is the lower one of the next band.
        lo[k] = static_cast<float>(axis_.lower_edge_hz(static_cast<int>(k)));
        hi[k] = static_cast<float>(axis_.upper_edge_hz(static_cast<int>(k)));
      }
      data_.put(frequency_, f.data());
      data_.put(frequency1_, lo.data());
      data_.put(frequency2_, hi.data());
    }
    std::array<float, kDirections> dirs{};
    // These values and export_index_of_file_direction describe the same order; changing one
    // without the other would turn the spectra against their axis.
    for (int i = 0; i < kDirections; ++i) dirs[static_cast<std::size_t>(i)] = file_direction_deg(i);
    data_.put(direction_, dirs.data());
  }

  ExportSettings settings_;
  NetcdfDataset data_;
  LeftOutHours left_out_;
  GeometricAxis axis_;
  // Each entry is tied to axis_, so the map can be filled only after define.
  std::map<int, GeometricResampling> resamplings_;  // by band layout
  std::vector<std::string> coverage_;
  std::vector<float> geometric_, efth_;
  // The number of records written so far, which is also the index of the next one.
  std::size_t hours_ = 0;
  // Variable ids, -1 until define has run; dpt_ stays -1 in a file without depth.
  int time_ = -1, station_name_ = -1, latitude_ = -1, longitude_ = -1, frequency_ = -1,
      frequency1_ = -1, frequency2_ = -1, direction_ = -1, efth_var_ = -1, wnd_ = -1,
      wnddir_ = -1, dpt_ = -1;
};

}  // namespace

std::unique_ptr<HourExporter> make_ww3_exporter(const ExportRequest& request,
                                                const ExportSettings& settings) {
  return std::make_unique<Ww3Exporter>(request, settings);
}

}  // namespace buoyspec
