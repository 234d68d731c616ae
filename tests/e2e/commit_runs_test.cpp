// The tool's files put in place as one, end to end: a fault or a signal at
// each step of the commit (through the commit's test seam, in a child of
// this test that runs the tool's entry), a summary that cannot be written,
// a second run on the same targets, names that meet the inputs (the files
// of later band layouts, the jobs of a batch), station files that must not
// be read, an archive from a pipe, a NetCDF target that is a pipe, names as
// long as the system allows and the modes of replaced files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "driver/run.hpp"
#include "support/commit_seam.hpp"
#include "support/tool_run.hpp"

#ifndef BUOYSPEC_GEN_EXE
#error "BUOYSPEC_GEN_EXE must name the generator"
#endif

namespace buoyspec {
namespace {

namespace fs = std::filesystem;
using namespace buoyspec::testing;

const std::string kEarlier = "an earlier run's file\n";
// The option's file and the exports, in the order the messages name them.
const std::vector<std::string> kOutputs = {"run.out", "run.nc", "run.sp2", "run.csv"};
const std::vector<std::string> kRun = {"--option", "0", "-o", "run.out", "--export",
                                       "netcdf,swan,csv", "--lat", "28.9", "--lon", "-78.5",
                                       "arch"};

bool is_run_file(const std::string& name) {
  return name == ".stdin" || name == ".stdout" || name == ".stderr" || name == ".err";
}

// Every entry of `dir` but the files of run_program, with its contents.
std::map<std::string, std::string> entries(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (is_run_file(name)) continue;
    out[name] = e.is_regular_file() && !e.is_symlink() ? read_file(e.path()) : "(not a file)";
  }
  return out;
}

std::size_t hidden_in(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& [name, text] : entries(dir)) n += name[0] == '.';
  return n;
}


void generate(const Scratch& dir, const std::string& name, int hours) {
  const ToolResult g = run_program(BUOYSPEC_GEN_EXE, {"--hours", std::to_string(hours), "-o", name},
                                   dir, "");
  ASSERT_EQ(g.status, 0) << g.err;
}

// The tool's entry in a child of this test, in `dir`, with the commit's
// fault set; its standard error goes to DIR/.err.
pid_t start_in_child(const Scratch& dir, const std::vector<std::string>& args,
                     const CommitFault& fault) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    const int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    set_commit_fault(fault);
    RunIo io;
    io.console_fd = out;
    io.error_fd = err;
    ::_exit(run_main(args, io));
  }
  return pid;
}

// ---- a fault or a signal at each step ---------------------------------------

struct StepCase {
  CommitFault fault;
  int status;
  std::string message;  // standard error without warnings
  std::size_t new_files;  // of kOutputs, in order, new after the run
  // kill -9: hidden files are left, and the next run on the targets (one
  // that fails after taking the lock) finds `new_after_next` of them new.
  std::size_t new_after_next = 0;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << fault_text(c.fault); }

class ToolCommit : public ::testing::TestWithParam<StepCase> {};

