// The readers of buoyspec-plot, and the pictures they feed, from one input,
// for libFuzzer and for the corpus replay of the test suite.
//
// An input is the bytes of a file. It is written to the file "in" in a
// private scratch directory and read the way the plotter reads it: its kind
// recognised from its content, then every reader tried on it whatever the
// kind (the 2-D reader, the *.eng reader with its wind-frame scan, the
// series readers of rows and of the CSV export), so that each meets every
// shape of input. The first set a
// reader gives is drawn (400 pixels wide) as a polar picture and as a 1-D
// spectrum, the sets it gives as a spectrogram, and the series of a file of
// rows.
//
// A NetCDF input (its first bytes a NetCDF or HDF5 signature) goes to the
// readers of the tool's NetCDF export alone (its spectra, its series): the
// netCDF library and the
// reader's checks before and after it. The libFuzzer target reads it in its
// own process, so that the coverage sees the reading and a crash of the
// library is a finding; the replay of the corpus reads it in a child, as
// the program does.
//
// Beyond crashes, leaks and undefined behaviour, every reader must either
// give sets and rows that can be drawn or refuse with a RunError, and a
// picture of what it gave must be drawn without any error:
//   - frequencies increasing, above 0 and at most 10 Hz; as many densities
//     as frequencies times directions, all finite; directions in [0, 360);
//   - time stamps that are dates and hours 0-23; rows the same;
//   - Hs, Tp and the directions finite where they are not missing, the
//     directions in [0, 360];
//   - at most a bounded number of sets read from an input of bounded size.
// Rows whose every value is missing leave the series picture nothing to
// draw: it refuses them, and only them.
// A broken promise aborts with a message.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fields/child_reader.hpp"
#include "fields/run_error.hpp"
#include "file_kind.hpp"
#include "formats/calendar.hpp"
#include "frequency_spectra.hpp"
#include "grid_frame.hpp"
#include "netcdf_spectra.hpp"
#include "polar_plot.hpp"
#include "series.hpp"
#include "series_plot.hpp"
#include "spectra.hpp"
#include "spectrogram_plot.hpp"
#include "spectrum_plot.hpp"

namespace {

namespace fs = std::filesystem;
namespace bp = buoyspec::plot;

fs::path g_scratch;

[[noreturn]] void broken(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "buoyspec-plot fuzz: %s\n", what);
  if (!detail.empty()) std::fprintf(stderr, "--- detail ---\n%s\n--------------\n", detail.c_str());
  std::abort();
}

void set_up() {
  if (!g_scratch.empty()) return;
#ifdef BUOYSPEC_READ_IN_PROCESS
  buoyspec::set_child_readers_in_process(true);
#endif
  const char* base = std::getenv("BUOYSPEC_FUZZ_DIR");
  fs::path root = base ? fs::path(base) : fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  g_scratch = root / ("buoyspec-plot-fuzz-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::create_directories(g_scratch, ec);
  if (ec) broken("cannot create the scratch directory", g_scratch.string() + ": " + ec.message());
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(g_scratch, ignored);
  });
}

bool finite_or_missing(double v) { return std::isnan(v) || std::isfinite(v); }
bool direction_or_missing(double v) { return std::isnan(v) || (v >= 0 && v <= 360); }

void check_set(const bp::PolarSpectrum& s) {
  if (!buoyspec::is_valid_stamp(s.stamp)) broken("a set's stamp is no date and hour", std::to_string(s.stamp));
  for (std::size_t i = 0; i < s.freq.size(); ++i) {
    if (!(s.freq[i] > 0 && s.freq[i] <= bp::kHighestFrequencyHz)) broken("a frequency outside 0-10 Hz");
    if (i > 0 && !(s.freq[i] > s.freq[i - 1])) broken("frequencies that do not increase");
  }
  if (s.density.size() != s.freq.size() * s.from_compass.size()) broken("densities of the wrong count");
  for (double v : s.density)
    if (!std::isfinite(v)) broken("a density that is not finite");
  for (double a : s.from_compass)
    if (!(a >= 0 && a < 360)) broken("a direction outside [0, 360)");
  if (!finite_or_missing(s.hs) || s.hs < 0) broken("Hs neither missing nor a height");
  if (!std::isnan(s.tp) && !(s.tp > 0 && std::isfinite(s.tp))) broken("Tp neither missing nor a period");
  if (!direction_or_missing(s.mean_from_compass) || !direction_or_missing(s.wind_from_compass) ||
      !direction_or_missing(s.reported_from_compass))
    broken("a direction neither missing nor in [0, 360]");
  if (!finite_or_missing(s.wind_speed)) broken("a wind speed that is not finite");
}

void check_rows(const bp::Series& series) {
  for (const bp::SeriesRow& r : series.rows) {
    if (!buoyspec::is_valid_date(r.year, r.month, r.day) || r.hour < 0 || r.hour > 23)
      broken("a row that is no date and hour");
    if (r.hours != bp::hours_since_1970({r.year, r.month, r.day}, r.hour)) broken("a row's hours");
    for (double v : {r.hs, r.tp, r.tm, r.wind_speed})
      if (!finite_or_missing(v)) broken("a row value that is not finite");
    if (!direction_or_missing(r.wave_from_compass) || !direction_or_missing(r.wind_from_compass))
      broken("a row direction outside 0-360");
    for (double v : {r.hs_sea, r.hs_swell})
      if (!finite_or_missing(v) || v < 0 || (!series.sea_swell && !std::isnan(v)))
        broken("a sea or swell height neither missing nor a height of a series that has them");
  }
}

