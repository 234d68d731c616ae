// Faults lose nothing: a run killed while it writes, a full file system,
// links planted at the names the importer writes, a gzip bomb, the last
// half hour of 2049, a month that cannot be written. After each the files
// of an earlier import are compared byte for byte.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fields/staged_file.hpp"
#include "import.hpp"
#include "import_support.hpp"
#include "support/commit_seam.hpp"

#ifndef BUOYSPEC_IMPORT_EXE
#error "BUOYSPEC_IMPORT_EXE must name the importer executable"
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

namespace buoyspec::import_test {
namespace {

namespace fs = std::filesystem;
using buoyspec::CommitStep;
using buoyspec::testing::CommitFault;
using buoyspec::testing::fault_text;
using buoyspec::testing::set_commit_fault;

// The importer started in `cwd` with its outputs to files in `log_dir`
// (standard output closed where `close_out`); not waited for.
pid_t start_import(const fs::path& cwd, const fs::path& log_dir,
                   const std::vector<std::string>& args, bool close_out = false) {
  const std::string out = (log_dir / "out").string(), err = (log_dir / "err").string();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int fd1 = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fd2 = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd1 < 0 || fd2 < 0) ::_exit(126);
    if (kSanitized) {
      // The sanitizer keeps freed memory aside (256 MB by default) to catch
      // uses after free; that is not the program's memory.
      const char* options = std::getenv("ASAN_OPTIONS");
      const std::string more = std::string(options != nullptr ? options : "") +
                               ":quarantine_size_mb=8:thread_local_quarantine_size_kb=64";
      ::setenv("ASAN_OPTIONS", more.c_str(), 1);
    }
    ::dup2(fd1, 1);
    ::dup2(fd2, 2);
    if (close_out) ::close(1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(BUOYSPEC_IMPORT_EXE));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(BUOYSPEC_IMPORT_EXE, argv.data());
    ::_exit(127);
  }
  return pid;
}

struct Finished {
  int status = -1;  // exit status, or 128 + signal
  long peak_kib = 0;
};

