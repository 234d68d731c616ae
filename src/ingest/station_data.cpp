/*
 * Gathers the rows of a station's files into one StationData, checking times, frequencies and
 * value ranges and merging repeated rows. A spectral file goes through open_spectral, add_spectral
 * for its rows, then close_spectral; read_table does this for text tables and handles
 * meteorological ones itself, while add_hour takes hours that are already whole. Spectral files
 * are handled one at a time, because open_ holds the running state of the file last opened. Rows
 * are keyed by their minute, and a second row of the same time must carry the same values.
 * finish() comes last and moves the result out.
 */
#include "ingest/station_data.hpp"

#include <algorithm>
#include <initializer_list>

#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"

namespace buoyspec::import {
namespace {

const Decimal kThreeSixty = decimal_of(360);
const Decimal kZero = decimal_of(0);
const Decimal kOne = decimal_of(1);
const Decimal kHundred = decimal_of(100);

std::string at(const std::string& path, long line) {
  // A line of 0 means the input has no lines, as for add_hour, and leaves the line out of the
  // message.
  return printable(path) + (line > 0 ? ": line " + std::to_string(line) : std::string()) + ": ";
}

// Where a spectral value is: the file, its line where it has lines, the time.
std::string at(const SpectralRow& row) { return at(row.file->path, row.line) + text_of(row.time) + ": "; }

// NDBC fills missing values with 9s (999.00, 999.0, 999, 9999.0) or writes
// "MM". Only the fill values themselves count as missing: a real value above
// them must reach the field check, not vanish as "missing".
bool is_fill(const Decimal& v, std::initializer_list<int> codes) {
  for (int code : codes)
    if (v == decimal_of(code)) return true;
  return false;
}

// 99 is not a fill here: it is a valid direction and a valid ratio in hundredths.
bool missing_spectral(const std::optional<Decimal>& v) { return !v || is_fill(*v, {999, 9999}); }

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
      // A pressure of 0 or less also counts as missing, so it never reaches the range check in
      // read_table.
      return is_fill(v, {9999, 99999}) || !(kZero < v);
    default:
      return is_fill(v, {99, 999, 9999});  // speeds, heights, periods, temperatures
  }
}

bool is_direction(MetField f) { return f == MetField::WindDir || f == MetField::WaveDir; }
bool may_be_negative(MetField f) {
  return f == MetField::AirTemp || f == MetField::SeaTemp || f == MetField::DewPoint;
}

std::string kind_text(Kind kind) {
  return std::string("'") + letter_of(kind) + "' (" + description_of(kind) + ")";
}

// The bands of a whole hour: frequencies the archive holds, increasing;
// values in their ranges. `where` starts the messages.
void check_bands(const std::string& where, const std::vector<HourBand>& bands) {
  for (std::size_t b = 0; b < bands.size(); ++b) {
    const HourBand& band = bands[b];
    const int f = band.freq_e4;
    if (f < 1 || f > 9999)
      throw RunError(where + "band frequency " + std::to_string(f) +
                      " x 0.0001 Hz does not fit the archive's frequency field (0.0001 to 0.9999 Hz)");
    if (b > 0 && f <= bands[b - 1].freq_e4)
      throw RunError(where + "the band frequencies do not increase at " + std::to_string(f) +
                      " x 0.0001 Hz");
    struct Bounded {
      const char* what;
      const std::optional<Decimal>& value;
      std::optional<Decimal> top;
      const char* range;
    };
    const std::optional<Decimal> energy = band.energy;
    const Bounded values[] = {
        {"energy density", energy, std::nullopt, "a value of 0 or more"},
        {"alpha1", band.alpha1, kThreeSixty, "a direction of 0 to 360 degrees"},
        {"alpha2", band.alpha2, kThreeSixty, "a direction of 0 to 360 degrees"},
        {"r1", band.r1, kOne, "a ratio of 0 to 1"},
        {"r2", band.r2, kOne, "a ratio of 0 to 1"},
    };
    // Absent values pass, and both ends of a range are allowed: 360 is a direction, 360.1 is not.
    // An energy has no top, so just its lower end is checked.
    for (const Bounded& v : values)
      if (v.value && (*v.value < kZero || (v.top && *v.top < *v.value)))
        throw RunError(where + "band " + std::to_string(f) + " x 0.0001 Hz: " + v.what + " " +
                        text_of(*v.value) + " is not " + v.range);
  }
}

}  // namespace

