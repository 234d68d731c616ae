/*
 * Joins the hours of several archives or imports into one stream of archive lines in time order.
 * Each part is first scanned for its hours and a digest of each hour's lines. The Series
 * constructor sorts the parts by these marks, notes repeated hours to be passed over and throws
 * RunError where parts conflict. next() then reads the parts one after another and finds the noted
 * hours by counting hour starts, so a reopened part must give the same hours in the same order as
 * its scan.
 */
#include "driver/series.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "archive/line_decoder.hpp"
#include "driver/run_files.hpp"
#include "fields/run_error.hpp"
#include "formats/stamps.hpp"

namespace buoyspec {
namespace {

constexpr std::int32_t kOpenStart = 0;         // the window's "from the first hour"
constexpr std::int32_t kOpenEnd = 99999999;    // and "to the last"
constexpr std::uint64_t kDigestStart = 14695981039346656037ull;  // FNV-1a, 64 bits

void digest_line(std::uint64_t& digest, std::string_view line) {
  for (unsigned char c : line) digest = (digest ^ c) * 1099511628211ull;
  // The newline keeps line breaks in the digest: the lines "ab" and "c" are hashed as other bytes
  // than "a" and "bc".
  digest = (digest ^ '\n') * 1099511628211ull;
}

// "2019-02-06T01 (19020601)", for messages.
std::string hour_text(std::int64_t hour) {
  const CivilHour h = hour_of_epoch_hours(hour);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d (%s)", h.year, h.month, h.day, h.hour,
                stamp_text(stamp_of_hour(h)).c_str());
  return buf;
}

// The stamp of an 'A' line, through the tool's own decoder.
std::int64_t hour_of_a_line(const LineDecoder& decoder, std::string_view line,
                            const TextOrigin& origin) {
  const EnvelopeRecord e = decoder.envelope(line, origin);
  return stamp_epoch_hours(decoder.a_tail(e.tail, origin).stamp);
}

class ArchivePart final : public SeriesPart {
 public:
  explicit ArchivePart(const std::string& path) : SeriesPart(path) {}

  void scan() {
    LineSource source;
    RunFiles().open_archive(source, label_);
    const LineDecoder decoder;
    std::string_view line;
    bool in_hour = false;
    while (source.next(line)) {
      if (starts_hour(line)) {
        hours_.push_back(
            {hour_of_a_line(decoder, line, {source.name(), source.line_number(), 1}), kDigestStart});
        in_hour = true;
      }
      // Lines before the first hour start belong to no mark and stay out of the digests;
      // Series::next() still hands them on.
      if (in_hour) digest_line(hours_.back().digest, line);
    }
  }

  std::unique_ptr<LineInput> open() const override {
    auto source = std::make_unique<LineSource>();
    RunFiles().open_archive(*source, label_);
    return source;
  }
};

// The archive lines of imported hours, made an hour at a time.
class ImportedLines final : public LineInput {
 public:
  // Name and hours are held by reference, so the part that opened this reader and the caller's
  // hours must outlive it.
  ImportedLines(const std::string& name, const std::vector<import::Hour>& hours,
                const import::WriteSettings& settings)
      : name_(name), hours_(hours), settings_(settings) {}

  bool next(std::string_view& line) override {
    // A loop, so that an hour that gives no text is passed over. Refilling text_ ends the life of
    // the views handed out before, so a line holds only until the next call.
    while (pos_ >= text_.size()) {
      if (next_hour_ == hours_.size()) return false;
      import::fill_archive_hour(hours_[next_hour_++], hour_);
      text_ = import::hour_lines(hour_, settings_);
      pos_ = 0;
    }
    // Relies on a '\n' after the last line of an hour: without it `end` would be npos, and npos +
    // 1 would set pos_ back to 0.
    const std::size_t end = text_.find('\n', pos_);
    line = std::string_view(text_).substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_number_;
    return true;
  }
  const std::string& name() const override { return name_; }
  long line_number() const override { return line_number_; }

 private:
  const std::string& name_;
  const std::vector<import::Hour>& hours_;
  const import::WriteSettings settings_;
  import::ArchiveHour hour_;  // each hour in turn, its buffers reused
  std::string text_;
  std::size_t pos_ = 0, next_hour_ = 0;
  long line_number_ = 0;
};

class ImportedPart final : public SeriesPart {
 public:
  // The hours are not copied: the caller's vector must live as long as the part, since open()
  // makes the lines from it again.
  ImportedPart(std::string label, const std::vector<import::Hour>& hours,
               const import::WriteSettings& settings)
      : SeriesPart(std::move(label)), hours_of_(hours), settings_(settings) {}

