/*
 * Builds small data files for plot tests and reads back what a run draws and prints. The 2-D and
 * *.eng fixtures start with zero densities, take peaks, and then go through the tool's own writers
 * into a SinkCapture whose text is returned; the NetCDF fixture is written straight to a path. On
 * the way back, the parse functions pick geometry out of printed lines, and a PolarFrame found
 * that way lets pixels of a Png be turned into compass directions and frequencies, or the reverse.
 * Fixture arrays count from 0 while the tool's grids count from 1, so the write functions shift
 * indices by one. The sample directory of buoy_41010 is kept between calls.
 */
#include "plot_fixtures.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <sstream>

#include "colour_map.hpp"
#include "fields/field_reader.hpp"
#include "formats/angles.hpp"
#include "formats/calendar.hpp"
#include "formats/output_files.hpp"
#include "output/eng_file.hpp"
#include "output/spectral_2d.hpp"
#include "output/spectral_table.hpp"
#include "output/wave_rows.hpp"
#include "spectrum/output_grids.hpp"
#include "support/sink_capture.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {

namespace {

// The smaller angle between two directions, 0 to 180, whatever turns they carry. For 350 and 10
// the difference is 340, more than half a circle, so the result is 20.
double angle_gap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// The tool's model grid with `nf` frequencies; the rotation and depth do not
// reach the *.eng file's head or densities.
ModelGrid grid_with(std::size_t nf) {
  // The grid is chosen by its number of frequencies alone, and the first set with that count wins.
  for (FrequencySet set : {FrequencySet::General, FrequencySet::WindSea, FrequencySet::WithBay})
    if (static_cast<std::size_t>(frequency_count(set)) == nf) return build_model_grid(set, 0, 0);
  // ADD_FAILURE marks the test as failed but does not stop it, so a grid still has to be returned.
  ADD_FAILURE() << "the tool has no model grid of " << nf << " frequencies";
  return build_model_grid(FrequencySet::General, 0, 0);
}

}  // namespace

Set2dFixture empty_2d_set(int stamp) {
  Set2dFixture s;
  s.stamp = stamp;
  for (int j = 0; j < 38; ++j) s.freq.push_back(0.03 + 0.01 * j);
  // Column m - 1 holds the value for bearing 2.5 m, so the first column is 2.5 degrees and the
  // last, 143, is 360.
  s.density.assign(38, std::vector<double>(144, 0.0));
  return s;
}

void add_2d_peak(Set2dFixture& set, double from_compass, double freq, double peak) {
  std::size_t jbest = 0;
  // The strict comparison keeps the lower band when two are equally near.
  for (std::size_t j = 0; j < set.freq.size(); ++j)
    if (std::fabs(set.freq[j] - freq) < std::fabs(set.freq[jbest] - freq)) jbest = j;
  for (std::size_t j = 0; j < set.freq.size(); ++j) {
    double dj = static_cast<double>(j) - static_cast<double>(jbest);
    for (int m = 1; m <= 144; ++m) {
      // Value m is the bearing 2.5 m the waves travel to; they come from
      // the opposite side.
      double came_from = std::fmod(2.5 * m + 180.0, 360.0);
      // Distance in cells of 2.5 degrees, taken round the circle so that a peak near north spreads
      // to both sides of 0. For waves from 255, value m = 30 travels to 75 and comes from 255,
      // giving dd = 0; its neighbour m = 31 gives dd = 1 and exp(-0.35), about 0.70 of the peak.
      double dd = angle_gap(came_from, from_compass) / 2.5;
      double v = peak * std::exp(-0.35 * (dj * dj + dd * dd));
      // Peaks add up, so a set can hold several. The cut-off is absolute: with a peak of 1 it
      // leaves zeros beyond about 5 cells, and a higher peak reaches further.
      if (v > 1e-4) set.density[j][m - 1] += v;
    }
  }
}

