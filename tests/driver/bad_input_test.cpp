// Bad input of every kind: each stops the run with status 1 and a message on
// standard error that names the file (line, columns) or the answer; no
// summary is printed, the archive is untouched, and a refused dialogue
// empties no existing output file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

const std::string kPrecious = "an earlier run's result\n";

std::string good_archive() {
  std::string text;
  for (int hh = 0; hh < 3; ++hh) text += hour(46042, {95, 11, 1, hh, 0}, {500, 1000, 1500, 2000});
  return text;
}

struct BadCase {
  const char* name;
  std::string archive;   // written as "arch" unless empty and `no_archive`
  std::string answers;
  std::string message;   // expected standard error, after "buoyspec: "
  bool refused_dialogue; // the run stops before the first archive line
  const char* archive_name = "arch";
};

void check(const BadCase& c) {
  SCOPED_TRACE(c.name);
  Scratch dir;
  std::filesystem::create_directory(dir / "sub");
  dir.write(c.archive_name, c.archive);
  for (const char* name : {"run.out", "run.eng", "run.txt", "run.dat"}) dir.write(name, kPrecious);
  ToolResult r = run_buoyspec(dir, c.answers);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "buoyspec: " + c.message + "\n");
  EXPECT_EQ(r.out.find("station id number"), std::string::npos) << "summary after an error";
  EXPECT_EQ(dir.read(c.archive_name), c.archive) << "archive changed";
  if (c.refused_dialogue) {
    for (const char* name : {"run.out", "run.eng", "run.txt", "run.dat"})
      EXPECT_EQ(dir.read(name), kPrecious) << name << " emptied by a refused run";
  }
}

std::string replace_at(std::string text, std::size_t line_no, int col, const std::string& with) {
  std::vector<std::string> lines = split_lines(text);
  put_text(lines.at(line_no - 1), col, with);
  return join_lines(lines);
}

const std::string kOpt0 = "arch\n0\n99999999\n0\n0\nrun.out\n";

TEST(BadInput, ArchiveFields) {
  const std::string a = good_archive();
  // Line 2 is the first 'B' line, line 3 the first 'I' line, line 5 the first 'K' line.
  const BadCase cases[] = {
      {"letter in the air temperature", replace_at(a, 2, 31, "1x0"), kOpt0,
       "arch: line 2: columns 30-33: \" 1x0\" is not an integer", false},
      {"decimal point in the wind speed", replace_at(a, 2, 44, "7.5"), kOpt0,
       "arch: line 2: columns 43-46: \" 7.5\" is not an integer", false},
      {"sign after a digit in the pressure", replace_at(a, 2, 38, "1013-"), kOpt0,
       "arch: line 2: columns 38-42: \"1013-\" is not an integer", false},
      {"lone sign in a field read but not used", replace_at(a, 2, 103, "   -"), kOpt0,
       "arch: line 2: columns 103-106: \"   -\" is not an integer", false},
      {"letter in the station number", replace_at(a, 1, 11, "46O42"), kOpt0,
       "arch: line 1: columns 11-15: \"46O42\" is not an integer", false},
      {"letter in an 'A' band count", replace_at(a, 1, 62, " 4a"), kOpt0,
       "arch: line 1: columns 62-64: \" 4a\" is not an integer", false},
      {"letter in an 'I' ratio", replace_at(a, 3, 36, "  5x"), kOpt0,
       "arch: line 3: columns 36-39: \"  5x\" is not an integer", false},
      {"letter in a 'K' energy", replace_at(a, 5, 44, "    1e05"), kOpt0,
       "arch: line 5: columns 44-51: \"    1e05\" is not an integer", false},
      {"band count 4 on an 'I' line", replace_at(a, 3, 27, "4"), kOpt0,
       "arch: line 3: column 27: band count 4, but a 'I' line holds at most 3 bands", false},
      {"band count 6 on a 'K' line", replace_at(a, 5, 34, "6"), kOpt0,
       "arch: line 5: column 34: band count 6, but a 'K' line holds at most 5 bands", false},
      {"month 13", replace_at(a, 2, 19, "13"), kOpt0,
       "arch: line 2: columns 19-20: month 13 is not 1 to 12", false},
      {"month 0 on an 'A' line", replace_at(a, 1, 19, " 0"), kOpt0,
       "arch: line 1: columns 19-20: month 0 is not 1 to 12", false},
      {"NUL byte in a date field", replace_at(a, 2, 21, std::string("\0", 1)), kOpt0,
       "arch: line 2: columns 21-22: \"\\x001\" is not an integer", false},
      {"0xFF byte in a 'K' frequency", replace_at(a, 5, 35, "\xff"), kOpt0,
       "arch: line 5: columns 35-38: \"\\xff500\" is not an integer", false},
  };
  for (const BadCase& c : cases) check(c);
}

