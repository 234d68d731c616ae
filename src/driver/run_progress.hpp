// The progress of a flag run on standard error: the hours done of the hours
// the runs' windows hold, over every run of a batch, with the rate and the
// time left (fields/progress.hpp draws it).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "driver/engine.hpp"
#include "driver/series.hpp"
#include "fields/progress.hpp"

namespace buoyspec {

class RunProgress {
 public:
  // Drawn on `fd` when `enabled` (a terminal, and no -q), as "WHAT: ...".
  RunProgress(int fd, bool enabled, std::string what);
  bool enabled() const { return meter_.enabled(); }
  // More hours to do, as each run learns its span; safe from any thread.
  void add_hours(std::int64_t hours);
  void advance(std::int64_t hours) { meter_.advance(hours); }
  // Clears the line before the run's last messages.
  void finish() { meter_.finish(); }

 private:
  ProgressMeter meter_;
  std::mutex mutex_;
  std::int64_t total_ = 0;
};

// The counts of a run in a child process, in memory the child shares with
// its parent: the child adds to them, the parent passes them on to its
// RunProgress.
struct ProgressCounts {
  std::atomic<std::int64_t> hours{0};  // added to the whole
  std::atomic<std::int64_t> done{0};
};

// One run's share: the hours of its window, counted as the engine reaches
// them.
class JobProgress final : public HourProgress {
 public:
  explicit JobProgress(RunProgress* run) : run_(run) {}
  ~JobProgress() override;
  JobProgress(const JobProgress&) = delete;
  JobProgress& operator=(const JobProgress&) = delete;

  bool enabled() const { return counts_ != nullptr || (run_ != nullptr && run_->enabled()); }
  // In the child process of a job: counts go to `counts` (none: nowhere)
  // and never to the parent's RunProgress, whose copy the child must not
  // touch.
  void count_into(ProgressCounts* counts) {
    run_ = nullptr;
    counts_ = counts;
  }
  // In the parent: what the job's child counted since the last call.
  void counted_in_child(std::int64_t hours_added, std::int64_t hours_done);
  // The hours the run goes over; adds them to the whole, once.
  void set_span(const HourSpan& span);
  bool has_span() const { return spanned_; }
  void reached(std::int32_t stamp) override;
  // The run is over: the hours it did not reach count as done.
  void done();

 private:
  void add_hours(std::int64_t hours);
  void advance(std::int64_t hours);

  RunProgress* run_;
  ProgressCounts* counts_ = nullptr;
  HourSpan span_;
  bool spanned_ = false;
  std::int64_t counted_ = 0;
};

}  // namespace buoyspec
