/*
 * Carries the hours of runs to one shared progress meter. A job adds its span to the total once,
 * then counts forward as stamps are reached, and done() makes up the rest. Amounts go to the
 * counts shared with a parent process if set, otherwise to the RunProgress.
 */
#include "driver/run_progress.hpp"

#include <algorithm>

#include "formats/stamps.hpp"

namespace buoyspec {

RunProgress::RunProgress(int fd, bool enabled, std::string what)
    : meter_(fd, enabled, std::move(what), "hours", progress_delay_s()) {}

void RunProgress::add_hours(std::int64_t hours) {
  // One lock holds the sum and set_total() together, so that a second thread cannot leave the
  // meter with an older total.
  std::lock_guard<std::mutex> lock(mutex_);
  total_ += hours;
  meter_.set_total(total_);
}

JobProgress::~JobProgress() { done(); }

void JobProgress::add_hours(std::int64_t hours) {
  if (counts_ != nullptr) {
    counts_->hours += hours;
  } else if (run_ != nullptr) {
    run_->add_hours(hours);
  }
}

void JobProgress::advance(std::int64_t hours) {
  if (counts_ != nullptr) {
    counts_->done += hours;
  } else if (run_ != nullptr) {
    run_->advance(hours);
  }
}

void JobProgress::counted_in_child(std::int64_t hours_added, std::int64_t hours_done) {
  if (hours_added > 0) add_hours(hours_added);
  if (hours_done <= 0) return;
  // A span the parent set counts the child's hours against it, so that
  // done() adds only what the child did not reach.
  counted_ += hours_done;
  advance(hours_done);
}

void JobProgress::set_span(const HourSpan& span) {
  if (!enabled() || spanned_) return;
  spanned_ = true;
  span_ = span;
  add_hours(span.hours());
}

void JobProgress::reached(std::int32_t stamp) {
  if (span_.empty()) return;
  // The hour reached counts too: for a span from 100 to 109, hour 102 gives 3 and hour 120 is held
  // at 10.
  const std::int64_t at =
      std::clamp<std::int64_t>(stamp_epoch_hours(stamp) - span_.first + 1, 0, span_.hours());
  if (at <= counted_) return;
  advance(at - counted_);
  counted_ = at;
}

void JobProgress::done() {
  if (span_.empty() || counted_ >= span_.hours()) return;
  advance(span_.hours() - counted_);
  counted_ = span_.hours();
}

}  // namespace buoyspec
