/*
 * Turns the two text spectrum formats into PolarSpectrum sets, one set for each call of next(). A
 * reader keeps its place in the file between calls, takes a header line, fills the axes and lets
 * read_lines hand over the densities field by field. The full-plane reader then has
 * buoy_parameters_of derive wave height, period and direction from the stored cells, while the
 * half-plane reader sums its own cells and calls finish_parameters. A half-plane file carries its
 * frequencies once at the top, so they are read before the first block and copied into each set.
 * infer_wind_frame goes through such a file separately, looking only at block headers.
 */
#include "spectra.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

#include "fields/run_error.hpp"
#include "formats/angles.hpp"
#include "formats/archive_lines.hpp"
#include "formats/band_widths.hpp"
#include "formats/output_files.hpp"
#include "layouts.hpp"
#include "line_reader.hpp"
#include "spectrum/buoy_parameters.hpp"

namespace buoyspec::plot {

// Starting from 0 gives a set without cells a peak of 0. A NaN density is passed over, because
// std::max keeps its first argument when the comparison is false.
double PolarSpectrum::peak_density() const {
  double top = 0;
  for (double v : density) top = std::max(top, v);
  return top;
}

std::vector<double> frequency_spectrum(const PolarSpectrum& s) {
  std::vector<double> e(s.freq.size(), 0.0);
  // An hour without a spectrum has no cells, so at() must not be reached; the result is still one
  // zero per frequency.
  if (!s.has_spectrum) return e;
  for (std::size_t i = 0; i < s.freq.size(); ++i) {
    double row = 0;
    for (std::size_t k = 0; k < s.from_compass.size(); ++k) row += s.at(i, k);
    // The step is in the density's own unit, radians or degrees, so the product is per hertz
    // either way; bin_width, which is in degrees, would be wrong for densities per radian.
    e[i] = row * s.direction_step;
  }
  return e;
}

void check_frequencies(const std::vector<double>& freq, const std::string& what,
                       const std::string& where) {
  char text[64];
  for (std::size_t i = 0; i < freq.size(); ++i) {
    std::snprintf(text, sizeof text, "%.6g Hz", freq[i]);
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(freq[i] > 0) || freq[i] > kHighestFrequencyHz)
      throw RunError(where + ": " + what + " " + std::to_string(i + 1) + " is " + text +
                      ", outside the 0 to 10 Hz the plot draws");
    // Equal neighbours are refused too: 0.05 followed by 0.05 fails at the second, which the
    // message counts from 1.
    if (i > 0 && !(freq[i] > freq[i - 1])) {
      char before[64];
      std::snprintf(before, sizeof before, "%.6g Hz", freq[i - 1]);
      throw RunError(where + ": " + what + " " + std::to_string(i + 1) + " (" + text +
                      ") does not lie above the one before it (" + before +
                      "): the frequencies must increase");
    }
  }
}

// Needs freq, from_compass, density and the step or bin width filled in beforehand; it overwrites
// hs, tp, the mean direction and no_direction_data.
void buoy_parameters_of(PolarSpectrum& s) {
  const std::size_t nf = s.freq.size(), nd = s.from_compass.size();
  // The angle one column covers in the density's unit (radians, or degrees
  // for a density per degree).
  const double step = s.direction_step > 0 ? s.direction_step : s.bin_width * std::numbers::pi / 180.0;
  const CompassDirections directions(s.from_compass);
  // Flags count as supplied only when there is one per frequency; with any other size they are
  // worked out again from the densities.
  const bool given = s.undirected.size() == nf;
  std::vector<SpectrumBand> bands(nf);
  bool any_undirected = false;
  for (std::size_t i = 0; i < nf; ++i) {
    const double* row = s.density.data() + i * nd;
    SpectrumBand& b = bands[i];
    b.freq_hz = s.freq[i];
    for (std::size_t k = 0; k < nd; ++k) b.energy += row[k];
    b.energy *= step;
    // A row of zeros is even all round as well, but it has no energy to lack a direction, so it
    // stays directed.
    b.directed = given ? !s.undirected[i] : !(b.energy > 0 && spread_evenly(row, nd));
    directions.first_moments(row, b.a1, b.b1);
    // Only bands with energy count, so a supplied flag on an empty band does not by itself keep
    // the list alive.
    any_undirected = any_undirected || (!b.directed && b.energy > 0);
  }
  if (!given) {
    s.undirected.assign(nf, false);
    for (std::size_t i = 0; i < nf; ++i) s.undirected[i] = !bands[i].directed && bands[i].energy > 0;
  }
  // An empty list means that no band lacks a direction, and is_undirected answers false for every
  // index then.
  if (!any_undirected) s.undirected.clear();
  const BuoyParameters p = buoy_parameters(bands, layout_band_widths(s.freq));
  // The parameters come back as floats with NaN for a value that could not be formed; it is turned
  // into the marker the set uses.
  const auto value = [](float v) { return std::isnan(v) ? kMissing : static_cast<double>(v); };
  s.hs = value(p.hs_m);
  s.tp = value(p.peak_period_s);
  s.mean_from_compass = value(p.mean_from_deg);
  s.no_direction_data = p.mostly_without_direction;
}