  // Makes each hour's text just to digest it, then drops it, so one hour's text is in memory at a
  // time. The digest covers the lines as open() will give them, which lets an imported hour match
  // the same hour from an archive.
  void scan(import::DirectionlessHours& directionless) {
    import::ArchiveHour hour;
    hours_.reserve(hours_of_.size());
    for (const import::Hour& h : hours_of_) {
      import::fill_archive_hour(h, hour);
      const std::string text = import::hour_lines(hour, settings_);
      directionless.add(hour);
      // One mark is made per imported hour, so its text must hold exactly one hour start for the
      // count in Series::next() to stay in step. The division drops the part below 60: a start of
      // 125 gives hour 2.
      HourMark mark{h.start / 60, kDigestStart};
      std::size_t at = 0;
      while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        digest_line(mark.digest, std::string_view(text).substr(at, end - at));
        at = end + 1;
      }
      hours_.push_back(mark);
    }
  }

  std::unique_ptr<LineInput> open() const override {
    return std::make_unique<ImportedLines>(label_, hours_of_, settings_);
  }

 private:
  const std::vector<import::Hour>& hours_of_;
  const import::WriteSettings settings_;
};

}  // namespace

// The window can only narrow the data's span; an open end or an invalid stamp leaves that bound
// alone. Data hours 10 to 20 with a window from 15 give 15 to 20; a window from 25 gives a first
// hour after the last.
HourSpan window_hours(const Window& window, const HourSpan& data) {
  HourSpan span = data;
  if (window.first_stamp > window.last_stamp) return {};
  if (window.first_stamp != kOpenStart && is_valid_stamp(window.first_stamp))
    span.first = std::max(span.first, stamp_epoch_hours(window.first_stamp));
  if (window.last_stamp != kOpenEnd && is_valid_stamp(window.last_stamp))
    span.last = std::min(span.last, stamp_epoch_hours(window.last_stamp));
  return span;
}

// Reads forward to the first hour start and backward from the end to the last one, without going
// through the lines between. The last hour start in the file is taken as the latest hour. No hour
// start, none within the tail, or a RunError gives nullopt.
std::optional<HourSpan> archive_span(const std::string& path) {
  constexpr off_t kTail = 1 << 18;
  const LineDecoder decoder;
  HourSpan span;
  try {
    LineSource head;
    RunFiles().open_archive(head, path);
    std::string_view line;
    bool found = false;
    while (!found && head.next(line))
      if (starts_hour(line)) {
        span.first = hour_of_a_line(decoder, line, {path, head.line_number(), 1});
        found = true;
      }
    if (!found) return std::nullopt;
    head.close();
    // The last 'A' line, in the file's tail.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string tail;
    if (::fstat(fd, &st) == 0) {
      // A file of 300000 bytes is read from byte 37856; one shorter than kTail is read from its
      // start.
      const off_t from = std::max<off_t>(0, st.st_size - kTail);
      tail.resize(static_cast<std::size_t>(st.st_size - from));
      const ssize_t n = ::pread(fd, tail.data(), tail.size(), from);
      tail.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
      if (from > 0) tail.erase(0, tail.find('\n') + 1);  // a line cut by the start
    }
    ::close(fd);
    std::size_t end = tail.size();
    // `end` is one past the line being looked at. With the tail "A1\nA2\n" the first round finds
    // the empty piece after the last newline, and the next sets `end` to 5 and finds "A2".
    while (end > 0) {
      std::size_t start = tail.rfind('\n', end - 1);
      start = start == std::string::npos ? 0 : start + 1;
      std::string_view l = std::string_view(tail).substr(start, end - start);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      if (starts_hour(l)) {
        // The line number is given as 0, since the lines before the tail were not counted.
        span.last = hour_of_a_line(decoder, l, {path, 0, 1});
        return span;
      }
      end = start == 0 ? 0 : start - 1;
    }
  } catch (const RunError&) {
    // The run will say what is wrong with the archive.
  }
  return std::nullopt;
}

