#include "batch.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "fields/run_error.hpp"
#include "formats/stamps.hpp"

namespace buoyspec::plot {

namespace {

using Clock = std::chrono::steady_clock;

struct Job {
  PolarSpectrum set;
  std::string path;
};

// Sets handed from the reading thread to the drawing ones, at most `limit`
// waiting at a time so that a long file is never held whole.
class JobQueue {
 public:
  explicit JobQueue(std::size_t limit) : limit_(limit) {}

  // False when the work has been stopped by a failure. Waits at most
  // `patience` for room, so that the caller can show its progress.
  enum class Push { Done, Full, Stopped };
  Push push(Job& job, std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!room_.wait_for(hold, patience, [&] { return jobs_.size() < limit_ || stopped_; }))
      return Push::Full;
    if (stopped_) return Push::Stopped;
    jobs_.push_back(std::move(job));
    ready_.notify_one();
    return Push::Done;
  }

  // False once the queue is closed (or stopped) and empty.
  bool pop(Job& job) {
    std::unique_lock<std::mutex> hold(lock_);
    ready_.wait(hold, [&] { return !jobs_.empty() || closed_ || stopped_; });
    if (stopped_ || jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    room_.notify_one();
    return true;
  }

  void close() {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    ready_.notify_all();
  }

  void stop(std::exception_ptr why) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!failure_) failure_ = why;
    stopped_ = true;
    ready_.notify_all();
    room_.notify_all();
  }

  std::exception_ptr failure() {
    std::lock_guard<std::mutex> hold(lock_);
    return failure_;
  }

 private:
  std::size_t limit_;
  std::mutex lock_;
  std::condition_variable ready_, room_;
  std::deque<Job> jobs_;
  bool closed_ = false, stopped_ = false;
  std::exception_ptr failure_;
};

// The progress line: pictures drawn, the estimated total and the time
// left, shown once the run has taken a second. On a terminal the line is
// rewritten in place a few times a second; elsewhere (a log) a line is
// added every ten seconds.
class Progress {
 public:
  explicit Progress(bool enabled)
      : enabled_(enabled), terminal_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  // `done` pictures drawn of `handed` handed out so far, with `fraction`
  // of the work read.
  void show(long done, long handed, double fraction) {
    if (!enabled_) return;
    const double now = elapsed();
    if (now < 1.0 || now < next_) return;
    next_ = now + (terminal_ ? 0.25 : 10.0);
    if (done == 0) return;
    std::string line = "buoyspec-plot: " + std::to_string(done);
    if (fraction > 0.001 && fraction < 1) {
      const long total = std::max(handed, std::lround(static_cast<double>(handed) / fraction));
      const double rate = now / static_cast<double>(done);
      line += " of about " + std::to_string(total) + " pictures, about " +
              duration_text(rate * static_cast<double>(std::max(0L, total - done))) + " left";
    } else {
      line += " of " + std::to_string(handed) + " pictures";
    }
    if (terminal_) {
      std::fprintf(stderr, "\r%-78s", line.c_str());
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
    shown_ = true;
  }

  // Ends a line rewritten in place.
  void end() {
    if (shown_ && terminal_) std::fputc('\n', stderr);
  }

 private:
  bool enabled_, terminal_;
  Clock::time_point start_;
  double next_ = 0;
  bool shown_ = false;
};

}  // namespace

unsigned drawing_threads(unsigned asked, unsigned processors, int width) {
  // A picture in drawing: its surface (4 bytes a pixel; the polar picture
  // is about as high as it is wide) and the PNG encoder's copy of it, with
  // room to spare.
  const double w = std::max(width, 1);
  const double per_picture = w * w * 1.1 * 4 * 3;
  const auto fit = static_cast<unsigned>(std::max(1.0, std::floor(kBatchMemoryBytes / per_picture)));
  return std::max(1u, std::min({asked, std::max(processors, 1u), fit}));
}

std::string duration_text(double seconds) {
  const auto s = static_cast<long>(std::lround(std::max(0.0, seconds)));
  char buf[48];
  if (s < 60)
    std::snprintf(buf, sizeof buf, "%ld s", s);
  else if (s < 3600)
    std::snprintf(buf, sizeof buf, "%ld min %02ld s", s / 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld h %02ld min", s / 3600, s / 60 % 60);
  return buf;
}

bool is_batch_picture_name(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i != 8) return false;
  if (i < name.size() && name[i] == '_') {
    const std::size_t start = ++i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    if (i == start) return false;
  }
  const std::string_view rest = name.substr(i);
  return rest == ".png" || rest == ".svg" || rest == ".pdf";
}