namespace {

// "the time stamp 19023118 of NAME line 4 is not a date", for a header.
void check_stamp(const LineReader& in, std::int32_t stamp) {
  if (!is_valid_stamp(stamp))
    throw RunError(in.where("the time stamp " + std::to_string(stamp) +
                             " is not a date and hour (yymmddhh, hour 00-23)"));
}

// Radians of a compass angle, for the vector mean of the drawn directions.
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// The tool's own integration element of the half plane (0.01 Hz by 5
// degrees), in radians, so that the sums come out as it formed them for
// the *.dat rows.
constexpr double kHalfPlaneCell = static_cast<double>(kModelFrequencyStepHz) *
                              static_cast<double>(kHalfPlaneStepDeg) *
                              static_cast<double>(kDegToRad);

// Energy-weighted vector mean of the directions of a half-plane block, with
// `weight[i]` the frequency step of row i: the *.dat row's mean direction at
// the boundary.
void finish_parameters(PolarSpectrum& s, const std::vector<double>& weight) {
  // sx is the eastward and sy the northward sum. Adding vectors copes with the turn at north:
  // equal energy from 350 and 10 degrees averages to north, where a plain mean of the angles would
  // give 180.
  double sx = 0, sy = 0, best = 0;
  for (std::size_t i = 0; i < s.freq.size(); ++i) {
    double row = 0;
    for (std::size_t k = 0; k < s.from_compass.size(); ++k) {
      double e = s.at(i, k) * weight[i];
      // The peak is sought in the plain density sum, without the row's weight, so a wide frequency
      // step does not by itself make a row the peak.
      row += s.at(i, k);
      sx += e * std::sin(s.from_compass[k] * kRadiansPerDegree);
      sy += e * std::cos(s.from_compass[k] * kRadiansPerDegree);
    }
    // The strict comparison keeps the first, lowest frequency when two rows tie. A peak at 0.1 Hz
    // gives a period of 10 s.
    if (row > best) {
      best = row;
      s.tp = s.freq[i] > 0 ? 1.0 / s.freq[i] : kMissing;
    }
  }
  // No row rose above zero, so there is no peak to take a period from.
  if (best <= 0) s.tp = kMissing;
  // With the eastward sum as first argument atan2 yields an angle clockwise from north: sx = 1, sy
  // = 0 gives 90. Two zero sums would come out as 0, a false north, hence the marker.
  s.mean_from_compass =
      (sx == 0 && sy == 0) ? kMissing : wrap_degrees(std::atan2(sx, sy) / kRadiansPerDegree);
}

// The next line that is not blank; false at the end of the file.
bool next_nonblank(LineReader& in, std::string& line) {
  // An empty line counts as blank too, since the search for a character other than a space finds
  // nothing in it.
  do {
    if (!in.next(line)) return false;
  } while (line.find_first_not_of(' ') == std::string::npos);
  return true;
}

// Reads the data lines of one band (2-D file) or one model frequency (*.eng):
// `lines` lines of `layout`, each at least as long as its last field and
// blank before its first; `take(index, line, field)` receives the fields in
// order.
template <typename Take>
void read_lines(LineReader& in, const ReadLayout& layout, int lines, const char* line_name,
                const std::string& too_short, Take take) {
  std::string line;
  // Runs on across the lines of the group and is not reset, so the receiver can use it directly as
  // a position in the whole band or frequency.
  std::size_t index = 0;
  for (int l = 0; l < lines; ++l) {
    // The file ended inside the group, so there is no line to point at and the caller's finished
    // message is used.
    if (!in.next(line)) throw RunError(too_short);
    const std::vector<Field>& fields = layout.line_fields(static_cast<std::size_t>(l));
    const std::size_t needed = end_of(fields.back());
    if (line.size() < needed)
      throw RunError(in.where(std::string("a ") + line_name + " has " + std::to_string(needed) +
                               " columns, this one " + std::to_string(line.size())));
    // Only the listed fields are passed on, so text ahead of the first one would otherwise go
    // unnoticed, as in a line whose columns have shifted.
    if (!blank_before(line, 0, fields.front())) {
      const int blanks = fields.front().column;
      throw RunError(in.where(std::string("a ") + line_name + " must begin with " +
                               (blanks == 1 ? "a blank" : std::to_string(blanks) + " blanks")));
    }
    for (const Field& f : fields) take(index++, line, f);
  }
}

// Each set states its own number of bands, so nothing but the position in the file carries over
// from one set to the next.
class Full2dReader : public SpectrumReader {
 public:
  explicit Full2dReader(const std::filesystem::path& path) : in_(path) {}

