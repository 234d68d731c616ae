#include "file_kind.hpp"

#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "fields/run_error.hpp"
#include "formats/angles.hpp"
#include "formats/archive_lines.hpp"
#include "formats/output_files.hpp"
#include "layouts.hpp"
#include "line_reader.hpp"
#include "netcdf_spectra.hpp"
#include "series.hpp"

namespace buoyspec::plot {

namespace {

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Whether `line`, trailing blanks dropped, has the shape of a line written
// with `fields`: it reaches the end of field `needed - 1` (the values are
// right-justified, so a written field ends at its last column), ends within
// the last field, and is blank wherever no field stands.
bool has_shape(std::string_view line, std::span<const Field> fields, std::size_t needed) {
  line = trim_right(line);
  if (line.size() < end_of(fields[needed - 1]) || line.size() > end_of(fields.back()))
    return false;
  std::size_t at = 0;
  for (const Field& f : fields) {
    if (!blank_before(line, at, f)) return false;
    at = end_of(f);
  }
  return true;
}

bool is_2d_header(std::string_view line) {
  const std::vector<Field>& head = layouts().full_plane_header.fields();
  if (!has_shape(line, head, head_2d_value::Directions + 1)) return false;
  auto stamp = integer_in(line, head[head_2d_value::Stamp]);
  auto bands = integer_in(line, head[head_2d_value::BandCount]);
  auto dirs = integer_in(line, head[head_2d_value::Directions]);
  return stamp && bands && dirs && *dirs == kDirections && *bands >= 0;
}

// First line of a 2-D band: the band frequency, then densities, every field
// written.
bool is_2d_band_line(std::string_view line) {
  const std::vector<Field>& band = layouts().full_plane_band.line_fields(0);
  return has_shape(line, band, band.size()) && number_in(line, band.front()) &&
         number_in(line, band[1]) && number_in(line, band.back());
}

bool is_eng_grid_line(std::string_view line) {
  const std::vector<Field>& grid = layouts().eng_grid.fields();
  if (!has_shape(line, grid, grid.size())) return false;
  auto nf = integer_in(line, grid[eng_grid_value::FrequencyCount]);
  auto nd = integer_in(line, grid[eng_grid_value::DirectionCount]);
  return nf && nd && *nf > 0 && *nd == kHalfPlaneDirections;
}

// A line of model frequencies: as many whole fields as it holds, each a
// number.
bool is_frequency_line(std::string_view line) {
  const std::vector<Field>& freq = layouts().eng_frequencies.line_fields(0);
  line = trim_right(line);
  for (std::size_t k = 0; k < freq.size(); ++k) {
    if (!number_in(line, freq[k])) return false;
    if (line.size() == end_of(freq[k])) return true;
  }
  return false;
}

// A wave row: its eleven values, the last (the wind direction) possibly
// blank; something like a date in the date fields (the series reader says
// exactly what is wrong with one that is no date).
bool is_wave_row(std::string_view line) {
  const std::span<const Field> row =
      std::span<const Field>(layouts().wave_row.fields()).first(kWaveRowValues);
  if (!has_shape(line, row, row_value::WindSpeed + 1)) return false;
  auto zero = integer_in(line, row[row_value::Zero]);
  auto yy = integer_in(line, row[row_value::Year]);
  auto mm = integer_in(line, row[row_value::Month]);
  auto dd = integer_in(line, row[row_value::Day]);
  auto hh = integer_in(line, row[row_value::Hour]);
  return zero && yy && *yy >= 0 && *yy <= 99 && mm && *mm >= 1 && *mm <= 12 && dd && *dd >= 1 &&
         *dd <= 31 && hh && *hh >= 0;
}

}  // namespace

FileKind detect_kind(const std::filesystem::path& path) {
  {
    std::ifstream file(path, std::ios::binary);
    char head[8] = {};
    file.read(head, sizeof head);
    if (has_netcdf_signature(std::string_view(head, static_cast<std::size_t>(file.gcount()))))
      return FileKind::NetCdf;
  }
  LineReader reader(path);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 2 && reader.next(line)) lines.push_back(line);
  if (lines.empty()) throw RunError(reader.name() + " is empty");
  const std::string& first = lines[0];
  const std::string second = lines.size() > 1 ? lines[1] : std::string();

  if (first.starts_with(layouts().table_title)) return FileKind::SpectralTable;
  if (is_csv_export_head(first)) return FileKind::CsvExport;
  if (is_eng_grid_line(first) && is_frequency_line(second)) return FileKind::HalfPlane;
  if (is_2d_header(first) && (lines.size() == 1 || is_2d_band_line(second) ||
                              is_2d_header(second)))
    return FileKind::Full2d;
  if (is_wave_row(first)) return FileKind::WaveRows;
  return FileKind::Unknown;
}

std::string describe(FileKind kind) {
  switch (kind) {
    case FileKind::Full2d: return "a full-plane 2-D spectral file";
    case FileKind::HalfPlane: return "a half-plane spectrum file (*.eng)";
    case FileKind::WaveRows: return "a wave-parameter file (*.out or *.dat)";
    case FileKind::SpectralTable: return "a spectral table (*.txt)";
    case FileKind::NetCdf: return "a NetCDF file";
    case FileKind::CsvExport: return "the tool's CSV export";
    case FileKind::Unknown: break;
  }
  return "not a file of this tool";
}

}  // namespace buoyspec::plot