std::string write_2d(const std::vector<Set2dFixture>& sets) {
  SinkCapture out;
  Spectral2dWriter writer;
  for (const Set2dFixture& s : sets) {
    const Wind wind{static_cast<float>(s.wind_speed), static_cast<float>(s.wind_from_compass),
                    static_cast<float>(s.wave_from_compass)};
    const auto bands = static_cast<std::int32_t>(s.freq.size());
    for (std::size_t j = 0; j < s.freq.size(); ++j) {
      // The writer takes the band on the direction circle and puts it in
      // bearing order.
      CircleValues circle{};
      // The circle counts from 1 and its element 0 stays zero. bearing_index gives a place in
      // bearing order that also counts from 1, hence the - 1 for the fixture's column.
      for (int b = 1; b <= kDirections; ++b)
        circle[static_cast<std::size_t>(b)] =
            static_cast<float>(s.density[j][static_cast<std::size_t>(bearing_index(b) - 1)]);
      // Bands are numbered from 1, and each call repeats the set's stamp, band count and wind.
      writer.write_band(out.sink(), static_cast<int>(j) + 1, s.stamp, bands, wind,
                        static_cast<float>(s.freq[j]), circle);
    }
  }
  return out.text();
}

std::vector<double> model_frequencies(int nf) {
  const ModelGrid grid = grid_with(static_cast<std::size_t>(nf));
  // Element 0 of freq_hz is not a model frequency, so the copy starts at 1. The values are not
  // rounded or recomputed, which lets write_eng compare them for exact equality.
  return std::vector<double>(grid.freq_hz.begin() + 1, grid.freq_hz.begin() + 1 + nf);
}

EngBlockFixture empty_eng_block(int stamp, int nf) {
  EngBlockFixture b;
  b.stamp = stamp;
  // The 35 columns stand for grid angles -85 to 85 in steps of 5.
  b.density.assign(static_cast<std::size_t>(nf), std::vector<double>(35, 0.0));
  return b;
}

void add_eng_peak(EngBlockFixture& block, const std::vector<double>& freq, double peak_grid_deg,
                  double f, double peak) {
  std::size_t ibest = 0;
  for (std::size_t i = 0; i < freq.size(); ++i)
    if (std::fabs(freq[i] - f) < std::fabs(freq[ibest] - f)) ibest = i;
  // Column of the peak: -85 gives 0, 0 gives 17 and 85 gives 34. It is not rounded, so an angle
  // between two steps puts the top between two columns and no cell reaches the full peak.
  const double kbest = (peak_grid_deg + 85.0) / 5.0;
  for (std::size_t i = 0; i < freq.size(); ++i) {
    double di = static_cast<double>(i) - static_cast<double>(ibest);
    for (int k = 0; k < 35; ++k) {
      double dk = k - kbest;
      // One cell away from the peak, in frequency or direction, the value is exp(-0.5), about 0.61
      // of it.
      double v = peak * std::exp(-0.5 * (di * di + dk * dk));
      if (v > 1e-5) block.density[i][static_cast<std::size_t>(k)] += v;
    }
  }
}

std::string write_eng(const std::vector<double>& freq, const std::vector<EngBlockFixture>& blocks) {
  const ModelGrid grid = grid_with(freq.size());
  // The head is written from the tool's grid, not from `freq`, so a list with other values would
  // give a file that disagrees with the fixture. The equality is exact, which holds for lists
  // taken from model_frequencies.
  for (std::size_t i = 0; i < freq.size(); ++i)
    EXPECT_EQ(freq[i], static_cast<double>(grid.freq_hz[i + 1])) << "not the tool's grid";
  SinkCapture out;
  const EngWriter writer;
  writer.write_head(out.sink(), grid);
  // One spectrum serves all blocks and is not cleared between them. Each block must therefore fill
  // the same rows and columns, or densities of the block before it remain.
  auto spectrum = std::make_unique<HalfPlaneSpectrum>();
  for (const EngBlockFixture& b : blocks) {
    // The spectrum's rows and columns count from 1, the fixture's from 0.
    for (std::size_t i = 0; i < b.density.size(); ++i)
      for (std::size_t k = 0; k < b.density[i].size(); ++k)
        spectrum->density[i + 1][k + 1] = static_cast<float>(b.density[i][k]);
    spectrum->peak_freq_hz = static_cast<float>(b.fpeak);
    // Without wind data the header carries the direction as given, so a
    // test can write any grid or compass value there.
    const Wind wind{static_cast<float>(b.wind_speed), static_cast<float>(b.wind_written_deg), 0};
    writer.write_block(out.sink(), b.stamp, wind, /*include_wind=*/false, 0, grid, *spectrum);
  }
  return out.text();
}