  bool next(PolarSpectrum& s) override {
    std::string line;
    if (!next_nonblank(in_, line)) return false;
    const OutputLayouts& layout = layouts();
    const std::vector<Field>& head = layout.full_plane_header.fields();
    auto stamp = integer_in(line, head[head_2d_value::Stamp]);
    auto bands = integer_in(line, head[head_2d_value::BandCount]);
    auto dirs = integer_in(line, head[head_2d_value::Directions]);
    // A negative count has to be refused here because it is converted to an unsigned size further
    // down; a count of zero passes.
    if (!stamp || !bands || !dirs || *dirs != kDirections || *bands < 0)
      throw RunError(in_.where("not the header line of a 2-D spectral set"));
    check_stamp(in_, *stamp);
    // The caller may hand in the same object each time. Starting afresh drops the previous set's
    // undirected flags, which buoy_parameters_of would otherwise take as given.
    s = PolarSpectrum();
    s.stamp = *stamp;
    s.source = SpectrumSource::Full2d;
    s.wind_speed = value_or_missing(number_in(line, head[head_2d_value::WindSpeed]));
    s.wind_from_compass =
        direction_or_missing(number_in(line, head[head_2d_value::WindFromCompass]));
    s.reported_from_compass =
        direction_or_missing(number_in(line, head[head_2d_value::WaveFromCompass]));
    // A direction means nothing without a wind speed, so it is dropped along with it.
    if (std::isnan(s.wind_speed)) s.wind_from_compass = kMissing;
    s.bin_width = kDirectionStepDeg;
    s.direction_step = s.bin_width * std::numbers::pi / 180.0;
    // Columns keep the file's bearing order, so column m - 1 matches the density read as value m.
    // A bearing of 90, waves travelling east, becomes 270.
    s.from_compass.resize(kDirections);
    // Value m (1..144) stands for a bearing, where the waves travel; they
    // come from the opposite direction.
    for (int m = 1; m <= kDirections; ++m)
      s.from_compass[static_cast<std::size_t>(m - 1)] =
          wrap_degrees(static_cast<double>(full_plane_bearing_deg(m)) + 180.0);
    const auto nb = static_cast<std::size_t>(*bands);
    s.freq.resize(nb);
    s.density.assign(nb * kDirections, 0.0);
    const std::string cut_short = in_.name() + ": the set " + std::to_string(s.stamp) +
                                  " ends before its " + std::to_string(nb) + " bands";
    // Kept now because reading the bands moves the reader on, and the frequency check below should
    // name the set's header line.
    const long header_line = in_.line_number();
    for (std::size_t j = 0; j < nb; ++j) {
      // The band's frequency, then its densities in bearing order.
      read_lines(in_, layout.full_plane_band, kFullPlaneLinesPerBand, "band line", cut_short,
                 [&](std::size_t value, std::string_view text, const Field& f) {
                   // Value 0 is the frequency, so density number `value` goes to column value - 1:
                   // with 144 directions, value 5 of band 2 lands in cell 2 * 144 + 4 = 292.
                   if (value == 0)
                     s.freq[j] = required_number(in_, text, f, "band frequency");
                   else
                     s.density[j * kDirections + value - 1] =
                         required_number(in_, text, f, "density");
                 });
    }
    check_frequencies(s.freq, "band frequency",
                      in_.name() + ": the set " + std::to_string(s.stamp) + " of line " +
                          std::to_string(header_line));
    // Hs, Tp and the mean direction as the exports define them, from the
    // densities: the bands of NDBC's layouts tile the frequency axis run by
    // run; one band alone has no width, so no Hs and no mean direction.
    buoy_parameters_of(s);
    return true;
  }

