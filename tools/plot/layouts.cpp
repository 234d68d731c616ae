/*
 * Parses the layouts once, checks them against the positions and counts the readers index by, and
 * turns single fields of a line into values. The checks run when the layouts are first asked for,
 * so later code can index fields without testing again. Field readers return an empty optional for
 * text they cannot use; callers then either map it to kMissing or, through required_number, stop
 * with the file's name and line.
 */
#include "layouts.hpp"

#include <cmath>
#include <stdexcept>

#include "fields/run_error.hpp"
#include "fields/layout.hpp"

namespace buoyspec::plot {
namespace {

// Data fields in the first `lines` lines of one pass through `layout`.
std::size_t fields_in_lines(const ReadLayout& layout, int lines) {
  std::size_t n = 0;
  for (int l = 0; l < lines; ++l) n += layout.line_fields(static_cast<std::size_t>(l)).size();
  return n;
}

// Throws logic_error, not RunError: a mismatch lies in the program's own layouts and not in a file
// it reads.
void require(bool holds, const ReadLayout& layout, const char* what) {
  if (!holds)
    throw std::logic_error("layout " + std::string(layout.text()) + " does not hold " + what);
}

}  // namespace

// Ties the enum to the count: a value added to one without the other stops the build.
static_assert(row_value::WindFromCompass + 1 == kWaveRowValues);

// The layouts are already parsed here by their member initialisers; the body only checks them and
// sets the title.
OutputLayouts::OutputLayouts() {
  require(wave_row.fields().size() >= static_cast<std::size_t>(kWaveRowValues), wave_row,
          "the values of a wave row");
  require(full_plane_header.fields().size() == head_2d_value::WaveFromCompass + 1,
          full_plane_header, "the values of a 2-D header");
  // The frequency shares the band's lines with the densities: 1 + 144 = 145 fields over 16 lines.
  require(fields_in_lines(full_plane_band, kFullPlaneLinesPerBand) == 1 + kDirections,
          full_plane_band, "a band's frequency and densities in its lines");
  require(eng_grid.fields().size() == eng_grid_value::DirectionCount + 1, eng_grid,
          "the values of the grid line");
  require(eng_block_head.fields().size() > eng_head_value::PeakFrequency, eng_block_head,
          "the values of a block header");
  require(fields_in_lines(eng_spectrum, kEngLinesPerFrequency) == kHalfPlaneDirections,
          eng_spectrum, "a model frequency's densities in its lines");
  // The title layout is a literal alone; the literal lives in the layout's
  // text, which outlives the parsed layout.
  const Layout title(kTableTitleLayout);
  if (title.ops().size() != 1 || title.ops()[0].kind != ItemKind::Literal)
    throw std::logic_error("the spectral table's title layout is not one literal");
  table_title = title.ops()[0].literal;
}

const OutputLayouts& layouts() {
  // A local static is initialised once even when several threads call at the same time.
  static const OutputLayouts parsed;
  return parsed;
}

// Field columns count from 0, messages from 1: column 6 with width 9 gives "columns 7-15".
std::string columns_of(const Field& f) {
  return "columns " + std::to_string(f.column + 1) + "-" + std::to_string(f.column + f.width);
}

std::optional<double> number_of(std::string_view field_text) {
  double value = 0;
  if (read_real_field(field_text, value) != RealField::Number) return std::nullopt;
  return value;
}

double value_or_missing(std::optional<double> v) {
  // Compared with a tolerance, since the marker may not be exactly equal after reading; 99.0005
  // still counts as missing.
  if (!v || std::fabs(*v - static_cast<double>(kMissingValue)) < 1e-3) return kMissing;
  return *v;
}

double direction_or_missing(std::optional<double> v) {
  // Both ends are kept as they stand: 360 is not turned into 0.
  if (!v || *v < 0 || *v > 360) return kMissing;
  return *v;
}

std::optional<std::int32_t> integer_in(std::string_view line, const Field& f) {
  const std::string_view text = text_of(line, f);
  std::int32_t value = 0;
  if (text.find_first_not_of(' ') == std::string_view::npos || !parse_int_field(text, value))
    return std::nullopt;
  return value;
}

bool blank_before(std::string_view line, std::size_t from, const Field& f) {
  const std::size_t to = static_cast<std::size_t>(f.column);
  // Nothing lies between fields that adjoin, or past the line's end; this also keeps the substr
  // below within the line.
  if (from >= line.size() || from >= to) return true;
  const std::string_view gap = line.substr(from, to - from);
  return gap.find_first_not_of(' ') == std::string_view::npos;
}

// For values a file cannot do without. `line` must be the one `in` read last, or the message names
// the wrong line.
double required_number(const LineReader& in, std::string_view line, const Field& f,
                       const char* what) {
  auto v = number_in(line, f);
  if (!v)
    throw RunError(in.where(std::string(what) + " in " + columns_of(f) + " is not a number"));
  return *v;
}

}  // namespace buoyspec::plot
