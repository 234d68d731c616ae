// Bad input of every kind: each stops the run with status 1 and a message on
// standard error that names the file (line, columns) or the answer; no
// summary is printed, the archive is untouched, and a refused dialogue
// empties no existing output file.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "formats/archive_lines.hpp"
#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

// An emptied, replaced or extended file no longer equals this text, so any change to an existing
// output shows.
const std::string kPrecious = "an earlier run's result\n";

std::string good_archive() {
  std::string text;
  for (int hh = 0; hh < 3; ++hh) text += hour(46042, {95, 11, 1, hh, 0}, {500, 1000, 1500, 2000});
  return text;
}

struct BadCase {
  // Not owned, so the text must outlive the case. Tests that build names keep them in a vector of
  // their own and set this pointer last.
  const char* name;
  std::string archive;   // written as `archive_name`
  // Standard input of the run, one answer a line in the order of the prompts. A text that stops
  // early is the end of the input.
  std::string answers;
  // Expected standard error, after "buoyspec: ". Empty: the run must succeed.
  std::string message;
  bool refused_dialogue; // the run stops before the first archive line
  const char* archive_name = "arch";
  // Symbolic links made in the scratch directory first: name, target.
  std::vector<std::pair<std::string, std::string>> links = {};
};

// Output names the cases use; each exists beforehand with an earlier run's
// result, unless the case uses the name for its archive or a link.
const char* const kOutputs[] = {"run.out", "run.eng", "run.txt", "run.dat",
                                "x.out",   "x.eng",   "x.txt",   "x.dat"};

// The regular files of a directory and their contents (links not followed).
std::map<std::string, std::string> regular_files(const Scratch& dir) {
  // Keyed by name, so that two listings compare equal whatever order the directory is read in.
  // Hidden files are listed too, which is how a leftover temporary file shows.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.symlink_status().type() == std::filesystem::file_type::regular)
      files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// Runs the program once in a fresh directory and checks the status, the messages and the files. An
// empty message asks for success with a summary, any other for status 1, exactly that message and
// no summary. The setup must be complete before the snapshot, and the snapshot taken before the
// run, so that the comparison at the end shows only what the run did.
void check(const BadCase& c) {
  SCOPED_TRACE(c.name);
  Scratch dir;
  // Serves as an archive name that is a directory, and as a detour to the archive in
  // 'sub/../arch'.
  std::filesystem::create_directory(dir / "sub");
  dir.write(c.archive_name, c.archive);
  for (const auto& [name, target] : c.links) std::filesystem::create_symlink(target, dir / name);
  // A name already in use is skipped. Writing to x.dat where it is a link to arch would overwrite
  // the archive through the link, and writing to the archive's own name would replace the input of
  // the case.
  for (const char* name : kOutputs) {
    bool taken = name == std::string(c.archive_name);
    for (const auto& link : c.links) taken = taken || link.first == name;
    if (!taken) dir.write(name, kPrecious);
  }
  const std::map<std::string, std::string> before = regular_files(dir);
  ToolResult r = run_buoyspec(dir, c.answers);
  if (c.message.empty()) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_warnings(r.err), "");
    EXPECT_NE(r.out.find("\n station id number = "), std::string::npos) << "no summary";
  } else {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(without_warnings(r.err), "buoyspec: " + c.message + "\n");
    // Shorter than the text looked for after a success, so that even the beginning of a summary is
    // noticed.
    EXPECT_EQ(r.out.find("station id number"), std::string::npos) << "summary after an error";
  }
  EXPECT_EQ(dir.read(c.archive_name), c.archive) << "archive changed";
  if (c.refused_dialogue) {
    // Files that existed are as they were, and no file is left behind:
    // the outputs staged at their prompts are removed.
    EXPECT_EQ(regular_files(dir), before);
  }
}

// Overwrites text from a column of a line, both counted from 1 as in the messages. Characters are
// replaced, not inserted, so the fields behind keep their columns. A replacement that runs past
// the end makes the line longer, and a line number out of range throws from at().
std::string replace_at(std::string text, std::size_t line_no, int col, const std::string& with) {
  std::vector<std::string> lines = split_lines(text);
  put_text(lines.at(line_no - 1), col, with);
  return join_lines(lines);
}

// Archive name, start, end, interval, option and output file. Option 0 asks for nothing more, so
// the dialogue is complete and the content of the archive decides the result.
const std::string kOpt0 = "arch\n0\n99999999\n0\n0\nrun.out\n";

