// The console dialogue, end to end: every prompt, echo and summary line of a
// run, for each output option, and the files each option opens.

#include <gtest/gtest.h>

#include <string>

#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::run_buoyspec;
using testing::Scratch;

// The prompts shared by all the runs here, up to the question for the output option; what follows
// depends on the answer. The text is compared byte for byte, so blanks at the ends of lines count,
// and the typed answers do not appear in it.
const std::string kHead =
    " Type in an NDBC buoy CD-ROM filename\n"
    "         (e.g., 46042_95.11)\n"
    " Type starting time stamp (yymmddhh or 0)\n"
    " Type ending time stamp (yymmddhh or 99999999)\n"
    "  \n"
    " Type the time interval (hr) for the output data\n"
    "      (e.g., 3 for 0 3 6 9 12 15 18 21 hr result\n"
    "             6 for 0 6 9 12 18 hr result        \n"
    "             0 for writing out all of the result\n"
    "  \n"
    " Type 1 to write a full 2-D spectral file\n"
    "   or 2 to write a Quorvane spectral file\n"
    "   or 0 to skip:\n"
    "  \n";

// Asked for option 2 only, after the output files have been listed. The five answers are read in
// this order: shoreline, buoy depth, grid depth, wind and frequency set.
const std::string kGridQuestions =
    "  \n"
    " Type the local shoreline orientation (y-axis)\n"
    " in polar coordinates (deg, positive from North\n"
    " covering the sea, e.g., 180 deg for St Marys,\n"
    " Entrance, FL/GA)\n"
    "  \n"
    " Type the offshore NDBC buoy depth (m)\n"
    "  \n"
    " Type the seaward grid boundary depth (m)\n"
    "  \n"
    " Type 1 to include wind data in the Quorvane file\n"
    "      0 to skip\n"
    " Type 1 to select 30 frequencies: .04, .05, .., 0.33\n"
    "        (3 to 25 sec, for general ocean wave growth)\n"
    "      2 to select 40 frequencies: .06, .07, .., 0.45\n"
    "        (2.2 to 17 sec, for full-plane GOM wind sea)\n"
    "      3 to select 42 frequencies: .04, .05, .., 0.45\n"
    "        (2.2 to 25 sec, for full-plane sea with bay)\n";

// An archive of one hour without spectral lines.
std::string one_hour() {
  // At 12:45 the record counts for the next hour, which is why the summary has 95110113 and the
  // row in the wave file shows hour 13.
  testing::Stamp t{95, 11, 1, 12, 45};
  return testing::join_lines(
      {testing::a_line(46042, t, 0), testing::b_line(46042, t)});
}

// Depends on the record from one_hour() and not on the output option, so the tests that compare a
// whole run share it. Changing the station or the time there means changing it here.
const std::string kSummary = testing::summary_text(46042, 95110113, 99130000);

TEST(Dialogue, OptionZero) {
  Scratch dir;
  dir.write("46042_95.11", one_hour());
  // One answer to a line: archive, start, end, interval, option, output name. The 0 and 99999999
  // leave the window open at both ends.
  auto r = run_buoyspec(dir, "46042_95.11\n0\n99999999\n0\n0\nrun.out\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kHead +
                       " Type output full-plane wave filename (*.out)\n"
                       "  \n"
                       " *** Output NDBC full-plane wave parameter file\n"
                       "     run.out                       \n" +
                       kSummary);
  // The file holds this single row and no heading.
  EXPECT_EQ(dir.read("run.out"), "   0 95 11  1 13   1.50   8.3   6.1  270.   7.5  245.\n");
}

TEST(Dialogue, OptionOne) {
  Scratch dir;
  dir.write("46042_95.11", one_hour());
  // The name typed is the spectrum's, and the wave file's name is derived from it. No grid
  // questions follow, so the input ends with the name.
  auto r = run_buoyspec(dir, "46042_95.11\n0\n99999999\n0\n1\nrun1.eng\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHead +
                       " Type output spectrum filename (*.eng)\n"
                       "  \n"
                       " *** Output NDBC full-plane wave parameter file\n"
                       "     run1.out                      \n"
                       " *** Output full-plane 2-D wave spectral file\n"
                       "     run1.eng                      \n" +
                       kSummary);
  EXPECT_TRUE(dir.exists("run1.out"));
  // The spectral file is made even though the archive has no spectral lines.
  EXPECT_TRUE(dir.exists("run1.eng"));
  EXPECT_FALSE(dir.exists("run1.txt"));
  EXPECT_FALSE(dir.exists("run1.dat"));
}

