#include "batch.hpp"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "errors.hpp"

namespace buoyspec::plot {

namespace {

struct Job {
  PolarSpectrum set;
  std::string path;
};

// Sets handed from the reading thread to the drawing ones, at most `limit`
// waiting at a time so that a long file is never held whole.
class JobQueue {
 public:
  explicit JobQueue(std::size_t limit) : limit_(limit) {}

  // False when the work has been stopped by a failure.
  bool push(Job job) {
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

BatchResult draw_all(SpectrumReader& reader, const std::string& source, const PolarStyle& style,
                     ImageFormat format, const std::filesystem::path& dir, unsigned jobs) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir))
    throw DataError("cannot create the directory " + dir.string() +
                    (ec ? ": " + ec.message() : std::string()));
  if (jobs == 0) jobs = 1;

  std::map<std::int32_t, int> seen;
  BatchResult result;
  auto next_job = [&](Job& job) {
    if (!reader.next(job.set)) return false;
    char stem[32];
    std::snprintf(stem, sizeof stem, "%08d", static_cast<int>(job.set.stamp));
    std::string name = stem;
    int count = ++seen[job.set.stamp];
    if (count > 1) name += "_" + std::to_string(count);
    job.path = (dir / (name + extension(format))).string();
    if (result.pictures == 0) result.first = job.set.stamp;
    result.last = job.set.stamp;
    ++result.pictures;
    return true;
  };

  // The first picture alone, so that the font machinery is set up once
  // before the threads share it.
  Job first;
  if (!next_job(first)) throw DataError(source + " has no spectral sets");
  draw_polar(first.set, source, style, format, first.path);

  JobQueue queue(4 * static_cast<std::size_t>(jobs));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < jobs; ++t)
    pool.emplace_back([&] {
      Job job;
      while (queue.pop(job)) {
        try {
          draw_polar(job.set, source, style, format, job.path);
        } catch (...) {
          queue.stop(std::current_exception());
        }
      }
    });
  try {
    Job job;
    while (next_job(job))
      if (!queue.push(std::move(job))) break;
    queue.close();
  } catch (...) {
    queue.stop(std::current_exception());
  }
  for (std::thread& t : pool) t.join();
  if (auto failure = queue.failure()) std::rethrow_exception(failure);
  return result;
}

}  // namespace buoyspec::plot
