/*
 * Prepares fixtures, runs the importer on them and reads back what it wrote. Texts pass through
 * lines_of into vectors of words or numbers, and the editing helpers split a text into head and
 * data rows, change one thing and join it again. decode_archive turns archive lines back into
 * hours, so a test can set the numbers that went in beside those that came out. A fixture that
 * cannot be opened, read or written throws, while an archive line out of place marks the test
 * failed and decoding goes on.
 */
#include "import_support.hpp"

#include <gtest/gtest.h>
#include <netcdf.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "driver/run.hpp"
#include "fields/field_reader.hpp"

#ifndef BUOYSPEC_IMPORT_EXE
#error "BUOYSPEC_IMPORT_EXE must name the importer executable"
#endif

namespace buoyspec::import_test {

std::string sample_path(const std::string& name) {
  return std::string(BUOYSPEC_SOURCE_DIR) + "/tests/tools/import/data/" + name;
}

void copy_samples(const Scratch& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    std::filesystem::copy_file(sample_path(name), dir / name,
                               std::filesystem::copy_options::overwrite_existing);
}

const std::vector<std::string>& spectral_41010() {
  // One static vector, returned by reference: import_41010 takes begin() and end() from two
  // separate calls, which form a range only because both refer to the same object.
  static const std::vector<std::string> names = {"41010w2019part.txt.gz", "41010d2019part.txt.gz",
                                                 "41010i2019part.txt.gz", "41010j2019part.txt.gz",
                                                 "41010k2019part.txt.gz"};
  return names;
}

const std::vector<std::string>& realtime_41010() {
  static const std::vector<std::string> names = {"41010.data_spec", "41010.swdir", "41010.swdir2",
                                                 "41010.swr1", "41010.swr2"};
  return names;
}

RealtimeFile parse_realtime(const std::string& text) {
  RealtimeFile f;
  for (const std::string& line : lines_of(text)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    // Too few words for a date: the line is skipped as a whole, so times and bands grow together
    // and one index serves both.
    if (words.size() < 5) continue;
    std::array<int, 5> t{};
    for (std::size_t i = 0; i < 5; ++i) t[i] = std::stoi(words[i]);
    // .data_spec has the separation frequency before the bands: an odd
    // number of words after the date.
    std::size_t first = (words.size() - 5) % 2 == 1 ? 6 : 5;
    std::vector<std::pair<std::string, std::string>> bands;
    // Ten words are a date, a separation frequency and two pairs: five follow the date, an odd
    // number, so the pairs start at indexes 6 and 8. Nine words leave four, and the pairs start at
    // 5.
    for (std::size_t i = first; i + 1 < words.size(); i += 2) {
      const std::string& f = words[i + 1];
      // Drops the first and last character, the brackets: "(0.033)" becomes "0.033". It stays
      // text, so no rounding enters a comparison.
      bands.emplace_back(words[i], f.substr(1, f.size() - 2));
    }
    f.times.push_back(t);
    f.bands.push_back(bands);
  }
  return f;
}

namespace {

void nc_check(int status, const char* what) {
  if (status != NC_NOERR) throw std::runtime_error(std::string(what) + ": " + nc_strerror(status));
}

}  // namespace

NetCdfFixture small_netcdf() {
  NetCdfFixture f;
  f.seconds = {1433847600, 1433851200};
  f.freqs = {0.1f, 0.2f};
  // Time-major, so the first two integers are the first hour's bands. Scaled by 1e-05, the
  // densities are 0.1 and 0.2, then 0.3 and 0.4 for the second hour; 9000000 is 90 degrees.
  f.variables = {{"spectral_wave_density", {10000, 20000, 30000, 40000}},
                 {"mean_wave_dir", {9000000, 18000000, 27000000, 9000000}},
                 {"principal_wave_dir", {9000000, 18000000, 27000000, 9000000}},
                 {"wave_spectrum_r1", {50000, 60000, 70000, 80000}},
                 {"wave_spectrum_r2", {10000, 20000, 30000, 40000}}};
  return f;
}

// Each variable in `f` must hold seconds.size() x freqs.size() integers: the library gets a bare
// pointer and reads that many.
void write_netcdf(const std::string& path, const NetCdfFixture& f) {
  int nc = -1;
  nc_check(nc_create(path.c_str(), f.classic ? NC_CLOBBER : (NC_CLOBBER | NC_NETCDF4), &nc), "create");
  int time_dim, freq_dim, lat_dim, lon_dim;
  nc_check(nc_def_dim(nc, "time", NC_UNLIMITED, &time_dim), "time");
  nc_check(nc_def_dim(nc, "frequency", f.freqs.size(), &freq_dim), "frequency");
  nc_check(nc_def_dim(nc, "latitude", 1, &lat_dim), "latitude");
  nc_check(nc_def_dim(nc, "longitude", 1, &lon_dim), "longitude");
  int time_var, freq_var, lat_var, lon_var;
  nc_check(nc_def_var(nc, "time", NC_INT, 1, &time_dim, &time_var), "time var");
  nc_check(nc_put_att_text(nc, time_var, "units", f.time_units.size(), f.time_units.c_str()),
           "units");
  nc_check(nc_def_var(nc, "frequency", NC_FLOAT, 1, &freq_dim, &freq_var), "frequency var");
  nc_check(nc_def_var(nc, "latitude", NC_FLOAT, 1, &lat_dim, &lat_var), "latitude var");
  nc_check(nc_def_var(nc, "longitude", NC_FLOAT, 1, &lon_dim, &lon_var), "longitude var");
  nc_check(nc_put_att_text(nc, NC_GLOBAL, "station", f.station.size(), f.station.c_str()),
           "station");
  const int dims[4] = {time_dim, freq_dim, lat_dim, lon_dim};
  std::vector<int> vars;
  for (const auto& [name, values] : f.variables) {
    int var;
    nc_check(nc_def_var(nc, name.c_str(), NC_INT, 4, dims, &var), name.c_str());
    const int fill = kNetCdfFill;
    const double scale = 1e-05;
    // The attribute has the variable's own type, as NetCDF demands of _FillValue, and is set
    // before any data is written.
    nc_check(nc_put_att_int(nc, var, "_FillValue", NC_INT, 1, &fill), "fill");
    nc_check(nc_put_att_double(nc, var, "scale_factor", NC_DOUBLE, 1, &scale), "scale");
    vars.push_back(var);
  }
  // Ends define mode. The classic format takes no data before this, so every dimension, variable
  // and attribute comes above and every value below.
  nc_check(nc_enddef(nc), "enddef");
  const std::size_t nt = f.seconds.size(), nf = f.freqs.size();
  std::vector<int> seconds(f.seconds.begin(), f.seconds.end());
  std::size_t start1 = 0;
  // The unlimited time dimension has length 0 until something is written along it, so the count of
  // hours is given here instead of writing "the whole variable".
  nc_check(nc_put_vara_int(nc, time_var, &start1, &nt, seconds.data()), "times");
  nc_check(nc_put_var_float(nc, freq_var, f.freqs.data()), "freqs");
  nc_check(nc_put_var_float(nc, lat_var, &f.latitude), "lat");
  nc_check(nc_put_var_float(nc, lon_var, &f.longitude), "lon");
  for (std::size_t v = 0; v < vars.size(); ++v) {
    const std::size_t start[4] = {0, 0, 0, 0}, count[4] = {nt, nf, 1, 1};
    // vars was filled in the order of f.variables, so index v names the same variable in both.
    nc_check(nc_put_vara_int(nc, vars[v], start, count, f.variables[v].second.data()), "values");
  }
  nc_check(nc_close(nc), "close");
}

std::map<std::string, std::string> directory_snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Asked first because is_regular_file() follows links: a link to a file would otherwise be
    // recorded as that file's bytes, and a changed target would go unseen.
    if (entry.is_symlink())
      files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      files[name] = buoyspec::testing::read_file(entry.path());
    else
      files[name] = "(not a file)";
  }
  return files;
}

