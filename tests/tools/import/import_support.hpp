// Helpers for the tests of buoyspec-import: running it, reading NDBC sample
// files independently of the program's own reader, writing fixtures, and
// decoding the archive lines it writes with the tool's own field decoders.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/line_decoder.hpp"
#include "formats/archive_lines.hpp"
#include "formats/records.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::import_test {

using buoyspec::testing::Scratch;
using buoyspec::testing::ToolResult;

// A sample under tests/tools/import/data/.
std::string sample_path(const std::string& name);
// Copies samples into `dir` under their own names.
void copy_samples(const Scratch& dir, const std::vector<std::string>& names);

// The five 41010 spectral samples (w, d, i, j, k).
const std::vector<std::string>& spectral_41010();

ToolResult run_import(const Scratch& dir, const std::vector<std::string>& args);

// A file's text, decompressed when it is gzip (zlib reads plain files as
// they are).
std::string read_text(const std::string& path);
// Writes `text` gzip-compressed.
void write_gz(const std::string& path, const std::string& text);

// An NDBC spectral file split into numbers by blanks, without interpretation.
struct NdbcFile {
  std::vector<double> freqs;              // from the header
  std::vector<std::array<int, 5>> times;  // year, month, day, hour, minute (0 if none)
  std::vector<std::vector<double>> rows;
};
NdbcFile parse_ndbc(const std::string& text);
NdbcFile read_ndbc(const std::string& path);

// Band widths of NDBC's two layouts, written out from the layouts themselves:
// 38 bands .03-.40 Hz of 0.01 Hz; 47 bands: .02 Hz as wide as its spacing
// (0.0125 Hz), .0325-.0925 Hz of 0.005, .10-.35 Hz of 0.01, .365-.485 Hz of
// 0.02 Hz.
double ndbc_width(const std::vector<double>& freqs, std::size_t band);
double m0_of(const std::vector<double>& freqs, const std::vector<double>& density);
double m2_of(const std::vector<double>& freqs, const std::vector<double>& density);

// One hour of an archive file as the tool's decoders read it.
struct DecodedHour {
  int station = 0;
  DateFields date;  // of the 'A' line, as written (not rounded)
  int nband = -1;
  bool has_b = false;
  MetFields met;
  int i_count = 0, k_count = 0;  // bands on 'I' and on 'K' lines
  int i_lines = 0, k_lines = 0;
  BandSet i_bands;          // from the 'I' lines (1-based slots)
  BandSet k_bands;          // from the 'K' lines
  bool dates_agree = true;  // every line of the hour carries the 'A' line's date
};
std::vector<DecodedHour> decode_archive(const std::string& text);

// The tool's stamp yymmddhh of a date (minutes 30-59 count as the next hour).
int rounded_stamp(DateFields date);

// Edits of an NDBC file's text for fixtures. Data rows count from 0 after
// the header (and any "#" lines); columns count from 0 after the date.
std::string without_row(const std::string& text, std::size_t row);
std::string with_value(const std::string& text, std::size_t row, std::size_t column,
                       const std::string& value);
// The header line, then the data rows in the order given by `order`.
std::string reordered(const std::string& text, const std::vector<std::size_t>& order);
std::size_t data_rows(const std::string& text);

// Imports the five 41010 samples (plus `extra` files and arguments) in
// `dir`, anemometer at 4 m; fails the test unless the run succeeds.
void import_41010(const Scratch& dir, const std::vector<std::string>& extra = {});

// Lines of a text, as the tool's test support splits them.
std::vector<std::string> lines_of(const std::string& text);

// Runs the tool itself in `dir` with the given dialogue answers.
ToolResult run_tool(const Scratch& dir, const std::string& answers);

// The five 41010 realtime samples (.data_spec, .swdir, .swdir2, .swr1, .swr2).
const std::vector<std::string>& realtime_41010();

// A realtime spectral file split into words, without interpretation: per
// row (in file order, newest first) its date and its (value, frequency)
// pairs as written.
struct RealtimeFile {
  std::vector<std::array<int, 5>> times;
  std::vector<std::vector<std::pair<std::string, std::string>>> bands;
};
RealtimeFile parse_realtime(const std::string& text);

// A small NetCDF file in the layout of NDBC's spectral files: variables on
// (time, frequency, latitude, longitude), int32 with scale_factor 1e-05 and
// _FillValue -32767.
struct NetCdfFixture {
  std::vector<long long> seconds;  // since 1970
  std::vector<float> freqs;
  // By variable name, time-major: times x freqs stored integers.
  std::vector<std::pair<std::string, std::vector<int>>> variables;
  float latitude = 27.59f, longitude = -82.931f;
  std::string time_units = "seconds since 1970-01-01T00:00:00+00:00";
  std::string station = "42098";
  bool classic = false;  // the classic format instead of NetCDF-4
};
inline constexpr int kNetCdfFill = -32767;
void write_netcdf(const std::string& path, const NetCdfFixture& f);
// Two hours (2015-06-09 11:00 and 12:00) of two bands, 0.1 and 0.2 Hz, of
// the five variables.
NetCdfFixture small_netcdf();

// The names in `dir` (hidden ones included), sorted, and the bytes of each
// regular file.
std::map<std::string, std::string> directory_snapshot(const std::filesystem::path& dir);

}  // namespace buoyspec::import_test
