// The archive record loop on small fixture archives: time window and
// interval, conflicts and the end-of-run summary.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

struct LoopRun {
  ToolResult result;
  // Empty when the run left no run.out, as well as when the file has no rows.
  std::vector<std::string> rows;  // the *.out rows
  // The console after the dialogue (notices, conflicts, summary).
  std::string tail;
};

// Answers the tool's questions in the order it asks them: archive, start, end, interval, output
// option 0 and the output's name. Window bounds are stamps of year, month, day and hour, two
// digits each, so 95110112 is hour 12 of 1 November 95. The default bounds take in every such
// stamp.
LoopRun run_archive(const std::string& archive, int istart = 0, int iend = 99999999,
                    int intv = 0) {
  Scratch dir;
  dir.write("arch", archive);
  LoopRun run;
  run.result = run_buoyspec(dir, "arch\n" + std::to_string(istart) + "\n" + std::to_string(iend) +
                                     "\n" + std::to_string(intv) + "\n0\nrun.out\n");
  if (dir.exists("run.out")) run.rows = split_lines(dir.read("run.out"));
  // The dialogue ends where the tool repeats the output's name, padded with spaces. If that text
  // is not found, tail stays empty and the comparisons with a summary fail.
  std::string echo = "     run.out                       \n";
  std::size_t at = run.result.out.find(echo);
  if (at != std::string::npos) run.tail = run.result.out.substr(at + echo.size());
  return run;
}

// The arguments are the station, the stamp of the last header line taken and a third stamp. The
// third is 99130000 even for an empty archive, so that is its starting value, not something read
// from a line.
std::string summary(int station, int idi, int kstamp) { return summary_text(station, idi, kstamp); }

// The smallest hour that gives a row: an 'A' line announcing no bands and its 'B' line. Calls can
// be joined with + to make a longer archive.
std::string met_hour(const Stamp& t, const MetLine& m = {}) {
  return join_lines({a_line(46042, t, 0), b_line(46042, t, m)});
}

TEST(RecordLoop, EmptyArchive) {
  LoopRun run = run_archive("");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.tail, summary(0, 0, 99130000));
  EXPECT_TRUE(run.rows.empty());
}

TEST(RecordLoop, BlankLinesOnly) {
  LoopRun run = run_archive("\n\n   \n");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.tail, summary(0, 0, 99130000));
}

// With no 'A' line read, the stamp to compare with is still 0, which the message shows. The run
// ends with status 0 all the same, and the summary has the station and stamp of the 'B' line.
TEST(RecordLoop, BLineBeforeAnyALineIsAConflict) {
  LoopRun run = run_archive(join_lines({b_line(46042, {95, 11, 1, 12, 0})}));
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.tail,
            " id0, idi (conflict) =            0    95110112\n"
            " exit to 999 and stop the run\n" +
                summary(46042, 95110112, 99130000));
}

// The window starts at 95110200. If it were tested first, the 'B' line of 95110101 would be passed
// over and the run would go on to the 'A' line of 2 November without a conflict.
TEST(RecordLoop, StampConflictIsTestedBeforeTheWindow) {
  // The 'B' line lies before the window and disagrees with its 'A' line.
  std::string archive = join_lines({a_line(46042, {95, 11, 1, 0, 0}, 0),
                                    b_line(46042, {95, 11, 1, 1, 0}), a_line(46042, {95, 11, 2, 0, 0}, 0)});
  LoopRun run = run_archive(archive, 95110200);
  EXPECT_EQ(run.tail,
            " id0, idi (conflict) =     95110100    95110101\n"
            " exit to 999 and stop the run\n" +
                summary(46042, 95110101, 99130000));
}

