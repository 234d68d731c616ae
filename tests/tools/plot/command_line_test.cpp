// The command line and the errors: usage mistakes exit with 2, files that
// cannot be read or are of the wrong kind with 1, and neither leaves a
// picture behind.
#include <gtest/gtest.h>

#include "options.hpp"
#include "plot_fixtures.hpp"
#include "support/readme_options.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

// Runs the built plotter as a separate program on small input files and compares its exit status,
// standard output and standard error with what is expected. The fixture Files writes the inputs,
// sound and damaged, and its run() starts the program on them. Errors adds a table row to that
// fixture: one test body serves two tables, mistakes in the command line and faults in the data.
// The remaining tests use Files directly for runs that must succeed. Messages are matched by a
// fragment, but several fragments hold line and column numbers, so a change to an input's layout
// can break a row of the table.
const std::string kPlot = BUOYSPEC_PLOT_EXE;

TEST(ReadmeOptions, Plotter) {
  expect_readme_options(buoyspec::plot::program(), "tools/plot/README.md");
}

// `text` with the start of line `number` (1-based) overwritten by `start`.
std::string overwrite_line_start(std::string text, int number, const std::string& start) {
  std::size_t at = 0;
  for (int l = 1; l < number; ++l) at = text.find('\n', at) + 1;
  // As many characters go out as come in, so the later columns and line numbers stay put and the
  // message can name an exact place. `start` must fit in its line, or it would overwrite the line
  // break.
  text.replace(at, start.size(), start);
  return text;
}

// One file of each kind in a scratch directory.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stamps read yymmddhh: 1995-11-01 at 00 h and 01 h. The Data table relies on both, and on
    // 95110102 being absent.
    Set2dFixture s1 = empty_2d_set(95110100), s2 = empty_2d_set(95110101);
    add_2d_peak(s1, 250, 0.1, 10);
    add_2d_peak(s2, 250, 0.1, 10);
    const std::string full = write_2d({s1, s2});
    dir.write("full2d", full);
    // Cut at the end of a line in the second set; and in the middle of one.
    dir.write("truncated2d", full.substr(0, full.find('\n', full.size() * 2 / 3) + 1));
    dir.write("cut_mid_line", full.substr(0, full.size() * 2 / 3 + 20));
    // The second band's frequency unreadable; a continuation line that does
    // not begin with the layout's blanks.
    dir.write("bad_freq2d", overwrite_line_start(full, 18, "0.04x0"));
    // Only two of the six leading blanks are overwritten, which is enough for the line to be
    // refused.
    dir.write("bad_indent2d", overwrite_line_start(full, 3, "xx"));
    // The same grid goes to add_eng_peak and write_eng, and its 30 frequencies must match the 30
    // given to empty_eng_block.
    const auto freq = model_frequencies(30);
    EngBlockFixture b = empty_eng_block(95110100, 30);
    add_eng_peak(b, freq, 0, 0.1, 5);
    dir.write("half", write_eng(freq, {b}));
    std::string bad_half = write_eng(freq, {b});
    bad_half.replace(bad_half.find("    0.00000", 200), 11, "    0.0x000");
    dir.write("bad_half", bad_half);
    dir.write("rows", write_row(RowFixture{}) + "\n" + write_row(RowFixture{}) + "\n");
    dir.write("bad_date_rows",
              write_row(RowFixture{}) + "\n" + write_row(RowFixture{95, 11, 31, 0}) + "\n");
    dir.write("table", write_table({95110100}));
    dir.write("archive", "NDBC A46042 9511010000 38\n");
    dir.write("empty", "");
  }

  // File names in `args` are relative to the scratch directory, which is also where the tests look
  // for the pictures.
  ToolResult run(const std::vector<std::string>& args) {
    return run_program(kPlot, args, dir, "");
  }

  // GoogleTest makes a new fixture object for each test, so SetUp writes the whole set of files
  // again and a test may add its own.
  Scratch dir;
};

