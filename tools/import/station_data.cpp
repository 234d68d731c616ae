/*
 * Turns parsed tables into rows that are checked, sorted and free of repeats. gather takes the
 * tables one by one, sends each to the meteorological or the spectral reader, and appends the rows
 * to a list per kind; once all are in, order_and_merge sorts each list and drops repeats, across
 * files too. Rows hold plain pointers to their file or path, which StationData owns, so they must
 * not outlive it. Values stay exact decimals throughout. Data that cannot be right throws
 * DataError, while oddities that can be handled become notes.
 */
#include "station_data.hpp"

#include <algorithm>
#include <initializer_list>

#include "errors.hpp"
#include "formats/archive_lines.hpp"

namespace buoyspec::import {
namespace {

const Decimal kThreeSixty = decimal_of(360);
const Decimal kZero = decimal_of(0);
const Decimal kOne = decimal_of(1);

std::string at(const std::string& path, long line) {
  return path + ": line " + std::to_string(line) + ": ";
}

// Writes a Decimal back for messages without going through a double, so the digits and trailing
// zeros stay: digits 1230 with scale 2 gives 12.30.
std::string text_of(const Decimal& d) {
  std::string digits = std::to_string(d.digits < 0 ? -d.digits : d.digits);
  if (d.scale > 0) {
    // Pads until one digit stands before the point. Digits -5 with scale 2: "5" gets two zeros to
    // make "005", the point goes in at index 1, and the result is -0.05.
    if (digits.size() <= static_cast<std::size_t>(d.scale))
      digits.insert(0, static_cast<std::size_t>(d.scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(d.scale), ".");
  }
  return (d.digits < 0 ? "-" : "") + digits;
}

// ---------------------------------------------------------------------------
// Spectral files

std::unique_ptr<SpectralFile> spectral_file_of(const Table& table) {
  auto file = std::make_unique<SpectralFile>();
  file->path = table.path;
  file->kind = table.name.kind;
  for (const std::string& column : table.columns) {
    std::optional<Decimal> f = parse_decimal(column);
    // The archive's unit is 1/10000 Hz, so a header of .0325 becomes 325.
    std::optional<std::int64_t> e4 = f ? f->scaled(4) : std::nullopt;
    if (!f || !(kZero < *f))
      throw DataError(table.path + ": header: \"" + column + "\" is not a band frequency");
    // The field has four digits: 0.9999 Hz gives 9999 and fits, 1 Hz would give 10000 and is
    // refused.
    if (!e4 || *e4 < 1 || *e4 > 9999)
      throw DataError(table.path + ": header: band frequency " + column +
                      " Hz does not fit the archive's frequency field (0.0001 to 0.9999 Hz)");
    // Compares in archive units and refuses equality too, so a repeated column is an error just as
    // a falling one is.
    if (!file->freq_e4.empty() && *e4 <= file->freq_e4.back())
      throw DataError(table.path + ": header: the band frequencies do not increase at " + column +
                      " Hz");
    // Both lists grow together, so index b means the same band here, in table.columns and in a
    // row's cells.
    file->freqs.push_back(*f);
    file->freq_e4.push_back(static_cast<int>(*e4));
  }
  return file;
}

// NDBC fills missing values with 9s (999.00, 999.0, 999, 9999.0) or writes
// "MM". Only the fill values themselves count as missing: a real value above
// them must reach the field check, not vanish as "missing".
bool is_fill(const Decimal& v, std::initializer_list<int> codes) {
  for (int code : codes)
    if (v == decimal_of(code)) return true;
  return false;
}

// 99 is not a code here: it is a real direction, and a real r1 or r2 in files that hold r x 100.
bool missing_spectral(const std::optional<Decimal>& v) { return !v || is_fill(*v, {999, 9999}); }

void check_spectral_value(const Table& table, const TableRow& row, std::size_t band,
                          const Decimal& v) {
  const Kind kind = table.name.kind;
  const bool direction = kind == Kind::Alpha1 || kind == Kind::Alpha2;
  // 360 itself is accepted for a direction, 360.1 is not. Densities and r values have no upper
  // limit at this point.
  if (v < kZero || (direction && kThreeSixty < v))
    throw DataError(at(table.path, row.line) + "band " + table.columns[band] +
                    " Hz: " + description_of(kind) + " " + text_of(v) + " is not " +
                    (direction ? "a direction of 0 to 360 degrees" : "a value of 0 or more"));
}

// Rows keep the address of `file`, so it must already be in its final place. It is also written
// to: the scale of r values can be settled only after all rows have been seen.
std::vector<SpectralRow> spectral_rows_of(const Table& table, SpectralFile& file) {
  std::vector<SpectralRow> rows;
  rows.reserve(table.rows.size());
  bool fraction_scale = true;       // r files: every value at most 1 ...
  bool written_with_point = false;  // ... and some written with a decimal point
  for (const TableRow& t : table.rows) {
    SpectralRow row;
    row.time = t.time;
    row.minutes = minutes_of(t.time);
    row.file = &file;
    row.line = t.line;
    for (std::size_t b = 0; b < t.cells.size(); ++b) {
      if (missing_spectral(t.cells[b])) {
        // Marks the row but goes on through the remaining bands, so their values are still checked
        // and still count towards the file's scale.
        row.complete = false;
        continue;
      }
      const Decimal& v = *t.cells[b];
      check_spectral_value(table, t, b, v);
      if (kOne < v) fraction_scale = false;
      if (v.scale > 0) written_with_point = true;
    }
    // Values are copied for complete rows alone, so a row has either one per band or none. An
    // incomplete row is kept with its time.
    if (row.complete)
      for (const auto& cell : t.cells) row.values.push_back(*cell);
    rows.push_back(std::move(row));
  }
  // The whole file decides, not a single row. Values such as 0.87 and 0.92 give 2, so 0.87 is to
  // be read as 87 hundredths; one value of 87 anywhere gives 0. A file of bare 0s and 1s also
  // gives 0, as nothing in it was written with a point.
  if (file.kind == Kind::R1 || file.kind == Kind::R2)
    file.to_hundredths = fraction_scale && written_with_point ? 2 : 0;
  return rows;
}

// ---------------------------------------------------------------------------
// Standard meteorological files

struct MetColumn {
  const char* name;
  MetField field;
};

// Header names of the quantities the archive carries, old names included.
constexpr MetColumn kMetColumns[] = {
    {"WDIR", MetField::WindDir},      {"WD", MetField::WindDir},
    {"WSPD", MetField::WindSpeed},    {"GST", MetField::Gust},
    {"WVHT", MetField::WaveHeight},   {"DPD", MetField::DominantPeriod},
    {"APD", MetField::AveragePeriod}, {"MWD", MetField::WaveDir},
    {"PRES", MetField::Pressure},     {"BAR", MetField::Pressure},
    {"ATMP", MetField::AirTemp},      {"WTMP", MetField::SeaTemp},
    {"DEWP", MetField::DewPoint},
};

// The fill values that stand for "missing" in each field. A direction of 99
// degrees is real; a speed, height, period or temperature of 99 is not.
bool missing_met(MetField f, const Decimal& v) {
  switch (f) {
    case MetField::WindDir:
    case MetField::WaveDir:
      return is_fill(v, {999, 9999});
    case MetField::Pressure:
      // 999 is a real pressure in hPa and so is not a code here. Zero or less counts as missing,
      // which means a negative pressure never reaches the range check in met_rows_of.
      return is_fill(v, {9999, 99999}) || !(kZero < v);
    default:
      return is_fill(v, {99, 999, 9999});  // speeds, heights, periods, temperatures
  }
}

bool is_direction(MetField f) { return f == MetField::WindDir || f == MetField::WaveDir; }
bool may_be_negative(MetField f) {
  return f == MetField::AirTemp || f == MetField::SeaTemp || f == MetField::DewPoint;
}

std::vector<MetRow> met_rows_of(const Table& table, const std::string& path) {
  // The header is matched once for the table, and columns that match no name are left out. If two
  // names of one field both appear, the later column wins wherever it holds a value.
  std::vector<std::pair<std::size_t, MetField>> used;
  for (std::size_t c = 0; c < table.columns.size(); ++c)
    for (const MetColumn& m : kMetColumns)
      if (table.columns[c] == m.name) used.emplace_back(c, m.field);

  std::vector<MetRow> rows;
  rows.reserve(table.rows.size());
  for (const TableRow& t : table.rows) {
    MetRow row;
    row.time = t.time;
    row.minutes = minutes_of(t.time);
    // The caller's string is pointed to, not copied, so `path` must outlive the rows.
    row.path = &path;
    row.line = t.line;
    for (auto [column, field] : used) {
      const std::optional<Decimal>& cell = t.cells[column];
      // Codes are skipped before the range check; otherwise a wind direction of 999 would be an
      // error instead of a gap.
      if (!cell || missing_met(field, *cell)) continue;
      if ((!may_be_negative(field) && *cell < kZero) ||
          (is_direction(field) && kThreeSixty < *cell))
        throw DataError(
            at(path, t.line) + table.columns[column] + " " + text_of(*cell) + " is not " +
            (is_direction(field) ? "a direction of 0 to 360 degrees" : "a value of 0 or more"));
      row.values[static_cast<std::size_t>(field)] = *cell;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---------------------------------------------------------------------------
// Time order and repeated rows

bool same_values(const SpectralRow& a, const SpectralRow& b) {
  // Two incomplete rows with the same bands are equal, since both have empty values; a complete
  // and an incomplete row at one time are not. Values are compared as read, before to_hundredths
  // is applied.
  return a.complete == b.complete && a.file->freq_e4 == b.file->freq_e4 && a.values == b.values;
}
bool same_values(const MetRow& a, const MetRow& b) { return a.values == b.values; }
const std::string& path_of(const SpectralRow& r) { return r.file->path; }
const std::string& path_of(const MetRow& r) { return *r.path; }

// Sorts by time; of rows at the same time with the same values one is kept,
// rows at the same time with different values are an error.
template <typename Row>
void order_and_merge(std::vector<Row>& rows, const char* what, std::vector<std::string>& notes) {
  // Stable, so among rows of one time the first one read is kept, and it is the one the error
  // message refers back to.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.minutes < b.minutes; });
  std::vector<Row> kept;
  kept.reserve(rows.size());
  std::size_t repeated = 0;
  for (Row& row : rows) {
    // After the sort, rows of one time are neighbours, so looking at the last kept row is enough.
    // Three equal rows leave one and count two as repeated.
    if (!kept.empty() && kept.back().minutes == row.minutes) {
      const Row& first = kept.back();
      if (!same_values(first, row))
        throw DataError(at(path_of(row), row.line) + "a second " + what + " row for " +
                        import::text_of(row.time) + " with other values than " + path_of(first) +
                        " line " + std::to_string(first.line));
      ++repeated;
      continue;
    }
    kept.push_back(std::move(row));
  }
  if (repeated > 0)
    notes.push_back(std::to_string(repeated) + " repeated " + what +
                    " row(s) with the same values left out");
  rows = std::move(kept);
}

template <typename Row>
bool in_time_order(const std::vector<Row>& rows) {
  // Equal times count as in order; they are left to order_and_merge. Lists of no rows or one row
  // pass.
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i].minutes < rows[i - 1].minutes) return false;
  return true;
}

void check_archive_years(const Table& table) {
  // The span is exactly one hundred years, so the two-digit year in an archive name stands for one
  // year only: 50 is 1950, 49 is 2049.
  for (const TableRow& row : table.rows)
    if (row.time.year < kFirstArchiveYear || row.time.year > kLastArchiveYear)
      throw DataError(at(table.path, row.line) + "the year " + std::to_string(row.time.year) +
                      " is outside the archive's years 1950 to 2049");
}

}  // namespace

StationData gather(int station, std::vector<Table> tables) {
  StationData data;
  data.station = station;
  for (const Table& table : tables) {
    check_archive_years(table);
    if (table.name.kind == Kind::Met) {
      // Held through a unique_ptr so the string keeps its address when met_paths grows; the rows
      // made next point at it.
      data.met_paths.push_back(std::make_unique<std::string>(table.path));
      std::vector<MetRow> rows = met_rows_of(table, *data.met_paths.back());
      // Asked per table so the note can name the file. The sorting itself comes later, over the
      // rows of all files.
      if (!in_time_order(rows))
        data.notes.push_back(table.path + ": rows out of time order, sorted");
      data.met.insert(data.met.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
    } else {
      // The file must be owned by `data` before its rows are built, because each row stores its
      // address.
      data.spectral_files.push_back(spectral_file_of(table));
      SpectralFile& file = *data.spectral_files.back();
      std::vector<SpectralRow> rows = spectral_rows_of(table, file);
      if (!in_time_order(rows))
        data.notes.push_back(table.path + ": rows out of time order, sorted");
      // Counted while `rows` still holds its contents, which are moved out below.
      std::size_t incomplete = static_cast<std::size_t>(std::count_if(
          rows.begin(), rows.end(), [](const SpectralRow& r) { return !r.complete; }));
      if (incomplete > 0)
        data.notes.push_back(table.path + ": " + std::to_string(incomplete) +
                             " row(s) with missing values, taken as missing rows");
      // Set by spectral_rows_of just above, so this test has to follow that call.
      if (file.to_hundredths == 2)
        data.notes.push_back(table.path + ": values read as fractions (0 to 1)");
      auto& into = data.spectral[static_cast<std::size_t>(spectral_index(file.kind))];
      into.insert(into.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    }
  }
  // Slot k belongs to the Kind of value k + 1, so this loop depends on the order of that enum
  // agreeing with spectral_index.
  for (int k = 0; k < kSpectralKinds; ++k) {
    std::string what = std::string("'") + letter_of(static_cast<Kind>(k + 1)) + "' (" +
                       description_of(static_cast<Kind>(k + 1)) + ")";
    order_and_merge(data.spectral[static_cast<std::size_t>(k)], what.c_str(), data.notes);
  }
  // Runs after every table has been added, so a row repeated in two overlapping files is merged,
  // or refused if its values differ.
  order_and_merge(data.met, "standard meteorological", data.notes);
  return data;
}

}  // namespace buoyspec::import