Cells::Cells(const std::vector<Cell>& cells) {
  // The compact form holds a value as 32-bit digits and an 8-bit scale, with kMissing as the mark
  // of an absent cell. Digits at or below kMissing or above 2147483647, or a scale outside 0 to
  // 127, do not fit; one such cell puts the whole row in wide_, and digits_ stays empty.
  for (const Cell& c : cells)
    if (c.present && (c.digits <= kMissing || c.digits > INT32_MAX || c.scale < 0 || c.scale > 127)) {
      wide_ = cells;
      return;
    }
  digits_.reserve(cells.size());
  scales_.reserve(cells.size());
  for (const Cell& c : cells) {
    digits_.push_back(c.present ? static_cast<std::int32_t>(c.digits) : kMissing);
    scales_.push_back(static_cast<std::int8_t>(c.present ? c.scale : 0));
  }
}

Cell Cells::operator[](std::size_t i) const {
  // Empty digits_ is the sign that the cells are in wide_. The index is not checked; it has to be
  // below size().
  if (digits_.empty()) return wide_[i];
  const std::int32_t v = digits_[i];
  if (v == kMissing) return {};
  return {v, scales_[i], true};
}

bool Cells::operator==(const Cells& other) const {
  if (size() != other.size()) return false;
  for (std::size_t i = 0; i < size(); ++i)
    if (!((*this)[i] == other[i])) return false;
  return true;
}

bool Cells::operator==(const std::vector<Cell>& cells) const {
  if (size() != cells.size()) return false;
  for (std::size_t i = 0; i < size(); ++i)
    if (!((*this)[i] == cells[i])) return false;
  return true;
}

bool SpectralRow::complete() const {
  for (std::size_t b = 0; b < values.size(); ++b)
    if (!values[b].present) return false;
  return true;
}

void StationBuilder::FileOrder::see(std::int64_t minutes) {
  if (any) {
    // Equal times change neither flag, so repeated rows do not count as out of order. With 60,
    // 120, 90 both flags end up false: 120 after 60 breaks descending, 90 after 120 breaks
    // ascending.
    if (minutes < last) ascending = false;
    if (minutes > last) descending = false;
  }
  any = true;
  last = minutes;
}

void StationBuilder::check_time(const std::string& path, long line, const Clock& time) const {
  if (time.year < kFirstArchiveYear || time.year > kLastArchiveYear)
    throw RunError(at(path, line) + "the year " + std::to_string(time.year) +
                    " is outside the archive's years 1950 to 2049");
  // The tool counts minutes 30-59 under the next hour, and the file of a
  // month is named by its two-digit year: the last half hour of 2049 would
  // land in the file of January 1950.
  const Clock counted = clock_of(archive_hour(minutes_of(time)));
  // 2049-12-31 23:29 counts under 23:00 and passes; 23:30 counts under 2050-01-01 00:00 and is
  // refused, though its own year is in range.
  if (counted.year > kLastArchiveYear)
    throw RunError(at(path, line) + text_of(time) + " counts as the hour " + text_of(counted) +
                    ", beyond the archive's years 1950 to 2049 (its two-digit years would make "
                    "it 1950)");
}

void StationBuilder::note_order(const std::string& path, const FileOrder& order,
                                bool newest_first) {
  // A falling order is accepted just for files that list the newest row first. Rows in another
  // order are not refused; they add a note.
  const bool in_order = order.ascending || (newest_first && order.descending);
  if (!in_order) data_.notes.push_back(printable(path) + ": rows out of time order, sorted");
}

SpectralFile& StationBuilder::open_spectral(const std::string& path, Kind kind, Layout layout,
                                            bool fractions) {
  // Held by pointer so that the returned reference, and the file pointers add_spectral puts into
  // rows, stay valid when spectral_files grows.
  auto file = std::make_unique<SpectralFile>();
  file->path = path;
  file->kind = kind;
  file->layout = layout;
  // For historical r1 and r2 files this is a first value, which close_spectral replaces once the
  // values have been seen.
  file->to_hundredths = fractions ? 2 : 0;
  data_.spectral_files.push_back(std::move(file));
  // Drops the running state of the previous file, so that file must be closed before the next one
  // is opened.
  open_ = OpenFile{};
  return *data_.spectral_files.back();
}