struct ErrorCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* message;  // a part of the message on standard error
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase; otherwise a failure prints the raw bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class Errors : public Files, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, ExitStatusAndMessage) {
  const ErrorCase& c = GetParam();
  ToolResult r = run(c.args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // The program's name must appear as well as the fragment, so a user can tell which tool
  // complained.
  EXPECT_NE(r.err.find("buoyspec-plot: "), std::string::npos);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_FALSE(dir.exists("out.png"));
  EXPECT_FALSE(dir.exists("out.svg"));
}

// The inputs named here exist and are sound, so the fault can only lie in the arguments. 951101000
// has nine digits, between the eight of yymmddhh and the ten of yyyymmddhh; 1e39 is a valid double
// but exceeds the largest float, about 3.4e38. The last row is a usage mistake although it depends
// on the kind of file: the same file is accepted once --shore is given.
INSTANTIATE_TEST_SUITE_P(
    Usage, Errors,
    ::testing::Values(
        ErrorCase{"no arguments", {}, 2, "no input file"},
        ErrorCase{"no output", {"full2d"}, 2, "-o OUT.png or --all DIR"},
        ErrorCase{"unknown option", {"full2d", "-o", "out.png", "--colour"}, 2,
                  "unknown flag --colour"},
        ErrorCase{"option without its value", {"full2d", "-o"}, 2, "-o needs a value"},
        ErrorCase{"picture format", {"full2d", "-o", "out.jpg"}, 2, "must end in .png, .svg or .pdf"},
        ErrorCase{"time stamp too long", {"full2d", "-o", "out.png", "--time", "951101000"}, 2,
                  "--time 951101000: accepted: yymmddhh, yyyymmddhh, yyyy-mm-dd"},
        ErrorCase{"time stamp letters", {"full2d", "-o", "out.png", "--time", "9511o100"}, 2,
                  "--time 9511o100: accepted: yymmddhh, yyyymmddhh, yyyy-mm-dd"},
        ErrorCase{"time given twice", {"full2d", "-o", "out.png", "--time", "95110100", "--time",
                  "95110101"}, 2, "--time is given twice"},
        ErrorCase{"shoreline not a number", {"half", "-o", "out.png", "--shore", "north"}, 2,
                  "--shore needs a number"},
        ErrorCase{"shoreline beyond single precision", {"half", "-o", "out.png", "--shore", "1e39"},
                  2, "--shore needs an orientation the tool can hold"},
        ErrorCase{"two inputs", {"full2d", "half", "-o", "out.png"}, 2, "one input file only"},
        ErrorCase{"-o with --all", {"full2d", "-o", "out.png", "--all", "pics"}, 2,
                  "exclude each other"},
        ErrorCase{"series options", {"--series", "rows", "-o", "out.png", "--log"}, 2,
                  "--series takes none of"},
        ErrorCase{"half-plane file without shoreline", {"half", "-o", "out.png"}, 2,
                  "give --shore DEG"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) {
      std::string name = info.param.what;
      // GoogleTest accepts only letters, digits and underscores in these names, so "no output"
      // becomes no_output. Names must be unique within the table: two `what` texts that differ
      // only in punctuation would clash.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Here the arguments are well formed and the file or the output place is at fault. The bad_half
// row passes --shore 0 because without a shoreline the run would end with status 2 before the
// density mattered.
INSTANTIATE_TEST_SUITE_P(
    Data, Errors,
    ::testing::Values(
        ErrorCase{"no such file", {"nothing", "-o", "out.png"}, 1, "cannot open nothing"},
        ErrorCase{"empty file", {"empty", "-o", "out.png"}, 1, "empty is empty"},
        ErrorCase{"spectral table", {"table", "-o", "out.png"}, 1,
                  "spectral table (*.txt): not a spectrum or series file"},
        ErrorCase{"spectral table as series", {"--series", "table", "-o", "out.png"}, 1,
                  "not a spectrum or series file"},
        ErrorCase{"archive", {"archive", "-o", "out.png"}, 1, "not a spectrum or series file"},
        ErrorCase{"rows without --series", {"rows", "-o", "out.png"}, 1, "draw it with --series"},
        ErrorCase{"2-D file as series", {"--series", "full2d", "-o", "out.png"}, 1,
                  "full-plane 2-D spectral file, not a series file"},
        ErrorCase{"half-plane file as series", {"--series", "half", "-o", "out.png"}, 1,
                  "half-plane spectrum file (*.eng), not a series file"},
        ErrorCase{"time stamp not in the file", {"full2d", "-o", "out.png", "--time", "95110102"},
                  1, "no set with the time stamp 95110102 in full2d (its sets run from 95110100 "
                     "to 95110101)"},
        ErrorCase{"set cut short", {"truncated2d", "-o", "out.png", "--time", "95110101"}, 1,
                  "ends before its 38 bands"},
        ErrorCase{"line cut short", {"cut_mid_line", "-o", "out.png", "--time", "95110101"}, 1,
                  "cut_mid_line line 813: a band line has 87 columns, this one 52"},
        ErrorCase{"unreadable density", {"bad_half", "-o", "out.png", "--shore", "0"}, 1,
                  "bad_half line 6: density in columns 2-11 is not a number"},
        ErrorCase{"unreadable band frequency", {"bad_freq2d", "-o", "out.png"}, 1,
                  "bad_freq2d line 18: band frequency in columns 1-6 is not a number"},
        ErrorCase{"continuation line not indented", {"bad_indent2d", "-o", "out.png"}, 1,
                  "bad_indent2d line 3: a band line must begin with 6 blanks"},
        ErrorCase{"row on a day past the end of its month",
                  {"--series", "bad_date_rows", "-o", "out.png"}, 1,
                  "bad_date_rows line 2: columns 6-16 are not a date and hour (yy mm dd hh, hour 0-23)"},
        ErrorCase{"output directory missing", {"full2d", "-o", "no/such/dir/out.svg"}, 1,
                  "cannot"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) {
      std::string name = info.param.what;
      // The prefixes Usage and Data keep the two tables apart, so a name has to be unique only
      // within its own table.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(Files, HelpAndVersion) {
  ToolResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage:"), std::string::npos);
  EXPECT_NE(help.out.find("--series"), std::string::npos);
  // Requested help goes to standard output and leaves standard error empty, the reverse of the
  // error cases.
  EXPECT_TRUE(help.err.empty());
  ToolResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can match only at index 0, so this tests that the output begins with the
  // program's name and a blank.
  EXPECT_EQ(version.out.rfind("buoyspec-plot ", 0), 0u) << version.out;
}

// The kind comes from the content: names that say otherwise change nothing.
TEST_F(Files, KindIsTakenFromTheContentNotTheName) {
  // A real *.eng file is refused under --series, so success in the first run shows that the ending
  // was not consulted.
  std::filesystem::copy_file(dir / "rows", dir / "looks_like.eng");
  std::filesystem::copy_file(dir / "full2d", dir / "looks_like.out");
  ToolResult a = run({"--series", "looks_like.eng", "-o", "a.png"});
  EXPECT_EQ(a.status, 0) << a.err;
  ToolResult b = run({"looks_like.out", "-o", "b.png"});
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_TRUE(dir.exists("a.png") && dir.exists("b.png"));
}

TEST_F(Files, AmbiguousWindFrameIsNamedOnStandardError) {
  const auto freq = model_frequencies(30);
  EngBlockFixture b = empty_eng_block(95110100, 30);
  add_eng_peak(b, freq, 0, 0.1, 5);
  b.wind_written_deg = 45;  // a grid angle or a compass one: the file cannot tell
  dir.write("calm", write_eng(freq, {b}));
  ToolResult r = run({"calm", "-o", "out.png", "--shore", "340"});
  // The doubt about the wind is a note and not an error: the status stays 0 although standard
  // error has text.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("read as grid angles"), std::string::npos) << r.err;
  // Same file and shoreline as before; only --wind-frame differs, so the missing note can be put
  // down to that option.
  ToolResult told = run({"calm", "-o", "out.png", "--shore", "340", "--wind-frame", "compass"});
  EXPECT_EQ(told.status, 0);
  EXPECT_EQ(told.err.find("read as grid angles"), std::string::npos) << told.err;
}

}  // namespace
}  // namespace buoyspec::testing::plot