TEST_P(ToolCommit, LeavesOneRunsWholeSet) {
  const StepCase& c = GetParam();
  Scratch dir;
  generate(dir, "arch", 30);
  for (const std::string& name : kOutputs) dir.write(name, kEarlier);
  const int status = child_status(start_in_child(dir, kRun, c.fault));
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(without_written(without_warnings(dir.read(".err"))), c.message);
  auto expect_new = [&](std::size_t count) {
    for (std::size_t i = 0; i < kOutputs.size(); ++i)
      EXPECT_EQ(dir.read(kOutputs[i]) != kEarlier, i < count) << kOutputs[i];
    if (count > 0) {
      EXPECT_EQ(split_lines(dir.read("run.out")).size(), 30u);
    }
  };
  expect_new(c.new_files);
  if (c.fault.signal != SIGKILL) {
    EXPECT_EQ(hidden_in(dir.path()), 0u);
    return;
  }
  EXPECT_GT(hidden_in(dir.path()), 0u);
  // The next run on the same targets stops at a line it cannot read, after
  // it took the lock: the killed run's renames are completed, its leftovers
  // removed, and nothing of the failed run stays.
  std::string bad = dir.read("arch");
  bad.replace(bad.find('\n') + 20, 3, "x?x");  // in the 'B' line's date
  dir.write("bad", bad);
  std::vector<std::string> next = kRun;
  next.back() = "bad";
  const ToolResult r = run_program(BUOYSPEC_EXE, next, dir, "");
  EXPECT_EQ(r.status, 1) << r.err;
  expect_new(c.new_after_next);
  EXPECT_EQ(hidden_in(dir.path()), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ToolCommit,
    ::testing::Values(
        StepCase{{CommitStep::Sync, 2, EIO, 0}, 1,
                 "buoyspec: cannot write export file run.nc (netcdf): Input/output error; no file "
                 "was replaced\n",
                 0},
        StepCase{{CommitStep::Rename, 1, EIO, 0}, 1,
                 "buoyspec: cannot put in place the parameter file run.out (-o): Input/output error; no "
                 "file was replaced\n",
                 0},
        StepCase{{CommitStep::Rename, 3, EACCES, 0}, 1,
                 "buoyspec: cannot put in place export file run.sp2 (swan): Permission denied; "
                 "new: run.out, run.nc; as they were: run.sp2, run.csv\n",
                 2},
        StepCase{{CommitStep::Sync, 1, 0, SIGTERM}, 128 + SIGTERM, "", 0},
        StepCase{{CommitStep::Sync, 4, 0, SIGHUP}, 128 + SIGHUP, "", 0},
        StepCase{{CommitStep::Rename, 2, 0, SIGTERM}, 128 + SIGTERM, "", 4},
        StepCase{{CommitStep::Rename, 4, 0, SIGINT}, 128 + SIGINT, "", 4},
        StepCase{{CommitStep::Sync, 3, 0, SIGKILL}, 128 + SIGKILL, "", 0, 0},
        StepCase{{CommitStep::Rename, 1, 0, SIGKILL}, 128 + SIGKILL, "", 0, 4},
        StepCase{{CommitStep::Rename, 3, 0, SIGKILL}, 128 + SIGKILL, "", 2, 4}),
    [](const auto& info) { return fault_text(info.param.fault); });

// ---- the summary comes before the renames -------------------------------------

// A standard output that is full or has no reader: the run fails with the
// reason before any file is replaced.
TEST(ToolCommitSummary, AStandardOutputThatCannotTakeItReplacesNothing) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "/dev/full" : "a pipe without a reader");
    Scratch dir;
    generate(dir, "arch", 30);
    for (const std::string& name : kOutputs) dir.write(name, kEarlier);
    int out = -1, pipe_fds[2] = {-1, -1};
    if (full) {
      out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else {
      ASSERT_EQ(::pipe(pipe_fds), 0);
      ::close(pipe_fds[0]);
      out = pipe_fds[1];
    }
    const pid_t pid = start_program(BUOYSPEC_EXE, kRun, dir, out, ".err");
    ::close(out);
    EXPECT_EQ(child_status(pid), 1);
    EXPECT_EQ(without_written(without_warnings(dir.read(".err"))),
              std::string("buoyspec: cannot write standard output: ") +
                  (full ? "No space left on device" : "Broken pipe") + "; no file was replaced\n");
    for (const std::string& name : kOutputs) EXPECT_EQ(dir.read(name), kEarlier) << name;
    EXPECT_EQ(hidden_in(dir.path()), 0u);
  }
}

// ---- two runs on the same targets ----------------------------------------------

// A run that holds the lock (stopped at its first sync) refuses a second run
// on the same targets, which writes nothing; the first then ends normally.
TEST(ToolLock, ASecondRunOnTheSameTargetsIsRefused) {
  Scratch dir;
  generate(dir, "arch", 30);
  for (const std::string& name : kOutputs) dir.write(name, kEarlier);
  const pid_t first = start_in_child(dir, kRun, {CommitStep::Sync, 1, 0, SIGSTOP});
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, WUNTRACED), first);
  ASSERT_TRUE(WIFSTOPPED(status));
  const std::map<std::string, std::string> while_held = entries(dir.path());
  const ToolResult second = run_program(BUOYSPEC_EXE, kRun, dir, "");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "buoyspec: the parameter file run.out (-o) is being written by another run "
                        "(process " + std::to_string(first) +
                            "): refused, run again when it has ended\n");
  EXPECT_EQ(entries(dir.path()), while_held);
  ::kill(first, SIGCONT);
  EXPECT_EQ(child_status(first), 0);
  for (const std::string& name : kOutputs) EXPECT_NE(dir.read(name), kEarlier) << name;
  EXPECT_EQ(hidden_in(dir.path()), 0u);
}

