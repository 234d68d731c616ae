// One station's inputs read as one time-ordered archive: archive files and
// NDBC files imported in memory, each a part of the series, put in the
// order of their first hours and read one after the other, as their
// concatenation would be read. An hour that two parts both hold is read
// once when its lines are the same in both, and is an error otherwise; so
// is a part that begins inside the hours of an earlier one, whose hours the
// run could not take in time order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/set_assembler.hpp"
#include "fields/line_source.hpp"
#include "ingest/archive_writer.hpp"
#include "ingest/hours.hpp"

namespace buoyspec {

// Hours from `first` to `last`, both counted, in hours since 1970; empty
// when `last` comes before `first`.
struct HourSpan {
  std::int64_t first = 0;
  std::int64_t last = -1;

  bool empty() const { return last < first; }
  std::int64_t hours() const { return empty() ? 0 : last - first + 1; }
};

// The hours of `data` the window keeps (the window's open ends, stamps 0
// and 99999999, keep everything).
HourSpan window_hours(const Window& window, const HourSpan& data);

// The first and last hour an archive's 'A' lines name, from its first lines
// and its last quarter megabyte only: the span a progress meter counts in.
// Nothing when the file cannot be read or its 'A' lines do not decode.
std::optional<HourSpan> archive_span(const std::string& path);

// An hour of a part: the hour the tool counts its lines in (hours since
// 1970) and a digest of its lines, so that two parts holding the hour can
// be told the same or not.
struct HourMark {
  std::int64_t hour = 0;
  std::uint64_t digest = 0;
};

// One input of a series: its name in messages, its hours in the order of
// its 'A' lines, and its lines.
class SeriesPart {
 public:
  virtual ~SeriesPart() = default;
  const std::string& label() const { return label_; }
  const std::vector<HourMark>& hours() const { return hours_; }
  HourSpan span() const;
  // The part's lines from the start; a file that cannot be opened throws
  // RunError naming it.
  virtual std::unique_ptr<LineInput> open() const = 0;

 protected:
  explicit SeriesPart(std::string label) : label_(std::move(label)) {}
  std::string label_;
  std::vector<HourMark> hours_;
};

// An archive file, read through once for its hours. Throws RunError for a
// file that cannot be opened and for an 'A' line that does not decode.
std::unique_ptr<SeriesPart> archive_part(const std::string& path);

// A station's NDBC files imported: the hours `hours` point into (they must
// outlive the part) written as archive lines with `settings`, hour by hour
// as they are read. Counts the bands written without direction into
// `directionless`. Throws RunError for a value the archive cannot hold.
std::unique_ptr<SeriesPart> imported_part(std::string label,
                                          const std::vector<import::Hour>& hours,
                                          const import::WriteSettings& settings,
                                          import::DirectionlessHours& directionless);

// The lines of the parts in time order.
class Series final : public LineInput {
 public:
  // Orders the parts by their first hour (a part without hours first, in
  // the order given) and marks the hours an earlier part holds with the same
  // lines to be passed over. Throws RunError naming both parts and the hour
  // for an hour two parts hold with other lines, and for a part that
  // begins among the hours of an earlier part.
  explicit Series(std::vector<std::unique_ptr<SeriesPart>> parts);
  ~Series() override;

  // The hours of every part, from the earliest to the latest.
  HourSpan span() const { return span_; }
  // The hours given twice with the same lines, read once.
  std::size_t repeated_hours() const { return repeated_; }

  bool next(std::string_view& line) override;
  const std::string& name() const override;
  long line_number() const override;

 private:
  struct Part {
    std::unique_ptr<SeriesPart> part;
    std::vector<bool> passed_over;  // by hour, in the part's order
  };
  std::vector<Part> parts_;
  HourSpan span_;
  std::size_t repeated_ = 0;
  std::size_t at_ = 0;                 // the part being read
  std::unique_ptr<LineInput> open_;    // its lines
  long hour_ = -1;                     // its hour being read (-1: before its first 'A' line)
  std::string none_;
};

// Whether `line` starts an hour: an 'A' line.
inline bool starts_hour(std::string_view line) { return line.size() > 9 && line[9] == 'A'; }

}  // namespace buoyspec
