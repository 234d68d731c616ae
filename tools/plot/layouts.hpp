// The tool's output files as this program reads them: the layouts the tool
// writes them with (src/formats/output_files.hpp), each parsed once, the
// position of each value on its line, and the reading of one field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fields/field_reader.hpp"
#include "formats/output_files.hpp"
#include "line_reader.hpp"

namespace buoyspec::plot {

using Field = ReadLayout::Field;

struct OutputLayouts {
  ReadLayout wave_row{kWaveRowLayout};
  ReadLayout full_plane_header{kFullPlaneHeaderLayout};
  ReadLayout full_plane_band{kFullPlaneBandLayout};
  ReadLayout eng_grid{kEngGridLayout};
  ReadLayout eng_frequencies{kEngFrequencyLayout};
  ReadLayout eng_block_head{kEngBlockHeadLayout};
  ReadLayout eng_spectrum{kEngSpectrumLayout};
  std::string_view table_title;  // the first line of a spectral table

  // Throws std::logic_error when a layout does not hold the values its file
  // description gives (a band's frequency and 144 densities in 16 lines, a
  // model frequency's 35 densities in 5, ...).
  OutputLayouts();
};

// The layouts, parsed on first use.
const OutputLayouts& layouts();

// Where each value stands among the data fields of its line, in the order
// output_files.hpp gives.
namespace row_value {
enum : std::size_t {
  Zero, Year, Month, Day, Hour, Height, PeakPeriod, MeanPeriod,
  WaveFromCompass, WindSpeed, WindFromCompass
};
}
namespace head_2d_value {
enum : std::size_t { Stamp, BandCount, Directions, WindSpeed, WindFromCompass, WaveFromCompass };
}
namespace eng_grid_value {
enum : std::size_t { FrequencyCount, DirectionCount };
}
namespace eng_head_value {
// The wind direction is a grid angle when the run had wind data, else the
// compass angle read.
enum : std::size_t { Stamp, WindSpeed, WindDirection, PeakFrequency };
}

// The text of field `f` of `line`: shorter, or empty, where the line ends
// before the field does.
inline std::string_view text_of(std::string_view line, const Field& f) {
  return field_text(line, f.column, f.width);
}
// One past the field's last column: the length a line needs to hold it.
inline std::size_t end_of(const Field& f) { return static_cast<std::size_t>(f.column + f.width); }
// "columns 7-15" (line columns, 1-based), for messages.
std::string columns_of(const Field& f);

// The number an F field holds; empty for a blank field, asterisks (a value
// that did not fit), NaN, infinity and anything else.
std::optional<double> number_of(std::string_view field_text);
inline std::optional<double> number_in(std::string_view line, const Field& f) {
  return number_of(text_of(line, f));
}
// A value the file does not give, as the pictures take it.
inline constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// A height, period or speed: missing where the field holds no number or the
// tool's marker 99.
double value_or_missing(std::optional<double> v);
// A compass direction: missing where the field holds no number or one
// outside 0..360 (the tool's 999, or the archive's 999.9 rounded to 1000).
double direction_or_missing(std::optional<double> v);

// The integer an I field holds; empty for a blank field (the tool writes
// every I field of its outputs) and for anything else that is no integer.
std::optional<std::int32_t> integer_in(std::string_view line, const Field& f);

// Whether the columns of `line` from `from` up to the start of field `f`
// are blank (or beyond the end of the line).
bool blank_before(std::string_view line, std::size_t from, const Field& f);

// The number in field `f` of the line `in` read last; otherwise a RunError
// "NAME line N: WHAT in columns A-B is not a number".
double required_number(const LineReader& in, std::string_view line, const Field& f,
                       const char* what);

}  // namespace buoyspec::plot
