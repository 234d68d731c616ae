// The two spectrum files, read set by set into one shape for drawing: rows
// of frequencies, columns of directions in the compass convention (degrees
// clockwise from north, where the waves come from).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file_kind.hpp"
#include "grid_frame.hpp"
#include "layouts.hpp"

namespace buoyspec::plot {

struct PolarSpectrum {
  std::int32_t stamp = 0;          // yymmddhh
  bool half_plane = false;         // read from a *.eng file
  std::vector<double> freq;        // Hz, increasing
  std::vector<double> from_compass;  // compass direction of each column, degrees
  double bin_width = 0;            // degrees covered by one column
  std::vector<double> density;     // freq.size() rows of from_compass.size() values, m²/Hz/rad
  double hs = 0;                   // significant wave height, m (missing for a single band)
  double tp = kMissing;            // period of the most energetic frequency, s
  double mean_from_compass = kMissing;      // energy-weighted mean direction
  double wind_speed = kMissing;             // m/s
  double wind_from_compass = kMissing;
  double reported_from_compass = kMissing;  // wave direction the header gives (2-D file)

  double at(std::size_t i, std::size_t k) const { return density[i * from_compass.size() + k]; }
  double peak_density() const;
};

// How the wind direction of a *.eng block header is to be read.
enum class WindFrame { Auto, Grid, Compass };

class SpectrumReader {
 public:
  virtual ~SpectrumReader() = default;
  // The next set of the file; false at its end. Throws DataError for a line
  // that does not fit the layout.
  virtual bool next(PolarSpectrum& set) = 0;
};

// Reader of a full-plane 2-D spectral file.
std::unique_ptr<SpectrumReader> open_full_2d(const std::filesystem::path& path);

// Reader of a half-plane spectrum file; `frame` (from the shoreline
// orientation typed in the dialogue) turns its grid angles into compass ones.
std::unique_ptr<SpectrumReader> open_half_plane(const std::filesystem::path& path,
                                                const GridFrame& frame, WindFrame wind);

// Which frame the wind directions of a *.eng file are in. With wind data the
// tool writes grid angles in (-270, 90]; without, the compass angle as read.
// A value below 0 can only be a grid angle and one above 90 only a compass
// one; when every direction lies between 0 and 90 the file cannot tell, and
// the grid frame is taken (`ambiguous` is set).
WindFrame infer_wind_frame(const std::filesystem::path& path, bool& ambiguous);

// Angle reduced to [0, 360).
double wrap360(double degrees);

}  // namespace buoyspec::plot
