// Faults lose nothing: a picture is put in place only when complete, a
// link planted at a name is not followed, a failed write or a killed run
// leaves the earlier pictures byte for byte, what cannot be drawn is
// refused with a clear message, and --all stays small whatever --jobs says.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "batch.hpp"
#include "plot_fixtures.hpp"
#include "plot_process.hpp"
#include "support/commit_seam.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace fs = std::filesystem;
namespace bp = buoyspec::plot;
using buoyspec::CommitStep;
using buoyspec::testing::CommitFault;
using buoyspec::testing::fault_text;
using buoyspec::testing::set_commit_fault;
const std::string kPlot = BUOYSPEC_PLOT_EXE;

std::string one_set_2d() {
  Set2dFixture s = empty_2d_set(95110100);
  add_2d_peak(s, 250, 0.1, 10);
  return write_2d({s});
}

std::string rows_text() {
  std::string text;
  for (int h = 0; h < 12; ++h) text += write_row(RowFixture{95, 11, 2, h}) + "\n";
  return text;
}

// A long *.eng file: `hours` blocks, one an hour from 1995-11-01 00 h.
std::string long_eng(int hours) {
  const auto freq = model_frequencies(30);
  std::vector<EngBlockFixture> blocks;
  for (int h = 0; h < hours; ++h) {
    blocks.push_back(empty_eng_block(95110100 + (h / 24) * 100 + h % 24, 30));
    add_eng_peak(blocks.back(), freq, -60 + h % 120, 0.1, 5);
  }
  return write_eng(freq, blocks);
}

// Every file of a directory (links not followed) with its bytes; the
// scratch directory's own files of run_program are left out.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == ".stdin" || name == ".stdout" || name == ".stderr") continue;
    files[name] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : read_file(e.path());
  }
  return files;
}

// ---- links planted at the names the plotter writes --------------------------

struct LinkCase {
  const char* what;
  std::function<void(const Scratch&)> input;
  std::vector<std::string> args;
  std::string name;  // the picture, where the link is planted
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }

class PlantedLink : public ::testing::TestWithParam<LinkCase> {};

