#include "spectra.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "columns.hpp"
#include "errors.hpp"

namespace buoyspec::plot {

double wrap360(double degrees) {
  double x = std::fmod(degrees, 360.0);
  if (x < 0) x += 360.0;
  if (x >= 360.0) x -= 360.0;
  return x;
}

double grid_to_compass(double theta, double shore) { return wrap360(shore - 90.0 - theta); }

double PolarSpectrum::peak_density() const {
  double top = 0;
  for (double v : density) top = std::max(top, v);
  return top;
}

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Energy-weighted vector mean of the directions, with `weight[i]` the
// frequency step of row i.
void finish_parameters(PolarSpectrum& s, const std::vector<double>& weight) {
  double sx = 0, sy = 0, best = 0;
  for (std::size_t i = 0; i < s.freq.size(); ++i) {
    double row = 0;
    for (std::size_t k = 0; k < s.from.size(); ++k) {
      double e = s.at(i, k) * weight[i];
      row += s.at(i, k);
      sx += e * std::sin(s.from[k] * kDeg);
      sy += e * std::cos(s.from[k] * kDeg);
    }
    if (row > best) {
      best = row;
      s.tp = s.freq[i] > 0 ? 1.0 / s.freq[i] : kMissing;
    }
  }
  if (best <= 0) s.tp = kMissing;
  s.mean_from = (sx == 0 && sy == 0) ? kMissing : wrap360(std::atan2(sx, sy) / kDeg);
}

double speed_or_missing(std::optional<double> v) {
  if (!v || std::fabs(*v - 99.0) < 1e-3) return kMissing;
  return *v;
}

// A compass direction outside 0..360 is a missing marker: 999, or the
// archive's 999.9 rounded to 1000.
double direction_or_missing(std::optional<double> v) {
  if (!v || *v < 0 || *v > 360) return kMissing;
  return *v;
}

double required_real(const LineReader& in, const std::string& line, int first, int last,
                     const char* what) {
  auto v = parse_real(columns(line, first, last));
  if (!v)
    throw DataError(in.where(std::string(what) + " in columns " + std::to_string(first) + "-" +
                             std::to_string(last) + " is not a number"));
  return *v;
}

// Band widths from the neighbouring frequencies: half the distance between
// the two neighbours inside, the distance to the one neighbour at the ends.
std::vector<double> band_widths(const std::vector<double>& f) {
  std::vector<double> w(f.size(), 0.01);
  const std::size_t n = f.size();
  if (n < 2) return w;
  w[0] = f[1] - f[0];
  w[n - 1] = f[n - 1] - f[n - 2];
  for (std::size_t j = 1; j + 1 < n; ++j) w[j] = 0.5 * (f[j + 1] - f[j - 1]);
  return w;
}

class Full2dReader : public SpectrumReader {
 public:
  explicit Full2dReader(const std::filesystem::path& path) : in_(path) {}

  bool next(PolarSpectrum& s) override {
    std::string line;
    if (!in_.next(line)) return false;
    while (line.find_first_not_of(' ') == std::string::npos)
      if (!in_.next(line)) return false;
    auto stamp = parse_int(columns(line, 2, 9));
    auto bands = parse_int(columns(line, 11, 12));
    auto dirs = parse_int(columns(line, 14, 16));
    if (!stamp || !bands || !dirs || *dirs != 144 || *bands < 0)
      throw DataError(in_.where("not the header line of a 2-D spectral set"));
    s = PolarSpectrum();
    s.stamp = static_cast<std::int32_t>(*stamp);
    s.half_plane = false;
    s.wind_speed = speed_or_missing(parse_real(columns(line, 18, 24)));
    s.wind_from = direction_or_missing(parse_real(columns(line, 26, 31)));
    s.reported_from = direction_or_missing(parse_real(columns(line, 33, 38)));
    if (std::isnan(s.wind_speed)) s.wind_from = kMissing;
    s.bin_width = 2.5;
    s.from.resize(144);
    // Value m (1..144) stands for the bearing 2.5 m, where the waves travel;
    // they come from the opposite direction.
    for (int m = 1; m <= 144; ++m) s.from[m - 1] = wrap360(2.5 * m + 180.0);
    const auto nb = static_cast<std::size_t>(*bands);
    s.freq.resize(nb);
    s.density.assign(nb * 144, 0.0);
    for (std::size_t j = 0; j < nb; ++j) {
      for (int l = 0; l < 16; ++l) {
        if (!in_.next(line))
          throw DataError(in_.name() + ": the set " + std::to_string(s.stamp) +
                          " ends before its " + std::to_string(nb) + " bands");
        if (line.size() < 87)
          throw DataError(in_.where("a band line has 87 columns, this one " +
                                    std::to_string(line.size())));
        if (l == 0)
          s.freq[j] = required_real(in_, line, 1, 6, "band frequency");
        else if (!is_blank(columns(line, 1, 6)))
          throw DataError(in_.where("a band continuation line must begin with 6 blanks"));
        for (int c = 0; c < 9; ++c) {
          int first = 7 + 9 * c;
          s.density[j * 144 + static_cast<std::size_t>(l * 9 + c)] =
              required_real(in_, line, first, first + 8, "density");
        }
      }
    }
    // Hs from the band energies (sum of the 144 values times 2.5 degrees in
    // radians) and the band widths.
    const std::vector<double> width = band_widths(s.freq);
    double m0 = 0;
    for (std::size_t j = 0; j < nb; ++j) {
      double sum = 0;
      for (std::size_t k = 0; k < 144; ++k) sum += s.at(j, k);
      m0 += sum * 0.0436332 * width[j];
    }
    s.hs = 4.0 * std::sqrt(std::max(m0, 0.0));
    finish_parameters(s, width);
    return true;
  }