const BandLayout* StationBuilder::layout_of(const std::vector<Decimal>& freqs,
                                            const std::vector<std::string>& labels,
                                            const std::string& where) {
  // Layouts are shared: frequencies are reduced to whole units of 0.0001 Hz, 0.0325 to 325, and
  // files with the same list get the same BandLayout.
  std::vector<int> key;
  key.reserve(freqs.size());
  for (std::size_t b = 0; b < freqs.size(); ++b) {
    const Decimal& f = freqs[b];
    const std::string label = b < labels.size() ? labels[b] : text_of(f);
    std::optional<std::int64_t> e4 = f.scaled(4);
    if (!(kZero < f)) throw RunError(where + "\"" + label + "\" is not a band frequency");
    if (!e4 || *e4 < 1 || *e4 > 9999)
      throw RunError(where + "band frequency " + label +
                      " Hz does not fit the archive's frequency field (0.0001 to 0.9999 Hz)");
    if (!key.empty() && *e4 <= key.back())
      throw RunError(where + "the band frequencies do not increase at " + label + " Hz");
    key.push_back(static_cast<int>(*e4));
  }
  // The labels are not part of the key: a header with 0.100 after one with 0.10 gets the earlier
  // layout, labels included.
  auto found = data_.layouts.find(key);
  if (found != data_.layouts.end()) return found->second.get();
  auto layout = std::make_unique<BandLayout>();
  layout->freqs = freqs;
  layout->freq_e4 = key;
  for (std::size_t b = 0; b < freqs.size(); ++b)
    layout->labels.push_back(b < labels.size() ? labels[b] : text_of(freqs[b]));
  const BandLayout* kept = layout.get();
  data_.layouts.emplace(std::move(key), std::move(layout));
  return kept;
}

void StationBuilder::add_spectral(SpectralFile& file, SpectralRow&& row,
                                  const std::vector<Cell>& cells) {
  // The caller sets time, line and bands; file and minutes are filled in here, and file must be
  // set before at(row) is used in a message.
  row.file = &file;
  row.minutes = minutes_of(row.time);
  check_time(file.path, row.line, row.time);
  if (cells.empty()) throw RunError(at(row) + "a row without band values");
  const Kind kind = file.kind;
  const bool direction = kind == Kind::Alpha1 || kind == Kind::Alpha2;
  const bool ratio = kind == Kind::R1 || kind == Kind::R2;
  bool complete = true;
  for (std::size_t b = 0; b < cells.size(); ++b) {
    const Cell& cell = cells[b];
    complete = complete && cell.present;
    if (!cell.present) continue;
    const Decimal v = cell.value();
    const std::string band = "band " + row.bands->labels[b] + " Hz: ";
    if (v < kZero || (direction && kThreeSixty < v))
      throw RunError(at(row) + band + description_of(kind) + " " + text_of(v) + " is not " +
                      (direction ? "a direction of 0 to 360 degrees" : "a value of 0 or more"));
    if (!ratio) continue;
    // Other layouts hold fractions, so 1 is the top. A historical file may hold either form, so
    // values up to 100 pass, and the two flags below record the evidence that close_spectral
    // decides on.
    if (file.layout != Layout::Historical) {
      if (kOne < v)
        throw RunError(at(row) + band + description_of(kind) + " " + text_of(v) +
                        " is above 1, and the file holds ratios as fractions (0 to 1)");
      continue;
    }
    if (kHundred < v)
      throw RunError(at(row) + band + description_of(kind) + " " + text_of(v) +
                      " is above 100, and the file holds ratios as hundredths (0 to 100)");
    if (kOne < v) open_.fraction_scale = false;
    if (v.scale > 0) open_.written_with_point = true;
  }
  // Repeated rows count towards the order and the incomplete total too, since this runs before the
  // lookup.
  open_.order.see(row.minutes);
  if (kind == Kind::Density && !complete) ++open_.incomplete;

  // A repeated row is compared, not stored: a file of one row a million
  // times over allocates nothing per row.
  auto& table = data_.spectral[static_cast<std::size_t>(spectral_index(kind))];
  // The row is moved just when its minute is new, so its time and bands are still there for the
  // comparison and message below.
  auto it = table.find(row.minutes);
  if (it == table.end()) {
    row.values = Cells(cells);
    table.emplace(row.minutes, std::move(row));
    return;
  }
  const SpectralRow& first = it->second;
  // Frequencies are compared as well as values, since two rows could hold the same numbers for
  // different bands.
  if (first.bands->freq_e4 != row.bands->freq_e4 || !(first.values == cells))
    throw RunError(at(row.file->path, row.line) + "a second " + kind_text(kind) + " row for " +
                    text_of(row.time) + " with other values than " + printable(first.file->path) +
                    (first.line > 0 ? " line " + std::to_string(first.line) : std::string()));
  ++repeated_spectral_[static_cast<std::size_t>(spectral_index(kind))];
}