// Takes the least and greatest hour rather than the first and last mark, so hours out of order
// within a part still give its full span.
HourSpan SeriesPart::span() const {
  HourSpan span{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
  for (const HourMark& m : hours_) {
    span.first = std::min(span.first, m.hour);
    span.last = std::max(span.last, m.hour);
  }
  return hours_.empty() ? HourSpan{} : span;
}

std::unique_ptr<SeriesPart> archive_part(const std::string& path) {
  auto part = std::make_unique<ArchivePart>(path);
  // The scan must come before the part goes to a Series, which sorts and compares by the marks
  // alone.
  part->scan();
  return part;
}

std::unique_ptr<SeriesPart> imported_part(std::string label,
                                          const std::vector<import::Hour>& hours,
                                          const import::WriteSettings& settings,
                                          import::DirectionlessHours& directionless) {
  auto part = std::make_unique<ImportedPart>(std::move(label), hours, settings);
  part->scan(directionless);
  return part;
}

Series::Series(std::vector<std::unique_ptr<SeriesPart>> parts) {
  std::stable_sort(parts.begin(), parts.end(),
                   [](const std::unique_ptr<SeriesPart>& a, const std::unique_ptr<SeriesPart>& b) {
                     const HourSpan sa = a->span(), sb = b->span();
                     // Parts without hours go first and tie with each other, which keeps the
                     // ordering consistent; the stable sort leaves ties in the order given.
                     if (sa.empty() || sb.empty()) return sa.empty() && !sb.empty();
                     return sa.first < sb.first;
                   });
  // Every hour of the parts taken so far (into parts_, by the same index):
  // its part and its digest.
  struct Held {
    std::size_t part;
    std::uint64_t digest;
  };
  std::unordered_map<std::int64_t, Held> held;
  bool any = false;
  std::int64_t covered = 0;  // the latest hour of the parts read so far
  std::size_t covered_by = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const SeriesPart& part = *parts[p];
    std::vector<bool> passed_over(part.hours().size(), false);
    for (std::size_t k = 0; k < part.hours().size(); ++k) {
      const HourMark& mark = part.hours()[k];
      // `covered` and `held` change after this loop, so an hour is compared with earlier parts and
      // not with its own. With hours 1 to 10 before it, a part of 8 to 15 has 8, 9 and 10 looked
      // up, while 11 to 15 are new.
      if (!any || mark.hour > covered) continue;
      const auto it = held.find(mark.hour);
      if (it != held.end() && it->second.digest == mark.digest) {
        passed_over[k] = true;
        ++repeated_;
        continue;
      }
      if (it != held.end())
        throw RunError(printable(parts_[it->second.part].part->label()) + " and " +
                       printable(part.label()) + " both hold the hour " + hour_text(mark.hour) +
                       ", with other lines: give each hour once");
      // The hour falls in a gap of the earlier parts. Parts are read whole, one after another, so
      // it would come out after later hours.
      const SeriesPart& earlier_part = *parts_[covered_by].part;
      const HourSpan earlier = earlier_part.span();
      throw RunError(printable(part.label()) + " has the hour " + hour_text(mark.hour) +
                     ", within the hours of " + printable(earlier_part.label()) + " (" +
                     hour_text(earlier.first) + " to " + hour_text(earlier.last) +
                     "): the hours of a station's files cannot be read in time order");
    }
    // emplace() keeps the first holder of an hour, so a message about a later conflict names the
    // part whose lines are used.
    for (const HourMark& mark : part.hours()) held.emplace(mark.hour, Held{p, mark.digest});
    const HourSpan s = part.span();
    if (!s.empty()) {
      // A part that ends within the hours already covered leaves covered_by at the part that
      // reaches furthest.
      if (!any || s.last > covered) {
        covered = s.last;
        covered_by = p;
      }
      if (!any || s.first < span_.first) span_.first = s.first;
      span_.last = covered;
      any = true;
    }
    // Parts without hours are kept too, so that the index in Held stays valid for parts_.
    parts_.push_back({std::move(parts[p]), std::move(passed_over)});
  }
}

Series::~Series() = default;

bool Series::next(std::string_view& line) {
  while (at_ < parts_.size()) {
    Part& part = parts_[at_];
    if (!open_) {
      open_ = part.part->open();
      // At -1 no hour has started, so lines ahead of a part's first hour are handed on. A
      // passed-over hour drops its lines up to the next hour start.
      hour_ = -1;
    }
    while (open_->next(line)) {
      if (starts_hour(line)) ++hour_;
      if (hour_ >= 0 && static_cast<std::size_t>(hour_) < part.passed_over.size() &&
          part.passed_over[static_cast<std::size_t>(hour_)])
        continue;
      return true;
    }
    open_.reset();
    ++at_;
  }
  return false;
}

// Name and line number are those of the part being read, with passed-over lines counted, so a
// message points into the part's own input. After the last part they are none_ and 0.
const std::string& Series::name() const {
  return at_ < parts_.size() ? parts_[at_].part->label() : none_;
}

long Series::line_number() const { return open_ ? open_->line_number() : 0; }

}  // namespace buoyspec
