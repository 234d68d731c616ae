#include "file_kind.hpp"

#include <string>
#include <vector>

#include "columns.hpp"
#include "errors.hpp"

namespace buoyspec::plot {

namespace {

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool blank_at(std::string_view line, int column) {
  auto c = columns(line, column, column);
  return c.empty() || c[0] == ' ';
}

// Header of a 2-D set: (1X,I8,1X,I2,1X,I3,1X,F7.1,2(1X,F6.0)).
bool is_2d_header(std::string_view line) {
  line = trim_right(line);
  if (line.size() < 16 || line.size() > 38) return false;
  if (!blank_at(line, 1) || !blank_at(line, 10) || !blank_at(line, 13)) return false;
  auto stamp = parse_int(columns(line, 2, 9));
  auto bands = parse_int(columns(line, 11, 12));
  auto dirs = parse_int(columns(line, 14, 16));
  return stamp && bands && dirs && *dirs == 144 && *bands >= 0;
}

// First line of a 2-D band: the band frequency in columns 1-6, then nine
// densities of 9 columns.
bool is_2d_band_line(std::string_view line) {
  line = trim_right(line);
  return line.size() == 87 && parse_real(columns(line, 1, 6)) &&
         parse_real(columns(line, 7, 15)) && parse_real(columns(line, 79, 87));
}

// Grid line of a half-plane file: (2I3), the number of directions 35.
bool is_eng_grid_line(std::string_view line) {
  line = trim_right(line);
  if (line.size() < 4 || line.size() > 6) return false;
  auto nf = parse_int(columns(line, 1, 3));
  auto nd = parse_int(columns(line, 4, 6));
  return nf && nd && *nf > 0 && *nd == 35;
}

bool is_frequency_line(std::string_view line) {
  line = trim_right(line);
  if (line.empty() || line.size() > 80 || line.size() % 8 != 0) return false;
  for (int c = 1; c <= static_cast<int>(line.size()); c += 8)
    if (!parse_real(columns(line, c, c + 7))) return false;
  return true;
}

// A wave row: (1X,I3,1X,4(I2,1X),F6.2,...), 53 columns.
bool is_wave_row(std::string_view line) {
  line = trim_right(line);
  if (line.size() < 47 || line.size() > 53) return false;
  for (int c : {1, 5, 8, 11, 14, 17})
    if (!blank_at(line, c)) return false;
  auto zero = parse_int(columns(line, 2, 4));
  auto mm = parse_int(columns(line, 9, 10));
  auto dd = parse_int(columns(line, 12, 13));
  auto hh = parse_int(columns(line, 15, 16));
  return zero && parse_int(columns(line, 6, 7)) && mm && *mm >= 1 && *mm <= 12 && dd &&
         *dd >= 1 && *dd <= 31 && hh && *hh >= 0 && *hh <= 24;
}

}  // namespace

FileKind detect_kind(const std::filesystem::path& path) {
  LineReader reader(path);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 2 && reader.next(line)) lines.push_back(line);
  if (lines.empty()) throw DataError(path.filename().string() + " is empty");
  const std::string& first = lines[0];
  const std::string second = lines.size() > 1 ? lines[1] : std::string();

  if (first.find("SPECTRAL TABLE") != std::string::npos) return FileKind::SpectralTable;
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
    case FileKind::Unknown: break;
  }
  return "not a file of this tool";
}

}  // namespace buoyspec::plot