std::string write_row(const RowFixture& r) {
  SinkCapture out;
  WaveRowWriter().write(out.sink(), DateFields{r.yy, r.mm, r.dd, r.hh, 0},
                        WaveRow{static_cast<float>(r.hs), static_cast<float>(r.tp),
                                static_cast<float>(r.tm), static_cast<float>(r.wave_from_compass),
                                static_cast<float>(r.wind_speed),
                                static_cast<float>(r.wind_from_compass)});
  std::string line = out.text();
  // Without its line end the row can be edited by with_value or joined with others by the caller.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

std::string with_value(std::string line, RowValue value, const std::string& text) {
  // Built from the layout on the first call and kept for later ones. The enumerators of RowValue
  // are indices into its fields, which is why Height begins at 5.
  static const ReadLayout row(kWaveRowLayout);
  const ReadLayout::Field& f = row.fields()[static_cast<std::size_t>(value)];
  const auto width = static_cast<std::size_t>(f.width);
  EXPECT_LE(text.size(), width) << "'" << text << "' does not fit the field";
  // Left padding: "9.9" in a field of width 6 becomes three spaces and "9.9". The min keeps the
  // unsigned subtraction from wrapping when the text is too long; the test has then already
  // failed, and the whole text goes in and pushes the rest of the row right.
  const std::string field = std::string(width - std::min(width, text.size()), ' ') + text;
  // A row that ends before or inside the field is filled up with blanks, since replace throws when
  // the column lies beyond the end of the string.
  if (line.size() < static_cast<std::size_t>(f.column) + width)
    line.resize(static_cast<std::size_t>(f.column) + width, ' ');
  line.replace(static_cast<std::size_t>(f.column), width, field);
  return line;
}

std::string write_table(const std::vector<int>& stamps) {
  SinkCapture out;
  const SpectralTableWriter writer;
  writer.write_head(out.sink());
  WaveParams p;
  p.hs_m = 2.0;
  p.peak_period_s = 10.0;
  p.peak_shape = 3.3f;
  // Rows differ in their stamp alone; the wave parameters and the last two values are the same in
  // each.
  for (int stamp : stamps) writer.write_row(out.sink(), stamp, p, 7.2f, 20.0f);
  return out.text();
}

Png::Png(const std::filesystem::path& path) {
  // Cairo returns a surface even when reading fails, never null, so the status has to be asked,
  // and the failed surface is destroyed like any other.
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    ADD_FAILURE() << "cannot read the PNG " << path << ": "
                  << cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    // Width and height stay 0 here, so at() gives white for every position and brightest() finds
    // nothing.
    return;
  }
  // Cairo asks for a flush before its pixel memory is read directly.
  cairo_surface_flush(s);
  width_ = cairo_image_surface_get_width(s);
  height_ = cairo_image_surface_get_height(s);
  // The stride is in bytes and may be larger than four times the width. Rows are therefore found
  // by byte offset before the cast to 32-bit pixels, and the copy in pixels_ is packed without the
  // gaps.
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
              static_cast<std::size_t>(x)] =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
  cairo_surface_destroy(s);
}

Pixel Png::at(int x, int y) const {
  // A position outside the picture reads as white, so callers such as polar_pixel need no bounds
  // check of their own.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {255, 255, 255};
  // Red, green and blue sit in bits 16-23, 8-15 and 0-7 of the word; the top byte is dropped.
  // 0xFF204060 gives 32, 64, 96.
  std::uint32_t p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                            static_cast<std::size_t>(x)];
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
          static_cast<int>(p & 255)};
}

