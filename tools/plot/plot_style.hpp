// What every picture of the plotter shares: the font and the text sizes,
// the colours of the things drawn, how values, axes and hours are printed,
// and how the ticks of an axis are chosen. A new picture takes its looks
// from here, so that it matches the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "colour_map.hpp"
#include "formats/stamps.hpp"

namespace buoyspec::plot {

// ---- font and sizes ----------------------------------------------------------

// The one font of every text.
inline constexpr const char* kFontFace = "DejaVu Sans";

// The smallest text drawn at any picture size, in pixels: below it the
// tick labels and notes could not be read.
inline constexpr double kSmallestTextPx = 9.0;

// A size given for the picture's reference width, scaled by `scale` (the
// width over that reference) and kept at kSmallestTextPx or above.
double text_px(double size_at_reference, double scale);

// ---- colours -----------------------------------------------------------------

namespace palette {
// Text, frames and the rim.
inline constexpr Rgb kInk{0.10, 0.10, 0.10};
// Notes: what a picture says about itself, panels without data.
inline constexpr Rgb kNote{0.35, 0.35, 0.35};
// The polar rings and spokes, and the degree labels of the rim.
inline constexpr Rgb kRings{0.45, 0.45, 0.45};
// The grid lines of a time-series panel.
inline constexpr Rgb kPanelGrid{0.82, 0.82, 0.82};
// Waves: the mean direction arrow, the file's wave direction, the wave
// directions of a series.
inline constexpr Rgb kWave{0.84, 0.15, 0.16};
// The wind arrow of a polar picture.
inline constexpr Rgb kWindArrow{0.05, 0.05, 0.05};
// The wind directions of a series.
inline constexpr Rgb kWindDots{0.20, 0.20, 0.20};
// The land side of the coast, and how strongly it shades the disc.
inline constexpr Rgb kLand{0.55, 0.42, 0.28};
inline constexpr double kLandAlpha = 0.28;
// The quantities of a single series file, one colour each.
inline constexpr Rgb kHeight{0.12, 0.40, 0.75};
inline constexpr Rgb kPeakPeriod{0.85, 0.33, 0.05};
inline constexpr Rgb kMeanPeriod{0.42, 0.28, 0.68};
inline constexpr Rgb kWindSpeed{0.10, 0.55, 0.45};
// The heights of the wind sea and the swell beside Hs.
inline constexpr Rgb kSeaHeight{0.90, 0.62, 0.00};
inline constexpr Rgb kSwellHeight{0.53, 0.13, 0.33};
}  // namespace palette

// The colours of the files when several are drawn, in order; the seventh
// file would take the first colour again.
inline constexpr std::size_t kFileColours = 6;
Rgb file_colour(std::size_t index);

// ---- how values and hours are printed ------------------------------------------

// `value` through a printf format of one double, e.g. ("%.2f m", 2.5).
std::string format_value(const char* format, double value);

// "255°"; a direction that rounds to 360 is printed as 0.
std::string degrees_text(double deg);

// A wave height, a period and a wind speed as titles give them:
// "2.50 m", "8.3 s", "7.2 m/s".
std::string height_text(double metres);
std::string period_text(double seconds);
std::string speed_text(double metres_per_second);

// The unit of a directional density: "m²/Hz/rad", or "m²/Hz/degree" for
// one per degree.
std::string density_unit_text(bool per_degree);
// The unit of a 1-D density: "m²/Hz".
inline constexpr const char* kFrequencyDensityUnit = "m\u00b2/Hz";

// A value of the colour scale, in as few digits as it needs: "0", "0.25",
// "1.5", "12", "2e-05".
std::string scale_label(double value);

// A value at a tick of a linear axis: "0.5", "12", "2.25" (rounded to
// thousandths).
std::string axis_label(double value);

// A frequency and its period, for a frequency axis: "0.10 Hz 10 s"; the
// frequency in tenths when `tenths`, else in hundredths.
std::string frequency_label(double hz, bool tenths);
// Its two parts: "0.10 Hz" and "10 s".
std::string hertz_label(double hz, bool tenths);
std::string period_label(double hz);

// "2019-02-08 13 h".
std::string hour_text(const CivilHour& hour);
// The same of a stamp yymmddhh, its year by the archive's pivot.
std::string stamp_hour_text(std::int32_t stamp);
// The hour (of the files' calendar) that a count of hours since 1970 falls
// in; a count a hair below a whole hour counts as that hour.
CivilHour hour_at(double hours_since_1970);

// ---- ticks -------------------------------------------------------------------

// A round step (1, 2, 2.5 or 5 times a power of ten) that cuts `range` into
// no more than about `wanted` parts.
double nice_step(double range, int wanted);

// The smallest round value (1, 1.2, 1.5, ... 8 times a power of ten) at or
// above `value`: the top of an axis; 1 for a value that is not above 0.
double nice_ceiling(double value);

// The labelled values of a colour scale: the decades within its range on the
// log scale, a round step from 0 to the top on the linear one.
std::vector<double> scale_ticks(const ColourScale& scale);

// The ticks of a time axis (hours since 1970) between t0 and t1: a step in
// hours, or in months for long spans, that gives no more than `most` ticks;
// each with its label in two lines (the second often empty).
struct TimeTicks {
  std::vector<double> at;
  std::vector<std::string> top, bottom;
};
TimeTicks time_ticks(double t0, double t1, int most);

}  // namespace buoyspec::plot