// Two runs of different archives started together, again and again: the
// outputs are always one run's whole set, never a mix, and the run that is
// refused says so.
TEST(ToolLock, TwoRunsStartedTogetherNeverMix) {
  Scratch dir;
  generate(dir, "short", 40);
  generate(dir, "long", 60);
  auto start = [&](const std::string& archive, const std::string& err) {
    return start_program(BUOYSPEC_EXE,
                         {"--option", "0", "-o", "run.out", "--csv", "run.csv", "--swan", "run.sp2",
                          "--lat", "1", "--lon", "1", archive},
                         dir, -1, err);
  };
  int refused = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE(attempt);
    const pid_t a = start("short", "a.err");
    const pid_t b = start("long", "b.err");
    const int sa = child_status(a), sb = child_status(b);
    for (const auto& [status, err] : {std::pair{sa, "a.err"}, std::pair{sb, "b.err"}}) {
      const std::string text = without_written(without_warnings(dir.read(err)));
      if (status == 0) {
        EXPECT_EQ(text, "");
      } else {
        ++refused;
        EXPECT_EQ(status, 1);
        EXPECT_NE(text.find("is being written by another run"), std::string::npos) << text;
      }
    }
    EXPECT_TRUE(sa == 0 || sb == 0);
    const std::size_t hours = split_lines(dir.read("run.out")).size();
    EXPECT_TRUE(hours == 40 || hours == 60) << hours;
    EXPECT_EQ(split_lines(dir.read("run.csv")).size(), hours + 1);  // its header line
    const std::string sp2 = dir.read("run.sp2");
    EXPECT_NE(sp2.find(hours == 40 ? "19951102.150000" : "19951103.110000"), std::string::npos);
    EXPECT_EQ(sp2.find(hours == 40 ? "19951102.160000" : "19951103.120000"), std::string::npos);
    for (const auto& [name, text] : entries(dir.path())) EXPECT_NE(name[0], '.') << name << " left";
  }
  std::printf("%d of 40 runs refused while the other held the lock\n", refused);
}

// ---- names that meet the inputs ---------------------------------------------------

