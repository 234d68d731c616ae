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
#include "formats/angles.hpp"
#include "formats/stamps.hpp"
#include "grid_frame.hpp"
#include "layouts.hpp"

namespace buoyspec::plot {

// The file a set was read from.
enum class SpectrumSource { Full2d, HalfPlane, NetCdf };

// The angle a set's densities are per, as its file holds them: the tool's
// 2-D and *.eng files per radian, its NetCDF export per degree.
enum class DensityUnit { PerRadian, PerDegree };

struct PolarSpectrum {
  std::int32_t stamp = 0;          // yymmddhh
  SpectrumSource source = SpectrumSource::Full2d;
  // False for an hour the file holds no spectrum for (a NetCDF hour of fill
  // values); such a set has no cells.
  bool has_spectrum = true;
  std::vector<double> freq;        // Hz, increasing
  std::vector<double> from_compass;  // compass direction of each column, degrees
  double bin_width = 0;            // degrees covered by one column
  // freq.size() rows of from_compass.size() values, m²/Hz per `unit`
  std::vector<double> density;
  DensityUnit unit = DensityUnit::PerRadian;
  // The angle one column covers in the density's unit (radians, or degrees
  // per degree), as the file's Hs integrates it: a row's densities summed
  // times this step are the row's 1-D density, m²/Hz.
  double direction_step = 0;
  // Hs, Tp and the mean direction at the buoy by the tool's definitions
  // (spectrum/buoy_parameters.hpp): of the 2-D file's densities, or the
  // NetCDF export's own values; of *.eng, the boundary's.
  double hs = 0;                   // significant wave height, m (missing for a single band)
  double tp = kMissing;            // period of the most energetic frequency, s
  double mean_from_compass = kMissing;      // mean direction
  double wind_speed = kMissing;             // m/s
  double wind_from_compass = kMissing;
  // A wave direction the file gives beside the spectrum: the buoy's own for
  // the hour (2-D file), the export's peak direction dp (NetCDF).
  double reported_from_compass = kMissing;
  // The bands (rows) with energy but no direction, their energy spread
  // evenly; empty when there is none. And whether the mean direction is
  // missing for that reason: the hour has no direction data.
  std::vector<bool> undirected;
  bool no_direction_data = false;
  bool is_undirected(std::size_t i) const { return i < undirected.size() && undirected[i]; }

  double at(std::size_t i, std::size_t k) const { return density[i * from_compass.size() + k]; }
  double peak_density() const;
};

// The 1-D spectrum of a set: each frequency's densities summed over the
// directions times the direction step, m²/Hz.
std::vector<double> frequency_spectrum(const PolarSpectrum& set);

// How the wind direction of a *.eng block header is to be read.
enum class WindFrame { Auto, Grid, Compass };

class SpectrumReader {
 public:
  virtual ~SpectrumReader() = default;
  // The next set of the file; false at its end. Throws RunError for a line
  // that does not fit the layout, and for what cannot be drawn: frequencies
  // outside 0-10 Hz or not increasing, a time stamp that is no date.
  virtual bool next(PolarSpectrum& set) = 0;
  // How much of the file has been read, 0..1.
  virtual double fraction_read() const = 0;
};

// The highest frequency drawn, Hz.
inline constexpr double kHighestFrequencyHz = 10.0;

// Checks the frequencies of a set: each above 0 and at most
// kHighestFrequencyHz, each above the one before. `what` names them in the
// message ("band frequency", "model frequency"); `where` says where they
// were read. Throws RunError.
void check_frequencies(const std::vector<double>& freq, const std::string& what,
                       const std::string& where);

// Hs, Tp, the mean direction and the bands without direction of a set at
// the buoy (the 2-D file, a NetCDF file without the export's values), by the
// tool's definitions (spectrum/buoy_parameters.hpp): each band's energy the
// sum of its densities times the direction step, its first moments those of
// its densities, the widths of NDBC's layouts. A band whose densities are
// one value all round, with energy, has no direction (the estimate's even
// spread), unless `s.undirected` already says which bands have none.
void buoy_parameters_of(PolarSpectrum& s);

// Hours since 1970-01-01 00 h of a valid stamp (formats/stamps.hpp), as
// the series rows count them, for windows on sets and rows across the turn
// of the century.
inline double stamp_hours(std::int32_t stamp) {
  return static_cast<double>(stamp_epoch_hours(stamp));
}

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
// the grid frame is taken (`ambiguous`). A file without any wind (speed 99
// throughout) has nothing to tell and nothing to read.
struct WindEvidence {
  WindFrame frame = WindFrame::Grid;
  bool any_wind = false;
  bool ambiguous = false;
};
WindEvidence infer_wind_frame(const std::filesystem::path& path);

}  // namespace buoyspec::plot