void StationBuilder::close_spectral(SpectralFile& file, bool out_of_order) {
  // A caller that knows the rows were out of order clears both flags, which makes note_order add
  // its note for either layout.
  if (out_of_order) open_.order.ascending = open_.order.descending = false;
  // Values 0.45 and 1.0 give 2, the places from a fraction to hundredths. A file with a 45 is read
  // as hundredths, and so is one of bare 0s and 1s, which has no decimal point to tell. The rows
  // are stored already and keep their digits; they reach this setting through row.file.
  if ((file.kind == Kind::R1 || file.kind == Kind::R2) && file.layout == Layout::Historical) {
    // The whole file decides: fractions when every value is at most 1 and
    // some are written with a decimal point.
    file.to_hundredths = open_.fraction_scale && open_.written_with_point ? 2 : 0;
    if (file.to_hundredths == 2)
      data_.notes.push_back(printable(file.path) + ": values read as fractions (0 to 1)");
  }
  note_order(file.path, open_.order, file.layout == Layout::Realtime);
  if (open_.incomplete > 0)
    data_.notes.push_back(printable(file.path) + ": " + std::to_string(open_.incomplete) +
                          " row(s) with missing values, taken as missing rows");
}

void StationBuilder::add_hour(const std::string& path, ArchiveHour&& hour) {
  // One copy of the path serves consecutive hours of a file. It is held by pointer, so bands_from
  // and the met values can still point to it after hour_paths grows.
  if (data_.hour_paths.empty() || *data_.hour_paths.back() != path)
    data_.hour_paths.push_back(std::make_unique<std::string>(path));
  const std::string* kept_path = data_.hour_paths.back().get();
  check_time(path, 0, hour.time);
  const std::string where = at(path, 0) + text_of(hour.time) + ": ";
  check_bands(where, hour.bands);
  hour.minutes = minutes_of(hour.time);
  hour.start = archive_hour(hour.minutes);
  hour.bands_from = kept_path;
  for (std::optional<MetValue>& value : hour.met)
    if (value && value->path == nullptr) value->path = kept_path;

  // The key is the archive hour, not the time of the measurement: 12:40 and 13:10 both fall under
  // 13:00 and compete for one place.
  const std::int64_t start = hour.start;
  auto it = data_.whole_hours.find(start);
  if (it == data_.whole_hours.end()) {
    data_.whole_hours.emplace(start, std::move(hour));
    return;
  }
  ArchiveHour& kept = it->second;
  if (kept.minutes == hour.minutes)
    throw RunError(where + "a second hour of this time, besides the one of " +
                    printable(*kept.bands_from));
  ++data_.whole_hours_left_out;
  if (nearer(hour.minutes, kept.minutes, start)) kept = std::move(hour);
}