int colour_distance(const Pixel& a, const Pixel& b) {
  // Sum of the three channel differences, from 0 for equal colours to 765 between black and white.
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

PolarFrame parse_polar_frame(const std::string& out) {
  PolarFrame f;
  auto at = out.find("polar centre=");
  if (at == std::string::npos) return f;
  // `ok` needs all four numbers. A line cut short can leave some fields filled with `ok` still
  // false, so test it before using the geometry.
  f.ok = std::sscanf(out.c_str() + at, "polar centre=%lf,%lf radius=%lf fmax=%lf", &f.cx, &f.cy,
                     &f.radius, &f.fmax) == 4;
  return f;
}

Pixel map_pixel(double position) {
  const buoyspec::plot::Rgb c = buoyspec::plot::colour_at(position);
  return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
          static_cast<int>(std::lround(c.b * 255))};
}

// Averages the offsets of all matching pixels from the plot's centre, then turns the mean offset
// into a direction and a frequency. The result is meaningful for one patch of top colour; two
// separate patches would give a point between them.
Brightest brightest(const Png& png, const PolarFrame& frame) {
  // The top of the colour map, its darkest colour.
  const Pixel top = map_pixel(1.0);
  Brightest b;
  double sx = 0, sy = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) {
      // The half pixel moves from a pixel's corner to its centre; y grows downwards.
      double dx = x + 0.5 - frame.cx, dy = y + 0.5 - frame.cy;
      // Leaves out anything drawn in the same colour outside the plot's circle.
      if (std::hypot(dx, dy) > frame.radius) continue;
      // A tolerance of 30 over the three channels together lets slightly different shades count as
      // the top colour.
      if (colour_distance(png.at(x, y), top) > 30) continue;
      ++b.count;
      sx += dx;
      sy += dy;
    }
  // Returning here avoids dividing by zero; the caller sees a count of 0.
  if (b.count == 0) return b;
  sx /= b.count;
  sy /= b.count;
  // With y downwards, -sy points north, and atan2(sx, -sy) is the angle clockwise from north. An
  // offset of (10, 0) gives 90, east; (-10, 0) gives -90, which the added 360 turns into 270.
  b.from_compass = std::fmod(std::atan2(sx, -sy) * 180 / std::numbers::pi + 360.0, 360.0);
  // Frequency grows linearly from the centre: 100 pixels out on a radius of 200 with fmax 0.4 is
  // 0.2 Hz.
  b.freq = std::hypot(sx, sy) / frame.radius * frame.fmax;
  return b;
}

// The inverse of the conversion in brightest(): sine moves right, cosine moves up. floor picks the
// pixel that contains the point, in line with centres lying at + 0.5.
Pixel polar_pixel(const Png& png, const PolarFrame& frame, double from_compass, double freq) {
  double r = freq / frame.fmax * frame.radius;
  double a = from_compass * std::numbers::pi / 180;
  return png.at(static_cast<int>(std::floor(frame.cx + r * std::sin(a))),
                static_cast<int>(std::floor(frame.cy - r * std::cos(a))));
}

std::vector<PanelFrame> parse_panels(const std::string& out) {
  std::vector<PanelFrame> panels;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    PanelFrame p;
    char name[32] = {};
    // The 31 leaves room for the terminator in `name`. A line counts as a panel only when the name
    // and all six numbers are read; others are passed over.
    if (std::sscanf(line.c_str(), "panel %31s x0=%lf y0=%lf x1=%lf y1=%lf t0=%lf t1=%lf", name,
                    &p.x0, &p.y0, &p.x1, &p.y1, &p.t0, &p.t1) == 7) {
      p.name = name;
      panels.push_back(p);
    }
  }
  return panels;
}