// The message quotes the whole field, though a case may replace only a part of it: '1x0' at column
// 31 gives ' 1x0' in columns 30-33. Months and band counts that read as integers but are out of
// range have messages of their own. The dialogue has been accepted by then, so refused_dialogue is
// false.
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

TEST(BadInput, ReadErrorLeavesTheEarlierFilesAsTheyWere) {
  // The rows written before the error went to a hidden temporary file,
  // which the failed run removes; the earlier result is untouched.
  Scratch dir;
  std::string archive = replace_at(good_archive(), 7, 31, "abc");  // second hour's 'B' line
  dir.write("arch", archive);
  dir.write("run.out", kPrecious);
  ToolResult r = run_buoyspec(dir, kOpt0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.read("run.out"), kPrecious);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  // The order of a directory listing is not defined, hence the sort. Comparing the full list
  // catches a leftover file under any name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"arch", "run.out"}));
}

// The input ends with the refused answer, so a program that accepted it and read on would report
// the next answer as missing instead. The twenty digits are above the largest signed 64-bit
// integer, about 9.2e18, and must be refused, not wrapped to some other number.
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

// File names are limited to 30 characters: 27 letters and '.eng' make 31, so the message shows the
// name cut to '.en', where a derived extension needs three letters. Without a '.', 27 letters
// leave no room for the four characters to append. Files are compared by identity and not by
// spelling, so 'sub/../arch' is found to be arch.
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
  // In the case of the derived name, option 1 turns the answer arch.eng into a second output,
  // arch.out, which is the archive there.
  for (const BadCase& c : cases) check(c);
}

TEST(BadInput, UnreadableArchive) {
  // Permission bits do not hold back root, for whom the archive would open and the run succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Scratch dir;
  dir.write("arch", good_archive());
  ::chmod((dir / "arch").c_str(), 0);
  ToolResult r = run_buoyspec(dir, kOpt0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "buoyspec: cannot open archive file arch: Permission denied\n");
}

// A link at an output's name is replaced by the output; the file it pointed
// to is left alone.
TEST(BadInput, LinksAtOutputNamesAreReplacedNotFollowed) {
  // The answers that follow the spectrum file name with option 2: orientation, buoy depth, grid
  // depth, wind flag and frequency set.
  const std::string grid = "180\n20\n10\n1\n1\n";
  // With option 1 the answer names the spectrum file, and f.out is derived from it; option 2
  // derives f.txt and f.dat as well. The four cases put a link at each of these names in turn.
  const std::string opt1 = "arch\n0\n99999999\n0\n1\nf.eng\n";
  const std::string opt2 = "arch\n0\n99999999\n0\n2\nf.eng\n" + grid;
  struct Case {
    std::string answers;
    const char* link;
  } cases[] = {{opt1, "f.out"}, {opt1, "f.eng"}, {opt2, "f.txt"}, {opt2, "f.dat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Scratch dir;
    dir.write("arch", good_archive());
    dir.write("elsewhere", kPrecious);
    // The target is relative and is resolved from the directory of the link, so it means the file
    // 'elsewhere' beside it.
    std::filesystem::create_symlink("elsewhere", dir / c.link);
    ToolResult r = run_buoyspec(dir, c.answers);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("elsewhere"), kPrecious);
    // is_symlink() looks at the name itself. The check below is not enough alone, since it would
    // also pass by reading the old text through a link left in place.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / c.link));
    EXPECT_NE(dir.read(c.link), "");
  }
}

// /dev/full is a Linux device that opens normally and fails each write with ENOSPC. The fault
// therefore shows only when output is written out, after the dialogue has been accepted, and the
// program must notice it before it prints the summary.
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

// One hour of five bands: every field of every line type is read.
// Line 1 'A', 2 'B', 3 'I' (three bands), 4 'I' (two), 5 'K' (five bands).
std::string five_band_hour() {
  // Five bands fill the 'K' line, and the first three fill the first 'I' line, so each band slot
  // of those two lines holds a band that is in use.
  return hour(46042, {95, 11, 1, 0, 0}, {500, 1000, 1500, 2000, 2500});
}

struct Field {
  std::string name;
  // Counted from 1, as in the messages.
  int line;
  int column;  // first line column
  int width;
};