TEST(BadInput, ReadErrorKeepsTheRowsWrittenBefore) {
  Scratch dir;
  std::string archive = replace_at(good_archive(), 7, 31, "abc");  // second hour's 'B' line
  dir.write("arch", archive);
  ToolResult r = run_buoyspec(dir, kOpt0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(split_lines(dir.read("run.out")).size(), 1u);
}

TEST(BadInput, Answers) {
  const std::string a = good_archive();
  const BadCase cases[] = {
      {"letters for the start", a, "arch\nabc\n",
       "answer for the starting time stamp (istart): \"abc\" is not an integer", true},
      {"fraction for the interval", a, "arch\n0\n99999999\n1.5\n",
       "answer for the time interval (intv): \"1.5\" is not an integer", true},
      {"twenty digits for the option", a, "arch\n0\n99999999\n0\n12345678901234567890\n",
       "answer for the output option (iopt): \"12345678901234567890\" is not an integer", true},
      {"end of input at the archive name", a, "",
       "end of input before the answer for the archive file name (fin)", true},
      {"end of input at the end stamp", a, "arch\n0\n",
       "end of input before the answer for the ending time stamp (iend)", true},
      {"end of input at the file name", a, "arch\n0\n99999999\n0\n0\n",
       "end of input before the answer for the full-plane wave file name (fout)", true},
      {"blank file name", a, "arch\n0\n99999999\n0\n0\n   \n",
       "answer for the full-plane wave file name (fout) is blank", true},
      {"letters for the orientation", a, "arch\n0\n99999999\n0\n2\nrun.eng\nnorth\n",
       "answer for the shoreline orientation (shore): \"north\" is not a number within the range "
       "of a 32-bit real",
       true},
      {"end of input at the frequency set", a, "arch\n0\n99999999\n0\n2\nrun.eng\n180\n20\n10\n1\n",
       "end of input before the answer for the frequency set (ifreq)", true},
      {"letters for the wind flag", a, "arch\n0\n99999999\n0\n2\nrun.eng\n180\n20\n10\nyes\n",
       "answer for the wind flag (iwind): \"yes\" is not an integer", true},
  };
  for (const BadCase& c : cases) check(c);
}

TEST(BadInput, Files) {
  const std::string a = good_archive();
  const BadCase cases[] = {
      {"missing archive", a, "nothere\n",
       "cannot open archive file nothere: No such file or directory", true},
      {"archive is a directory", a, "sub\n",
       "cannot open archive file sub: it is a directory", true},
      {"output is the archive", a, "arch\n0\n99999999\n0\n0\narch\n",
       "output file arch (fout) is the archive file arch (fin); refusing to overwrite it", true},
      {"output is the archive by another path", a, "arch\n0\n99999999\n0\n0\nsub/../arch\n",
       "output file sub/../arch (fout) is the archive file arch (fin); refusing to overwrite it",
       true},
      {"derived name is the archive", a, "arch.out\n0\n99999999\n0\n1\narch.eng\n",
       "output file arch.out (fout) is the archive file arch.out (fin); refusing to overwrite it",
       true, "arch.out"},
      {"spectrum file named like its own *.out", a, "arch\n0\n99999999\n0\n1\nrun.out\n",
       "output files run.out (fout) and run.out (feng) are the same file", true},
      {"output in a missing directory", a, "arch\n0\n99999999\n0\n0\nnodir/run.out\n",
       "cannot create output file nodir/run.out (fout): No such file or directory", true},
      {"no room for the extension", a, "arch\n0\n99999999\n0\n2\nabcdefghijklmnopqrstuvwxyza.eng\n",
       "answer for the spectrum file name (feng): \"abcdefghijklmnopqrstuvwxyza.en\" leaves no "
       "room for a three-letter extension within 30 characters",
       true},
      {"no '.' and no room to append one", a, "arch\n0\n99999999\n0\n2\nabcdefghijklmnopqrstuvwxyza\n",
       "answer for the spectrum file name (feng): \"abcdefghijklmnopqrstuvwxyza\" has no \".\" and "
       "no room for an extension within 30 characters",
       true},
  };
  for (const BadCase& c : cases) check(c);
}

TEST(BadInput, UnreadableArchive) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Scratch dir;
  dir.write("arch", good_archive());
  ::chmod((dir / "arch").c_str(), 0);
  ToolResult r = run_buoyspec(dir, kOpt0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "buoyspec: cannot open archive file arch: Permission denied\n");
}

TEST(BadInput, FullDiskIsAnErrorNotASummary) {
  for (const char* answers : {"arch\n0\n99999999\n0\n0\n/dev/full\n"}) {
    Scratch dir;
    dir.write("arch", good_archive());
    ToolResult r = run_buoyspec(dir, answers);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "buoyspec: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(r.out.find("station id number"), std::string::npos);
  }
}

}  // namespace
}  // namespace buoyspec