ToolResult run_import(const Scratch& dir, const std::vector<std::string>& args) {
  return buoyspec::testing::run_program(BUOYSPEC_IMPORT_EXE, args, dir, "");
}

ToolResult run_tool(const Scratch& dir, const std::string& answers) {
  return buoyspec::testing::run_buoyspec(dir, answers);
}

std::string read_text(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::string text;
  char buf[1 << 15];
  int n;
  while ((n = gzread(file, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  gzclose(file);
  // n is 0 at the end of the file and negative after a read error. It is tested only after
  // gzclose, so the throw leaves no open handle.
  if (n < 0) throw std::runtime_error("cannot read " + path);
  return text;
}

void write_gz(const std::string& path, const std::string& text) {
  gzFile file = gzopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  // gzwrite returns 0 on an error but also for zero bytes, so an empty text skips the call and
  // still gives a valid gzip file.
  if (!text.empty() && gzwrite(file, text.data(), static_cast<unsigned>(text.size())) <= 0)
    throw std::runtime_error("cannot write " + path);
  // zlib holds back compressed data until the close, so a write failure may show only here.
  if (gzclose(file) != Z_OK) throw std::runtime_error("cannot close " + path);
}

std::vector<std::string> lines_of(const std::string& text) {
  return buoyspec::testing::split_lines(text);
}

NdbcFile parse_ndbc(const std::string& text) {
  NdbcFile f;
  std::vector<std::string> lines = lines_of(text);
  if (lines.empty()) return f;
  std::istringstream header(lines[0]);
  std::vector<std::string> names;
  for (std::string t; header >> t;) names.push_back(t);
  // Without a minute column the fifth header word is already the first band's frequency. Then the
  // date takes four words and t[4] stays 0.
  const bool minute = names.size() > 4 && names[4] == "mm";
  const std::size_t ndate = minute ? 5 : 4;
  for (std::size_t i = ndate; i < names.size(); ++i) f.freqs.push_back(std::stod(names[i]));
  for (std::size_t l = 1; l < lines.size(); ++l) {
    if (lines[l].empty() || lines[l][0] == '#') continue;
    std::istringstream in(lines[l]);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    if (tokens.empty()) continue;
    std::array<int, 5> t{};
    for (std::size_t i = 0; i < ndate; ++i) t[i] = std::stoi(tokens[i]);
    // The number of digits written decides, not the value: "96" is widened, "1996" is kept.
    if (tokens[0].size() == 2) t[0] = full_year(t[0]);
    std::vector<double> values;
    for (std::size_t i = ndate; i < tokens.size(); ++i) values.push_back(std::stod(tokens[i]));
    f.times.push_back(t);
    f.rows.push_back(values);
  }
  return f;
}

NdbcFile read_ndbc(const std::string& path) { return parse_ndbc(read_text(path)); }

double ndbc_width(const std::vector<double>& freqs, std::size_t band) {
  const double f = freqs[band];
  if (freqs.size() == 38) return 0.01;
  if (freqs.size() != 47) throw std::runtime_error("not one of NDBC's band layouts");
  if (f < 0.03) return 0.0125;
  if (f < 0.095) return 0.005;
  if (f < 0.355) return 0.01;
  return 0.02;
}

// Variance of the sea surface: each density times its band's width, summed. `density` needs a
// value for every frequency.
double m0_of(const std::vector<double>& freqs, const std::vector<double>& density) {
  double m0 = 0;
  for (std::size_t i = 0; i < freqs.size(); ++i) m0 += density[i] * ndbc_width(freqs, i);
  return m0;
}

double m2_of(const std::vector<double>& freqs, const std::vector<double>& density) {
  double m2 = 0;
  for (std::size_t i = 0; i < freqs.size(); ++i)
    m2 += freqs[i] * freqs[i] * density[i] * ndbc_width(freqs, i);
  return m2;
}

namespace {

struct SplitText {
  std::vector<std::string> head;  // header and "#" lines
  std::vector<std::string> rows;
};

SplitText split_ndbc(const std::string& text) {
  SplitText s;
  for (const std::string& line : lines_of(text)) {
    // The first line is the header even without "#". Further "#" lines join it only until the
    // first data row, so row 0 is the first line of numbers. Blank lines after the header are
    // dropped.
    if (s.head.empty() || (s.rows.empty() && !line.empty() && line[0] == '#'))
      s.head.push_back(line);
    else if (!line.empty())
      s.rows.push_back(line);
  }
  return s;
}

std::string joined(const SplitText& s) {
  std::string out;
  for (const std::string& l : s.head) out += l + "\n";
  for (const std::string& l : s.rows) out += l + "\n";
  return out;
}

}  // namespace

// `row` must be below data_rows(text), since erase does not check it.
std::string without_row(const std::string& text, std::size_t row) {
  SplitText s = split_ndbc(text);
  s.rows.erase(s.rows.begin() + static_cast<long>(row));
  return joined(s);
}

std::string with_value(const std::string& text, std::size_t row, std::size_t column,
                       const std::string& value) {
  SplitText s = split_ndbc(text);
  std::istringstream in(s.rows.at(row));
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  const bool minute = s.head[0].find(" mm") != std::string::npos;
  // Columns start after the date: with minutes, column 3 is word 8, without them word 7. The
  // search for " mm" is case-sensitive, so the month's "MM" does not count as minutes.
  tokens.at((minute ? 5 : 4) + column) = value;
  std::string line;
  for (const std::string& t : tokens) line += (line.empty() ? "" : " ") + t;
  s.rows[row] = line;
  return joined(s);
}

std::string reordered(const std::string& text, const std::vector<std::size_t>& order) {
  SplitText s = split_ndbc(text);
  SplitText out;
  out.head = s.head;
  // `order` may leave rows out or repeat them, which makes gaps and duplicate hours; an index past
  // the end throws.
  for (std::size_t i : order) out.rows.push_back(s.rows.at(i));
  return joined(out);
}

std::size_t data_rows(const std::string& text) { return split_ndbc(text).rows.size(); }

void import_41010(const Scratch& dir, const std::vector<std::string>& extra) {
  copy_samples(dir, spectral_41010());
  std::vector<std::string> args = {"--anemometer-height", "4"};
  args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
  args.insert(args.end(), extra.begin(), extra.end());
  ToolResult r = run_import(dir, args);
  // ASSERT_EQ returns from this helper only; the calling test carries on after a failure.
  ASSERT_EQ(r.status, 0) << r.err;
}

int rounded_stamp(DateFields date) { return round_to_stamp(date); }

// An 'A' line opens an hour, and the lines up to the next 'A' belong to it. Lines before the first
// 'A' have no hour to go to and are reported.
std::vector<DecodedHour> decode_archive(const std::string& text) {
  static const LineDecoder decoder;
  std::vector<DecodedHour> hours;
  std::vector<std::string> lines = lines_of(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const long number = static_cast<long>(n) + 1;
    const TextOrigin origin{"archive", number, 1};
    const EnvelopeRecord envelope = decoder.envelope(line, origin);
    const std::string_view tail = envelope.tail;
    if (envelope.type == 'A') {
      DecodedHour hour;
      hour.station = envelope.station;
      hour.date = decoder.date_fields(tail, origin);
      hour.nband = decoder.a_tail(tail, origin).band_count;
      hours.push_back(hour);
      continue;
    }
    if (hours.empty()) {
      ADD_FAILURE() << "line " << number << " before any 'A' line";
      continue;
    }
    // This reference stays good to the end of the pass: only the 'A' branch above grows the
    // vector.
    DecodedHour& hour = hours.back();
    const DateFields date = decoder.date_fields(tail, origin);
    if (envelope.type == 'B') {
      hour.met = decoder.b_tail(tail, origin).fields;
      hour.has_b = true;
    } else if (envelope.type == 'I') {
      const SpectralTail t = decoder.i_tail(tail, origin);
      // Slots count from 1 and run on from line to line: after a line of 3 bands the next one
      // starts at slot 4. i_count must therefore grow only after the bands are stored.
      decoder.store_i_bands(t.band_text, origin, t.band_count, hour.i_count + 1, hour.i_bands);
      hour.i_count += t.band_count;
      ++hour.i_lines;
    } else if (envelope.type == 'K') {
      const SpectralTail t = decoder.k_tail(tail, origin);
      decoder.store_k_bands(t.band_text, origin, t.band_count, hour.k_count + 1, hour.k_bands);
      hour.k_count += t.band_count;
      ++hour.k_lines;
    } else {
      ADD_FAILURE() << "line " << number << ": unknown type '" << envelope.type << "'";
      continue;
    }
    // Compared as written, minutes included. One line that differs marks the hour for good, as
    // nothing sets the flag back.
    if (envelope.station != hour.station || date.yy != hour.date.yy || date.mm != hour.date.mm ||
        date.dd != hour.date.dd || date.hh != hour.date.hh || date.mn != hour.date.mn)
      hour.dates_agree = false;
  }
  return hours;
}

}  // namespace buoyspec::import_test