// Draws a picture with `draw(path)`, which must succeed and leave a file.
template <typename Draw>
void must_draw(const char* what, Draw draw) {
  const fs::path picture = g_scratch / "picture.png";
  try {
    draw(picture.string());
  } catch (const std::exception& e) {
    broken(what, e.what());
  }
  std::error_code ec;
  if (fs::file_size(picture, ec) < 100 || ec) broken("the picture of a set is missing");
  fs::remove(picture, ec);
}

// Reads every set (up to a bound), checks each and draws the first, then
// the spectrogram of them all.
void read_and_draw(bp::SpectrumReader& reader, const std::string& name, const bp::PolarStyle& style) {
  bp::PolarSpectrum s;
  std::vector<bp::FrequencySpectrum> sets;
  for (int n = 0; n < 64 && reader.next(s); ++n) {
    check_set(s);
    sets.push_back(bp::frequency_spectrum_of(s));
    if (n > 0) continue;
    must_draw("a set that was read could not be drawn", [&](const std::string& path) {
      bp::draw_polar(s, name, style, bp::ImageFormat::Png, path);
    });
    if (!s.has_spectrum) continue;
    must_draw("a set that was read could not be drawn as a 1-D spectrum", [&](const std::string& path) {
      bp::ChartStyle one;
      one.width = 400;
      bp::draw_spectrum({{name, sets.front()}}, one, bp::ImageFormat::Png, path);
    });
  }
  std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.hours < b.hours; });
  if (std::none_of(sets.begin(), sets.end(), [](const auto& f) { return f.has_spectrum; })) return;
  must_draw("sets that were read could not be drawn as a spectrogram", [&](const std::string& path) {
    bp::ChartStyle span;
    span.width = 400;
    bp::draw_spectrogram(sets, name, 1, span, bp::ImageFormat::Png, path);
  });
}

// Whether every value of every row is missing.
bool nothing_but_gaps(const bp::Series& series) {
  return std::all_of(series.rows.begin(), series.rows.end(), [](const bp::SeriesRow& r) {
    return std::isnan(r.hs) && std::isnan(r.tp) && std::isnan(r.tm) && std::isnan(r.wind_speed) &&
           std::isnan(r.wave_from_compass) && std::isnan(r.wind_from_compass) &&
           std::isnan(r.hs_sea) && std::isnan(r.hs_swell);
  });
}

template <typename Step>
void refusing_only_data_errors(const char* what, Step step) {
  try {
    step();
  } catch (const buoyspec::RunError&) {
  } catch (const std::exception& e) {
    broken(what, e.what());
  }
}

// A series read: its rows checked and drawn; only rows without any value
// may be refused.
template <typename Read>
void read_and_draw_series(const char* what, Read read) {
  refusing_only_data_errors(what, [&] {
    bp::Series series = read();
    check_rows(series);
    if (series.rows.size() > 2000) series.rows.resize(2000);
    try {
      bp::draw_series({{"in", series}}, 400, bp::ImageFormat::Png, (g_scratch / "series.png").string());
    } catch (const buoyspec::RunError& e) {
      if (!nothing_but_gaps(series)) broken("rows that were read could not be drawn", e.what());
    } catch (const std::exception& e) {
      broken("rows that were read could not be drawn", e.what());
    }
  });
  std::error_code ec;
  fs::remove(g_scratch / "series.png", ec);
}

}  // namespace

// Cairo's text goes through fontconfig, which keeps its configuration for
// the life of the process; that one allocation is not a leak of ours. The
// netCDF and HDF5 libraries keep state of their own for the process, and
// leak some of a file they refuse: the program reads each file in a child
// that ends, so nothing adds up there.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libnetcdf.so\nleak:libhdf5_serial.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_up();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path in = g_scratch / "in";
  {
    std::ofstream file(in, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) broken("cannot write the input file");
  }
  bp::PolarStyle style;
  style.width = 400;
  if (bp::has_netcdf_signature(bytes.substr(0, 8))) {
    refusing_only_data_errors("the NetCDF reader", [&] {
      auto reader = bp::open_netcdf(in);
      read_and_draw(*reader, "in", style);
    });
    read_and_draw_series("the NetCDF series reader", [&] { return bp::read_netcdf_series(in); });
    return 0;
  }

  refusing_only_data_errors("the kind of a file", [&] { bp::detect_kind(in); });
  refusing_only_data_errors("the 2-D reader", [&] {
    auto reader = bp::open_full_2d(in);
    read_and_draw(*reader, "in", style);
  });
  refusing_only_data_errors("the *.eng reader", [&] {
    const bp::WindEvidence wind = bp::infer_wind_frame(in);
    bp::PolarStyle with_land = style;
    with_land.grid_frame.emplace(340.0);
    with_land.wind_frame_assumed = wind.ambiguous;
    auto reader = bp::open_half_plane(in, *with_land.grid_frame, wind.frame);
    read_and_draw(*reader, "in", with_land);
  });
  read_and_draw_series("the series reader", [&] { return bp::read_series(in); });
  read_and_draw_series("the CSV series reader", [&] { return bp::read_csv_series(in); });
  return 0;
}