// The numeric fields of each line type, from the archive line tables: every
// one of them must stop the run when it does not read.
std::vector<Field> numeric_fields() {
  std::vector<Field> fields;
  // Takes only fields with the code Int, since the test expects the message for a text that is not
  // an integer.
  auto add = [&](int line, const std::string& type, std::span<const ArchiveField> table) {
    for (const ArchiveField& f : table)
      if (f.code == FieldCode::Int)
        fields.push_back({type + " " + std::string(f.name), line, f.column, f.width});
  };
  // The fields of a group repeat in each slot, and column_of() gives the column of a field within
  // one slot. An 'I' line thus lists each band field three times and a 'K' line five times.
  auto add_bands = [&](int line, const std::string& type, const BandGroup& group) {
    for (int slot = 0; slot < group.per_line; ++slot)
      for (const ArchiveField& f : group.fields)
        fields.push_back({type + " " + std::string(f.name), line, group.column_of(slot, f), f.width});
  };
  // Line 1 'A', 2 'B', 3 'I' (three bands), 5 'K' (five bands).
  for (const auto& [line, type] : {std::pair{1, "'A'"}, {2, "'B'"}, {3, "'I'"}, {5, "'K'"}})
    fields.push_back({std::string(type) + " station", line, Envelope::station.column,
                      Envelope::station.width});
  add(1, "'A'", ALine::read);
  add(2, "'B'", BLine::read);
  add(3, "'I'", ILine::read);
  add_bands(3, "'I'", ILine::bands);
  add(5, "'K'", KLine::read);
  add_bands(5, "'K'", KLine::bands);
  return fields;
}

// The text must not be longer than the width: the subtraction is unsigned and would wrap round to
// a huge count. The text 1.5 in a width of 4 becomes ' 1.5'.
std::string right_aligned(const std::string& text, int width) {
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Builds three cases for each listed field and runs the program once for each case. The fields
// come from the tables, so a numeric field added to one of them is tested without a change here.
TEST(BadInput, EveryNumericFieldOfEveryLineType) {
  const std::string a = five_band_hour();
  const std::vector<std::string> lines = split_lines(a);
  std::vector<BadCase> cases;
  std::vector<std::string> names;
  for (const Field& f : numeric_fields()) {
    // The field as it stands in the good line; columns count from 1, substr() from 0.
    const std::string original = lines.at(static_cast<std::size_t>(f.line - 1))
                                     .substr(static_cast<std::size_t>(f.column - 1),
                                             static_cast<std::size_t>(f.width));
    // A letter for the last digit, a decimal point, a sign after a digit (a
    // lone sign in a one-column field).
    std::string letter = original.substr(0, original.size() - 1) + "o";
    // Each bad text has exactly the width of the field, so that no neighbour is touched and the
    // message can be built from it. Four columns get ' 1.5' and ' 1-5', two columns '1.' and '5-'.
    std::string point = right_aligned(f.width == 1 ? "." : f.width == 2 ? "1." : "1.5", f.width);
    std::string sign = right_aligned(f.width == 1 ? "+" : f.width == 2 ? "5-" : "1-5", f.width);
    for (const std::string& bad : {letter, point, sign}) {
      names.push_back(f.name + " on line " + std::to_string(f.line) + " as \"" + bad + "\"");
      // The last column is the first plus the width less one, so a one-column field at 27 is
      // reported as 'columns 27-27'. The name is left empty until all names are stored.
      cases.push_back({"", replace_at(a, static_cast<std::size_t>(f.line), f.column, bad), kOpt0,
                       "arch: line " + std::to_string(f.line) + ": columns " +
                           std::to_string(f.column) + "-" +
                           std::to_string(f.column + f.width - 1) + ": \"" + bad +
                           "\" is not an integer",
                       false});
    }
  }
  // The pointers are taken once the vector of names has stopped growing. push_back() may move the
  // strings, and a short string can keep its characters inside itself, so a pointer taken earlier
  // could dangle.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].name = names[i].c_str();
    check(cases[i]);
  }
}

