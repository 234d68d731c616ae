/*
 * Counts finished work from several threads and redraws one status line at intervals. advance adds
 * to an atomic count; of the threads that find a redraw due, the one that moves next_draw_us_
 * forward goes on to draw, provided it gets the drawing_ mutex. finish takes the same mutex, so it
 * wipes the line after a drawing under way and not in the middle of it.
 */
#include "fields/progress.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace buoyspec {
namespace {

// Redraws are this far apart.
constexpr std::int64_t kRedrawUs = 250000;

void write_text(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // progress is worth no error of its own
    at += static_cast<std::size_t>(n);
  }
}

// From one minute up the parts are cut, not rounded: 125.9 gives "2 min 05 s" and 7325 gives "2 h
// 02 min".
std::string duration_text(double s) {
  char buf[32];
  if (s < 60)
    std::snprintf(buf, sizeof buf, "%.0f s", s);
  else if (s < 3600)
    std::snprintf(buf, sizeof buf, "%d min %02d s", static_cast<int>(s / 60),
                  static_cast<int>(s) % 60);
  else
    std::snprintf(buf, sizeof buf, "%d h %02d min", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60) % 60);
  return buf;
}

}  // namespace

bool progress_wanted(int fd, bool quiet) { return !quiet && ::isatty(fd) == 1; }

double progress_delay_s() {
  const char* text = std::getenv("BUOYSPEC_PROGRESS_DELAY");
  if (text == nullptr || *text == '\0') return 1.0;
  char* end = nullptr;
  const double s = std::strtod(text, &end);
  // Trailing text, a negative number or more than an hour falls back to one second. The test is
  // written !(s >= 0) so that NaN, which fails every ordering comparison, is refused too.
  if (*end != '\0' || !(s >= 0) || s > 3600) return 1.0;
  return s;
}

ProgressMeter::ProgressMeter(int fd, bool enabled, std::string what, std::string unit,
                             double delay_s)
    : fd_(fd),
      enabled_(enabled),
      what_(std::move(what)),
      unit_(std::move(unit)),
      delay_s_(delay_s),
      next_draw_us_(static_cast<std::int64_t>(delay_s * 1e6)) {}

ProgressMeter::~ProgressMeter() { finish(); }

void ProgressMeter::advance(std::int64_t n) {
  // Counted before the test of enabled_, so done() is right even when nothing is drawn.
  done_.fetch_add(n, std::memory_order_relaxed);
  if (!enabled_) return;
  const std::int64_t now_us =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
  std::int64_t due = next_draw_us_.load(std::memory_order_relaxed);
  if (now_us < due) return;
  // One thread draws; the others go on.
  if (!next_draw_us_.compare_exchange_strong(due, now_us + kRedrawUs)) return;
  // A thread that finds the mutex taken skips its turn, so slow terminal output does not hold up
  // the other workers.
  std::unique_lock<std::mutex> lock(drawing_, std::try_to_lock);
  if (lock.owns_lock()) draw(static_cast<double>(now_us) * 1e-6);
}

void ProgressMeter::draw(double elapsed_s) {
  const std::int64_t done = done_.load(std::memory_order_relaxed);
  const std::int64_t total = total_.load(std::memory_order_relaxed);
  const double rate = elapsed_s > 0 ? static_cast<double>(done) / elapsed_s : 0;
  std::string line = "\r" + what_ + ": " + std::to_string(done);
  if (total > 0) line += " of " + std::to_string(total);
  line += " " + unit_;
  char buf[64];
  std::snprintf(buf, sizeof buf, ", %.0f %s/s", rate, unit_.c_str());
  line += buf;
  // Needs a known total and a nonzero rate to divide by: 300 of 1200 done in 10 s is 30 a second,
  // so 900 / 30 gives "30 s left".
  if (total > done && rate > 0)
    line += ", " + duration_text(static_cast<double>(total - done) / rate) + " left";
  line += "\x1b[K";  // the rest of an earlier, longer line
  write_text(fd_, line);
  drawn_ = true;
}

void ProgressMeter::finish() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(drawing_);
  if (!drawn_) return;
  write_text(fd_, "\r\x1b[K");
  drawn_ = false;
}

}  // namespace buoyspec