TEST(Dialogue, OptionTwo) {
  Scratch dir;
  dir.write("46042_95.11", one_hour());
  // After the file name come the grid answers: shoreline 180, buoy depth 20, grid depth 10, wind 1
  // and frequency set 1.
  auto r = run_buoyspec(dir, "46042_95.11\n0\n99999999\n0\n2\nrun1.eng\n180\n20\n10\n1\n1\n");
  EXPECT_EQ(r.status, 0);
  // An archive without spectral lines yields a warning, not an error: the status stays 0 and all
  // four files are still made. The warning goes to the error stream, so the dialogue compared next
  // is not disturbed by it.
  EXPECT_EQ(r.err, "buoyspec: warning: the run made no spectral set: run1.eng holds no spectrum\n");
  EXPECT_EQ(r.out, kHead +
                       " Type output spectrum filename (*.eng)\n"
                       "  \n"
                       " *** Output NDBC full-plane wave parameter file\n"
                       "     run1.out                      \n"
                       " *** Output Quorvane parameter file\n"
                       "     run1.txt                      \n"
                       "     Output Quorvane spectrum file\n"
                       "     run1.eng                      \n"
                       "     Output half-plane parameter file\n"
                       "     run1.dat                      \n" +
                       kGridQuestions + kSummary);
  for (const char* name : {"run1.out", "run1.txt", "run1.eng", "run1.dat"})
    EXPECT_TRUE(dir.exists(name)) << name;
}

// An option outside 0 to 2 still asks for a spectrum name, unlike 0, but uses it only to derive
// the name of the wave file. The spectrum itself is neither listed nor created.
TEST(Dialogue, OtherOptionsWriteOnlyTheWaveParameterFile) {
  for (const char* option : {"3", "-1"}) {
    SCOPED_TRACE(option);
    Scratch dir;
    dir.write("46042_95.11", one_hour());
    auto r = run_buoyspec(dir, std::string("46042_95.11\n0\n99999999\n0\n") + option +
                                   "\nrun1.eng\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kHead +
                         " Type output spectrum filename (*.eng)\n"
                         "  \n"
                         " *** Output NDBC full-plane wave parameter file\n"
                         "     run1.out                      \n" +
                         kSummary);
    EXPECT_TRUE(dir.exists("run1.out"));
    EXPECT_FALSE(dir.exists("run1.eng"));
  }
}

struct NameCase {
  const char* feng;
  const char* out;  // derived *.out name as echoed (30 characters)
};

TEST(Dialogue, DerivedNames) {
  // The echoed name fills a field of 30 characters, so short names carry blanks up to that width.
  // The 26 letters with .out come to exactly 30 and leave none.
  const NameCase cases[] = {
      {"run.eng.bak", "run.out.bak                   "},
      {"a.b", "a.out                         "},
      {"abcdefghijklmnopqrstuvwxyz.eng", "abcdefghijklmnopqrstuvwxyz.out"},  // '.' at 27
      {"run1", "run1.out                      "},  // no '.': appended
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz.out"},
      {"sub/run1.eng", "sub/run1.out                  "},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.feng);
    Scratch dir;
    // Made before the run so that sub/run1.out has a folder to go into; the other rows do not use
    // it.
    std::filesystem::create_directory(dir / "sub");
    dir.write("46042_95.11", one_hour());
    // Option 3 keeps each run short: the wave name is derived from the typed one, and no grid
    // questions need answers.
    auto r = run_buoyspec(dir, std::string("46042_95.11\n0\n99999999\n0\n3\n") + c.feng + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The search includes the indent and the line end, so the padding must match too, not just the
    // name.
    EXPECT_NE(r.out.find(std::string("     ") + c.out + "\n"), std::string::npos) << r.out;
  }
}

TEST(Dialogue, NameIsCutToThirtyCharacters) {
  Scratch dir;
  dir.write("46042_95.11", one_hour());
  // 26 letters and 4 digits make 30 characters. The run is given 35, and the last five, 56789,
  // must be dropped.
  std::string fout = "abcdefghijklmnopqrstuvwxyz1234";
  auto r = run_buoyspec(dir, "46042_95.11\n0\n99999999\n0\n0\n" + fout + "56789\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("     " + fout + "\n"), std::string::npos);
  // Checks that the cut applies to the file that is opened and not only to the echoed name.
  EXPECT_TRUE(dir.exists(fout));
}

TEST(Dialogue, IntervalZeroIsEveryHour) {
  Scratch dir;
  std::string archive;
  // Three records an hour apart, so an interval that skipped hours would show up as missing rows.
  for (int hh = 0; hh < 3; ++hh) {
    testing::Stamp t{95, 11, 1, hh, 0};
    archive += testing::join_lines({testing::a_line(46042, t, 0), testing::b_line(46042, t)});
  }
  dir.write("46042_95.11", archive);
  // The two runs share a folder and an archive but write to different names, so that both results
  // are there to compare.
  auto r0 = run_buoyspec(dir, "46042_95.11\n0\n99999999\n0\n0\nzero.out\n");
  auto r1 = run_buoyspec(dir, "46042_95.11\n0\n99999999\n1\n0\none.out\n");
  EXPECT_EQ(r0.status, 0);
  EXPECT_EQ(r1.status, 0);
  // Counting the rows first keeps the comparison below from passing on two empty files.
  EXPECT_EQ(testing::split_lines(dir.read("zero.out")).size(), 3u);
  EXPECT_EQ(dir.read("zero.out"), dir.read("one.out"));
}

}  // namespace
}  // namespace buoyspec
