// Where everything of a 1-D spectrum picture goes for its width: the header
// (with the key of the curves when there are several), the frame with the
// frequency across and the energy density up, and the ticks of both axes.
// Worked out before the picture exists; spectrum_plot.hpp draws from it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "chart.hpp"
#include "frequency_spectra.hpp"
#include "plot_style.hpp"

namespace buoyspec::plot {

// One curve: an hour of a file.
struct SpectrumCurve {
  std::string file;  // the file's name as the picture shows it
  FrequencySpectrum set;
};

// Lengths scale with the width over 1000.
struct SpectrumLayout : ChartBase {
  std::vector<std::string> title, sub, notes;
  std::vector<double> title_y, sub_y, notes_y;
  // The key of the curves, when there are several: each curve's words and
  // where its sample goes.
  struct Key {
    std::string text;
    double x = 0, y = 0;
  };
  std::vector<Key> keys;
  double sample_w = 0, line_w = 2;

  // In the frame, frequency runs from 0 at its left to fmax at its right,
  // density from `bottom` at its bottom to `top` at its top (0 on the
  // linear axis).
  double fmax = 0.05;
  std::vector<double> freq_ticks;
  bool tenths = false;
  bool log = false;
  double top = 1, bottom = 0;
  std::vector<double> density_ticks;
  std::vector<std::string> density_labels;
  double axis_title_y = 0;

  double x(double hz) const { return frame.x0 + hz / fmax * (frame.x1 - frame.x0); }
  // NaN for a density the log axis cannot show (0 or less).
  double y(double e) const {
    const double h = frame.y1 - frame.y0;
    if (!log) return frame.y1 - (e - bottom) / (top - bottom) * h;
    if (!(e > 0)) return std::nan("");
    return frame.y1 - std::log10(e / bottom) / std::log10(top / bottom) * h;
  }
};

// Lays out the picture of `curves` (one or more, each with a spectrum).
SpectrumLayout lay_out_spectrum(const std::vector<SpectrumCurve>& curves, const ChartStyle& style);

}  // namespace buoyspec::plot