void StationBuilder::read_table(TextInput& in, const std::string& path, const TableLayout& layout,
                                Kind kind, bool newest_first) {
  if (kind != Kind::Met) {
    SpectralFile& file = open_spectral(path, kind, layout.layout, layout.layout == Layout::Realtime);
    // Stays null for layouts whose rows carry their own frequencies; those are looked up row by
    // row.
    const BandLayout* header_bands = nullptr;
    if (layout.layout == Layout::Historical) {
      if (layout.columns.empty())
        throw RunError(printable(path) + ": the header names no band frequencies");
      std::vector<Decimal> freqs;
      std::vector<std::string> labels;
      for (const std::string& column : layout.columns) {
        labels.push_back(printable(column));
        std::optional<Decimal> f = parse_decimal(column);
        if (!f)
          throw RunError(printable(path) + ": header: \"" + printable(column) +
                          "\" is not a band frequency");
        freqs.push_back(*f);
      }
      header_bands = layout_of(freqs, labels, printable(path) + ": header: ");
    }
    const std::vector<std::string> no_labels;
    std::vector<Cell> cells;
    read_rows_ahead(in, path, layout, [&](const TableRow& t) {
      SpectralRow row;
      row.time = t.time;
      row.line = t.line;
      row.separation = t.separation;
      row.bands = header_bands != nullptr ? header_bands
                                          : layout_of(t.freqs, no_labels, at(path, t.line));
      cells.clear();
      for (const std::optional<Decimal>& c : t.cells) {
        Cell cell;
        if (!missing_spectral(c)) cell = {c->digits, c->scale, true};
        cells.push_back(cell);
      }
      add_spectral(file, std::move(row), cells);
    });
    close_spectral(file);
    return;
  }

  data_.met_paths.push_back(std::make_unique<std::string>(path));
  const std::string& kept_path = *data_.met_paths.back();
  data_.met_layouts[&kept_path] = newest_first ? Layout::Realtime : layout.layout;
  // Pairs a column's position with its field, so columns that kMetColumns does not name are
  // ignored. WD and WDIR lead to the same field.
  std::vector<std::pair<std::size_t, MetField>> used;
  for (std::size_t c = 0; c < layout.columns.size(); ++c)
    for (const MetColumn& m : kMetColumns)
      if (layout.columns[c] == m.name) used.emplace_back(c, m.field);
  FileOrder order;
  std::vector<Cell> values;
  read_rows_ahead(in, path, layout, [&](const TableRow& t) {
    check_time(path, t.line, t.time);
    // One slot per field; a field that has no column, or a fill value in it, stays missing.
    values.assign(kMetFields, Cell{});
    MetRow row;
    row.time = t.time;
    row.minutes = minutes_of(t.time);
    row.path = &kept_path;
    row.line = t.line;
    for (auto [column, field] : used) {
      const std::optional<Decimal>& cell = t.cells[column];
      if (!cell || missing_met(field, *cell)) continue;
      // Negative temperatures and dew points pass; a direction may be up to 360, and the other
      // fields have no top.
      if ((!may_be_negative(field) && *cell < kZero) ||
          (is_direction(field) && kThreeSixty < *cell))
        throw RunError(
            at(path, t.line) + printable(layout.columns[column]) + " " + text_of(*cell) +
            " is not " +
            (is_direction(field) ? "a direction of 0 to 360 degrees" : "a value of 0 or more"));
      values[static_cast<std::size_t>(field)] = {cell->digits, cell->scale, true};
    }
    order.see(row.minutes);
    auto it = data_.met.find(row.minutes);
    if (it == data_.met.end()) {
      row.values = Cells(values);
      data_.met.emplace(row.minutes, std::move(row));
      return;
    }
    const MetRow& first = it->second;
    if (!(first.values == values))
      throw RunError(at(path, t.line) + "a second standard meteorological row for " +
                      text_of(row.time) + " with other values than " + printable(*first.path) +
                      " line " + std::to_string(first.line));
    ++repeated_met_;
  });
  note_order(path, order, newest_first);
}

StationData StationBuilder::finish() {
  // Kind values start at 1 for the first spectral table, hence the k + 1 that turns an index back
  // into its kind.
  for (int k = 0; k < kSpectralKinds; ++k)
    if (repeated_spectral_[static_cast<std::size_t>(k)] > 0)
      data_.notes.push_back(std::to_string(repeated_spectral_[static_cast<std::size_t>(k)]) +
                            " repeated " + kind_text(static_cast<Kind>(k + 1)) +
                            " row(s) with the same values left out");
  if (repeated_met_ > 0)
    data_.notes.push_back(std::to_string(repeated_met_) +
                          " repeated standard meteorological row(s) with the same values left out");
  // Leaves the builder without its data, so this is the last call on it.
  return std::move(data_);
}

}  // namespace buoyspec::import
