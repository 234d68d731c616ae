#include "driver/run_progress.hpp"

#include <algorithm>

#include "formats/stamps.hpp"

namespace buoyspec {

RunProgress::RunProgress(int fd, bool enabled, std::string what)
    : meter_(fd, enabled, std::move(what), "hours", progress_delay_s()) {}

void RunProgress::add_hours(std::int64_t hours) {
  std::lock_guard<std::mutex> lock(mutex_);
  total_ += hours;
  meter_.set_total(total_);
}

JobProgress::~JobProgress() { done(); }

void JobProgress::set_span(const HourSpan& span) {
  if (!enabled() || spanned_) return;
  spanned_ = true;
  span_ = span;
  run_->add_hours(span.hours());
}

void JobProgress::reached(std::int32_t stamp) {
  if (span_.empty()) return;
  const std::int64_t at =
      std::clamp<std::int64_t>(stamp_epoch_hours(stamp) - span_.first + 1, 0, span_.hours());
  if (at <= counted_) return;
  run_->advance(at - counted_);
  counted_ = at;
}

void JobProgress::done() {
  if (span_.empty() || counted_ >= span_.hours()) return;
  run_->advance(span_.hours() - counted_);
  counted_ = span_.hours();
}

}  // namespace buoyspec