 private:
  LineReader in_;
};

struct EngGrid {
  int nf = 0;
  std::vector<double> freq;
};

EngGrid read_eng_grid(LineReader& in) {
  std::string line;
  EngGrid g;
  if (!in.next(line)) throw DataError(in.name() + " is empty");
  auto nf = parse_int(columns(line, 1, 3));
  auto nd = parse_int(columns(line, 4, 6));
  if (!nf || !nd || *nf <= 0 || *nd != 35)
    throw DataError(in.where("not the grid line of a half-plane spectrum file"));
  g.nf = static_cast<int>(*nf);
  while (static_cast<int>(g.freq.size()) < g.nf) {
    if (!in.next(line)) throw DataError(in.name() + ": the model frequencies end early");
    for (int c = 0; c < 10 && static_cast<int>(g.freq.size()) < g.nf; ++c)
      g.freq.push_back(required_real(in, line, 1 + 8 * c, 8 + 8 * c, "model frequency"));
  }
  return g;
}

class HalfPlaneReader : public SpectrumReader {
 public:
  HalfPlaneReader(const std::filesystem::path& path, double shore, WindFrame wind)
      : in_(path), shore_(shore), wind_(wind) {
    grid_ = read_eng_grid(in_);
  }

  bool next(PolarSpectrum& s) override {
    std::string line;
    if (!in_.next(line)) return false;
    while (line.find_first_not_of(' ') == std::string::npos)
      if (!in_.next(line)) return false;
    auto stamp = parse_int(columns(line, 1, 8));
    if (!stamp) throw DataError(in_.where("not the header line of a half-plane block"));
    s = PolarSpectrum();
    s.stamp = static_cast<std::int32_t>(*stamp);
    s.half_plane = true;
    s.wind_speed = speed_or_missing(parse_real(columns(line, 11, 16)));
    auto wdir = parse_real(columns(line, 19, 27));
    // A grid angle lies in (-270, 90]; a compass one in 0..360. Outside
    // those the value is a missing marker.
    if (!std::isnan(s.wind_speed) && wdir) {
      if (wind_ == WindFrame::Compass && *wdir >= 0 && *wdir <= 360)
        s.wind_from = wrap360(*wdir);
      else if (wind_ != WindFrame::Compass && *wdir > -270 && *wdir <= 90)
        s.wind_from = grid_to_compass(*wdir, shore_);
    }
    s.freq = grid_.freq;
    s.bin_width = 5.0;
    s.from.resize(35);
    for (int k = 0; k < 35; ++k) s.from[k] = grid_to_compass(-85.0 + 5.0 * k, shore_);
    const auto nf = static_cast<std::size_t>(grid_.nf);
    s.density.assign(nf * 35, 0.0);
    double sum = 0;
    for (std::size_t i = 0; i < nf; ++i) {
      for (int l = 0; l < 5; ++l) {
        if (!in_.next(line))
          throw DataError(in_.name() + ": the block " + std::to_string(s.stamp) +
                          " ends before its " + std::to_string(nf) + " frequencies");
        if (line.size() < 77)
          throw DataError(in_.where("a density line has 77 columns, this one " +
                                    std::to_string(line.size())));
        for (int c = 0; c < 7; ++c) {
          int first = 2 + 11 * c;
          double v = required_real(in_, line, first, first + 9, "density");
          s.density[i * 35 + static_cast<std::size_t>(l * 7 + c)] = v;
          sum += v;
        }
      }
    }
    // The model frequencies are 0.01 Hz apart and the directions 5 degrees.
    s.hs = 4.0 * std::sqrt(std::max(sum * 0.0008726645, 0.0));
    finish_parameters(s, std::vector<double>(nf, 0.01));
    return true;
  }

 private:
  LineReader in_;
  double shore_;
  WindFrame wind_;
  EngGrid grid_;
};

}  // namespace

std::unique_ptr<SpectrumReader> open_full_2d(const std::filesystem::path& path) {
  return std::make_unique<Full2dReader>(path);
}

std::unique_ptr<SpectrumReader> open_half_plane(const std::filesystem::path& path, double shore,
                                                WindFrame wind) {
  return std::make_unique<HalfPlaneReader>(path, shore, wind);
}

WindFrame infer_wind_frame(const std::filesystem::path& path, bool& ambiguous) {
  LineReader in(path);
  const EngGrid g = read_eng_grid(in);
  const long block = 1 + 5L * g.nf;
  std::string line;
  long index = 0;
  ambiguous = false;
  while (in.next(line)) {
    if (index++ % block != 0) continue;
    auto ws = parse_real(columns(line, 11, 16));
    auto wd = parse_real(columns(line, 19, 27));
    if (!wd || std::isnan(speed_or_missing(ws)) || *wd > 360) continue;
    if (*wd < 0) return WindFrame::Grid;
    if (*wd > 90) return WindFrame::Compass;
  }
  ambiguous = true;
  return WindFrame::Grid;
}

}  // namespace buoyspec::plot