Finished wait_for(pid_t pid) {
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

// The inputs and arguments of the earlier import below.
std::vector<std::string> earlier_args(const Scratch& in, const fs::path& out);

// The files of an earlier import into `out`: the 41010 samples (February
// 2019) and three-band hours in January and March 2019, with the position.
void earlier_import(const Scratch& in, const fs::path& out) {
  ToolResult r = run_import(in, earlier_args(in, out));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(directory_snapshot(out).size(), 4u);  // three months and the station file
}

std::vector<std::string> earlier_args(const Scratch& in, const fs::path& out) {
  copy_samples(in, spectral_41010());
  std::vector<std::string> args = {"--anemometer-height", "4", "--position", "28.878,-78.485",
                                   "-o", out.string()};
  args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
  const char letters[] = "wdijk";
  const char* values[5] = {"0.50 2.00 1.00", "250 260 270", "250 260 270", "50 60 70",
                           "30 40 50"};
  for (int k = 0; k < 5; ++k) {
    const std::string name = std::string("41010") + letters[k] + "2019other.txt";
    in.write(name, std::string("#YY  MM DD hh mm .0800 .0900 .1000\n") + "2019 01 15 12 40 " +
                       values[k] + "\n2019 03 15 12 40 " + values[k] + "\n");
    args.push_back(name);
  }
  return args;
}

// A year of hourly rows, 47 bands, in the five historical files: enough
// writing for a run to be caught at it.
std::vector<std::string> year_of_rows(const Scratch& in) {
  const char letters[] = "wdijk";
  std::vector<std::string> names;
  std::string header = "#YY  MM DD hh mm";
  char buf[64];
  for (int b = 0; b < 47; ++b) {
    std::snprintf(buf, sizeof buf, " %.4f", 0.02 + 0.01 * b);
    header += buf;
  }
  for (int k = 0; k < 5; ++k) {
    std::string text = header + "\n";
    for (long m = 0; m < 365L * 24 * 60; m += 60) {
      const long day = m / 1440;
      int month = 1, d = static_cast<int>(day);
      static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      while (d >= kDays[month - 1]) d -= kDays[month++ - 1];
      std::snprintf(buf, sizeof buf, "2019 %02d %02d %02ld 40", month, d + 1, (m / 60) % 24);
      text += buf;
      for (int b = 0; b < 47; ++b) {
        const int v = (b * 7 + static_cast<int>(m / 60)) % 90;
        if (k == 0)
          std::snprintf(buf, sizeof buf, " %d.%02d", v / 30, v % 100);
        else
          std::snprintf(buf, sizeof buf, " %d", k <= 2 ? v * 4 : v);
        text += buf;
      }
      text += "\n";
    }
    names.push_back(std::string("41010") + letters[k] + "2019.txt");
    in.write(names.back(), text);
  }
  return names;
}

bool is_temporary(const std::string& name) {
  return !name.empty() && name[0] == '.' && name.find(".tmp-") != std::string::npos;
}

// A run's lock file, beside its first file: a kill -9 leaves it too.
bool is_lock(const std::string& name) {
  return name.size() > 6 && name[0] == '.' && name.compare(name.size() - 5, 5, ".lock") == 0;
}

// The directory less its hidden temporary files, and how many those were.
std::map<std::string, std::string> without_temporaries(std::map<std::string, std::string> files,
                                                       std::size_t& temporaries) {
  temporaries = 0;
  for (auto it = files.begin(); it != files.end();) {
    if (is_temporary(it->first) || is_lock(it->first)) {
      ++temporaries;
      it = files.erase(it);
    } else {
      ++it;
    }
  }
  return files;
}

// Stops the importer as soon as it creates its first temporary file in
// `out`, then ends it with `signal`.
TEST(ImportFaults, ARunKilledWhileWritingLeavesTheEarlierFiles) {
  for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    Scratch in, logs;
    const fs::path out = in / "out";
    fs::create_directory(out);
    earlier_import(in, out);
    const std::map<std::string, std::string> before = directory_snapshot(out);
    std::vector<std::string> args = year_of_rows(in);
    args.insert(args.end(), {"-o", "out", "--position", "28.9,-78.5"});

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
    const pid_t pid = start_import(in.path(), logs.path(), args);
    bool caught = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (!caught && std::chrono::steady_clock::now() < deadline) {
      pollfd p{watch, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      alignas(inotify_event) char buf[4096];
      const ssize_t n = ::read(watch, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len > 0 && is_temporary(e->name)) caught = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    ::close(watch);
    ASSERT_TRUE(caught) << "no temporary file appeared";
    ::kill(pid, SIGSTOP);
    std::size_t staged = 0;
    without_temporaries(directory_snapshot(out), staged);
    EXPECT_GE(staged, 1u);
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    const Finished f = wait_for(pid);
    EXPECT_EQ(f.status, 128 + signal);

    std::size_t left = 0;
    EXPECT_EQ(without_temporaries(directory_snapshot(out), left), before);
    // SIGTERM and SIGINT remove the temporaries; after SIGKILL only hidden
    // temporary files and the lock can be left, and the next run on the
    // same files removes them.
    if (signal == SIGKILL) {
      EXPECT_LE(left, staged);
      ToolResult again = run_import(in, args);
      ASSERT_EQ(again.status, 0) << again.err;
      EXPECT_NE(directory_snapshot(out), before);
      std::size_t after = 0;
      without_temporaries(directory_snapshot(out), after);
      EXPECT_EQ(after, 0u);
    } else {
      EXPECT_EQ(left, 0u);
    }
  }
}

// ---- the files of a run put in place as one -------------------------------------

struct ImportCommitCase {
  CommitFault fault;
  bool report_fails;  // standard output cannot take the report
  int status;
  std::string message;    // DIR/ for the output folder
  std::size_t new_count;  // of the three months and the station file, in order
};
void PrintTo(const ImportCommitCase& c, std::ostream* os) {
  *os << fault_text(c.fault) << (c.report_fails ? " report" : "");
}

class ImportCommit : public ::testing::TestWithParam<ImportCommitCase> {};

// The import of the earlier run again, in a child of this test that runs
// the importer's entry with the commit's fault: every file is the earlier
// one or the new one, as the step says; a failed
// rename names the files that are new, the report comes before the
// renames, a signal among them waits for the last one, and a kill -9 among
// them is completed by the next run.
TEST_P(ImportCommit, LeavesOneRunsWholeSet) {
  const ImportCommitCase& c = GetParam();
  Scratch in;
  const fs::path out = in / "out";
  fs::create_directory(out);
  earlier_import(in, out);
  const std::vector<std::string> names = {"41010_19.01", "41010_19.02", "41010_19.03",
                                          "41010.station"};
  // The earlier files marked, so that a new one shows.
  for (const std::string& n : names) in.write("out/" + n, "earlier " + n + "\n");
  const std::vector<std::string> args = earlier_args(in, out);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(in.path().c_str()) != 0) ::_exit(126);
    install_staging_cleanup();
    set_commit_fault(c.fault);
    std::ostringstream report, messages;
    std::ostream nowhere(nullptr);
    const int status = buoyspec::import::run_import(args, c.report_fails ? nowhere : report, messages);
    in.write("err", messages.str());
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.status);
  std::string expected = c.message;
  for (std::size_t at; (at = expected.find("DIR/")) != std::string::npos;)
    expected.replace(at, 4, (out / "").string());
  EXPECT_EQ(in.exists("err") ? in.read("err") : "", expected);
  auto is_new = [&](const std::string& n) { return in.read("out/" + n) != "earlier " + n + "\n"; };
  auto new_count = [&] {
    std::size_t count = 0;
    for (const std::string& n : names) count += is_new(n);
    return count;
  };
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(is_new(names[i]), i < c.new_count) << names[i];
  std::size_t hidden = 0;
  without_temporaries(directory_snapshot(out), hidden);
  if (c.fault.signal != SIGKILL) {
    EXPECT_EQ(hidden, 0u);
    return;
  }
  EXPECT_GT(hidden, 0u);
  // The next run on the same files completes the renames first; then it
  // puts its own in place.
  ToolResult again = run_import(in, args);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(new_count(), names.size());
  without_temporaries(directory_snapshot(out), hidden);
  EXPECT_EQ(hidden, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ImportCommit,
    ::testing::Values(
        ImportCommitCase{{CommitStep::Rename, 2, EIO, 0}, false, 1,
                         "buoyspec-import: cannot put in place archive file DIR/41010_19.02: "
                         "Input/output error; new: DIR/41010_19.01; as they were: DIR/41010_19.02, "
                         "DIR/41010_19.03, DIR/41010.station\n",
                         1},
        ImportCommitCase{{CommitStep::Sync, 4, EIO, 0}, false, 1,
                         "buoyspec-import: cannot write station file DIR/41010.station: "
                         "Input/output error; no file was replaced\n",
                         0},
        ImportCommitCase{{CommitStep::Sync, 99, 0, 0}, true, 1,
                         "buoyspec-import: cannot write to standard output; no file was replaced\n",
                         0},
        ImportCommitCase{{CommitStep::Sync, 1, 0, SIGTERM}, false, 128 + SIGTERM, "", 0},
        ImportCommitCase{{CommitStep::Rename, 3, 0, SIGTERM}, false, 128 + SIGTERM, "", 4},
        ImportCommitCase{{CommitStep::Rename, 2, 0, SIGKILL}, false, 128 + SIGKILL, "", 1}),
    [](const auto& info) {
      return fault_text(info.param.fault) + (info.param.report_fails ? "_report" : "");
    });

// A second import into the same files while the first holds the lock (it is
// stopped at its first sync) is refused and writes nothing.
TEST(ImportCommit, ASecondRunOnTheSameFilesIsRefused) {
  Scratch in;
  const fs::path out = in / "out";
  fs::create_directory(out);
  earlier_import(in, out);
  const std::vector<std::string> args = earlier_args(in, out);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(in.path().c_str()) != 0) ::_exit(126);
    set_commit_fault({CommitStep::Sync, 1, 0, SIGSTOP});
    std::ostringstream report, messages;
    ::_exit(buoyspec::import::run_import(args, report, messages));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  const auto held = directory_snapshot(out);
  ToolResult second = run_import(in, args);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("buoyspec-import: archive file " + (out / "41010_19.01").string() +
                            " is being written by another run (process " + std::to_string(pid) +
                            "): refused, run again when it has ended\n"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(directory_snapshot(out), held);
  ::kill(pid, SIGCONT);
  while (::waitpid(pid, &status, 0) < 0) {
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A tmpfs too small for the new files: the run fails with the system's
// reason, the earlier file is whole, nothing else is left.
TEST(ImportFaults, AFullFileSystemLeavesTheEarlierFiles) {
  Scratch in;
  const fs::path out = in / "small";
  fs::create_directory(out);
  if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=512k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); the full-disk case needs it";
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{out};
  copy_samples(in, spectral_41010());
  std::vector<std::string> args = {"--anemometer-height", "4", "-o", "small"};
  args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
  ToolResult first = run_import(in, args);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::map<std::string, std::string> before = directory_snapshot(out);

  // February 2019 again and June 2020 do not fit beside it.
  copy_samples(in, realtime_41010());
  args.insert(args.end(), realtime_41010().begin(), realtime_41010().end());
  ToolResult full = run_import(in, args);
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write small/41010_"), std::string::npos) << full.err;
  EXPECT_NE(full.err.find(": No space left on device"), std::string::npos) << full.err;
  EXPECT_TRUE(full.out.empty()) << full.out;
  EXPECT_EQ(directory_snapshot(out), before);
}

// Links at the names the importer writes (the archive, the station file,
// the temporary name it used to use) point outside the output directory:
// what they point to is never written, the names get files of their own.
TEST(ImportFaults, LinksPlantedAtTheNamesWrittenAreNotFollowed) {
  Scratch reference;
  copy_samples(reference, spectral_41010());
  std::vector<std::string> args = {"--anemometer-height", "4", "--position", "28.878,-78.485"};
  args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
  ASSERT_EQ(run_import(reference, args).status, 0);

  Scratch dir, elsewhere;
  copy_samples(dir, spectral_41010());
  const char* planted[] = {"41010_19.02", "41010_19.02.part", "41010.station",
                           ".41010_19.02.part"};
  for (const char* name : planted) {
    elsewhere.write(std::string("victim-") + name, std::string("precious ") + name + "\n");
    fs::create_symlink(elsewhere / (std::string("victim-") + name), dir / name);
  }
  const std::map<std::string, std::string> victims = directory_snapshot(elsewhere.path());
  ToolResult r = run_import(dir, args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(directory_snapshot(elsewhere.path()), victims);
  for (const char* name : {"41010_19.02", "41010.station"}) {
    EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
    EXPECT_EQ(dir.read(name), reference.read(name)) << name;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "41010_19.02.part"));

  // A directory where a month's file goes: an error naming it, and the
  // other files of the run are not put in place either.
  Scratch blocked;
  copy_samples(blocked, spectral_41010());
  fs::create_directory(blocked / "41010_19.02");
  blocked.write("41010.station", "earlier\n");
  ToolResult refused = run_import(blocked, args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot create archive file 41010_19.02: Is a directory"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(blocked.read("41010.station"), "earlier\n");
}

// A closed standard output: an error before anything is written (the
// number of the closed descriptor must not go to an archive file).
TEST(ImportFaults, AClosedStandardOutputIsAnError) {
  Scratch in, logs;
  copy_samples(in, spectral_41010());
  const std::map<std::string, std::string> before = directory_snapshot(in.path());
  const Finished f = wait_for(start_import(in.path(), logs.path(), spectral_41010(), true));
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(logs.read("err").find("buoyspec-import: standard output is closed: Bad file "
                                  "descriptor"),
            std::string::npos)
      << logs.read("err");
  EXPECT_EQ(directory_snapshot(in.path()), before);
}

// gzip streams of many megabytes of text that hold one hour: the memory
// taken stays that of the hour, whatever the size of the text.
std::string gzip_of_repeats(const std::string& head, const std::string& unit, std::size_t bytes) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string block = head;
  std::string repeated;
  while (repeated.size() < (1u << 20)) repeated += unit;
  std::string out;
  std::vector<char> buf(1 << 16);
  auto feed = [&](const std::string& data, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf.data());
      z.avail_out = static_cast<uInt>(buf.size());
      deflate(&z, flush);
      out.append(buf.data(), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head, Z_NO_FLUSH);
  for (std::size_t done = 0; done < bytes; done += repeated.size()) feed(repeated, Z_NO_FLUSH);
  feed("", Z_FINISH);
  deflateEnd(&z);
  return out;
}

TEST(ImportFaults, GzipBombsTakeTheMemoryOfTheHoursKept) {
  const std::size_t megabytes = kSanitized ? 64 : 256;
  const long limit_kib = kSanitized ? 96 * 1024 : 40 * 1024;
  const std::string header = "#YY  MM DD hh mm .0800 .0900 .1000\n";
  struct Bomb {
    const char* name;
    std::string unit;
    int status;
    const char* message;
  } const bombs[] = {
      {"one row repeated", "2019 02 06 00 40 0.50 2.00 1.00\n", 0, "repeated 'w'"},
      {"blank lines", "\n\n\n\n\n\n\n\n", 1, "the files hold no data rows"},
      {"one endless line", "0.50 2.00 1.00 ", 1, "longer than 65536 characters"},
  };
  for (const Bomb& b : bombs) {
    SCOPED_TRACE(b.name);
    Scratch in, logs;
    const std::string bytes = gzip_of_repeats(header, b.unit, megabytes << 20);
    ASSERT_LT(bytes.size(), megabytes << 14);  // at most 1/64 of what it unpacks to
    in.write("41010w2019.txt.gz", bytes);
    const std::map<std::string, std::string> before = directory_snapshot(in.path());
    const pid_t pid = start_import(in.path(), logs.path(), {"41010w2019.txt.gz"});
    const Finished f = wait_for(pid);
    const std::string err = logs.read("err");
    EXPECT_EQ(f.status, b.status) << err;
    EXPECT_NE(err.find(b.message), std::string::npos) << err;
    EXPECT_LT(f.peak_kib, limit_kib) << "peak " << f.peak_kib << " KiB";
    std::printf("%s: %zu MiB of text, peak %ld KiB\n", b.name, megabytes, f.peak_kib);
    if (b.status != 0) {
      EXPECT_EQ(directory_snapshot(in.path()), before);
    }
  }
}

// An hour that rounds into 2050 would go into the file of January 1950:
// the run is refused, and the files of 1950 and 2049 stay as they were.
TEST(ImportFaults, TheLastHalfHourOf2049IsRefused) {
  Scratch dir;
  const char letters[] = "wdijk";
  const char* values[5] = {"0.50 2.00 1.00", "250 260 270", "250 260 270", "50 60 70",
                           "30 40 50"};
  auto write_year = [&](const std::string& year, const std::vector<std::string>& times) {
    std::vector<std::string> names;
    for (int k = 0; k < 5; ++k) {
      std::string text = "#YY  MM DD hh mm .0800 .0900 .1000\n";
      for (const std::string& t : times) text += t + " " + values[k] + "\n";
      names.push_back(std::string("41010") + letters[k] + year + ".txt");
      dir.write(names.back(), text);
    }
    return names;
  };
  std::vector<std::string> earlier = write_year("1950", {"1950 01 01 00 40"});
  std::vector<std::string> december = write_year("2049", {"2049 12 31 22 10"});
  earlier.insert(earlier.end(), december.begin(), december.end());
  ASSERT_EQ(run_import(dir, earlier).status, 0);
  const std::string jan1950 = dir.read("41010_50.01");
  const std::string dec2049 = dir.read("41010_49.12");

  std::vector<std::string> late = write_year("2049", {"2049 12 31 22 40", "2049 12 31 23 40"});
  ToolResult r = run_import(dir, late);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("41010w2049.txt: line 3: 2049-12-31 23:40 counts as the hour 2050-01-01 "
                       "00:00, beyond the archive's years 1950 to 2049"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.read("41010_50.01"), jan1950);
  EXPECT_EQ(dir.read("41010_49.12"), dec2049);
  // The minutes before the half hour are the last the archive can hold.
  write_year("2049", {"2049 12 31 23 29"});
  ToolResult last = run_import(dir, late);
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(dir.read("41010_50.01"), jan1950);
  EXPECT_EQ(decode_archive(dir.read("41010_49.12")).back().date.mn, 29);
}

// A value that does not fit the archive in March: January is not written
// either (every month is put in place only when all are complete).
TEST(ImportFaults, OneMonthThatCannotBeWrittenStopsThemAll) {
  Scratch in;
  const fs::path out = in / "out";
  fs::create_directory(out);
  earlier_import(in, out);
  const std::map<std::string, std::string> before = directory_snapshot(out);
  const char letters[] = "wdijk";
  const char* values[5] = {"0.50 2.00 1.00", "250 260 270", "250 260 270", "50 60 70",
                           "30 40 50"};
  std::vector<std::string> args = {"-o", "out", "--position", "1,1"};
  for (int k = 0; k < 5; ++k) {
    std::string name = std::string("41010") + letters[k] + "2019new.txt";
    std::string late = k == 0 ? "0.50 2000.00 1.00" : values[k];  // 1000 m^2/Hz and more do not fit
    in.write(name, std::string("#YY  MM DD hh mm .0800 .0900 .1000\n") + "2019 01 20 12 40 " +
                       values[k] + "\n2019 03 20 12 40 " + late + "\n");
    args.push_back(name);
  }
  ToolResult r = run_import(in, args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("41010w2019new.txt: 2019-03-20 12:40: band 0.0900 Hz: energy density "
                       "2000.00 m^2/Hz does not fit"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(directory_snapshot(out), before);
}

}  // namespace
}  // namespace buoyspec::import_test
