// Where everything of a spectrogram goes for its width: the header, the
// key of the curves drawn over the cells, the plot frame with its frequency
// axis (left), time axis (beneath) and Hs axis (right), and the colour bar.
// Worked out before the picture exists; the drawing (spectrogram_plot.hpp)
// reads it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "chart.hpp"
#include "colour_bar.hpp"
#include "frequency_spectra.hpp"
#include "plot_style.hpp"

namespace buoyspec::plot {

// Lengths scale with the width over 1200.
struct SpectrogramLayout : ChartBase {
  double bar_title_px = 0, bar_px = 0;
  std::vector<std::string> title, notes;
  std::vector<double> title_y, notes_y;

  // The key of what is drawn over the cells: a sample and its words each.
  struct Key {
    enum Kind { HsLine, TpDots } kind;
    std::string text;
    double x = 0, y = 0;
  };
  std::vector<Key> keys;
  double sample_w = 0;

  // In the frame, time (hours since 1970) runs from t0 at its left to t1 at
  // its right, frequency from 0 at its bottom up to fmax at its top.
  double t0 = 0, t1 = 1, fmax = 0.05;
  double step = 1;  // the usual step between sets, hours: the width of a set's column
  std::vector<double> freq_ticks;
  bool tenths = false;  // frequencies labelled in tenths of a Hz
  TimeTicks time;
  // The Hs axis on the right, 0 at the bottom to hs_top at the top; none
  // without any Hs.
  bool has_hs = false, has_tp = false;
  double hs_top = 1;
  std::vector<double> hs_ticks;
  double axis_title_y = 0;  // the baseline of "frequency" and "Hs (m)" above the frame

  // The span's peak; the colour bar right of the Hs axis holds the scale
  // that puts the energy densities on the colour map.
  double peak = 0;
  ColourBar bar;

  double x(double hours) const {
    return frame.x0 + (hours - t0) / (t1 - t0) * (frame.x1 - frame.x0);
  }
  double y(double hz) const { return frame.y1 - hz / fmax * (frame.y1 - frame.y0); }
  double hs_y(double metres) const { return frame.y1 - metres / hs_top * (frame.y1 - frame.y0); }
};

// Lays out the spectrogram of `sets` (in time order, at least one with a
// spectrum); `source` names the files in the title, `files` their number.
SpectrogramLayout lay_out_spectrogram(const std::vector<FrequencySpectrum>& sets,
                                      const std::string& source, std::size_t files,
                                      const ChartStyle& style);

}  // namespace buoyspec::plot
