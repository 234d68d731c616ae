// The spectrogram of spectrum files: time across, frequency up, each
// set's energy density (its directions summed) as colour on the map that
// fades into the background, Hs (right axis) and Tp (at its frequency)
// drawn over the cells. Laid out by spectrogram_layout, drawn here.
#pragma once

#include <string>
#include <vector>

#include "canvas.hpp"
#include "frequency_spectra.hpp"
#include "spectrogram_layout.hpp"

namespace buoyspec::plot {

// Where the frame landed, in output pixels, and what was drawn where.
struct SpectrogramGeometry : PictureRecord {
  ChartFrame frame;
  double t0 = 0, t1 = 0, fmax = 0, hs_top = 0;  // hs_top 0: no Hs drawn
  std::size_t sets = 0;
};

// `sets` in time order, at least one with a spectrum.
SpectrogramGeometry draw_spectrogram(const std::vector<FrequencySpectrum>& sets,
                                     const std::string& source, std::size_t files,
                                     const ChartStyle& style, ImageFormat format,
                                     const std::string& path);

}  // namespace buoyspec::plot