BatchResult draw_all(SpectrumReader& reader, const std::string& source, const PolarStyle& style,
                     ImageFormat format, const std::filesystem::path& dir,
                     const BatchOptions& options, BatchPictures& pictures) {
  const std::string dir_name = printable(dir.string());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir))
    throw RunError("cannot create the directory " + dir_name +
                    (ec ? ": " + ec.message() : std::string(": it is not a directory")));
  BatchResult result;
  result.threads = drawing_threads(options.jobs, std::thread::hardware_concurrency(), style.width);
  Progress progress(options.progress);

  const double from = options.from ? stamp_hours(*options.from) : -1e300;
  const double to = options.to ? stamp_hours(*options.to) : 1e300;
  std::map<std::int32_t, int> seen;
  long sets = 0;
  std::int32_t first_set = 0, last_set = 0;
  double first_hours = 0, read_hours = 0, first_fraction = 0;
  // The next set to draw, its picture named; false at the end of the file.
  auto next_job = [&](Job& job) {
    while (reader.next(job.set)) {
      if (sets++ == 0) first_set = job.set.stamp;
      last_set = job.set.stamp;
      const double hours = stamp_hours(job.set.stamp);
      if (hours < from || hours > to) {
        ++result.outside_window;
        continue;
      }
      if (!job.set.has_spectrum) {
        ++result.without_spectrum;
        continue;
      }
      std::string name = stamp_text(job.set.stamp);
      const int count = ++seen[job.set.stamp];
      if (count > 1) name += "_" + std::to_string(count);
      job.path = (dir / (name + extension(format))).string();
      if (result.pictures == 0) {
        result.first = job.set.stamp;
        first_hours = hours;
        first_fraction = reader.fraction_read();
      }
      result.last = job.set.stamp;
      read_hours = hours;
      ++result.pictures;
      return true;
    }
    return false;
  };
  // How far the work has come since the first picture: through the window
  // when it has an end, else through the rest of the file.
  auto fraction = [&] {
    if (options.to && to > first_hours)
      return std::clamp((read_hours - first_hours) / (to - first_hours), 0.0, 1.0);
    const double rest = 1 - first_fraction;
    return rest > 0 ? std::clamp((reader.fraction_read() - first_fraction) / rest, 0.0, 1.0) : 1.0;
  };

  // The first picture alone, so that the font machinery is set up once
  // before the threads share it.
  Job first;
  if (!next_job(first)) {
    if (sets == 0) throw RunError(source + " has no spectral sets");
    std::string why = source + " has no set to draw";
    if (result.outside_window > 0)
      why += " between " + (options.from ? stamp_text(*options.from) : std::string("its start")) +
             " and " + (options.to ? stamp_text(*options.to) : std::string("its end")) +
             " (its sets run from " + stamp_text(first_set) + " to " + stamp_text(last_set) + ")";
    else if (result.without_spectrum > 0)
      why += ": every hour is without a spectrum";
    throw RunError(why);
  }
  // Nothing is written before the lock is held; then the temporaries of
  // killed runs go.
  pictures.lock.take(first.path, "the picture " + printable(first.path));
  remove_stale_temporaries(directory_of(first.path), is_batch_picture_name);
  draw_polar(first.set, source, style, format, first.path, &pictures.staged);
  std::atomic<long> done{1};

  JobQueue queue(2 * static_cast<std::size_t>(result.threads));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < result.threads; ++t)
    pool.emplace_back([&] {
      Job job;
      while (queue.pop(job)) {
        try {
          draw_polar(job.set, source, style, format, job.path, &pictures.staged);
          ++done;
        } catch (...) {
          queue.stop(std::current_exception());
        }
      }
    });
  try {
    Job job;
    bool more = true;
    while (more && (more = next_job(job))) {
      JobQueue::Push pushed;
      while ((pushed = queue.push(job, std::chrono::milliseconds(200))) == JobQueue::Push::Full)
        progress.show(done.load(), result.pictures, fraction());
      if (pushed == JobQueue::Push::Stopped) break;
      progress.show(done.load(), result.pictures, fraction());
    }
    queue.close();
  } catch (...) {
    queue.stop(std::current_exception());
  }
  // The last pictures: the progress goes on while they are drawn.
  while (done.load() < result.pictures && !queue.failure()) {
    progress.show(done.load(), result.pictures, 1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::thread& t : pool) t.join();
  progress.end();
  if (auto failure = queue.failure()) std::rethrow_exception(failure);
  result.seconds = progress.elapsed();
  return result;
}

}  // namespace buoyspec::plot