// Returns the first panel of that name, or null. The pointer leads into the caller's vector, so it
// lasts only as long as that vector stays alive and unchanged.
const PanelFrame* find_panel(const std::vector<PanelFrame>& panels, const std::string& name) {
  for (const PanelFrame& p : panels)
    if (p.name == name) return &p;
  return nullptr;
}

// Days count from 1: day 1 at hour 0 is 226440, and day 3 at hour 6 is 226494.
double november_1995(int day, int hour) {
  // 1995-11-01 is day 9435 after 1970-01-01.
  return (9435.0 + (day - 1)) * 24.0 + hour;
}

}  // namespace buoyspec::testing::plot

namespace buoyspec::testing::plot {

namespace {

// Turns a netCDF error status into an exception that names the step, so each call below can be
// wrapped without a check of its own.
void nc(int status, const char* what) {
  if (status != NC_NOERR) throw std::runtime_error(std::string(what) + ": " + nc_strerror(status));
}

}  // namespace

// Dimensions, variables and attributes are all defined before nc_enddef, and values are written
// after it; the classic format refuses data while definitions are open. A new variable or
// attribute therefore belongs in the first half.
void write_netcdf(const std::filesystem::path& path, const NcFixture& f) {
  int id = 0;
  nc(nc_create(path.c_str(), f.classic ? NC_CLOBBER : (NC_CLOBBER | NC_NETCDF4), &id), "create");
  int time_dim = 0, freq_dim = 0, dir_dim = 0;
  // Time has no fixed length and grows as the hours are written. The classic format requires such
  // a dimension to come first in a variable, as it does in efth and band_quality.
  nc(nc_def_dim(id, "time", NC_UNLIMITED, &time_dim), "time");
  nc(nc_def_dim(id, "freq", f.freq.size(), &freq_dim), "freq");
  nc(nc_def_dim(id, "dir", f.dir.size(), &dir_dim), "dir");
  auto text = [&](int var, const char* name, const std::string& value) {
    nc(nc_put_att_text(id, var, name, value.size(), value.c_str()), name);
  };
  int time = 0, freq = 0, dir = 0, efth = 0, lat = 0, lon = 0;
  nc(nc_def_var(id, "time", NC_DOUBLE, 1, &time_dim, &time), "time");
  text(time, "units", f.time_units);
  text(time, "calendar", "standard");
  nc(nc_def_var(id, "freq", NC_FLOAT, 1, &freq_dim, &freq), "freq");
  text(freq, "units", "Hz");
  nc(nc_def_var(id, "dir", NC_FLOAT, 1, &dir_dim, &dir), "dir");
  text(dir, "units", "degree");
  const int dims[3] = {time_dim, freq_dim, dir_dim};
  nc(nc_def_var(id, "efth", NC_FLOAT, 3, dims, &efth), "efth");
  text(efth, "units", f.efth_units);
  text(efth, "standard_name", "sea_surface_wave_directional_variance_spectral_density");
  nc(nc_put_att_float(id, efth, "_FillValue", NC_FLOAT, 1, &kNcFill), "fill");
  const char* per_time[] = {"wspd", "wdir", "hs", "tp", "dm", "dp", "dspr"};
  const char* units[] = {"m s-1", "degree", "m", "s", "degree", "degree", "degree"};
  int vars[7];
  for (int v = 0; v < 7; ++v) {
    // An id of -1 marks a variable that this file does not have, and the value loop skips it. Wind
    // speed and direction, the first two, are defined even without parameters.
    vars[v] = -1;
    if (!f.parameters && v >= 2) continue;
    nc(nc_def_var(id, per_time[v], NC_FLOAT, 1, &time_dim, &vars[v]), per_time[v]);
    text(vars[v], "units", units[v]);
    nc(nc_put_att_float(id, vars[v], "_FillValue", NC_FLOAT, 1, &kNcFill), "fill");
  }
  int band_quality = -1;
  const short band_fill = -32767;
  if (!f.band_quality.empty()) {
    const int band_dims[2] = {time_dim, freq_dim};
    nc(nc_def_var(id, "band_quality", NC_SHORT, 2, band_dims, &band_quality), "band_quality");
    nc(nc_put_att_short(id, band_quality, "_FillValue", NC_SHORT, 1, &band_fill), "fill");
    const short masks[] = {1, 2, 4};
    nc(nc_put_att_short(id, band_quality, "flag_masks", NC_SHORT, 3, masks), "flag_masks");
    text(band_quality, "flag_meanings", "no_direction ratio_out_of_range multipliers_scaled");
  }
  // Position variables have no dimensions, so each holds a single value.
  nc(nc_def_var(id, "lat", NC_FLOAT, 0, nullptr, &lat), "lat");
  nc(nc_def_var(id, "lon", NC_FLOAT, 0, nullptr, &lon), "lon");
  nc(nc_enddef(id), "enddef");

  std::vector<float> fv(f.freq.begin(), f.freq.end()), dv(f.dir.begin(), f.dir.end());
  nc(nc_put_var_float(id, freq, fv.data()), "freq values");
  nc(nc_put_var_float(id, dir, dv.data()), "dir values");
  const float position[2] = {28.9f, -78.5f};
  nc(nc_put_var_float(id, lat, &position[0]), "lat value");
  nc(nc_put_var_float(id, lon, &position[1]), "lon value");
  const std::size_t cells = f.freq.size() * f.dir.size();
  for (std::size_t t = 0; t < f.times.size(); ++t) {
    nc(nc_put_var1_double(id, time, &t, &f.times[t]), "time value");
    // An hour with no entry, or an empty one, is written as fill values. An entry of any other
    // size throws, since the library would read past the end of a short one.
    std::vector<float> slab = t < f.efth.size() && !f.efth[t].empty()
                                  ? f.efth[t]
                                  : std::vector<float>(cells, kNcFill);
    if (slab.size() != cells) throw std::runtime_error("efth of the wrong size");
    // One hour is written per call: index t in time, and the whole of freq by dir, with the
    // directions of one frequency next to each other.
    const std::size_t start[3] = {t, 0, 0}, count[3] = {1, f.freq.size(), f.dir.size()};
    nc(nc_put_vara_float(id, efth, start, count, slab.data()), "efth values");
    // In the order of per_time. dspr has no data in the fixture, so where it is defined it holds
    // the fill value.
    const std::vector<double>* given[7] = {&f.wspd, &f.wdir, &f.hs, &f.tp, &f.dm, &f.dp, nullptr};
    for (int v = 0; v < 7; ++v) {
      if (vars[v] < 0) continue;
      float value = kNcFill;
      // The fill value stays when there is no list, when the list is shorter than the hours, or
      // when the entry is NaN.
      if (given[v] && t < given[v]->size() && !std::isnan((*given[v])[t]))
        value = static_cast<float>((*given[v])[t]);
      nc(nc_put_var1_float(id, vars[v], &t, &value), per_time[v]);
    }
    if (band_quality >= 0) {
      std::vector<short> flags(f.freq.size(), band_fill);
      // A non-empty entry must hold a flag for every frequency, because the loop runs over the
      // file's bands and not over the entry.
      if (t < f.band_quality.size() && !f.band_quality[t].empty())
        for (std::size_t j = 0; j < flags.size(); ++j) flags[j] = static_cast<short>(f.band_quality[t][j]);
      const std::size_t start[2] = {t, 0}, count[2] = {1, f.freq.size()};
      nc(nc_put_vara_short(id, band_quality, start, count, flags.data()), "band_quality values");
    }
  }
  // Closing can still write buffered data, so its status is checked like the others.
  nc(nc_close(id), "close");
}

double seconds_since_1970(int year, int month, int day, int hour) {
  return (static_cast<double>(days_from_civil({year, month, day})) * 24 + hour) * 3600.0;
}

NcFixture netcdf_with_peaks(double first, const std::vector<std::pair<double, double>>& peaks) {
  NcFixture f;
  for (int j = 0; j < 38; ++j) f.freq.push_back(0.03 + 0.01 * j);
  // Directions here start at 0 and are those the waves come from, unlike the 2-D fixture, whose
  // columns start at 2.5 and give where they travel to.
  for (int k = 0; k < 144; ++k) f.dir.push_back(2.5 * k);
  for (std::size_t t = 0; t < peaks.size(); ++t) {
    f.times.push_back(first + 3600.0 * static_cast<double>(t));
    std::vector<float> slab(f.freq.size() * f.dir.size(), 0.0f);
    for (std::size_t j = 0; j < f.freq.size(); ++j)
      for (std::size_t k = 0; k < f.dir.size(); ++k) {
        // Distance in bands from the exact frequency, not from the nearest band. A peak at 0.105
        // lies half a band from both 0.10 and 0.11, and each gets about 0.92 instead of 1.
        const double dj = (f.freq[j] - peaks[t].second) / 0.01;
        const double dk = angle_gap(f.dir[k], peaks[t].first) / 2.5;
        const double v = std::exp(-0.35 * (dj * dj + dk * dk));
        if (v > 1e-4) slab[j * f.dir.size() + k] = static_cast<float>(v);
      }
    f.efth.push_back(slab);
  }
  f.parameters = false;  // the reader works Hs, Tp and the directions out of efth
  return f;
}

const std::filesystem::path& buoy_41010() {
  // Held by a pointer that is not deleted, so the returned path stays valid until the program ends
  // and later calls reuse the files.
  static Scratch* dir = nullptr;
  if (dir) return dir->path();
  dir = new Scratch();
  const std::filesystem::path data = std::filesystem::path(BUOYSPEC_SOURCE_DIR) / "tests/tools/import/data";
  std::vector<std::string> import{"--anemometer-height", "4", "-o", "."};
  for (const char* kind : {"w", "d", "i", "j", "k"})
    import.push_back((data / (std::string("41010") + kind + "2019part.txt.gz")).string());
  // The import has to come first: it produces 41010_19.02, which both runs below take as input.
  const ToolResult imported = run_program(BUOYSPEC_IMPORT_EXE, import, *dir, "");
  if (imported.status != 0) throw std::runtime_error("buoyspec-import: " + imported.err);
  const ToolResult option1 =
      run_program(BUOYSPEC_EXE, {"--option", "1", "-o", "41010.2d", "41010_19.02"}, *dir, "");
  const ToolResult option2 = run_program(
      BUOYSPEC_EXE,
      {"--option", "2", "--shore", "140", "--buoy-depth", "50", "--grid-depth", "20", "--no-wind",
       "--frequencies", "3", "-o", "41010.eng", "41010_19.02"},
      *dir, "");
  if (option1.status != 0 || option2.status != 0)
    throw std::runtime_error("buoyspec: " + option1.err + option2.err);
  return dir->path();
}

// The pointers lead into `texts` and become invalid when the Drawing is destroyed or its list
// changes.
std::vector<const DrawnText*> Drawing::with_role(const std::string& role) const {
  std::vector<const DrawnText*> found;
  for (const DrawnText& t : texts)
    if (t.role == role) found.push_back(&t);
  return found;
}

bool Drawing::has_text(const std::string& text) const {
  return std::any_of(texts.begin(), texts.end(), [&](const DrawnText& t) { return t.text == text; });
}

Drawing parse_drawing(const std::string& out) {
  Drawing d;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    char role[64] = {};
    if (std::sscanf(line.c_str(), "picture width=%d height=%d", &d.width, &d.height) == 2) continue;
    DrawnText t;
    int used = 0;
    // %n stores how many characters were read and does not add to the count of 6. The blank before
    // it skips to the opening quote, so `rest` keeps a text with spaces in one piece.
    if (std::sscanf(line.c_str(), "text %63s x0=%lf y0=%lf x1=%lf y1=%lf px=%lf %n", role, &t.x0,
                    &t.y0, &t.x1, &t.y1, &t.px, &used) == 6) {
      t.role = role;
      std::string rest = line.substr(static_cast<std::size_t>(used));
      // The size check stops a single quote from counting as both the first and the last. Without
      // a pair of quotes the text stays empty, but the box is still recorded.
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        t.text = rest.substr(1, rest.size() - 2);
      d.texts.push_back(t);
      continue;
    }
    DrawnMark m;
    if (std::sscanf(line.c_str(), "mark %63s x0=%lf y0=%lf x1=%lf y1=%lf half=%lf", role, &m.x0,
                    &m.y0, &m.x1, &m.y1, &m.half) == 6) {
      m.role = role;
      d.marks.push_back(m);
    }
  }
  return d;
}