// The month stands in the same columns on each line type, but the band count does not: it is in
// column 27 of an 'I' line, at most 3, and in column 34 of a 'K' line, at most 5. The 9 is the
// greatest number its single column can hold.
TEST(BadInput, MonthsAndBandCountsOfEachLineType) {
  const std::string a = five_band_hour();
  const BadCase cases[] = {
      {"month 0 on the 'A' line", replace_at(a, 1, 19, " 0"), kOpt0,
       "arch: line 1: columns 19-20: month 0 is not 1 to 12", false},
      {"month 13 on the 'A' line", replace_at(a, 1, 19, "13"), kOpt0,
       "arch: line 1: columns 19-20: month 13 is not 1 to 12", false},
      {"month 0 on the 'B' line", replace_at(a, 2, 19, " 0"), kOpt0,
       "arch: line 2: columns 19-20: month 0 is not 1 to 12", false},
      {"month 0 on an 'I' line", replace_at(a, 3, 19, " 0"), kOpt0,
       "arch: line 3: columns 19-20: month 0 is not 1 to 12", false},
      {"month 13 on an 'I' line", replace_at(a, 3, 19, "13"), kOpt0,
       "arch: line 3: columns 19-20: month 13 is not 1 to 12", false},
      {"month 0 on a 'K' line", replace_at(a, 5, 19, " 0"), kOpt0,
       "arch: line 5: columns 19-20: month 0 is not 1 to 12", false},
      {"month 13 on a 'K' line", replace_at(a, 5, 19, "13"), kOpt0,
       "arch: line 5: columns 19-20: month 13 is not 1 to 12", false},
      {"band count 9 on an 'I' line", replace_at(a, 3, 27, "9"), kOpt0,
       "arch: line 3: column 27: band count 9, but a 'I' line holds at most 3 bands", false},
      {"band count 9 on a 'K' line", replace_at(a, 5, 34, "9"), kOpt0,
       "arch: line 5: column 34: band count 9, but a 'K' line holds at most 5 bands", false},
  };
  for (const BadCase& c : cases) check(c);
}

// A NUL byte needs a string built with a length, because a plain literal would end at it. The
// messages print such bytes as escapes, so 46, a NUL and 42 appear as '46\x0042'. The long line is
// refused at its first numeric field, the station number, and quoted only in those five columns.
TEST(BadInput, StrangeBytesAndLongLines) {
  const std::string a = five_band_hour();
  const std::string x100k(100000, 'x');
  const BadCase cases[] = {
      {"100,000 letters as the second line", replace_at(a, 2, 1, x100k), kOpt0,
       "arch: line 2: columns 11-15: \"xxxxx\" is not an integer", false},
      {"NUL byte in a station number", replace_at(a, 4, 13, std::string("\0", 1)), kOpt0,
       "arch: line 4: columns 11-15: \"46\\x0042\" is not an integer", false},
      {"0xFF byte in an 'I' band count", replace_at(a, 3, 27, "\xff"), kOpt0,
       "arch: line 3: columns 27-27: \"\\xff\" is not an integer", false},
      {"NUL bytes in an 'I' energy", replace_at(a, 3, 52, std::string("\0\0", 2)), kOpt0,
       "arch: line 3: columns 52-57: \"\\x00\\x00 500\" is not an integer", false},
  };
  for (const BadCase& c : cases) check(c);
}