// Hours 1, 2 and 3 give rows. Hour 4 ends the run, and its stamp is the one in the summary. If
// reading went on, the repeated hour 2 would add a fourth row.
TEST(RecordLoop, WindowBoundsAreInclusiveAndTheFirstLineBeyondEndsTheRun) {
  std::string archive;
  for (int hh = 0; hh < 6; ++hh) archive += met_hour({95, 11, 1, hh, 0});
  archive += met_hour({95, 11, 1, 2, 0});  // inside the window again, never reached
  LoopRun run = run_archive(archive, 95110101, 95110103);
  ASSERT_EQ(run.rows.size(), 3u);
  EXPECT_EQ(run.rows[0].substr(0, 17), "   0 95 11  1  1 ");
  EXPECT_EQ(run.rows[2].substr(0, 17), "   0 95 11  1  3 ");
  EXPECT_EQ(run.tail, summary(46042, 95110104, 99130000));
}

// An interval keeps the hours that are its multiples: 5 gives 0, 5, 10, 15 and 20, while 24 and 30
// leave only hour 0. The sign does not matter, and 0 keeps every hour, so its list is left empty
// and only the count of 24 is checked.
TEST(RecordLoop, Intervals) {
  struct Case {
    int intv;
    std::vector<int> hours;
  } cases[] = {{6, {0, 6, 12, 18}}, {5, {0, 5, 10, 15, 20}}, {24, {0}}, {30, {0}},
               {-6, {0, 6, 12, 18}}, {0, {}}};
  std::string archive;
  for (int hh = 0; hh < 24; ++hh) archive += met_hour({95, 11, 1, hh, 0});
  for (auto& c : cases) {
    SCOPED_TRACE(c.intv);
    LoopRun run = run_archive(archive, 0, 99999999, c.intv);
    std::vector<int> hours;
    // The hour is in columns 14 and 15 of the row, counted from 0; stoi skips the space before a
    // single digit.
    for (const std::string& row : run.rows) hours.push_back(std::stoi(row.substr(14, 2)));
    if (c.intv == 0)
      EXPECT_EQ(hours.size(), 24u);
    else
      EXPECT_EQ(hours, c.hours);
  }
}

// Years have two digits, so the first hour of 2000 has the stamp 00010100, which is 10100 as a
// number. That is below the start 99120100, so the hour gives no row, though its stamp still
// reaches the summary.
TEST(RecordLoop, AWindowCannotSpanTheCentury) {
  std::string archive = met_hour({99, 12, 31, 22, 0}) + met_hour({0, 1, 1, 0, 0});
  LoopRun run = run_archive(archive, 99120100);
  EXPECT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.tail, summary(46042, 10100, 99130000));
}

// 23:30 rounds up to the next hour, which here carries through the day and the month: 30 November
// becomes 1 December, hour 0, in the row and in the summary.
TEST(RecordLoop, MinuteRoundingDatesTheRow) {
  LoopRun run = run_archive(met_hour({95, 11, 30, 23, 30}));
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.rows[0].substr(0, 17), "   0 95 12  1  0 ");
  EXPECT_EQ(run.tail, summary(46042, 95120100, 99130000));
}

// The message gives the stamp of the 'I' line first and then that of the header lines, which is
// also the one left in the summary.
TEST(RecordLoop, SpectralLineOfAnotherHourIsAConflict) {
  Stamp t{95, 11, 1, 0, 0};
  std::string archive = met_hour(t) + join_lines({i_line(46042, {95, 11, 1, 1, 0}, {IBand{}})});
  LoopRun run = run_archive(archive);
  EXPECT_EQ(run.tail,
            " istamp, idi (conflict) =     95110101    95110100\n"
            " exit to 999 and stop the run\n" +
                summary(46042, 95110100, 99130000));
}

TEST(RecordLoop, TooManyIBandsIsAConflict) {
  Stamp t{95, 11, 1, 0, 0};
  std::vector<std::string> lines = {a_line(46042, t, 0), b_line(46042, t)};
  // Three bands a line: 33 lines make exactly 99, which is allowed, and the 34th goes past it.
  for (int i = 0; i < 34; ++i) lines.push_back(i_line(46042, t, {IBand{}, IBand{}, IBand{}}));
  LoopRun run = run_archive(join_lines(lines));
  EXPECT_EQ(run.tail, " icount2 > 99 (conflict)\n exit to 999 and stop the run\n" +
                          summary(46042, 95110100, 99130000));
}

