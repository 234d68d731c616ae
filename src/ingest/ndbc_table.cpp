/*
 * Reads NDBC's text tables. read_header() tells from the header line which sort of table follows,
 * and read_rows() uses the resulting TableLayout to turn each later line into a TableRow of date,
 * cells and, in realtime files, band frequencies. read_rows_ahead() delivers the same rows in the
 * same order, but parses on a second thread and passes them over in RowBlocks, so that parsing and
 * the caller's work overlap.
 */
#include "ingest/ndbc_table.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"

namespace buoyspec::import {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Words separated by blanks; "(" also starts a word, so that "0.218(0.068)"
// reads as a value and its frequency.
void split_words(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    // The first character is taken without a test, so a "(" that starts a word does not end it at
    // once; otherwise the outer loop would never move past it.
    if (i < line.size()) ++i;
    while (i < line.size() && !is_space(line[i]) && line[i] != '(') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string where(const std::string& path, long line) {
  return printable(path) + ": line " + std::to_string(line) + ": ";
}

// Number of date columns (4 or 5) named by a header, or 0 when the words do
// not begin with the date names.
std::size_t date_columns(const std::vector<std::string_view>& words) {
  if (words.size() < 4) return 0;
  std::string_view year = words[0];
  if (!year.empty() && year[0] == '#') year.remove_prefix(1);
  const std::string y = upper(year);
  if (y != "YY" && y != "YYYY") return 0;
  if (upper(words[1]) != "MM" || upper(words[2]) != "DD" || upper(words[3]) != "HH") return 0;
  // "MM" is the month, "mm" the minute.
  return words.size() > 4 && words[4] == "mm" ? 5 : 4;
}

bool is_met_column(std::string_view name) {
  static constexpr const char* kNames[] = {"WDIR", "WD",  "WSPD", "GST",  "WVHT", "DPD", "APD",
                                           "MWD",  "PRES", "BAR", "ATMP", "WTMP", "DEWP"};
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](const char* n) { return name == n; });
}

// The kind a realtime spectral header's first band column names
// ("spec_1", "alpha1_1", "r2_1").
std::optional<Kind> realtime_kind(std::string_view column) {
  static constexpr struct {
    const char* prefix;
    Kind kind;
  } kColumns[] = {{"spec_", Kind::Density}, {"alpha1_", Kind::Alpha1}, {"alpha2_", Kind::Alpha2},
                  {"r1_", Kind::R1},        {"r2_", Kind::R2}};
  for (const auto& c : kColumns)
    if (column.rfind(c.prefix, 0) == 0) return c.kind;
  return std::nullopt;
}

int date_number(std::string_view word, const std::string& path, long line, const char* what) {
  bool digits = !word.empty() && word.size() <= 4;
  for (char c : word) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (!digits)
    throw RunError(where(path, line) + what + " \"" + printable(word) +
                    "\" is not a whole number");
  int value = 0;
  for (char c : word) value = value * 10 + (c - '0');
  return value;
}

// "(0.068)" -> 0.068
std::optional<Decimal> parenthesised(std::string_view word) {
  if (word.size() < 3 || word.front() != '(' || word.back() != ')') return std::nullopt;
  return parse_decimal(word.substr(1, word.size() - 2));
}

}  // namespace