// Input that is odd but not wrong: the run succeeds with the result of the
// plain archive.
TEST(BadInput, OddButValidArchives) {
  const std::string a = five_band_hour();
  std::string crlf;
  for (char ch : a) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  // The 120 columns in front keep their text, and 99,880 '#' after them bring the line to 100,000
  // characters.
  const std::string padded = replace_at(a, 2, 121, std::string(100000 - 120, '#'));
  // The length 21 is needed because the text holds a NUL, in column 10, the place of the line
  // type. The literal is in two parts because '\0' directly before '46' would be read as the
  // single octal escape '\046'.
  const std::string unknown_type = std::string("NDBC     \0" "46042 junk\n", 21) + a;
  const std::string opt1 = "arch\n0\n99999999\n0\n1\nrun.eng\n";
  struct Case {
    const char* name;
    std::string archive;
    std::string plain;  // the archive whose results the run must give
  } cases[] = {
      {"empty file", "", ""},
      {"only blank lines", "\n\n   \n\t\n", ""},
      {"CR LF line ends", crlf, a},
      {"a 'B' line of 100,000 characters", padded, a},
      {"NUL as the line type", unknown_type, a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty message makes check() expect success. Its scratch directory ends with the call, so
    // the results are compared in a separate pair of runs.
    BadCase odd{c.name, c.archive, opt1, "", false};
    check(odd);
    // Both runs get the same file names and the same answers, so everything they print can be
    // compared directly.
    Scratch dir, plain_dir;
    dir.write("arch", c.archive);
    plain_dir.write("arch", c.plain);
    ToolResult r = run_buoyspec(dir, opt1);
    ToolResult plain = run_buoyspec(plain_dir, opt1);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(dir.read("run.out"), plain_dir.read("run.out"));
    EXPECT_EQ(dir.read("run.eng"), plain_dir.read("run.eng"));
  }
}

// Every answer of the dialogue in turn replaced by letters, a fraction, 20
// digits, or cut off by the end of the input.
TEST(BadInput, EveryAnswer) {
  // The kind decides which bad texts are refused. As an archive name, none of the three exists; as
  // an output name, each is valid; as an integer, none is; and as a real number, only the letters
  // fail.
  enum Kind { Archive, Name, Int, Real };
  struct Answer {
    const char* what;
    Kind kind;
    const char* good;
  };
  // Listed in the order of the prompts, on which the input and the expected messages depend. The
  // eleven answers here and the six for option 0 give four cases each, 68 in all.
  const Answer opt2[] = {
      {"archive file name (fin)", Archive, "arch"},
      {"starting time stamp (istart)", Int, "0"},
      {"ending time stamp (iend)", Int, "99999999"},
      {"time interval (intv)", Int, "0"},
      {"output option (iopt)", Int, "2"},
      {"spectrum file name (feng)", Name, "run.eng"},
      {"shoreline orientation (shore)", Real, "180"},
      {"buoy depth (hbuoy)", Real, "20"},
      {"grid boundary depth (hgrid)", Real, "10"},
      {"wind flag (iwind)", Int, "1"},
      {"frequency set (ifreq)", Int, "3"},
  };
  const Answer opt0[] = {
      {"archive file name (fin)", Archive, "arch"},
      {"starting time stamp (istart)", Int, "0"},
      {"ending time stamp (iend)", Int, "99999999"},
      {"time interval (intv)", Int, "0"},
      {"output option (iopt)", Int, "0"},
      {"full-plane wave file name (fout)", Name, "run.out"},
  };
  const std::string a = good_archive();
  std::vector<BadCase> cases;
  std::vector<std::string> names;
  auto add = [&](const auto& answers, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const Answer& answer = answers[i];
      std::string before, after;
      // Collects the good answers around answer i, which is left out of both parts. For i = 2 of
      // option 0, `before` holds arch and 0, and `after` holds 0, 0 and run.out.
      for (std::size_t k = 0; k < n; ++k) (k < i ? before : after) += k == i ? "" : std::string(answers[k].good) + "\n";
      for (const std::string bad : {"abc", "1.5", "12345678901234567890"}) {
        // Stays empty where the bad text is a valid answer. The run must then succeed, for which
        // it needs the answers in `after`.
        std::string message;
        switch (answer.kind) {
          case Archive:
            message = "cannot open archive file " + bad + ": No such file or directory";
            break;
          case Name:
            break;  // any of these is a file name
          case Int:
            message = "answer for the " + std::string(answer.what) + ": \"" + bad +
                      "\" is not an integer";
            break;
          case Real:
            // Both 1.5 and the twenty digits, about 1.2e19, are within a 32-bit real, whose limit
            // is about 3.4e38.
            if (bad == "abc")
              message = "answer for the " + std::string(answer.what) +
                        ": \"abc\" is not a number within the range of a 32-bit real";
            break;
        }
        names.push_back(std::string(answer.what) + " as " + bad);
        cases.push_back({"", a, before + bad + "\n" + after, message, !message.empty()});
      }
      names.push_back(std::string(answer.what) + " cut off");
      // The input stops where answer i should begin; for the archive name it is empty.
      cases.push_back({"", a, before,
                       "end of input before the answer for the " + std::string(answer.what), true});
    }
  };
  add(opt2, std::size(opt2));
  add(opt0, std::size(opt0));
  // Depths below the shallowest, and an orientation far outside the circle.
  const char* depths[][2] = {{"0", "10"}, {"-5", "10"}, {"20", "0"}, {"20", "-5"}};
  for (const auto& d : depths) {
    // The buoy depth is the bad one when the grid depth is the good 10. The run stops at the buoy
    // depth in that case, so the input leaves the grid depth out.
    bool buoy = std::string(d[1]) == "10";
    names.push_back(std::string("depths ") + d[0] + " and " + d[1]);
    cases.push_back({"", a,
                     std::string("arch\n0\n99999999\n0\n2\nrun.eng\n180\n") + d[0] + "\n" +
                         (buoy ? "" : std::string(d[1]) + "\n") + "1\n3\n",
                     buoy ? "answer for the buoy depth (hbuoy): a depth must be at least 0.001 m"
                          : "answer for the grid boundary depth (hgrid): a depth must be at least 0.001 m",
                     true});
  }
  names.push_back("orientation 1e30");
  // 1e30 fits in a 32-bit real, so the answer is accepted, and the empty message asks for a
  // successful run.
  cases.push_back({"", a, "arch\n0\n99999999\n0\n2\nrun.eng\n1e30\n20\n10\n1\n3\n", "", false});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].name = names[i].c_str();
    check(cases[i]);
  }
}