TEST(RecordLoop, TooManyKBandsOfTheSetsStampIsAConflict) {
  Stamp t{95, 11, 1, 0, 0};
  std::vector<std::string> lines = {a_line(46042, t, 120), b_line(46042, t),
                                    i_line(46042, t, {IBand{}})};
  std::vector<KBand> five(5);
  // 20 lines of five make 100 bands, one more than allowed. The 'I' line above gives the set its
  // stamp, which these lines share.
  for (int i = 0; i < 20; ++i) lines.push_back(k_line(46042, t, five));
  LoopRun run = run_archive(join_lines(lines));
  EXPECT_EQ(run.tail, " icount4 > 99 (conflict)\n exit to 999 and stop the run\n" +
                          summary(46042, 95110100, 95110100));
}

TEST(RecordLoop, KLinesOfAnotherStampCountWithoutAConflict) {
  // 'K' lines of the previous hour's stamp are passed over, however many.
  Stamp t{95, 11, 1, 0, 0};
  std::vector<std::string> lines = {a_line(46042, t, 120), b_line(46042, t)};
  std::vector<KBand> five(5);
  // 150 bands, well over 99, yet no conflict. The lines carry the stamp of the 'A' and 'B' lines;
  // unlike the test above, no 'I' line comes before them.
  for (int i = 0; i < 30; ++i) lines.push_back(k_line(46042, t, five));
  LoopRun run = run_archive(join_lines(lines));
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.tail, summary(46042, 95110100, 95110100));
}

TEST(RecordLoop, PassedOverBLinesDoNotResetTheBandCounters) {
  // Hours whose 'B' line has neither waves nor wind keep adding their 'I'
  // bands to the same set until the count passes 99.
  MetLine none;
  // 999 and 9999 mark the wave height and the wind speed as missing.
  none.hsig = 999;
  none.ws = 9999;
  std::vector<std::string> lines;
  for (int hh = 0; hh < 3; ++hh) {
    Stamp t{95, 11, 1, hh, 0};
    lines.push_back(a_line(46042, t, 0));
    lines.push_back(b_line(46042, t, hh == 0 ? MetLine{} : none));
    // 36 bands an hour: 36, then 72, and the tenth line of the third hour makes 102. The conflict
    // therefore falls in hour 2, as the summary shows. If those 'B' lines reset the count, it
    // would never pass 36.
    for (int i = 0; i < 12; ++i) lines.push_back(i_line(46042, t, {IBand{}, IBand{}, IBand{}}));
  }
  LoopRun run = run_archive(join_lines(lines));
  EXPECT_EQ(run.tail, " icount2 > 99 (conflict)\n exit to 999 and stop the run\n" +
                          summary(46042, 95110102, 95110100));
}

// The text after the envelope of such a line is not parsed, and the hour around it still gives its
// row. The station in the summary is that of the last line, 54321.
TEST(RecordLoop, OtherLettersChangeOnlyTheStation) {
  Stamp t{95, 11, 1, 0, 0};
  std::string archive =
      join_lines({a_line(46042, t, 0), envelope('x', 12345) + "garbage that is never read",
                  b_line(46042, t), envelope('C', 54321)});
  LoopRun run = run_archive(archive);
  EXPECT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.tail, summary(54321, 95110100, 99130000));
}

TEST(RecordLoop, CarriageReturnsAndAMissingLastNewline) {
  Stamp t{95, 11, 1, 12, 45};
  std::string plain = met_hour(t);
  std::string crlf;
  for (const std::string& line : split_lines(plain)) crlf += line + "\r\n";
  // The two calls remove the last line's line feed and carriage return, so the archive ends right
  // after its last character.
  crlf.pop_back();
  crlf.pop_back();
  LoopRun a = run_archive(plain);
  LoopRun b = run_archive(crlf);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.tail, b.tail);
  // Two empty results would also be equal, so this makes sure there was a row to compare.
  ASSERT_EQ(a.rows.size(), 1u);
}

}  // namespace
}  // namespace buoyspec