  double fraction_read() const override { return in_.fraction_read(); }

 private:
  LineReader in_;
};

// Once read_eng_grid has returned, freq holds exactly nf values.
struct EngGrid {
  int nf = 0;
  std::vector<double> freq;
};

// Leaves the reader just behind the frequency lines, so that the next line is the first block's
// header; both the reader class and infer_wind_frame rely on that.
EngGrid read_eng_grid(LineReader& in) {
  const OutputLayouts& layout = layouts();
  std::string line;
  EngGrid g;
  if (!in.next(line)) throw RunError(in.name() + " is empty");
  const std::vector<Field>& grid = layout.eng_grid.fields();
  auto nf = integer_in(line, grid[eng_grid_value::FrequencyCount]);
  auto nd = integer_in(line, grid[eng_grid_value::DirectionCount]);
  if (!nf || !nd || *nf <= 0 || *nd != kHalfPlaneDirections)
    throw RunError(in.where("not the grid line of a half-plane spectrum file"));
  g.nf = *nf;
  // Goes by the values collected, not by a number of lines, because the count in the grid line
  // decides how many lines there are.
  for (std::size_t l = 0; static_cast<int>(g.freq.size()) < g.nf; ++l) {
    if (!in.next(line)) throw RunError(in.name() + ": the model frequencies end early");
    for (const Field& f : layout.eng_frequencies.line_fields(l)) {
      // The last line may be only partly filled; stopping here avoids demanding numbers from its
      // unused fields. With ten fields a line, 25 frequencies would use five of the third.
      if (static_cast<int>(g.freq.size()) == g.nf) break;
      g.freq.push_back(required_number(in, line, f, "model frequency"));
    }
  }
  check_frequencies(g.freq, "model frequency", in.name() + ", its grid of model frequencies");
  return g;
}

class HalfPlaneReader : public SpectrumReader {
 public:
  HalfPlaneReader(const std::filesystem::path& path, const GridFrame& frame, WindFrame wind)
      : in_(path), frame_(frame), wind_(wind) {
    // The grid is read on construction, so a faulty one already throws when the file is opened,
    // before any call of next().
    grid_ = read_eng_grid(in_);
  }

