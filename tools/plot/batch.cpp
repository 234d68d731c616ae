#include "batch.hpp"

#include <unistd.h>

#include <algorithm>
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

#include "fields/progress.hpp"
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

  // Waits for room; false when the work has been stopped by a failure.
  bool push(Job& job) {
    std::unique_lock<std::mutex> hold(lock_);
    room_.wait(hold, [&] { return jobs_.size() < limit_ || stopped_; });
    if (stopped_) return false;
    jobs_.push_back(std::move(job));
    ready_.notify_one();
    return true;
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
  const Clock::time_point start = Clock::now();
  ProgressMeter progress(STDERR_FILENO, options.progress, source, "pictures");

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
  progress.advance();
  // The pictures to come: those handed out, and as many more as the part of
  // the work not yet read holds at the rate so far.
  auto estimate = [&](double part) {
    const long handed = result.pictures;
    progress.set_total(part > 0.001 && part < 1
                           ? std::max(handed, std::lround(static_cast<double>(handed) / part))
                           : handed);
  };

  JobQueue queue(2 * static_cast<std::size_t>(result.threads));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < result.threads; ++t)
    pool.emplace_back([&] {
      Job job;
      while (queue.pop(job)) {
        try {
          draw_polar(job.set, source, style, format, job.path, &pictures.staged);
          progress.advance();
        } catch (...) {
          queue.stop(std::current_exception());
        }
      }
    });
  try {
    Job job;
    bool more = true;
    while (more && (more = next_job(job))) {
      estimate(fraction());
      if (!queue.push(job)) break;
    }
    queue.close();
  } catch (...) {
    queue.stop(std::current_exception());
  }
  // The last pictures: the threads advance the progress while they draw.
  estimate(1.0);
  for (std::thread& t : pool) t.join();
  progress.finish();
  if (auto failure = queue.failure()) std::rethrow_exception(failure);
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result;
}

}  // namespace buoyspec::plot