// With option 2 one answer leads to four names, *.out, *.txt, *.eng and *.dat, and a clash of one
// with the archive or with another output is refused. A link counts as the file it points to, so
// x.dat linked to arch is the archive. The name y.out links to y.eng, which check() does not
// create, so that clash must be found without an existing file to compare.
TEST(BadInput, OutputNames) {
  const std::string a = good_archive();
  const std::string opt1 = "arch\n0\n99999999\n0\n1\n";
  const std::string opt2 = "arch\n0\n99999999\n0\n2\n";
  const std::string grid = "180\n20\n10\n1\n3\n";
  const BadCase cases[] = {
      // The archive.
      {"spectrum file is the archive", a, opt1 + "arch\n",
       "output file arch (feng) is the archive file arch (fin); refusing to overwrite it", true},
      {"table file is the archive", a, "x.txt\n0\n99999999\n0\n2\nx.eng\n" + grid,
       "output file x.txt (ftxt) is the archive file x.txt (fin); refusing to overwrite it", true,
       "x.txt"},
      {"parameter file is the archive", a, "x.dat\n0\n99999999\n0\n2\nx.eng\n" + grid,
       "output file x.dat (fdat) is the archive file x.dat (fin); refusing to overwrite it", true,
       "x.dat"},
      {"half-plane file is the archive", a, "x.eng\n0\n99999999\n0\n2\nx.eng\n" + grid,
       "output file x.eng (feng) is the archive file x.eng (fin); refusing to overwrite it", true,
       "x.eng"},
      {"link to the archive", a, opt2 + "x.eng\n" + grid,
       "output file x.dat (fdat) is the archive file arch (fin); refusing to overwrite it", true,
       "arch", {{"x.dat", "arch"}}},
      // Another output of the run.
      {"spectrum file named like the table", a, opt2 + "run.txt\n" + grid,
       "output files run.txt (ftxt) and run.txt (feng) are the same file", true},
      {"spectrum file named like the parameter file", a, opt2 + "run.dat\n" + grid,
       "output files run.dat (feng) and run.dat (fdat) are the same file", true},
      {"link to another output", a, opt1 + "x.eng\n",
       "output files x.out (fout) and x.eng (feng) are the same file", true, "arch",
       {{"x.out", "x.eng"}}},
      {"link to an output the run has yet to create", a, opt1 + "y.eng\n",
       "output files y.out (fout) and y.eng (feng) are the same file", true, "arch",
       {{"y.out", "y.eng"}}},
      {"names cut at a NUL byte", a, opt2 + std::string("r\0.eng\n", 7) + grid,
       "answer for the spectrum file name (feng): \"r\\x00.eng\" is not a file name (it holds a "
       "NUL byte)",
       true},
      {"archive name cut at a NUL byte", a, std::string("arch\0.x\n", 8),
       "answer for the archive file name (fin): \"arch\\x00.x\" is not a file name (it holds a "
       "NUL byte)",
       true},
      // A missing directory.
      {"spectrum file in a missing directory", a, opt1 + "nodir/run.eng\n",
       "cannot create output file nodir/run.out (fout): No such file or directory", true},
      {"half-plane files in a missing directory", a, opt2 + "nodir/run.eng\n" + grid,
       "cannot create output file nodir/run.out (fout): No such file or directory", true},
  };
  for (const BadCase& c : cases) check(c);
}

}  // namespace
}  // namespace buoyspec