void expect_texts_apart(const Drawing& d) {
  for (std::size_t i = 0; i < d.texts.size(); ++i) {
    const DrawnText& t = d.texts[i];
    EXPECT_GE(t.px, 9.0) << t.text;
    EXPECT_TRUE(t.x0 >= 0 && t.y0 >= 0 && t.x1 <= d.width && t.y1 <= d.height) << t.text;
    // Starting at i + 1 tests each pair once and never a text against itself.
    for (std::size_t j = i + 1; j < d.texts.size(); ++j)
      EXPECT_FALSE(boxes_overlap(t, d.texts[j])) << "'" << t.text << "' over '" << d.texts[j].text << "'";
  }
}

bool boxes_overlap(const DrawnText& a, const DrawnText& b) {
  // Strict comparisons let boxes share an edge: 0 to 10 and 10 to 20 do not overlap.
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool mark_touches(const DrawnMark& m, const DrawnText& t) {
  const double length = std::hypot(m.x1 - m.x0, m.y1 - m.y0);
  // A mark of 10 pixels gives 40 steps and 41 points. At least one step keeps a mark of no length
  // from dividing by zero.
  const int steps = std::max(1, static_cast<int>(length * 4));
  for (int i = 0; i <= steps; ++i) {
    const double x = m.x0 + (m.x1 - m.x0) * i / steps, y = m.y0 + (m.y1 - m.y0) * i / steps;
    // Distance to the box along each axis, 0 while within its extent. For a box from 10 to 20, x =
    // 7 gives 3 and x = 25 gives 5.
    const double dx = std::max({t.x0 - x, 0.0, x - t.x1}), dy = std::max({t.y0 - y, 0.0, y - t.y1});
    // A distance of exactly `half` does not count, and so a mark with half = 0 touches nothing,
    // even inside the box.
    if (std::hypot(dx, dy) < m.half) return true;
  }
  return false;
}

std::map<std::string, double> verbose_numbers(const std::string& out, const std::string& start) {
  std::map<std::string, double> numbers;
  for (const std::string& line : split_lines(out)) {
    // The blank is part of the match, so "spectrum" does not pick up a line that begins with a
    // longer word. Only the first matching line is read.
    if (line.rfind(start + " ", 0) != 0) continue;
    std::size_t at = start.size();
    while ((at = line.find(' ', at)) != std::string::npos) {
      ++at;
      // `end` is the next blank or the end of the line. An equals sign beyond it belongs to a
      // later word, so this word has no value and is skipped. In "spectrum x0=12.5 y0=3" the first
      // word starts at 9, with eq = 11 and end = 16, giving "x0" and "12.5".
      const std::size_t eq = line.find('=', at), end = std::min(line.find(' ', at), line.size());
      if (eq == std::string::npos || eq > end) continue;
      numbers[line.substr(at, eq - at)] = std::strtod(line.substr(eq + 1, end - eq - 1).c_str(), nullptr);
    }
    break;
  }
  return numbers;
}

// "2-D plot" becomes "2_D_plot". Different words can end up alike, as "a-b" and "a b" do, while
// GoogleTest needs distinct names within a suite.
std::string case_name(std::string what) {
  for (char& ch : what)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return what;
}

}  // namespace buoyspec::testing::plot