  bool next(PolarSpectrum& s) override {
    std::string line;
    if (!next_nonblank(in_, line)) return false;
    const OutputLayouts& layout = layouts();
    const std::vector<Field>& head = layout.eng_block_head.fields();
    auto stamp = integer_in(line, head[eng_head_value::Stamp]);
    if (!stamp) throw RunError(in_.where("not the header line of a half-plane block"));
    check_stamp(in_, *stamp);
    s = PolarSpectrum();
    s.stamp = *stamp;
    s.source = SpectrumSource::HalfPlane;
    s.wind_speed = value_or_missing(number_in(line, head[eng_head_value::WindSpeed]));
    auto wind_written = number_in(line, head[eng_head_value::WindDirection]);
    // A grid angle lies in (-270, 90]; a compass one in 0..360. Outside
    // those the value is a missing marker.
    if (!std::isnan(s.wind_speed) && wind_written) {
      // Auto is treated like Grid here. A value outside the range of the chosen frame leaves the
      // direction at the missing marker set by the reset above.
      if (wind_ == WindFrame::Compass && *wind_written >= 0 && *wind_written <= 360)
        s.wind_from_compass = wrap_degrees(*wind_written);
      else if (wind_ != WindFrame::Compass && *wind_written > -270 && *wind_written <= 90)
        s.wind_from_compass = frame_.compass_from_grid(*wind_written);
    }
    // A copy, since grid_ must still serve the blocks that follow.
    s.freq = grid_.freq;
    s.bin_width = kHalfPlaneStepDeg;
    s.direction_step = static_cast<double>(kHalfPlaneStepDeg) * static_cast<double>(kDegToRad);
    s.from_compass.resize(kHalfPlaneDirections);
    for (int k = 1; k <= kHalfPlaneDirections; ++k)
      s.from_compass[static_cast<std::size_t>(k - 1)] =
          frame_.compass_from_grid(half_plane_grid_deg(k));
    const auto nf = static_cast<std::size_t>(grid_.nf);
    s.density.assign(nf * kHalfPlaneDirections, 0.0);
    const std::string cut_short = in_.name() + ": the block " + std::to_string(s.stamp) +
                                  " ends before its " + std::to_string(nf) + " frequencies";
    double sum = 0;
    for (std::size_t i = 0; i < nf; ++i) {
      read_lines(in_, layout.eng_spectrum, kEngLinesPerFrequency, "density line", cut_short,
                 [&](std::size_t k, std::string_view text, const Field& f) {
                   double v = required_number(in_, text, f, "density");
                   // k runs through all the lines of one frequency, so it is the column, in the
                   // same order as from_compass.
                   s.density[i * kHalfPlaneDirections + k] = v;
                   sum += v;
                 });
    }
    // The model frequencies are 0.01 Hz apart and the directions 5 degrees.
    s.hs = 4.0 * std::sqrt(std::max(sum * kHalfPlaneCell, 0.0));
    // Every row has the same step here, so the weights scale both vector sums alike and leave the
    // mean direction unchanged.
    finish_parameters(s, std::vector<double>(nf, static_cast<double>(kModelFrequencyStepHz)));
    return true;
  }

  double fraction_read() const override { return in_.fraction_read(); }

 private:
  LineReader in_;
  GridFrame frame_;
  WindFrame wind_;
  EngGrid grid_;
};

}  // namespace

std::unique_ptr<SpectrumReader> open_full_2d(const std::filesystem::path& path) {
  return std::make_unique<Full2dReader>(path);
}

std::unique_ptr<SpectrumReader> open_half_plane(const std::filesystem::path& path,
                                                const GridFrame& frame, WindFrame wind) {
  return std::make_unique<HalfPlaneReader>(path, frame, wind);
}

// Opens the file with a reader of its own and stops at the first direction that settles the
// question.
WindEvidence infer_wind_frame(const std::filesystem::path& path) {
  LineReader in(path);
  const EngGrid g = read_eng_grid(in);
  const std::vector<Field>& head = layouts().eng_block_head.fields();
  // One header line plus the density lines of all frequencies. With 3 lines per frequency and 20
  // frequencies, say, it would be 61, putting headers at index 0, 61 and 122.
  const long block = 1 + static_cast<long>(kEngLinesPerFrequency) * g.nf;
  std::string line;
  long index = 0;
  WindEvidence e;
  while (in.next(line)) {
    if (index++ % block != 0) continue;
    auto speed = number_in(line, head[eng_head_value::WindSpeed]);
    auto written = number_in(line, head[eng_head_value::WindDirection]);
    // Hours without a usable speed or direction tell nothing about the frame, and neither does a
    // value above 360, which is no angle in either one.
    if (!written || std::isnan(value_or_missing(speed)) || *written > 360) continue;
    e.any_wind = true;
    if (*written < 0) {
      e.frame = WindFrame::Grid;
      return e;
    }
    // Exactly 90 is possible in both frames and so decides nothing.
    if (*written > 90) {
      e.frame = WindFrame::Compass;
      return e;
    }
  }
  // Reached only when no direction was decisive: with wind present the frame stays at its Grid
  // default and is marked ambiguous; without wind there is nothing to doubt.
  e.ambiguous = e.any_wind;
  return e;
}

}  // namespace buoyspec::plot
