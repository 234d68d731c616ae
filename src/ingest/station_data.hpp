// One station's files read and checked: NDBC's spectral rows of each of the
// five kinds and its standard met rows, each kind in time order with
// repeated rows merged, and the missing codes turned into "no value"; and
// the hours of files that hold whole hours.
//
// Rows are merged into their kind's table as they are read, and a whole
// hour replaces or gives way to another of the same hour, so the memory
// taken grows with the number of distinct times kept, not with the size of
// the files: a file repeating one row a million times holds one row.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ingest/archive_hour.hpp"
#include "ingest/clock.hpp"
#include "ingest/decimal.hpp"
#include "ingest/file_name.hpp"
#include "ingest/ndbc_table.hpp"

namespace buoyspec::import {

// The band frequencies of a row; rows with the same frequencies share one.
struct BandLayout {
  std::vector<Decimal> freqs;  // Hz, as the file writes them
  std::vector<int> freq_e4;    // Hz x 10000, as the archive holds them
  std::vector<std::string> labels;  // the bands in messages, as the file first wrote them
};

// A spectral file: its kind and how its values scale.
struct SpectralFile {
  std::string path;
  Kind kind = Kind::Density;
  Layout layout = Layout::Historical;
  // r1/r2 files only: the power of ten that takes a value to hundredths, 0
  // for files of r x 100, 2 for files of fractions (realtime and NetCDF
  // files always; historical files when their values say so).
  int to_hundredths = 0;
};

// One value of a row; `present` is false for a missing code.
struct Cell {
  std::int64_t digits = 0;
  std::int32_t scale = 0;
  bool present = false;
  Decimal value() const { return {digits, scale}; }
  // The same value, however written ("0.5" and "0.50").
  bool operator==(const Cell& other) const {
    return present == other.present && (!present || value() == other.value());
  }
};

// The values of a row, kept small: the digits of each as a 32-bit integer
// and its decimal places as a byte, which every value NDBC writes fits; a
// row with a value that does not fit keeps its values as they are. A year of
// hourly spectra takes a third of the memory it would otherwise.
class Cells {
 public:
  Cells() = default;
  explicit Cells(const std::vector<Cell>& cells);
  std::size_t size() const { return digits_.empty() ? wide_.size() : digits_.size(); }
  bool empty() const { return size() == 0; }
  Cell operator[](std::size_t i) const;
  bool operator==(const Cells& other) const;  // value by value
  bool operator==(const std::vector<Cell>& cells) const;

 private:
  static constexpr std::int32_t kMissing = INT32_MIN;
  std::vector<std::int32_t> digits_;  // kMissing where missing
  std::vector<std::int8_t> scales_;
  std::vector<Cell> wide_;  // when `digits_` cannot hold them
};

struct SpectralRow {
  Clock time;
  std::int64_t minutes = 0;
  const SpectralFile* file = nullptr;
  long line = 0;  // 0 where the file has no lines (NetCDF)
  const BandLayout* bands = nullptr;
  Cells values;  // one per band
  // NDBC's separation frequency of the hour (Hz), where the row gave one
  // (realtime density rows).
  std::optional<Decimal> separation;

  // Every band holds a value.
  bool complete() const;
};

struct MetRow {
  Clock time;
  std::int64_t minutes = 0;
  const std::string* path = nullptr;
  long line = 0;
  Cells values;  // kMetFields of them
  std::optional<Decimal> operator[](MetField f) const {
    const Cell c = values[static_cast<std::size_t>(f)];
    return c.present ? std::optional<Decimal>(c.value()) : std::nullopt;
  }
};

struct StationData {
  // Kept for the rows to point into.
  std::vector<std::unique_ptr<SpectralFile>> spectral_files;
  std::vector<std::unique_ptr<std::string>> met_paths;
  std::map<const std::string*, Layout> met_layouts;  // of each met path
  std::map<std::vector<int>, std::unique_ptr<BandLayout>> layouts;
  std::array<std::map<std::int64_t, SpectralRow>, 5> spectral;  // by spectral_index
  std::map<std::int64_t, MetRow> met;
  // Hours that files gave whole, by the hour the tool counts them in: of
  // several in one hour the one nearest the full hour.
  std::vector<std::unique_ptr<std::string>> hour_paths;
  std::map<std::int64_t, ArchiveHour> whole_hours;
  std::size_t whole_hours_left_out = 0;  // the others
  // Spectral times their readers left out (rows reduced to hours as they
  // were read): another time of the hour in the same file lay nearer.
  std::size_t times_left_out = 0;
  std::vector<std::string> notes;  // told on standard error
};

// Gathers the rows of one station's files, one file after the other. Throws
// RunError for values that cannot be right (a direction of 500 degrees, a
// negative density or speed, a ratio above its scale, band frequencies that
// do not increase), for a time the archive cannot hold, and for two rows of
// one kind at one time with different values.
class StationBuilder {
 public:
  // A text table (historical or realtime) of `kind`, its header read.
  // `newest_first`: the file is a realtime one, whose rows run backwards.
  void read_table(TextInput& in, const std::string& path, const TableLayout& layout, Kind kind,
                  bool newest_first);

  // Spectral rows from elsewhere (NetCDF): open the file, add its rows,
  // close it. `fractions`: an r file holds fractions 0..1.
  SpectralFile& open_spectral(const std::string& path, Kind kind, Layout layout, bool fractions);
  // The layout of `freqs` (named `labels` in messages), checked; `where`
  // starts its messages.
  const BandLayout* layout_of(const std::vector<Decimal>& freqs,
                              const std::vector<std::string>& labels, const std::string& where);
  // Checks and keeps a row (its time, line and layout set) with the values
  // `cells`, one per band.
  void add_spectral(SpectralFile& file, SpectralRow&& row, const std::vector<Cell>& cells);
  // `out_of_order`: the file's times were out of order, whichever of its
  // rows were added (a reader may leave some out).
  void close_spectral(SpectralFile& file, bool out_of_order = false);
  // Times a file holds whose rows its reader left out, another time of the
  // same hour lying nearer the full hour: counted with the others.
  void times_left_out(std::size_t count) { data_.times_left_out += count; }

  // An hour that a file holds whole (its time, met values and bands set;
  // the rest is set here). Of two hours the tool counts in the same hour the
  // one nearer the full hour is kept (the earlier of two equally near), the
  // other is left out; two at the same time are an error, as are band
  // frequencies that do not increase or do not fit the archive.
  void add_hour(const std::string& path, ArchiveHour&& hour);

  // A note a reader has on its file, told with the others.
  void note(std::string text) { data_.notes.push_back(std::move(text)); }

  // The rows gathered, with the notes on repeated rows.
  StationData finish();

 private:
  struct FileOrder {
    std::int64_t last = 0;
    bool any = false, ascending = true, descending = true;
    void see(std::int64_t minutes);
  };
  struct OpenFile {
    FileOrder order;
    std::size_t incomplete = 0;
    std::string above_hundred;  // the first r value above 100, for a file of r x 100
    bool fraction_scale = true, written_with_point = false;
  };
  void check_time(const std::string& path, long line, const Clock& time) const;
  void note_order(const std::string& path, const FileOrder& order, bool newest_first);

  StationData data_;
  OpenFile open_;
  std::array<std::size_t, 5> repeated_spectral_{};
  std::size_t repeated_met_ = 0;
};

}  // namespace buoyspec::import
