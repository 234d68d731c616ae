// Whole-run benchmark: generates archives with the sample generator, runs
// the tool on each with output options 0, 1 and 2, and prints per run the
// median wall time of five runs after a warm-up, archive hours per second,
// input and output MB/s and the peak resident memory of the tool. Then the
// exports: the one-year 47-band archive with option 0 and each export format
// alone, against their budget (0.5 s and 50 MB for NetCDF and for SWAN).
// Last a batch: twelve monthly archives through option 1 in one command
// line, one archive at a time (-j 1) and with as many at a time as there are
// processors, and how much faster the second is; and twelve stations of a
// year each with the NetCDF export, the same way.
// Every table is run on the whole machine and again on one core (the tool
// pinned to the first processor, as taskset -c 0 does): the tool takes as
// many threads as it may run on. Option 1 over the year is also set beside
// dd writing as many bytes with conv=fsync in the same folder.
//
//   bench_runs BUILD_DIR WORK_DIR

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Archive {
  const char* name;
  const char* label;
  int hours;
  int bands;
};

struct Option {
  int iopt;
  const char* label;
};

struct Sample {
  double seconds;
  long max_rss_kb;
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

// Runs `argv` in `dir` with standard input from `input` and standard output
// to /dev/null; returns wall time and peak resident memory of the child.
// `one_core`: the child runs on the first processor only.
Sample run(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& input,
           bool one_core = false) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    if (one_core) {
      cpu_set_t first;
      CPU_ZERO(&first);
      CPU_SET(0, &first);
      if (sched_setaffinity(0, sizeof first, &first) != 0) _exit(126);
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open(input.c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) < 0) die("wait failed");
  auto stop = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die(argv[0] + std::string(" failed"));
  return {std::chrono::duration<double>(stop - start).count(), usage.ru_maxrss};
}

std::string machine() {
  std::ifstream cpu("/proc/cpuinfo");
  std::string line, model = "unknown CPU";
  while (std::getline(cpu, line))
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  std::ostringstream s;
  s << model << ", " << std::thread::hardware_concurrency() << " cores";
  return s.str();
}

double megabytes(std::uintmax_t bytes) { return static_cast<double>(bytes) / 1e6; }

const char* where(bool one_core) { return one_core ? "one core" : "all cores"; }

// The median wall time and the largest peak memory of the samples.
Sample summary(std::vector<Sample> samples) {
  std::sort(samples.begin(), samples.end(),
            [](const Sample& x, const Sample& y) { return x.seconds < y.seconds; });
  Sample s = samples[samples.size() / 2];
  for (const Sample& x : samples) s.max_rss_kb = std::max(s.max_rss_kb, x.max_rss_kb);
  return s;
}