struct NameCase {
  const char* what;
  std::function<void(const Scratch&)> setup;
  std::vector<std::string> args;
  std::string message;  // empty: the run goes ahead
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class MeetingNames : public ::testing::TestWithParam<NameCase> {};

// The files of later band layouts (FILE-2, FILE-3, ... of an export with a
// file per layout) may be no archive and no other output, by name, through
// a link or as a file an earlier run left; nor may one job of a batch write
// another's archive or output. All is refused before anything is written.
TEST_P(MeetingNames, AreRefusedBeforeAnythingIsWritten) {
  const NameCase& c = GetParam();
  Scratch dir;
  generate(dir, "arch", 6);
  c.setup(dir);
  const std::map<std::string, std::string> before = entries(dir.path());
  const ToolResult r = run_program(BUOYSPEC_EXE, c.args, dir, "");
  if (c.message.empty()) {
    EXPECT_EQ(r.status, 0) << r.err;
    return;
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(without_written(without_warnings(r.err)), "buoyspec: " + c.message + "\n");
  EXPECT_EQ(entries(dir.path()), before);
}

void copy_archive(const Scratch& dir, const std::string& name) {
  fs::create_directories((dir / name).parent_path());
  fs::copy_file(dir / "arch", dir / name);
}

// An archive of another station than "arch"'s.
void generate_station(const Scratch& dir, const std::string& name, int station) {
  const ToolResult g = run_program(
      BUOYSPEC_GEN_EXE, {"--hours", "6", "--station", std::to_string(station), "-o", name}, dir, "");
  ASSERT_EQ(g.status, 0) << g.err;
}

const std::string kLayoutNote = "the netcdf export's file of a later band layout (run.nc gives "
                                "run-2.nc, run-3.nc, ...)";

INSTANTIATE_TEST_SUITE_P(
    Names, MeetingNames,
    ::testing::Values(
        NameCase{"an archive named like a later layout's file",
                 [](const Scratch& d) { copy_archive(d, "run-2.nc"); },
                 {"--option", "0", "-o", "run.out", "--netcdf", "run.nc", "run-2.nc"},
                 "input file run-2.nc could be " + kLayoutNote +
                     "; refusing to overwrite it"},
        NameCase{"an archive linked to such a name",
                 [](const Scratch& d) {
                   copy_archive(d, "data/run-7.nc");
                   fs::create_symlink("data/run-7.nc", d / "link");
                 },
                 {"--option", "0", "-o", "run.out", "--netcdf", "data/run.nc", "link"},
                 "input file link could be the netcdf export's file of a later band "
                 "layout (data/run.nc gives data/run-2.nc, data/run-3.nc, ...); refusing to "
                 "overwrite it"},
        NameCase{"an archive that is an earlier run's layout file by another name",
                 [](const Scratch& d) {
                   copy_archive(d, "run-2.nc");
                   fs::create_hard_link(d / "run-2.nc", d / "other");
                 },
                 {"--option", "0", "-o", "run.out", "--netcdf", "run.nc", "other"},
                 "input file other is run-2.nc, " + kLayoutNote +
                     "; refusing to overwrite it"},
        NameCase{"an export named like another export's later layout file",
                 [](const Scratch&) {},
                 {"--option", "0", "-o", "run.out", "--swan", "run.sp2", "--csv", "run-2.sp2",
                  "--lat", "1", "--lon", "1", "arch"},
                 "the CSV export run-2.sp2 (--csv) could be the swan export's file of a later band "
                 "layout (run.sp2 gives run-2.sp2, run-3.sp2, ...)"},
        NameCase{"the option's file named so",
                 [](const Scratch&) {},
                 {"--option", "0", "-o", "run-12.nc", "--netcdf", "run.nc", "arch"},
                 "the parameter file run-12.nc (-o) could be " + kLayoutNote},
        NameCase{"names that only look alike",
                 [](const Scratch& d) {
                   copy_archive(d, "run-1.nc");
                   copy_archive(d, "run-02.nc");
                   copy_archive(d, "elsewhere/run-2.nc");
                 },
                 {"--option", "0", "-o", "run-x.nc", "--netcdf", "run.nc", "--csv", "run-2.ncx",
                  "run-1.nc"},
                 ""},
        // Archives of one station are one run: these jobs are of two.
        NameCase{"one job's output is another job's archive",
                 [](const Scratch& d) {
                   copy_archive(d, "46042_95.11");
                   generate_station(d, "46042_95.11.out", 46043);
                 },
                 {"--option", "0", "--output-dir", ".", "46042_95.11", "46042_95.11.out"},
                 "the parameter file ./46042_95.11.out of archive 46042_95.11 is the input file "
                 "46042_95.11.out; refusing to overwrite it; no archive was run"},
        NameCase{"one job's export is another job's later layout file",
                 [](const Scratch& d) {
                   copy_archive(d, "x");
                   generate_station(d, "x-2", 46043);
                 },
                 {"--option", "0", "--export", "netcdf", "--output-dir", ".", "x", "x-2"},
                 "the NetCDF export ./x-2.nc (--export netcdf) of archive x-2 could be the netcdf "
                 "export's file of a later band layout (./x.nc of archive x gives ./x-2.nc, "
                 "./x-3.nc, ...); no archive was run"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- what is read: station files, pipes -------------------------------------------

// The tool in `dir` with a time limit: a run that hangs is killed and
// reported as such.
ToolResult run_with_limit(const Scratch& dir, const std::vector<std::string>& args,
                          const std::string& shell_line = "") {
  const int out = ::open((dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = shell_line.empty()
                        ? start_program(BUOYSPEC_EXE, args, dir, out, ".stderr")
                        : start_program("/bin/sh", {"-c", shell_line}, dir, out, ".stderr");
  ::close(out);
  ToolResult r;
  r.status = child_status(pid, 20);
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  return r;
}

struct StationCase {
  const char* what;
  std::function<void(const Scratch&)> make;  // makes 46042.station
  std::string warning;                       // empty: the position is taken
};
void PrintTo(const StationCase& c, std::ostream* os) { *os << c.what; }

class HostileStationFiles : public ::testing::TestWithParam<StationCase> {};

// The station file beside the archive is read only when it is a regular
// file of at most 8 kB: a pipe does not make the run wait, a device and a
// huge or sparse file are not read; the run goes on without a position.
TEST_P(HostileStationFiles, AreNotReadAndTheRunGoesOn) {
  const StationCase& c = GetParam();
  Scratch dir;
  generate(dir, "46042_95.11", 6);
  c.make(dir);
  const auto started = std::chrono::steady_clock::now();
  const ToolResult r =
      run_with_limit(dir, {"--option", "0", "-o", "run.out", "--swan", "run.sp2", "46042_95.11"});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string sp2 = dir.read("run.sp2");
  if (c.warning.empty()) {
    EXPECT_EQ(without_written(r.err), "");
    EXPECT_NE(sp2.find("28.9"), std::string::npos);
    return;
  }
  EXPECT_NE(r.err.find("buoyspec: warning: the station file 46042.station cannot be read (" +
                       c.warning + "): the exports carry no position\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(sp2.find("LOCATIONS"), std::string::npos);
  EXPECT_EQ(sp2.find("28.9"), std::string::npos);
}

const std::string kStationText =
    "# buoyspec station file\nstation 46042\nlatitude 28.9\nlongitude -78.5\n";

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostileStationFiles,
    ::testing::Values(
        StationCase{"a regular station file",
                    [](const Scratch& d) { d.write("46042.station", kStationText); }, ""},
        StationCase{"a pipe without a writer",
                    [](const Scratch& d) { ::mkfifo((d / "46042.station").c_str(), 0644); },
                    "it is not a regular file"},
        StationCase{"a link to /dev/zero",
                    [](const Scratch& d) { fs::create_symlink("/dev/zero", d / "46042.station"); },
                    "it is not a regular file"},
        StationCase{"a folder",
                    [](const Scratch& d) { fs::create_directory(d / "46042.station"); },
                    "it is not a regular file"},
        StationCase{"a file of 9 kB",
                    [](const Scratch& d) {
                      d.write("46042.station", kStationText + std::string(9000, '#'));
                    },
                    "it is larger than 8 kB"},
        StationCase{"a sparse file of 3 GB",
                    [](const Scratch& d) {
                      d.write("46042.station", kStationText);
                      fs::resize_file(d / "46042.station", 3ULL << 30);
                    },
                    "it is larger than 8 kB"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// An archive from a pipe with an export and no position: the station file
// is not looked for in it (it would consume the pipe's first line), the
// run reads every hour, once.
TEST(PipedArchive, IsReadOnceByTheRunAlone) {
  Scratch dir;
  generate(dir, "arch", 12);
  const ToolResult piped = run_with_limit(
      dir, {},
      "cat arch | '" + std::string(BUOYSPEC_EXE) +
          "' --option 0 -o piped.out --csv piped.csv --swan piped.sp2 /dev/stdin");
  ASSERT_EQ(piped.status, 0) << piped.err;
  const ToolResult file =
      run_with_limit(dir, {"--option", "0", "-o", "file.out", "--csv", "file.csv", "arch"});
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(split_lines(dir.read("piped.out")).size(), 12u);
  EXPECT_EQ(dir.read("piped.out"), dir.read("file.out"));
  EXPECT_EQ(split_lines(dir.read("piped.csv")).size(), 13u);
  EXPECT_EQ(dir.read("piped.csv"), dir.read("file.csv"));
}

// A NetCDF target that is a pipe is refused before it is opened: no reader
// is waited for.
TEST(NetcdfTarget, APipeIsRefusedAtOnce) {
  Scratch dir;
  generate(dir, "arch", 6);
  ASSERT_EQ(::mkfifo((dir / "run.nc").c_str(), 0644), 0);
  const ToolResult r =
      run_with_limit(dir, {"--option", "0", "-o", "run.out", "--netcdf", "run.nc", "arch"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(without_written(without_warnings(r.err)),
            "buoyspec: cannot create export file run.nc (netcdf): a NetCDF file must be a regular "
            "file\n");
  EXPECT_FALSE(dir.exists("run.out"));
}

// ---- names and modes ----------------------------------------------------------------

// Output names as long as the folder allows: their hidden temporaries are
// shortened, never the names refused.
TEST(LongNames, TheLongestLegalNamesAreWritten) {
  Scratch dir;
  generate(dir, "arch", 6);
  const long longest = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
  const std::string stem(static_cast<std::size_t>(longest) - 4, 'r');
  const ToolResult r = run_program(BUOYSPEC_EXE,
                                   {"--option", "1", "-o", stem + ".eng", "--csv", stem + ".csv",
                                    "--netcdf", std::string(static_cast<std::size_t>(longest) - 5, 'n') + ".nc",
                                    "arch"},
                                   dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string ext : {".eng", ".out", ".csv"}) EXPECT_TRUE(dir.exists(stem + ext)) << ext;
  EXPECT_TRUE(dir.exists(std::string(static_cast<std::size_t>(longest) - 5, 'n') + ".nc"));
  EXPECT_EQ(hidden_in(dir.path()), 0u);
}

// A replaced file keeps its mode: a private file stays private, whichever
// program writes it (the NetCDF library creates its file itself).
TEST(Modes, AReplacedFileKeepsItsMode) {
  Scratch dir;
  generate(dir, "arch", 6);
  const std::map<std::string, mode_t> modes = {
      {"run.out", 0600}, {"run.nc", 0600}, {"run.sp2", 0640}, {"run.csv", 0604}};
  for (const auto& [name, mode] : modes) {
    dir.write(name, kEarlier);
    ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
  }
  const ToolResult r = run_program(BUOYSPEC_EXE, kRun, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& [name, mode] : modes) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
    EXPECT_NE(dir.read(name), kEarlier) << name;
  }
}

}  // namespace
}  // namespace buoyspec