// A link at the picture's name, to a file of its own and to nowhere: the
// link is replaced by the picture, the file it pointed to keeps its bytes,
// and nothing is created where a dangling link points.
TEST_P(PlantedLink, IsReplacedAndNeverFollowed) {
  const LinkCase& c = GetParam();
  Scratch dir;
  c.input(dir);
  fs::create_directories(dir / "pics");
  fs::create_directories(dir / "elsewhere");
  dir.write("elsewhere/victim", "bytes that must stay");
  for (const char* target : {"victim", "nothing-here"}) {
    SCOPED_TRACE(target);
    fs::remove(dir / c.name);
    const fs::path link_target = fs::relative(dir / "elsewhere" / target, (dir / c.name).parent_path());
    fs::create_symlink(link_target, dir / c.name);
    ToolResult r = run_program(kPlot, c.args, dir, "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::is_symlink(dir / c.name));
    EXPECT_TRUE(fs::is_regular_file(dir / c.name));
    EXPECT_GT(fs::file_size(dir / c.name), 1000u);
    EXPECT_EQ(dir.read("elsewhere/victim"), "bytes that must stay");
    EXPECT_FALSE(fs::exists(dir / "elsewhere/nothing-here"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedLink,
    ::testing::Values(
        LinkCase{"-o PNG", [](const Scratch& d) { d.write("spec2d", one_set_2d()); },
                 {"spec2d", "-o", "out.png"}, "out.png"},
        LinkCase{"-o SVG", [](const Scratch& d) { d.write("spec2d", one_set_2d()); },
                 {"spec2d", "-o", "out.svg"}, "out.svg"},
        LinkCase{"-o PDF", [](const Scratch& d) { d.write("spec2d", one_set_2d()); },
                 {"spec2d", "-o", "out.pdf"}, "out.pdf"},
        LinkCase{"--all", [](const Scratch& d) { d.write("spec2d", one_set_2d()); },
                 {"spec2d", "--all", "pics", "--width", "400"}, "pics/95110100.png"},
        LinkCase{"--series", [](const Scratch& d) { d.write("rows", rows_text()); },
                 {"--series", "rows", "-o", "s.png", "--width", "400"}, "s.png"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// ---- a write that fails ------------------------------------------------------

struct FailedWriteCase {
  const char* what;
  std::vector<std::string> args;  // the earlier run; the failing one adds --max 1
  const char* message;
};
void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.what; }

class FailedWrite : public ::testing::TestWithParam<FailedWriteCase> {};

// The file size limit stops the write part way: the run fails with the
// system's reason, the earlier pictures keep their bytes and no temporary
// file is left.
TEST_P(FailedWrite, LeavesTheEarlierPictures) {
  const FailedWriteCase& c = GetParam();
  Scratch dir;
  dir.write("spec2d", one_set_2d());
  dir.write("rows", rows_text());
  dir.write("long.eng", long_eng(6));
  ToolResult first = run_program(kPlot, c.args, dir, "");
  ASSERT_EQ(first.status, 0) << first.err;
  const auto before = contents(dir.path());
  const auto pictures = fs::exists(dir / "pics") ? contents(dir / "pics") : decltype(before){};
  std::vector<std::string> args = c.args;
  if (args.front() != "--series") args.insert(args.end(), {"--max", "1"});  // other bytes
  Child child(kPlot, args, dir, Limits{.file_size_bytes = 3000});
  ToolResult r = child.wait();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": File too large"), std::string::npos) << r.err;
  EXPECT_EQ(contents(dir.path()), before);
  if (!pictures.empty()) {
    EXPECT_EQ(contents(dir / "pics"), pictures);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FailedWrite,
    ::testing::Values(
        FailedWriteCase{"PNG", {"spec2d", "-o", "out.png"}, "cannot write the picture out.png"},
        FailedWriteCase{"SVG", {"spec2d", "-o", "out.svg"}, "cannot write the picture out.svg"},
        FailedWriteCase{"series", {"--series", "rows", "-o", "s.png"}, "cannot write the picture s.png"},
        FailedWriteCase{"--all",
                        {"long.eng", "--shore", "340", "--all", "pics", "--jobs", "2"},
                        "cannot write the picture pics/951101"}),
    [](const ::testing::TestParamInfo<FailedWriteCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A picture that cannot be put in place (its name is a directory) is a
// message with the reason, and nothing is left beside it.
TEST(FailedWrite, ANameThatIsADirectory) {
  Scratch dir;
  dir.write("spec2d", one_set_2d());
  fs::create_directories(dir / "out.png");
  ToolResult r = run_program(kPlot, {"spec2d", "-o", "out.png"}, dir, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot create the picture out.png: Is a directory"), std::string::npos) << r.err;
  EXPECT_EQ(contents(dir.path()).size(), 2u);  // spec2d and the directory
}

// ---- a run killed -------------------------------------------------------------

// Waits until `done` holds or 30 s have passed.
bool wait_until(const std::function<bool()>& done) {
  for (int i = 0; i < 6000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::size_t visible(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string()[0] != '.';
  return n;
}

std::size_t hidden(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string()[0] == '.';
  return n;
}

struct KillCase {
  int signal;
  bool leaves_temporaries;  // kill -9 cannot clean up
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << "signal " << c.signal; }

class KilledAll : public ::testing::TestWithParam<KillCase> {};

// Pictures drawn before, most of them removed, then the same run again
// killed part way: the pictures of a run are put in place together at its
// end, so every picture under its name is the earlier one, byte for byte,
// and no new one is among them. kill -9 leaves the hidden temporary files
// of the pictures drawn and the run's lock, which the next run removes; a
// SIGTERM or SIGINT leaves nothing.
TEST_P(KilledAll, EveryPictureUnderItsNameIsTheEarlierOne) {
  const KillCase c = GetParam();
  Scratch dir;
  dir.write("long.eng", long_eng(160));
  const std::vector<std::string> args{"long.eng", "--shore", "340", "--all", "pics",
                                      "--jobs", "2", "--width", "600"};
  ToolResult first = run_program(kPlot, args, dir, "");
  ASSERT_EQ(first.status, 0) << first.err;
  std::map<std::string, std::string> earlier = contents(dir / "pics");
  ASSERT_EQ(earlier.size(), 160u);
  std::size_t n = 0;
  for (auto it = earlier.begin(); it != earlier.end();)
    if (n++ >= 40) {
      fs::remove(dir / "pics" / it->first);
      it = earlier.erase(it);
    } else {
      ++it;
    }

  Child child(kPlot, args, dir);
  ASSERT_TRUE(wait_until([&] { return hidden(dir / "pics") >= 30; }));
  child.kill(c.signal);
  ToolResult r = child.wait();
  EXPECT_EQ(r.status, 128 + c.signal) << r.err;
  std::size_t left = 0;
  std::map<std::string, std::string> after = contents(dir / "pics");
  for (auto it = after.begin(); it != after.end();)
    if (it->first[0] == '.') {
      ++left;
      EXPECT_TRUE(it->first.find(".png.tmp-") != std::string::npos ||
                  it->first == ".95110100.png.lock")
          << it->first;
      it = after.erase(it);
    } else {
      ++it;
    }
  EXPECT_EQ(after, earlier);
  if (c.leaves_temporaries) {
    EXPECT_GE(left, 30u);
    ToolResult again = run_program(kPlot, args, dir, "");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(contents(dir / "pics").size(), 160u);
    EXPECT_EQ(hidden(dir / "pics"), 0u);
  } else {
    EXPECT_EQ(left, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledAll,
                         ::testing::Values(KillCase{SIGKILL, true}, KillCase{SIGTERM, false},
                                           KillCase{SIGINT, false}));

// ---- the pictures of --all put in place as one -----------------------------------

// Four sets an hour apart from 1995-11-01 00 h.
std::string four_sets_2d() {
  std::vector<Set2dFixture> sets;
  for (int h = 0; h < 4; ++h) {
    sets.push_back(empty_2d_set(95110100 + h));
    add_2d_peak(sets.back(), 60.0 * h, 0.1, 10);
  }
  return write_2d(sets);
}


struct AllCommitCase {
  CommitFault fault;
  int status;
  std::string message;    // DIR/ for the picture folder
  std::size_t new_count;  // pictures new after the run, in stamp order
};
void PrintTo(const AllCommitCase& c, std::ostream* os) { *os << fault_text(c.fault); }

class AllCommit : public ::testing::TestWithParam<AllCommitCase> {};

// The pictures of --all through the commit's steps, in a child of this test
// that draws them as the program does (one at a time, so that they are put
// in place in stamp order): a failure before the first rename leaves every
// earlier picture and says so, a failed rename names the new pictures, a
// signal among the renames waits for the last one, and a picture left by
// kill -9 is completed by the next run.
TEST_P(AllCommit, LeavesOneRunsPictures) {
  const AllCommitCase& c = GetParam();
  Scratch dir;
  dir.write("spec2d", four_sets_2d());
  const std::vector<std::string> args{"spec2d", "--all", "pics", "--jobs", "1", "--width", "400"};
  ToolResult first = run_program(kPlot, args, dir, "");
  ASSERT_EQ(first.status, 0) << first.err;
  const auto earlier = contents(dir / "pics");
  ASSERT_EQ(earlier.size(), 4u);
  const pid_t pid = ::fork();
  if (pid == 0) {
    buoyspec::install_staging_cleanup();
    set_commit_fault(c.fault);
    bp::PolarStyle style;
    style.width = 400;
    style.top = 1;  // other bytes than the earlier pictures
    bp::BatchOptions options;
    options.progress = false;
    bp::BatchPictures pictures;
    try {
      auto reader = bp::open_full_2d(dir / "spec2d");
      bp::draw_all(*reader, "spec2d", style, bp::ImageFormat::Png, dir / "pics", options, pictures);
      pictures.staged.record_in(pictures.lock);
      pictures.staged.complete();
    } catch (const std::exception& e) {
      dir.write("message", e.what());
      pictures.lock.release();  // as the program's unwinding does
      ::_exit(1);
    }
    ::_exit(0);
  }
  EXPECT_EQ(child_status(pid), c.status);
  std::string expected = c.message;
  for (std::size_t at; (at = expected.find("DIR/")) != std::string::npos;)
    expected.replace(at, 4, (dir / "pics" / "").string());
  EXPECT_EQ(dir.exists("message") ? dir.read("message") : "", expected);
  auto count_new = [&] {
    std::size_t changed = 0, i = 0;
    for (const auto& [name, bytes] : contents(dir / "pics")) {
      if (name[0] == '.') continue;
      EXPECT_EQ(earlier.count(name), 1u) << name;
      const bool is_new = bytes != earlier.at(name);
      EXPECT_EQ(is_new, i++ < c.new_count) << name;
      changed += is_new;
    }
    return changed;
  };
  EXPECT_EQ(count_new(), c.new_count);
  if (c.fault.signal == SIGKILL) {
    EXPECT_GT(hidden(dir / "pics"), 0u);
    // The next run on the pictures first completes the renames.
    buoyspec::RunLock next;
    next.take((dir / "pics" / "95110100.png").string(), "the picture");
    next.release();
    std::size_t i = 0;
    for (const auto& [name, bytes] : contents(dir / "pics")) {
      if (name[0] == '.') continue;
      EXPECT_NE(bytes, earlier.at(name)) << name << " (" << i++ << ")";
    }
  } else {
    EXPECT_EQ(hidden(dir / "pics"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AllCommit,
    ::testing::Values(
        AllCommitCase{{CommitStep::Sync, 2, EIO, 0}, 1,
                      "cannot write the picture DIR/95110101.png: Input/output error; no file was "
                      "replaced",
                      0},
        AllCommitCase{{CommitStep::Rename, 2, EIO, 0}, 1,
                      "cannot put in place the picture DIR/95110101.png: Input/output error; new: "
                      "DIR/95110100.png; as they were: DIR/95110101.png, DIR/95110102.png, "
                      "DIR/95110103.png",
                      1},
        AllCommitCase{{CommitStep::Sync, 3, 0, SIGTERM}, 128 + SIGTERM, "", 0},
        AllCommitCase{{CommitStep::Rename, 3, 0, SIGTERM}, 128 + SIGTERM, "", 4},
        AllCommitCase{{CommitStep::Rename, 3, 0, SIGKILL}, 128 + SIGKILL, "", 2}),
    [](const auto& info) { return fault_text(info.param.fault); });

// The summary of --all (and the line --verbose adds on standard output)
// comes before the pictures are put in place: a standard output that
// cannot take it leaves every earlier picture.
TEST(AllCommitSummary, AFullStandardOutputReplacesNoPicture) {
  Scratch dir;
  dir.write("spec2d", four_sets_2d());
  std::vector<std::string> args{"spec2d", "--all", "pics", "--width", "400", "--verbose"};
  ASSERT_EQ(run_program(kPlot, args, dir, "").status, 0);
  const auto earlier = contents(dir / "pics");
  args.insert(args.end(), {"--max", "1"});
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  const pid_t pid = start_program(kPlot, args, dir, full, "err");
  ::close(full);
  EXPECT_EQ(child_status(pid), 1);
  EXPECT_NE(dir.read("err").find("buoyspec-plot: cannot write standard output: No space left on "
                                 "device; no file was replaced\n"),
            std::string::npos)
      << dir.read("err");
  EXPECT_EQ(contents(dir / "pics"), earlier);
}

// ---- what cannot be drawn ------------------------------------------------------

// `text` with the start of line `number` (1-based) overwritten by `start`.
std::string overwrite_line_start(std::string text, int number, const std::string& start) {
  std::size_t at = 0;
  for (int l = 1; l < number; ++l) at = text.find('\n', at) + 1;
  text.replace(at, start.size(), start);
  return text;
}

std::string eng_30(int stamp = 95110100) {
  const auto freq = model_frequencies(30);
  EngBlockFixture b = empty_eng_block(stamp, 30);
  add_eng_peak(b, freq, 0, 0.1, 5);
  return write_eng(freq, {b});
}

std::string set_2d(int stamp) {
  Set2dFixture s = empty_2d_set(stamp);
  add_2d_peak(s, 250, 0.1, 10);
  return write_2d({s});
}

void write_nc(const Scratch& dir, const std::function<void(NcFixture&)>& change) {
  NcFixture f = netcdf_with_peaks(seconds_since_1970(2019, 2, 8, 18), {{255, 0.1}});
  change(f);
  write_netcdf(dir / "bad", f);
}

struct AbsurdCase {
  const char* what;
  std::function<void(const Scratch&)> write;  // writes "bad"
  std::vector<std::string> args;              // after the file name
  int status;
  const char* message;
};
void PrintTo(const AbsurdCase& c, std::ostream* os) { *os << c.what; }

class Absurd : public ::testing::TestWithParam<AbsurdCase> {};

// Refused at once with the place and the reason, the earlier picture left
// as it was.
TEST_P(Absurd, IsRefusedAndTheEarlierPictureStays) {
  const AbsurdCase& c = GetParam();
  Scratch dir;
  dir.write("good", one_set_2d());
  ToolResult first = run_program(kPlot, {"good", "-o", "out.png"}, dir, "");
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string earlier = dir.read("out.png");
  c.write(dir);
  std::vector<std::string> args{"bad", "-o", "out.png"};
  if (!c.args.empty() && c.args.front() == "--series") args = {"--series", "bad", "-o", "out.png"};
  for (const std::string& a : c.args)
    if (a != "--series") args.push_back(a);
  const auto start = std::chrono::steady_clock::now();
  ToolResult r = run_program(kPlot, args, dir, "");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("out.png"), earlier);
  EXPECT_LT(seconds, 10) << "refused only after " << seconds << " s";
  for (const auto& [name, bytes] : contents(dir.path())) EXPECT_NE(name[0], '.') << name;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Absurd,
    ::testing::Values(
        AbsurdCase{"band at 999999 Hz",
                   [](const Scratch& d) { d.write("bad", overwrite_line_start(one_set_2d(), 2, "999999")); },
                   {}, 1, "bad: the set 95110100 of line 1: band frequency 1 is 999999 Hz, outside the 0 to 10 Hz"},
        AbsurdCase{"band at 0 Hz",
                   [](const Scratch& d) { d.write("bad", overwrite_line_start(one_set_2d(), 2, "0.0000")); },
                   {}, 1, "band frequency 1 is 0 Hz, outside the 0 to 10 Hz"},
        AbsurdCase{"bands decreasing",
                   [](const Scratch& d) { d.write("bad", overwrite_line_start(one_set_2d(), 18, "0.0600")); },
                   {}, 1,
                   "band frequency 3 (0.05 Hz) does not lie above the one before it (0.06 Hz): the "
                   "frequencies must increase"},
        AbsurdCase{"bands repeated",
                   [](const Scratch& d) { d.write("bad", overwrite_line_start(one_set_2d(), 18, "0.0300")); },
                   {}, 1, "band frequency 2 (0.03 Hz) does not lie above the one before it (0.03 Hz)"},
        AbsurdCase{"model frequency 9999999",
                   [](const Scratch& d) { d.write("bad", overwrite_line_start(eng_30(), 2, "9999999.")); },
                   {"--shore", "340"}, 1,
                   "bad, its grid of model frequencies: model frequency 1 is 1e+07 Hz, outside the 0 to 10 Hz"},
        AbsurdCase{"model frequencies decreasing",
                   [](const Scratch& d) { d.write("bad", overwrite_line_start(eng_30(), 2, " 0.06000")); },
                   {"--shore", "340"}, 1, "model frequency 2 (0.05 Hz) does not lie above the one before it (0.06 Hz)"},
        AbsurdCase{"2-D stamp on 31 February", [](const Scratch& d) { d.write("bad", set_2d(95023118)); },
                   {}, 1, "bad line 1: the time stamp 95023118 is not a date and hour"},
        AbsurdCase{"2-D stamp at hour 24", [](const Scratch& d) { d.write("bad", set_2d(95110124)); },
                   {}, 1, "bad line 1: the time stamp 95110124 is not a date and hour"},
        AbsurdCase{"eng stamp at hour 24", [](const Scratch& d) { d.write("bad", eng_30(95110124)); },
                   {"--shore", "340"}, 1, "bad line 5: the time stamp 95110124 is not a date and hour"},
        AbsurdCase{"row on 31 February",
                   [](const Scratch& d) {
                     d.write("bad", write_row(RowFixture{95, 2, 28, 0}) + "\n" + write_row(RowFixture{95, 2, 31, 0}) + "\n");
                   },
                   {"--series"}, 1, "bad line 2: columns 6-16 are not a date and hour"},
        AbsurdCase{"row at hour 24",
                   [](const Scratch& d) { d.write("bad", write_row(RowFixture{95, 11, 1, 24}) + "\n"); },
                   {"--series"}, 1, "bad line 1: columns 6-16 are not a date and hour"},
        AbsurdCase{"row in month 13",
                   [](const Scratch& d) {
                     d.write("bad", write_row(RowFixture{95, 12, 1, 0}) + "\n" + write_row(RowFixture{95, 13, 1, 0}) + "\n");
                   },
                   {"--series"}, 1, "bad line 2: columns 6-16 are not a date and hour"},
        AbsurdCase{"--time on 31 February", [](const Scratch& d) { d.write("bad", one_set_2d()); },
                   {"--time", "95023100"}, 2,
                   "--time 95023100: 1995-02-31 does not exist"},
        AbsurdCase{"--from at hour 25", [](const Scratch& d) { d.write("bad", one_set_2d()); },
                   {"--all", "pics", "--from", "95110125"}, 2, "--from 95110125: hour 25 does not exist (00 to 23)"},
        AbsurdCase{"--fmax beyond 10 Hz", [](const Scratch& d) { d.write("bad", one_set_2d()); },
                   {"--fmax", "1000"}, 2, "--fmax needs a frequency in Hz above 0 and at most 10"},
        AbsurdCase{"NetCDF frequencies decreasing",
                   [](const Scratch& d) { write_nc(d, [](NcFixture& f) { std::swap(f.freq[4], f.freq[5]); }); },
                   {}, 1, "bad, its variable freq: frequency 6 (0.07 Hz) does not lie above the one before it"},
        AbsurdCase{"NetCDF frequency of 50 Hz",
                   [](const Scratch& d) { write_nc(d, [](NcFixture& f) { f.freq.back() = 50; }); },
                   {}, 1, "frequency 38 is 50 Hz, outside the 0 to 10 Hz"},
        AbsurdCase{"NetCDF directions uneven",
                   [](const Scratch& d) { write_nc(d, [](NcFixture& f) { f.dir[10] = 26; }); },
                   {}, 1, "bad: direction 11 is 26 degrees; the 144 directions must go round the circle in even"},
        AbsurdCase{"NetCDF direction beyond 360",
                   [](const Scratch& d) { write_nc(d, [](NcFixture& f) { f.dir.back() = 400; }); },
                   {}, 1, "bad: direction 144 is 400 degrees, outside 0 to 360"},
        AbsurdCase{"NetCDF hour in 2060",
                   [](const Scratch& d) {
                     write_nc(d, [](NcFixture& f) { f.times = {seconds_since_1970(2060, 1, 1, 0)}; });
                   },
                   {}, 1, "bad: time 1 lies outside the years 1950-2049"},
        AbsurdCase{"NetCDF density in other units",
                   [](const Scratch& d) { write_nc(d, [](NcFixture& f) { f.efth_units = "m2 s"; }); },
                   {}, 1, "bad is a NetCDF file, but not the tool's spectrum export: efth is in 'm2 s'"},
        AbsurdCase{"NetCDF time in days",
                   [](const Scratch& d) { write_nc(d, [](NcFixture& f) { f.time_units = "days since 1970-01-01"; }); },
                   {}, 1, "its time is in 'days since 1970-01-01', not in seconds since 1970-01-01"},
        AbsurdCase{"NetCDF without efth",
                   [](const Scratch& d) {
                     int id = 0, dim = 0, var = 0;
                     nc_create((d / "bad").c_str(), NC_CLOBBER, &id);
                     nc_def_dim(id, "time", 3, &dim);
                     nc_def_var(id, "spectral_wave_density", NC_FLOAT, 1, &dim, &var);
                     nc_close(id);
                   },
                   {}, 1, "bad is a NetCDF file, but not the tool's spectrum export: it has no dimension 'freq'"},
        AbsurdCase{"NetCDF cut short",
                   [](const Scratch& d) {
                     write_nc(d, [](NcFixture&) {});
                     const std::string bytes = d.read("bad");
                     d.write("bad", bytes.substr(0, bytes.size() / 2));
                   },
                   {}, 1, "cannot read bad as NetCDF: NetCDF: "}),
    [](const ::testing::TestParamInfo<AbsurdCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// ---- messages show what they were given, escaped ---------------------------------

TEST(Messages, BadInputIsShownEscaped) {
  Scratch dir;
  dir.write("ring\x01" "bell", "hello\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"ring\x01" "bell", "-o", "out.png"}, 1, "ring\\x01bell is not a spectrum or series file"},
      {{"no\x1b[31mfile", "-o", "out.png"}, 1, "cannot open no\\x1b[31mfile: no such file"},
      {{"ring\x01" "bell", "-o", "out\x7f.jpg"}, 2, "the output name 'out\\x7f.jpg' must end in"},
      {{"ring\x01" "bell", "-o", "out.png", "--time", "95\n1101"}, 2, "--time 95\\x0a1101: accepted"},
      {{"ring\x01" "bell", "-o", "out.png", "--\xff"}, 2, "unknown flag --\\xff"},
  };
  for (const Case& c : cases) {
    ToolResult r = run_program(kPlot, c.args, dir, "");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // One line of message (and the pointer to --help for the command line).
    for (char ch : r.err) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << r.err;
  }
}

// ---- the memory of --all ------------------------------------------------------

TEST(AllMemory, DrawingThreadsAreBoundedByTheProcessorsAndTheMemory) {
  struct Case {
    unsigned asked, processors;
    int width;
    unsigned threads;
  };
  const Case cases[] = {
      // 768 MiB over 13.2 MB a picture of 1000 px: 61; of 3000 px, 6.
      {256, 15, 1000, 15}, {4, 15, 1000, 4},  {256, 0, 1000, 1},  {256, 64, 1000, 61},
      {256, 64, 6000, 1},  {256, 64, 3000, 6}, {1, 1, 400, 1},     {0, 8, 1000, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bp::drawing_threads(c.asked, c.processors, c.width), c.threads)
        << c.asked << " asked, " << c.processors << " processors, " << c.width << " px";
}

// --jobs 256 on a long file: the run draws as many at once as the machine
// can, says so, and its peak memory stays small (it was about 1 GB resident
// and 10 GB of address space). Outside the sanitizer build the address
// space is held to 2 GB as well.
TEST(AllMemory, ALargeJobsAsksForLittleMemory) {
  Scratch dir;
  dir.write("long.eng", long_eng(200));
  Limits limits;
#if !defined(__SANITIZE_ADDRESS__)
  limits.address_space_bytes = 2L << 30;
#endif
  Child child(kPlot, {"long.eng", "--shore", "340", "--all", "pics", "--jobs", "256"}, dir, limits);
  ToolResult r = child.wait();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(visible(dir / "pics"), 200u);
  EXPECT_NE(r.err.find("drawn at a time (--jobs 256: the processors and the memory allow no more)"),
            std::string::npos)
      << r.err;
  const long limit_kb =
#if defined(__SANITIZE_ADDRESS__)
      1024 * 1024;
#else
      300 * 1024;
#endif
  EXPECT_LT(child.peak_kb(), limit_kb) << "peak resident memory " << child.peak_kb() << " kB";
  RecordProperty("peak_kb", std::to_string(child.peak_kb()));
  std::printf("--all --jobs 256, 200 pictures: peak resident memory %ld kB\n", child.peak_kb());
}

}  // namespace
}  // namespace buoyspec::testing::plot