// A batch `args` run `runs` times (the first a warm-up when `warm_up`),
// each into a fresh `out_dir`: the median wall time with the largest peak
// memory, and the bytes the last run wrote there.
std::pair<Sample, std::uintmax_t> batch_runs(const std::vector<std::string>& args,
                                             const fs::path& work, const fs::path& out_dir,
                                             int runs, bool warm_up) {
  std::vector<Sample> samples;
  std::uintmax_t out_bytes = 0;
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(out_dir);
    fs::create_directories(out_dir);
    Sample s = run(args, work, "/dev/null");
    if (i > 0 || !warm_up) samples.push_back(s);
    out_bytes = 0;
    for (const auto& entry : fs::directory_iterator(out_dir)) out_bytes += entry.file_size();
  }
  fs::remove_all(out_dir);
  return {summary(samples), out_bytes};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) die("usage: bench_runs BUILD_DIR WORK_DIR");
  const fs::path build = fs::absolute(argv[1]);
  const fs::path work = fs::absolute(argv[2]);
  const fs::path tool = build / "buoyspec";
  const fs::path gen = build / "buoyspec-gen";
  fs::create_directories(work);

  const Archive archives[] = {
      {"m38_95.01", "1 month, 38 bands", 744, 38},
      {"y38_95.01", "1 year, 38 bands", 8760, 38},
      {"y47_95.01", "1 year, 47 bands", 8760, 47},
  };
  const Option options[] = {{0, "option 0"}, {1, "option 1"}, {2, "option 2"}};

  std::printf("machine: %s\n", machine().c_str());
  std::printf("each figure: median of 5 runs after a warm-up\n\n");
  std::printf("%-18s %-9s %-9s %9s %11s %9s %9s %9s\n", "archive", "option", "cores", "wall s",
              "hours/s", "in MB/s", "out MB/s", "peak MB");

  for (const bool one_core : {false, true})
  for (const Archive& a : archives) {
    fs::path archive = work / a.name;
    if (!fs::exists(archive)) {
      std::vector<std::string> args = {gen.string(), "--hours", std::to_string(a.hours), "--bands",
                                       std::to_string(a.bands), "--start", "95010100", "-o",
                                       archive.string()};
      run(args, work, "/dev/null");
    }
    const std::uintmax_t in_bytes = fs::file_size(archive);
    for (const Option& o : options) {
      // Every hour; option 2 with 42 model frequencies, wind data included.
      fs::path answers = work / ("answers" + std::to_string(o.iopt));
      {
        std::ofstream f(answers);
        f << a.name << "\n0\n99999999\n0\n" << o.iopt << "\n";
        if (o.iopt == 0)
          f << "run.out\n";
        else
          f << "run.eng\n";
        if (o.iopt == 2) f << "340\n100\n20\n1\n3\n";
      }
      std::vector<Sample> samples;
      std::uintmax_t out_bytes = 0;
      for (int i = 0; i < 6; ++i) {
        for (const char* f : {"run.out", "run.eng", "run.txt", "run.dat"}) fs::remove(work / f);
        Sample s = run({tool.string()}, work, answers, one_core);
        if (i > 0) samples.push_back(s);
        out_bytes = 0;
        for (const char* f : {"run.out", "run.eng", "run.txt", "run.dat"})
          if (fs::exists(work / f)) out_bytes += fs::file_size(work / f);
      }
      for (const char* f : {"run.out", "run.eng", "run.txt", "run.dat"}) fs::remove(work / f);
      std::sort(samples.begin(), samples.end(),
                [](const Sample& x, const Sample& y) { return x.seconds < y.seconds; });
      const Sample& median = samples[samples.size() / 2];
      long peak = 0;
      for (const Sample& s : samples) peak = std::max(peak, s.max_rss_kb);
      std::printf("%-18s %-9s %-9s %9.3f %11.0f %9.1f %9.1f %9.1f\n", a.label, o.label,
                  where(one_core), median.seconds,
                  a.hours / median.seconds, megabytes(in_bytes) / median.seconds,
                  megabytes(out_bytes) / median.seconds, static_cast<double>(peak) / 1024.0);
      std::fflush(stdout);
    }
  }

  // The exports, on the command line: option 0 with one format at a time.
  struct Export {
    const char* label;
    std::vector<std::string> flags;
    const char* file;
    double budget_s, budget_mb;  // 0: none
    // The run's wave systems (--partitions): the row of the same run
    // without them, against which they may cost at most as much again;
    // null for a run without them.
    const char* without_systems = nullptr;
  };
  const Export exports[] = {
      {"option 0", {}, nullptr, 0, 0},
      {"+ NetCDF", {"--netcdf", "run.nc"}, "run.nc", 0.5, 50},
      {"+ SWAN", {"--swan", "run.sp2", "--lat", "28.9", "--lon", "-78.5"}, "run.sp2", 0.5, 50},
      {"+ CSV", {"--csv", "run.csv"}, "run.csv", 0, 0},
      {"+ NetCDF, systems", {"--netcdf", "run.nc", "--partitions", "both"}, "run.nc", 0, 0, "+ NetCDF"},
      // The cheapest run that carries them.
      {"+ CSV, systems", {"--csv", "run.csv", "--partitions", "both"}, "run.csv", 0, 0, "+ CSV"},
  };
  const Archive& year = archives[2];
  std::printf("\nexports of %s (option 0, every hour; the tool's whole run)\n", year.label);
  std::printf("%-18s %9s %11s %9s %9s %9s  %s\n", "run", "wall s", "hours/s", "out MB", "out MB/s",
              "peak MB", "budget");
  const fs::path empty = work / "empty";
  std::ofstream(empty).close();
  for (const bool one_core : {false, true}) {
  std::printf("%s:\n", where(one_core));
  double baseline = 0;
  std::vector<std::pair<std::string, double>> medians;  // of the rows so far
  for (const Export& e : exports) {
    std::vector<std::string> args = {tool.string(), "-q", "--option", "0", "-o", "run.out"};
    args.insert(args.end(), e.flags.begin(), e.flags.end());
    args.push_back(year.name);
    std::vector<Sample> samples;
    std::uintmax_t out_bytes = 0;
    for (int i = 0; i < 6; ++i) {
      Sample s = run(args, work, empty, one_core);
      if (i > 0) samples.push_back(s);
      out_bytes = e.file ? fs::file_size(work / e.file) : 0;
    }
    for (const char* f : {"run.out", "run.nc", "run.sp2", "run.csv"}) fs::remove(work / f);
    std::sort(samples.begin(), samples.end(),
              [](const Sample& x, const Sample& y) { return x.seconds < y.seconds; });
    const Sample& median = samples[samples.size() / 2];
    long peak = 0;
    for (const Sample& s : samples) peak = std::max(peak, s.max_rss_kb);
    const double peak_mb = static_cast<double>(peak) / 1024.0;
    if (e.file == nullptr) baseline = median.seconds;
    medians.emplace_back(e.label, median.seconds);
    std::string verdict;
    if (e.without_systems != nullptr) {
      double without = 0;
      for (const auto& [label, seconds] : medians)
        if (label == e.without_systems) without = seconds;
      char text[200];
      std::snprintf(text, sizeof text,
                    "%s: the split and the partitions add %.3f s to \"%s\" (%.2f us an hour; at "
                    "most as much again)",
                    median.seconds <= 2 * without ? "within" : "OVER", median.seconds - without,
                    e.without_systems, (median.seconds - without) / year.hours * 1e6);
      verdict = text;
    }
    if (e.budget_s > 0) {
      char text[160];
      std::snprintf(text, sizeof text, "%s (%.1f s, %.0f MB); the export adds %.3f s to option 0",
                    median.seconds <= e.budget_s && peak_mb <= e.budget_mb ? "within" : "OVER",
                    e.budget_s, e.budget_mb, median.seconds - baseline);
      verdict = text;
    }
    std::printf("%-18s %9.3f %11.0f %9.1f %9.1f %9.1f  %s\n", e.label, median.seconds,
                year.hours / median.seconds, megabytes(out_bytes),
                megabytes(out_bytes) / median.seconds, peak_mb, verdict.c_str());
    std::fflush(stdout);
  }
  }
  std::printf("(the exports of NetCDF and SWAN make option 0 estimate every set's directional\n"
              " distribution; bench_exports times the writers alone)\n");

  // The batch: the months of 1995, 38 bands each.
  std::printf("\nbatch of 12 monthly archives, option 1, --output-dir:\n");
  std::vector<std::string> months;
  std::uintmax_t batch_in = 0;
  long batch_hours = 0;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) {
    char name[32], start[16];
    std::snprintf(name, sizeof name, "b38_95.%02d", m);
    std::snprintf(start, sizeof start, "95%02d0100", m);
    const fs::path archive = work / name;
    const int hours = 24 * kDays[m - 1];
    if (!fs::exists(archive))
      run({gen.string(), "--hours", std::to_string(hours), "--bands", "38", "--start", start, "-o",
           archive.string()},
          work, "/dev/null");
    months.push_back(archive.string());
    batch_in += fs::file_size(archive);
    batch_hours += hours;
  }
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const fs::path out_dir = work / "batch";
  double one_at_a_time = 0;
  std::printf("%-18s %-9s %9s %11s %9s %9s %9s\n", "jobs", "", "wall s", "hours/s", "in MB/s",
              "out MB/s", "peak MB");
  for (unsigned jobs : {1u, processors}) {
    std::vector<std::string> args = {tool.string(), "--option", "1", "--output-dir",
                                     out_dir.string(), "-j", std::to_string(jobs), "-q"};
    args.insert(args.end(), months.begin(), months.end());
    const auto [median, out_bytes] = batch_runs(args, work, out_dir, 6, true);
    const long peak = median.max_rss_kb;
    char label[32];
    std::snprintf(label, sizeof label, "-j %u", jobs);
    std::printf("%-18s %-9s %9.3f %11.0f %9.1f %9.1f %9.1f\n", label, "option 1", median.seconds,
                batch_hours / median.seconds, megabytes(batch_in) / median.seconds,
                megabytes(out_bytes) / median.seconds, static_cast<double>(peak) / 1024.0);
    if (jobs == 1) {
      one_at_a_time = median.seconds;
    } else {
      const double speedup = one_at_a_time / median.seconds;
      const unsigned busy = std::min<unsigned>(jobs, 12);
      std::printf("speed-up %.2f with -j %u: %.2f x the processors, %.2f x the %u archives "
                  "that can run at once\n",
                  speedup, jobs, speedup / jobs, speedup / busy, busy);
    }
    std::fflush(stdout);
  }

  // Option 1 over the year beside dd writing as many bytes, synced, in
  // the same folder (the tool syncs its files before it puts them in
  // place).
  std::printf("\noption 1 over %s beside dd conv=fsync of the same bytes, in %s:\n", year.label,
              work.c_str());
  std::printf("%-18s %-9s %9s %9s %9s\n", "cores", "", "tool s", "dd s", "ratio");
  for (const bool one_core : {false, true}) {
    std::vector<Sample> tool_runs, dd_runs;
    std::uintmax_t bytes = 0;
    for (int i = 0; i < 4; ++i) {
      fs::remove(work / "run.2d");
      Sample t = run({tool.string(), "-q", "--option", "1", "-o", "run.2d", year.name}, work, empty,
                     one_core);
      bytes = fs::file_size(work / "run.2d");
      fs::remove(work / "run.2d");
      fs::remove(work / "run.out");
      Sample d = run({"/bin/dd", "if=/dev/zero", "of=dd.out", "bs=1M",
                      "count=" + std::to_string((bytes + (1 << 20) - 1) >> 20), "conv=fsync",
                      "status=none"},
                     work, empty, one_core);
      fs::remove(work / "dd.out");
      if (i > 0) {
        tool_runs.push_back(t);
        dd_runs.push_back(d);
      }
    }
    const double t = summary(tool_runs).seconds, d = summary(dd_runs).seconds;
    std::printf("%-18s %-9s %9.3f %9.3f %9.2f  (%.0f MB)\n", where(one_core), "option 1", t, d,
                t / d, megabytes(bytes));
    std::fflush(stdout);
  }

  // Twelve stations of a year each (47 bands), --export netcdf: twelve
  // datasets, one at a time and all at once; three runs each.
  std::printf("\nbatch of 12 stations, a year of 47 bands each, option 0 --export netcdf:\n");
  std::vector<std::string> stations;
  for (int st = 1; st <= 12; ++st) {
    char name[32];
    std::snprintf(name, sizeof name, "s%02d_95.01", st);
    const fs::path archive = work / name;
    if (!fs::exists(archive))
      run({gen.string(), "--hours", "8760", "--bands", "47", "--station", std::to_string(41000 + st),
           "--seed", std::to_string(st), "--start", "95010100", "-o", archive.string()},
          work, "/dev/null");
    stations.push_back(archive.string());
  }
  std::printf("%-18s %-9s %9s %11s %9s %9s\n", "jobs", "", "wall s", "hours/s", "out MB", "peak MB");
  double alone = 0;
  for (unsigned jobs : {1u, processors}) {
    std::vector<std::string> args = {tool.string(), "--option", "0", "--output-dir",
                                     out_dir.string(), "--export", "netcdf", "--lat", "28.9",
                                     "--lon", "-78.5", "-j", std::to_string(jobs), "-q"};
    args.insert(args.end(), stations.begin(), stations.end());
    const auto [median, out_bytes] = batch_runs(args, work, out_dir, 3, false);
    char label[32];
    std::snprintf(label, sizeof label, "-j %u", jobs);
    std::printf("%-18s %-9s %9.3f %11.0f %9.1f %9.1f\n", label, "netcdf", median.seconds,
                12 * 8760 / median.seconds, megabytes(out_bytes),
                static_cast<double>(median.max_rss_kb) / 1024.0);
    if (jobs == 1)
      alone = median.seconds;
    else
      std::printf("speed-up %.2f with -j %u\n", alone / median.seconds, jobs);
    std::fflush(stdout);
  }
  for (const std::string& a : stations) fs::remove(a);
  return 0;
}