// Puts the point `scale` digits from the right, filling with zeros so that a digit stands before
// it: digits 5 with scale 3 become "0005", then "0.005".
std::string text_of(const Decimal& d) {
  std::string digits = std::to_string(d.digits < 0 ? -d.digits : d.digits);
  if (d.scale > 0) {
    if (digits.size() <= static_cast<std::size_t>(d.scale))
      digits.insert(0, static_cast<std::size_t>(d.scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(d.scale), ".");
  }
  return (d.digits < 0 ? "-" : "") + digits;
}

std::optional<TableLayout> read_header(std::string_view line) {
  std::vector<std::string_view> words;
  split_words(line, words);
  const std::size_t ndate = date_columns(words);
  if (ndate == 0) return std::nullopt;
  TableLayout t;
  t.date_columns = ndate;
  for (std::string_view w : words) t.header.emplace_back(w);
  for (std::size_t i = ndate; i < words.size(); ++i) t.columns.emplace_back(words[i]);
  // Realtime spectral: "Sep_Freq < spec_1 (freq_1) ..." or "alpha1_1 (freq_1) ...".
  std::size_t first = 0;
  if (!t.columns.empty() && t.columns[0] == "Sep_Freq") {
    t.separation_column = true;
    ++first;
  }
  if (first < t.columns.size() && t.columns[first] == "<") ++first;
  if (first < t.columns.size()) {
    if (std::optional<Kind> kind = realtime_kind(t.columns[first])) {
      t.layout = Layout::Realtime;
      t.kind = kind;
      if (t.separation_column != (kind == Kind::Density)) return std::nullopt;
      return t;
    }
  }
  if (t.separation_column) return std::nullopt;
  const auto has = [&](const char* name) {
    return std::find(t.columns.begin(), t.columns.end(), name) != t.columns.end();
  };
  // Tested ahead of the met columns, because the summary also has names from that list, such as
  // WVHT, and would otherwise pass as a met table.
  if (has("SwH") || has("STEEPNESS")) {
    t.summary = true;
    return t;
  }
  if (std::any_of(t.columns.begin(), t.columns.end(), is_met_column)) {
    t.kind = Kind::Met;
    return t;
  }
  return t;  // a historical spectral file: the columns are its band frequencies
}

// Realtime rows carry their own frequencies, so the label comes from the row; otherwise it comes
// from the header, where band 0 is the first column after the date.
std::string band_label(const TableLayout& layout, const TableRow& row, std::size_t band) {
  if (layout.layout == Layout::Realtime && band < row.freqs.size()) return text_of(row.freqs[band]);
  if (band < layout.columns.size()) return printable(layout.columns[band]);
  return "?";
}

// One TableRow is reused for all lines, so the sink must copy what it wants to keep. An exception
// from the sink ends the reading.
void read_rows(TextInput& in, const std::string& path, const TableLayout& layout,
               const std::function<void(const TableRow&)>& sink) {
  const bool realtime = layout.layout == Layout::Realtime;
  const std::size_t ndate = layout.date_columns;
  std::vector<std::string_view> words;
  TableRow row;
  std::string_view text;
  while (in.next(text)) {
    const long number = in.line_number();
    split_words(text, words);
    if (words.empty() || words[0][0] == '#') continue;  // blank, units line, or a comment
    if (words.size() == layout.header.size() &&
        std::equal(words.begin(), words.end(), layout.header.begin()))
      continue;  // the header again, where files were joined
    // With five date columns and a separation column the values start at word 6, counted from 0,
    // and a realtime row needs an even number of words from there on.
    std::size_t first_value = ndate + (layout.separation_column ? 1 : 0);
    // Past this check a row that is not realtime has as many words as the header, which the date
    // fields and layout.columns[c - ndate] below rely on. The min() makes a row shorter than the
    // date report 0 values instead of wrapping round.
    if (!realtime && words.size() != layout.header.size())
      throw RunError(where(path, number) +
                      std::to_string(words.size() - std::min(words.size(), ndate)) +
                      " values after the date, but the header names " +
                      std::to_string(layout.columns.size()) + " columns");
    if (realtime && (words.size() < first_value || (words.size() - first_value) % 2 != 0))
      throw RunError(where(path, number) +
                      "not a row of band values each followed by its frequency in parentheses");
    row.line = number;
    int year = date_number(words[0], path, number, "year");
    // The written length decides, not the value: "98" goes through full_year(), "1998" is kept.
    if (words[0].size() <= 2) year = full_year(year);  // the archive's century pivot
    row.time.year = year;
    row.time.month = date_number(words[1], path, number, "month");
    row.time.day = date_number(words[2], path, number, "day");
    row.time.hour = date_number(words[3], path, number, "hour");
    row.time.minute = ndate == 5 ? date_number(words[4], path, number, "minute") : 0;
    if (!is_valid(row.time))
      throw RunError(where(path, number) + "no such date and time: " + import::text_of(row.time));
    row.separation.reset();
    if (layout.separation_column && words[ndate] != "MM") {
      row.separation = parse_decimal(words[ndate]);
      if (!row.separation)
        throw RunError(where(path, number) + "separation frequency \"" + printable(words[ndate]) +
                        "\" is not a number");
    }
    row.cells.clear();
    row.freqs.clear();
    const std::size_t step = realtime ? 2 : 1;
    for (std::size_t c = first_value; c < words.size(); c += step) {
      const std::string_view word = words[c];
      if (realtime) {
        std::optional<Decimal> f = parenthesised(words[c + 1]);
        if (!f)
          throw RunError(where(path, number) + "\"" + printable(words[c + 1]) +
                          "\" after the value \"" + printable(word) +
                          "\" is not a band frequency in parentheses");
        // Stored before the value is looked at, so that freqs and cells stay equally long when the
        // value is missing, and so that freqs.back() in the message below is this band's.
        row.freqs.push_back(*f);
      }
      if (word == "MM") {
        // An empty cell holds the place, or the later values would move down by one band.
        row.cells.emplace_back();
        continue;
      }
      std::optional<Decimal> value = parse_decimal(word);
      if (!value) {
        const std::string column =
            realtime ? "band " + text_of(row.freqs.back()) + " Hz"
                     : "column " + printable(layout.columns[c - ndate]);
        throw RunError(where(path, number) + column + ": \"" + printable(word) +
                        "\" is not a number");
      }
      row.cells.push_back(*value);
    }
    sink(row);
  }
}

namespace {

// Rows handed from the reading thread to the caller's, a block at a time:
// two blocks, one being filled while the other is taken.
class RowBlocks {
 public:
  static constexpr std::size_t kRows = 512;

  // The reader's side: a copy of `row` into the block being filled; false
  // when the caller has stopped.
  bool put(const TableRow& row) {
    Block& b = blocks_[filling_];
    if (b.count == b.rows.size()) b.rows.emplace_back();
    TableRow& to = b.rows[b.count++];
    // Copied field by field into a row kept from earlier blocks, which lets the vectors reuse
    // their memory. A field added to TableRow needs its own line here, or the caller gets a stale
    // one.
    to.time = row.time;
    to.line = row.line;
    to.separation = row.separation;
    to.cells.assign(row.cells.begin(), row.cells.end());
    to.freqs.assign(row.freqs.begin(), row.freqs.end());
    return b.count < kRows || hand_over();
  }
  // The end of the rows, or the reader's failure.
  void finish(std::exception_ptr failure) {
    // Passes on the last, partly filled block before ended_ is set: 1000 rows go over as 512 and
    // 488. It must come before the lock, since hand_over() locks the same mutex.
    hand_over();
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = failure;
    ended_ = true;
    changed_.notify_all();
  }
  // The caller's side: every row in order to `sink`, then the reader's
  // failure, if any.
  void take(const std::function<void(const TableRow&)>& sink) {
    int taking = 0;
    while (true) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return full_[taking] || ended_; });
      // A full block is taken even when ended_ is set, so the rows before a failure reach the sink
      // before it is rethrown.
      if (!full_[taking]) {
        if (failure_) std::rethrow_exception(failure_);
        return;
      }
      lock.unlock();
      // The sink runs without the lock, so the reader can fill the other block meanwhile; full_
      // keeps it out of this one.
      const Block& b = blocks_[taking];
      for (std::size_t i = 0; i < b.count; ++i) sink(b.rows[i]);
      lock.lock();
      blocks_[taking].count = 0;
      full_[taking] = false;
      changed_.notify_all();
      taking ^= 1;
    }
  }
  // The caller stops taking: the reader stops at its next block.
  void stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  struct Block {
    std::vector<TableRow> rows;
    std::size_t count = 0;
  };
  // The filled block to the caller; waits for the other block to be free.
  bool hand_over() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (blocks_[filling_].count > 0) {
      full_[filling_] = true;
      changed_.notify_all();
    }
    filling_ ^= 1;
    // stopped_ is part of the condition because a caller that has stopped frees no more blocks;
    // the reader would wait forever, and the join with it.
    changed_.wait(lock, [&] { return !full_[filling_] || stopped_; });
    return !stopped_;
  }

  // full_[i] says whose block i is: the caller's while true, the reader's while false. It and the
  // flags below change only under mutex_, while filling_ is touched by the reader's thread alone.
  Block blocks_[2];
  bool full_[2] = {false, false};
  int filling_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::exception_ptr failure_;
  bool ended_ = false, stopped_ = false;
};

struct Stopped {};  // the caller failed: the reader ends quietly

}  // namespace

// The sink runs on the caller's thread, but `in` is in use by the second thread until this
// returns, so the sink must not touch it.
void read_rows_ahead(TextInput& in, const std::string& path, const TableLayout& layout,
                     const std::function<void(const TableRow&)>& sink) {
  RowBlocks blocks;
  std::thread reader([&] {
    std::exception_ptr failure;
    try {
      read_rows(in, path, layout, [&](const TableRow& row) {
        if (!blocks.put(row)) throw Stopped{};
      });
    } catch (const Stopped&) {
    } catch (...) {
      // An exception that left the thread's function would end the program, so it is carried to
      // take() and thrown there.
      failure = std::current_exception();
    }
    blocks.finish(failure);
  });
  try {
    blocks.take(sink);
  } catch (...) {
    // The reader may be waiting for a free block, so it is woken before the join. The join in turn
    // must come before the rethrow, as the thread still uses `blocks` and a joinable std::thread
    // must not be destroyed.
    blocks.stop();
    reader.join();
    throw;
  }
  reader.join();
}

}  // namespace buoyspec::import
