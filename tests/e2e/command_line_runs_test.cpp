// The tool run with flags: the same files as the dialogue given the same
// answers, the warnings of both modes, and batches of archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/run_files.hpp"
#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

#ifndef BUOYSPEC_GEN_EXE
#error "BUOYSPEC_GEN_EXE must name the generator"
#endif

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

// Flag-mode counterpart of run_buoyspec. Relative names in args are taken from dir, which is why
// the tests can read the outputs back through the same Scratch.
ToolResult run_flags(const Scratch& dir, const std::vector<std::string>& args) {
  return run_program(BUOYSPEC_EXE, args, dir, "");
}

// Takes args by value because it appends the output name to them. The ASSERT below ends only this
// helper when the generator fails, so the caller carries on without an archive and its own checks
// fail too.
void generate(const Scratch& dir, const std::string& name, std::vector<std::string> args) {
  args.push_back("-o");
  args.push_back(name);
  const ToolResult r = run_program(BUOYSPEC_GEN_EXE, args, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
}

// The regular files of a directory tree, by relative path, but the archive
// and the capture files of the test support.
std::map<std::string, std::string> outputs_of(const Scratch& dir) {
  // Sorted by relative path, so two trees compare equal whatever order the directory iterator
  // visits them in.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!e.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(e.path(), dir.path()).string();
    // The name is relative to the root, so this skips "arch" and dot files at the top level only.
    // A file left hidden inside a subfolder would still be listed and would show up as a
    // difference.
    if (name == "arch" || name[0] == '.') continue;
    files[name] = read_file(e.path());
  }
  return files;
}

// One run described twice. The answers follow the order of the questions: start, end, interval,
// option and output name, then for option 2 the shore orientation, buoy depth, grid depth, wind
// and frequency set. A new case must keep that order, while its flags may come in any order.
struct Equivalence {
  const char* name;
  std::vector<std::string> generator;
  std::string answers;  // after the archive name
  std::vector<std::string> flags;
};

// The sets of a run estimated and formatted on several threads: every
// file, the console and standard error the same as on one, in every option,
// with each estimator and with the exports; and a run that stops at an
// unreadable line midway says the same up to it.
TEST(CommandLineRuns, ThreadsChangeNoByte) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
  };
  const std::vector<std::string> boundary = {"--option", "2", "-o", "run.eng", "--shore", "340",
                                             "--buoy-depth", "100", "--grid-depth", "20", "--wind",
                                             "--frequencies", "3"};
  // The first list is copied, so the shared option 2 flags stay unchanged between cases.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"option 0", {"--option", "0", "-o", "run.out"}},
      {"option 1", {"--option", "1", "-o", "run.2d"}},
      {"option 1, exact", {"--option", "1", "-o", "run.2d", "--estimator", "exact"}},
      {"option 2", boundary},
      {"option 2, lygre-krogstad", with(boundary, {"--estimator", "lygre-krogstad"})},
      {"option 0, every export", {"--option", "0", "-o", "run.out", "--export", "netcdf,swan,csv", "--lat", "10", "--lon", "20"}},
      {"option 1, every export", {"--option", "1", "-o", "run.2d", "--export", "netcdf,swan,csv"}},
  };
  // The fixed seed matters: each run generates its own archive, and only identical archives let a
  // difference be blamed on the thread count.
  const std::vector<std::string> archive = {"--hours", "150", "--bands", "47", "--seed", "17",
                                            "--missing-rate", "0.2"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Index 0 holds the run with one thread, which is the reference, and index 1 the run with
    // seven.
    std::map<std::string, std::string> files[2];
    ToolResult runs[2];
    for (int t = 0; t < 2; ++t) {
      // A fresh directory for each run keeps one run's files from being taken for the other's. It
      // disappears at the end of the turn, so outputs are loaded and NetCDF files dumped before
      // then.
      const Scratch dir;
      generate(dir, "arch", archive);
      runs[t] = run_flags(dir, with(with(c.flags, {"-j", t == 0 ? "1" : "7"}), {"arch"}));
      files[t] = outputs_of(dir);
      // A NetCDF file as its data and attributes (its bytes follow the
      // blocks its chunks were compressed in), but the command line.
      for (auto& [name, contents] : files[t]) {
        if (!name.ends_with(".nc")) continue;
        const ToolResult dump = run_program(BUOYSPEC_NCDUMP, {name}, dir, "");
        ASSERT_EQ(dump.status, 0) << dump.err;
        // contents refers to the entry in the map, so the dump replaces the file's bytes there and
        // the comparison after the loop sees text only.
        contents.clear();
        // The recorded command line has to be dropped because the two runs differ in their -j
        // value.
        for (const std::string& l : split_lines(dump.out))
          if (l.find(":command_line = ") == std::string::npos) contents += l + "\n";
      }
    }
    EXPECT_EQ(runs[0].status, 0) << runs[0].err;
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(runs[1].err, runs[0].err);
    // Two empty maps would compare equal, so at least one file must exist for the next check to
    // mean anything.
    EXPECT_GE(files[0].size(), 1u);
    // Compared as a plain condition, so a failure does not print the whole contents of every file.
    EXPECT_TRUE(files[1] == files[0]);
  }
  // An unreadable field in the 100th line: the same transcript up to it,
  // the same message.
  ToolResult stopped[2];
  for (int t = 0; t < 2; ++t) {
    const Scratch dir;
    generate(dir, "whole", archive);
    std::vector<std::string> lines = split_lines(dir.read("whole"));
    // Index 99 is the 100th line. Six characters replace six, in columns 11 to 16, so the line
    // keeps its length and the fault is the unreadable text and not a shifted column.
    lines[99].replace(10, 6, "xx?xx!");
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    dir.write("arch", text);
    stopped[t] = run_flags(dir, {"--option", "1", "-o", "run.2d", "-j", t == 0 ? "1" : "7", "arch"});
  }
  EXPECT_EQ(stopped[0].status, 1) << stopped[0].err;
  EXPECT_NE(stopped[0].err.find("arch: line 100: "), std::string::npos) << stopped[0].err;
  EXPECT_EQ(stopped[1].status, stopped[0].status);
  EXPECT_EQ(stopped[1].out, stopped[0].out);
  EXPECT_EQ(stopped[1].err, stopped[0].err);
}

TEST(CommandLineRuns, FlagsWriteTheFilesTheDialogueWrites) {
  const std::vector<std::string> a38 = {"--hours", "60", "--seed", "3"};
  const std::vector<std::string> m40 = {"--hours", "60", "--bands", "47", "--minute", "40",
                                        "--seed", "5", "--anemometer", "38"};
  const std::vector<std::string> ionly = {"--hours", "40", "--no-k", "--seed", "7"};
  // The pairs also cross notations. The end 95110300 typed in the dialogue is 1995-11-03T00 as a
  // flag, and the start 95110112 is 1995110112. The answers 0 and 99999999 for the window, and 0
  // for the interval, match leaving those flags out.
  const Equivalence cases[] = {
      {"option 0", a38, "0\n99999999\n0\n0\nrun.out\n", {"--option", "0", "-o", "run.out"}},
      {"option 0, a window and an interval", a38, "95110206\n95110300\n3\n0\nw.out\n",
       {"--start", "95110206", "--end", "1995-11-03T00", "--interval", "3", "--option", "0", "-o",
        "w.out"}},
      {"option 1", a38, "0\n99999999\n0\n1\nrun1.eng\n", {"--option", "1", "-o", "run1.eng"}},
      {"option 1, minute 40, 47 bands, name with two dots", m40, "0\n99999999\n2\n1\nrun.eng.bak\n",
       {"--option", "1", "--interval", "2", "-o", "run.eng.bak"}},
      {"option 1, a name without a dot", ionly, "0\n99999999\n0\n1\nnoext\n",
       {"--option", "1", "-o", "noext"}},
      {"option 2", a38, "0\n99999999\n0\n2\nrun1.eng\n340\n100\n20\n1\n3\n",
       {"--option", "2", "-o", "run1.eng", "--shore", "340", "--buoy-depth", "100", "--grid-depth",
        "20", "--wind", "--frequencies", "3"}},
      {"option 2 into a folder, no wind, first frequency set", m40,
       "95110112\n95110212\n6\n2\nsub/a.b\n-20\n50\n10\n0\n1\n",
       {"--option", "2", "-o", "sub/a.b", "--shore", "-20", "--buoy-depth", "50", "--grid-depth",
        "10", "--no-wind", "--frequencies", "1", "--start", "1995110112", "--end",
        "1995-11-02T12", "--interval", "6"}},
      {"option 2, 'I'-only sets, second frequency set", ionly,
       "0\n99999999\n1\n2\nio.eng\n90.5\n30\n30\n1\n2\n",
       {"--option", "2", "-o", "io.eng", "--shore", "90.5", "--buoy-depth", "30", "--grid-depth",
        "30", "--wind", "--frequencies", "2", "--interval", "1"}},
  };
  for (const Equivalence& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dialogue, flags;
    // Both directories are prepared alike, including the folder that one case writes into. It is
    // created even where unused, which does no harm since outputs_of lists regular files only.
    for (const Scratch* d : {&dialogue, &flags}) {
      std::filesystem::create_directory(d->path() / "sub");
      generate(*d, "arch", c.generator);
    }
    const ToolResult a = run_buoyspec(dialogue, "arch\n" + c.answers);
    std::vector<std::string> args = c.flags;
    args.push_back("arch");
    const ToolResult b = run_flags(flags, args);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const auto files = outputs_of(dialogue);
    // Guards the comparison below against passing because neither run wrote anything.
    EXPECT_FALSE(files.empty());
    EXPECT_EQ(outputs_of(flags), files);
    // No prompts or echoes: what follows the dialogue's last question.
    ASSERT_LE(b.out.size(), a.out.size());
    // The shorter output must be the tail of the longer one: with 900 and 200 characters, the
    // comparison starts at 700. The size check above has to stop the test first, because a
    // negative difference would wrap to a huge offset and substr would throw.
    EXPECT_EQ(a.out.substr(a.out.size() - b.out.size()), b.out);
    EXPECT_EQ(b.out.find("Type "), std::string::npos);
    EXPECT_NE(b.out.find(" station id number = "), std::string::npos);
    // Standard error: the dialogue's, then the files written with their
    // sizes, in the order the run names them.
    EXPECT_EQ(without_written(b.err), a.err);
    const auto written = written_list(b.err);
    // Equal counts, together with the lookup of each path below, tie the reported list to the
    // files on disk.
    ASSERT_EQ(written.size(), files.size()) << b.err;
    // Returns the argument after the named flag. The flag must be present and followed by a value,
    // since the result of find is advanced without a check; each case gives both --option and -o.
    auto flag = [&c](const std::string& name) {
      return *(std::find(c.flags.begin(), c.flags.end(), name) + 1);
    };
    // The *.out file first: -o's name in option 0, derived from it otherwise.
    EXPECT_EQ(written.front().first,
              flag("--option") == "0" ? flag("-o") : derive_paths(flag("-o")).wave)
        << b.err;
    for (const auto& [path, size] : written) {
      // Must stop the test on a missing path, because files.at below would otherwise throw.
      ASSERT_TRUE(files.count(path)) << path;
      // The reported size is text, so it is checked against the real byte count for fit and not
      // for equality.
      EXPECT_TRUE(size_text_fits(size, files.at(path).size())) << path << " " << size;
    }
  }
}

// The estimator applies to every spectral output; the closed form, named or
// not, is the dialogue's to the byte.
TEST(CommandLineRuns, TheEstimatorAppliesToEverySpectralOutput) {
  Scratch dir;
  generate(dir, "arch", {"--hours", "30", "--bands", "47", "--seed", "11"});
  const std::vector<std::string> option2 = {"--option", "2", "--shore", "0", "--buoy-depth", "30",
                                            "--grid-depth", "20", "--wind", "--frequencies", "3"};
  // Runs the same estimator flags twice, for the full plane into name.2d and for the boundary
  // files into name.eng. The second run also leaves name.out, name.txt and name.dat, so one call
  // yields all five extensions compared below. Archive and directory are shared, so each call
  // needs a name of its own.
  auto run = [&](const std::string& name, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--option", "1", "-o", name + ".2d"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("arch");
    const ToolResult a = run_flags(dir, args);
    EXPECT_EQ(a.status, 0) << a.err;
    // Assigning the option 2 list discards the first command line, so none of its flags leak into
    // the second run.
    args = option2;
    args.push_back("-o");
    args.push_back(name + ".eng");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("arch");
    const ToolResult b = run_flags(dir, args);
    EXPECT_EQ(b.status, 0) << b.err;
  };
  run("plain", {});
  run("closed", {"--estimator", "closed-form"});
  run("exact", {"--estimator", "exact"});
  run("lk", {"--estimator", "lygre-krogstad"});
  // Naming the default estimator must change nothing, in any of the five files.
  for (const char* ext : {".2d", ".out", ".eng", ".txt", ".dat"}) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(dir.read(std::string("closed") + ext), dir.read(std::string("plain") + ext));
  }
  for (const char* name : {"exact", "lk"}) {
    SCOPED_TRACE(name);
    // The spectra change, the buoy's own *.out rows do not.
    for (const char* ext : {".2d", ".eng", ".txt", ".dat"})
      EXPECT_NE(dir.read(std::string(name) + ext), dir.read(std::string("plain") + ext)) << ext;
    EXPECT_EQ(dir.read(std::string(name) + ".out"), dir.read("plain.out"));
  }
}

TEST(CommandLineRuns, NamesAreNotCutInFlagMode) {
  Scratch dir;
  generate(dir, "arch", {"--hours", "4"});
  // The name has 41 characters, 37 of them before the dot. A cut at thirty would lose the
  // extension as well as the end of the stem, so both the given name and the derived *.out name
  // show whether it stayed whole.
  const std::string name = "a_name_of_more_than_thirty_characters.eng";
  const ToolResult r = run_flags(dir, {"--option", "1", "-o", name, "arch"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists(name));
  EXPECT_TRUE(dir.exists("a_name_of_more_than_thirty_characters.out"));
}

TEST(CommandLineRuns, QuietWritesNothingToStandardOutput) {
  Scratch dir;
  generate(dir, "arch", {"--hours", "4"});
  const ToolResult r = run_flags(dir, {"-q", "--option", "0", "-o", "x.out", "arch"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Four generated hours give four rows: -q silences the console but leaves the file as it would
  // be.
  EXPECT_EQ(split_lines(dir.read("x.out")).size(), 4u);
}

TEST(CommandLineRuns, UsageErrorsExitWithStatus2) {
  Scratch dir;
  const ToolResult r = run_flags(dir, {"--option", "5", "-o", "x.out", "arch"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // The complete text is compared, so a change in wording, in the accepted values or in the
  // pointer to --help needs a change here.
  EXPECT_EQ(r.err,
            "buoyspec: --option 5: accepted: 0, 1 or 2\n"
            "Try 'buoyspec --help' for more information.\n");
  const ToolResult help = run_flags(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this tests a prefix without searching
  // the rest of the help text.
  EXPECT_EQ(help.out.rfind("Usage: buoyspec", 0), 0u);
  const ToolResult version = run_flags(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("buoyspec ", 0), 0u);
}

// Every program of the project answers --help and --version alike, and
// refuses an unknown flag with status 2.
TEST(CommandLineRuns, EveryProgramHasHelpAndVersion) {
  struct Program {
    const char* path;
    const char* name;
  } programs[] = {{BUOYSPEC_EXE, "buoyspec"},
                  {BUOYSPEC_GEN_EXE, "buoyspec-gen"},
                  {BUOYSPEC_IMPORT_EXE, "buoyspec-import"},
                  {BUOYSPEC_PLOT_EXE, "buoyspec-plot"}};
  Scratch dir;
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    for (const char* flag : {"--help", "-h"}) {
      const ToolResult r = run_program(p.path, {flag}, dir, "");
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.out.find("Usage:"), std::string::npos);
      EXPECT_EQ(r.err, "");
    }
    for (const char* flag : {"--version", "-V"}) {
      const ToolResult r = run_program(p.path, {flag}, dir, "");
      EXPECT_EQ(r.status, 0);
      // The version is spelled out in full and shared by all four programs, so raising it in one
      // of them alone fails here.
      EXPECT_EQ(r.out, std::string(p.name) + " 1.0.0\n");
    }
    const ToolResult bad = run_program(p.path, {"--no-such-flag"}, dir, "");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    // Only the pointer is looked for here; the full wording of usage errors is compared in the
    // next test.
    EXPECT_NE(bad.err.find("Try '" + std::string(p.name) + " --help'"), std::string::npos) << bad.err;
  }
}

// The same usage errors give the same message form in every program:
// "PROGRAM: MESSAGE", the pointer to --help, exit status 2, nothing on
// standard output. A program without a date or a jobs flag reports the flag
// as unknown, in the same form.
TEST(CommandLineRuns, EveryProgramReportsUsageErrorsAlike) {
  struct Case {
    const char* path;
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string forms =
      "accepted: yymmddhh, yyyymmddhh, yyyy-mm-dd, yyyy-mm-ddThh or yyyy-mm-ddThh:mm (for "
      "example 19020800, 2019020800, 2019-02-08, 2019-02-08T00 or 2019-02-08T00:40)";
  // A complete, valid command line, so that whatever a case appends is its only fault. The
  // directory holds no "arch": a run that got past its flags would fail on the missing input with
  // status 1, and the expected 2 shows that it was refused earlier.
  const std::string tool_args = "--option 0 -o x.out arch";
  // Short and long spellings count as one flag. Giving -o and then --output is a repetition, and
  // the message uses the second spelling. A bad job count is reported under --jobs even when -j
  // was typed. Where a program has no such flag, the flag is refused as unknown before its value
  // matters, so "-j 0" gives no range message from the generator or the importer.
  const Case cases[] = {
      // unknown flag
      {BUOYSPEC_EXE, "buoyspec", words(tool_args + " --colour"), "unknown flag --colour"},
      {BUOYSPEC_GEN_EXE, "buoyspec-gen", {"--colour"}, "unknown flag --colour"},
      {BUOYSPEC_IMPORT_EXE, "buoyspec-import", {"f", "--colour"}, "unknown flag --colour"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"f", "--colour"}, "unknown flag --colour"},
      // repeated flag
      {BUOYSPEC_EXE, "buoyspec", words(tool_args + " -o y.out"), "-o is given twice"},
      {BUOYSPEC_GEN_EXE, "buoyspec-gen", {"-o", "a", "--output", "b"}, "--output is given twice"},
      {BUOYSPEC_IMPORT_EXE, "buoyspec-import", {"f", "-o", "a", "-o", "b"}, "-o is given twice"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"f", "--log", "--log"}, "--log is given twice"},
      // missing value
      {BUOYSPEC_EXE, "buoyspec", words(tool_args + " --start"), "--start needs a value"},
      {BUOYSPEC_GEN_EXE, "buoyspec-gen", {"--start"}, "--start needs a value"},
      {BUOYSPEC_IMPORT_EXE, "buoyspec-import", {"f", "--station"}, "--station needs a value"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"f", "--time"}, "--time needs a value"},
      // bad date
      {BUOYSPEC_EXE, "buoyspec", words(tool_args + " --start 2019-02-30T00"),
       "--start 2019-02-30T00: 2019-02-30 does not exist"},
      {BUOYSPEC_GEN_EXE, "buoyspec-gen", {"--start", "2019-02-30T00"},
       "--start 2019-02-30T00: 2019-02-30 does not exist"},
      {BUOYSPEC_IMPORT_EXE, "buoyspec-import", {"f", "--start", "2019-02-30T00"},
       "unknown flag --start"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"f", "-o", "p.png", "--time", "2019-02-30T00"},
       "--time 2019-02-30T00: 2019-02-30 does not exist"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"f", "-o", "p.png", "--time", "2019-02"},
       "--time 2019-02: " + forms},
      // bad -j
      {BUOYSPEC_EXE, "buoyspec", words(tool_args + " -j 0"), "--jobs 0: accepted: 1 to 1024"},
      {BUOYSPEC_GEN_EXE, "buoyspec-gen", {"-j", "0"}, "unknown flag -j"},
      {BUOYSPEC_IMPORT_EXE, "buoyspec-import", {"f", "-j", "0"}, "unknown flag -j"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"f", "-o", "p.png", "-j", "0"},
       "--jobs 0: accepted: 1 to 1024"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"f", "-o", "p.png", "--jobs=many"},
       "--jobs many: accepted: 1 to 1024"},
  };
  Scratch dir;
  for (const Case& c : cases) {
    // Serves only to name the failing command line in the trace; the program receives the
    // arguments as a list, so their spaces are kept.
    std::string joined;
    for (const std::string& a : c.args) joined += " " + a;
    SCOPED_TRACE(std::string(c.name) + joined);
    const ToolResult r = run_program(c.path, c.args, dir, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.name) + ": " + c.message + "\nTry '" + c.name +
                         " --help' for more information.\n");
  }
}

// Every flag of every program that takes a date takes every form, and
// refuses the same texts with the same words.
TEST(CommandLineRuns, EveryDateFlagTakesEveryForm) {
  struct Flag {
    const char* path;
    const char* name;
    std::vector<std::string> before;  // the rest of a command line that is otherwise good
    const char* flag;
  };
  // The inputs named here do not exist, which lets an accepted date be told from a refused one by
  // the exit status alone. The last entries cover the plotting program's separate modes, each with
  // the date flag that belongs to it.
  const Flag flags[] = {
      {BUOYSPEC_EXE, "buoyspec", {"--option", "0", "-o", "x.out", "missing.arch"}, "--start"},
      {BUOYSPEC_EXE, "buoyspec", {"--option", "0", "-o", "x.out", "missing.arch"}, "--end"},
      {BUOYSPEC_GEN_EXE, "buoyspec-gen", {"--hours", "1", "-o", "g.arch"}, "--start"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"missing.2d", "-o", "p.png"}, "--time"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"missing.2d", "--all", "pics"}, "--from"},
      {BUOYSPEC_PLOT_EXE, "buoyspec-plot", {"--series", "missing.out", "-o", "p.png"}, "--to"},
  };
  // 19020813 is hour 13 of 8 February 2019, with the century filled in. 5020800 has seven digits
  // and is still accepted, as a stamp whose leading zero was lost. 19022900 is refused because
  // 2019 is no leap year. 1949-12-31 is well formed but lies one day before the range that
  // two-digit years can express.
  struct Form {
    const char* text;
    const char* fault;  // empty: accepted
  } forms[] = {
      {"19020813", ""},
      {"2019020813", ""},
      {"2019-02-08", ""},
      {"2019-02-08T13", ""},
      {"2019-02-08T13:40", ""},
      {"5020800", ""},
      {"2019-02-30", "2019-02-30 does not exist"},
      {"19022900", "2019-02-29 does not exist"},
      {"2019-02-08T24", "hour 24 does not exist (00 to 23)"},
      {"2019-02-08T13:61", "minute 61 does not exist (00 to 59)"},
      {"2019-02-08 13", "accepted: yymmddhh, yyyymmddhh, yyyy-mm-dd, yyyy-mm-ddThh or "
                        "yyyy-mm-ddThh:mm (for example 19020800, 2019020800, 2019-02-08, "
                        "2019-02-08T00 or 2019-02-08T00:40)"},
      {"1949-12-31", "the archive's two-digit years hold 1950 to 2049 only"},
  };
  Scratch dir;
  // Six flags and twelve forms make 72 runs, half of them accepted. A new form applies to every
  // flag at once, so its fault text must hold for all three programs.
  for (const Flag& f : flags)
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(f.name) + " " + f.flag + " " + form.text);
      std::vector<std::string> args = f.before;
      args.push_back(f.flag);
      args.push_back(form.text);
      const ToolResult r = run_program(f.path, args, dir, "");
      // An empty fault text marks a form that must be accepted; the comparison of messages below
      // would make no sense for it.
      if (form.fault[0] == '\0') {
        // Past the command line: the missing input fails the run (1), or
        // the generator writes its hour (0).
        EXPECT_NE(r.status, 2) << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, std::string(f.name) + ": " + f.flag + " " + form.text + ": " + form.fault +
                           "\nTry '" + f.name + " --help' for more information.\n");
    }
}

// --- Warnings ------------------------------------------------------------

constexpr int kStation = 46042;

// Hours 0 .. count-1 of 1 November 1995, five bands each.
std::string hours(int count, const MetLine& met = {}, int first_hour = 0) {
  // For example, count 3 from hour 5 gives the stamps 95110105 to 95110107. The day is fixed and
  // nothing carries over, so first_hour + count must not exceed 24. The bands lie at 0.05 to 0.25
  // in steps of 0.05, written in ten-thousandths.
  std::string text;
  for (int h = first_hour; h < first_hour + count; ++h)
    text += hour(kStation, Stamp{95, 11, 1, h, 0}, {500, 1000, 1500, 2000, 2500}, met);
  return text;
}

// Speed and direction are both zero. The case that uses this expects such an archive to count as
// one without wind, with the fill values 99 and 999 in the model files.
MetLine calm_without_direction() {
  MetLine m;
  m.ws = 0;
  m.wdir = 0;
  return m;
}

// 38 tenths of a metre is 3.8 m, no whole number of metres, so this value sets off the height
// notice, which reports it beside 30.
MetLine odd_anemometer() {
  MetLine m;
  m.ihum = 38;
  return m;
}

// The same run in both notations with one expected text, since the two modes must warn in the same
// words. An empty text demands that no warning appears at all.
struct WarningCase {
  const char* name;
  std::string archive;
  std::string answers;             // dialogue, after the archive name
  std::vector<std::string> flags;  // the same run with flags
  std::string warnings;            // standard error of both, but its error line
};

// Lacks --shore and the wind flag, which each case adds. The buoy at 20 m is deeper than the
// boundary at 10 m, so the depth warning stays out of the cases about direction and wind.
const std::vector<std::string> kOption2 = {"--option", "2", "-o", "run.eng", "--buoy-depth", "20",
                                           "--grid-depth", "10", "--frequencies", "1"};

// Both operands have to be vectors already. A braced list cannot stand beside an operator, which
// is why the cases spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CommandLineRuns, WarningsInBothModes) {
  const std::string w = "buoyspec: warning: ";
  // An interval of 24 keeps none of the hours 1 to 3. The factor 5.43 can be checked by hand: the
  // depth exponent is ln(20 / 40) = -0.693, and cos 85° = 0.0872 raised to that power is 5.43. The
  // shoreline cases 180 and 0 use the same waves and depths, so only the orientation decides
  // whether the warning appears. The height notice is counted once for each of the three hours.
  const WarningCase cases[] = {
      {"start after end", hours(3), "95110502\n95110100\n0\n0\nrun.out\n",
       {"--start", "95110502", "--end", "95110100", "--option", "0", "-o", "run.out"},
       w + "the time window is empty: its start 95110502 comes after its end 95110100\n"},
      {"a window after the file", hours(3), "95120100\n99999999\n0\n0\nrun.out\n",
       {"--start", "1995-12-01T00", "--option", "0", "-o", "run.out"},
       w + "no hour of the archive lies in the time window 95120100 to 99999999: its 'B' lines "
           "run from 95110100 to 95110102\n"},
      // The first line beyond the window ends the run.
      {"a window before the file", hours(3, {}, 5), "0\n95103100\n0\n0\nrun.out\n",
       {"--end", "95103100", "--option", "0", "-o", "run.out"},
       w + "no hour of the archive lies in the time window 0 to 95103100: its 'B' lines run from "
           "95110105 to 95110105\n"},
      {"no hour on the interval", hours(3, {}, 1), "0\n99999999\n24\n0\nrun.out\n",
       {"--interval", "24", "--option", "0", "-o", "run.out"},
       w + "the run kept no hour: run.out holds no row\n"},
      {"no spectral set", join_lines({a_line(kStation, {95, 11, 1, 0, 0}, 0),
                                      b_line(kStation, {95, 11, 1, 0, 0})}),
       "0\n99999999\n0\n1\nrun.eng\n", {"--option", "1", "-o", "run.eng"},
       w + "the run made no spectral set: run.eng holds no spectrum\n"},
      {"a grid boundary deeper than the buoy", hours(2), "0\n99999999\n0\n2\nrun.eng\n90\n20\n40\n0\n1\n",
       {"--option", "2", "-o", "run.eng", "--shore", "90", "--buoy-depth", "20", "--grid-depth",
        "40", "--no-wind", "--frequencies", "1"},
       w + "the grid boundary depth 40 m is deeper than the buoy depth 20 m: the depth factor "
           "amplifies the spectrum, up to 5.43 times at 85 degrees off the shore normal\n"},
      // The fixture's waves come from 270 (west): a coast with the sea to the
      // west has the orientation 0; 180 puts the sea to the east.
      {"most energy from the land side", hours(2), "0\n99999999\n0\n2\nrun.eng\n180\n20\n10\n0\n1\n",
       kOption2 + std::vector<std::string>{"--shore", "180", "--no-wind"},
       w + "100 % of the wave energy comes from the land side of the shoreline orientation 180 "
           "(the half-plane files keep only the waves travelling toward the coast): is the "
           "orientation the compass bearing of the grid's y-axis, with the land on its right?\n"},
      {"the sea on the right side: no warning", hours(2), "0\n99999999\n0\n2\nrun.eng\n0\n20\n10\n0\n1\n",
       kOption2 + std::vector<std::string>{"--shore", "0", "--no-wind"}, ""},
      {"wind asked for, none in the archive", hours(2, calm_without_direction()),
       "0\n99999999\n0\n2\nrun.eng\n0\n20\n10\n1\n1\n",
       kOption2 + std::vector<std::string>{"--shore", "0", "--wind"},
       w + "wind data are included in the model files, but the archive has no wind: they carry "
           "the speed 99 and the rotated direction 999\n"},
      {"a notice on every line", hours(3, odd_anemometer()), "0\n99999999\n0\n0\nrun.out\n",
       {"--option", "0", "-o", "run.out"},
       w + "the notice \"ihum, hum (conflict) = \" was printed 3 times, first with 38 and 30 (the "
           "anemometer height field, in tenths of a metre, is no whole number of metres, or the "
           "station's sensors stand at fixed heights)\n"},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dialogue, flags;
    dialogue.write("arch", c.archive);
    // Both runs get the same bytes, so any difference comes from the way the answers were given.
    flags.write("arch", c.archive);
    const ToolResult a = run_buoyspec(dialogue, "arch\n" + c.answers);
    const ToolResult b = run_flags(flags, c.flags + std::vector<std::string>{"arch"});
    for (const ToolResult* r : {&a, &b}) {
      std::string warnings;
      // Flag mode also lists the files it wrote on standard error, so only the warning lines are
      // kept, in their order, before comparing.
      for (const std::string& line : split_lines(r->err))
        if (line.find("warning: ") != std::string::npos) warnings += line + "\n";
      EXPECT_EQ(warnings, c.warnings);
    }
    // Warnings never touch standard output or the files.
    EXPECT_EQ(a.out.find("warning"), std::string::npos);
    EXPECT_EQ(outputs_of(dialogue), outputs_of(flags));
  }
}

// One of NDBC's own files: the dialogue, which reads archives only, says so;
// the command line reads it as the importer would, and asks for the name
// that tells what a historical spectral file holds.
TEST(CommandLineRuns, NdbcTextGivenAsAnArchive) {
  // Two header lines and a single data row, enough for the contents to be recognised. The warning
  // quotes the first 24 characters of the header, which is why it breaks off at the dot of .0325.
  const std::string ndbc =
      "#YY  MM DD hh mm .0200 .0325\n#yr  mo dy hr mn Hz\n2019 02 06 00 40  0.00  0.00\n";
  Scratch dir;
  dir.write("arch", ndbc);
  const ToolResult a = run_buoyspec(dir, "arch\n0\n99999999\n0\n0\nrun.out\n");
  // Only the start of standard error is compared: the warning must come before anything the run
  // says later.
  EXPECT_EQ(a.err.rfind("buoyspec: warning: arch looks like one of NDBC's own text files (it "
                       "begins \"#YY  MM DD hh mm .0200 .\"): turn NDBC's files into an archive "
                       "station file with buoyspec-import first\n",
                       0),
            0u)
      << a.err;
  const ToolResult b = run_flags(dir, {"--option", "0", "-o", "flags.out", "arch"});
  EXPECT_EQ(b.status, 2);
  EXPECT_EQ(b.err.rfind("buoyspec: arch: a historical spectral file, but its name does not say "
                        "which values it holds: name it {station}{w|d|i|j|k}{year}.txt as NDBC "
                        "does",
                        0),
            0u)
      << b.err;
  // The refusal has to come before the output is opened, so not even an empty file remains.
  EXPECT_FALSE(dir.exists("flags.out"));
  // The same bytes under a telling name: station 41010, the letter w and the year 2019. The
  // station number expected below is found nowhere in the text itself, so it must have been taken
  // from the name.
  dir.write("41010w2019.txt", ndbc);
  const ToolResult c = run_flags(dir, {"--option", "0", "-o", "flags.out", "41010w2019.txt"});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find(" station id number =        41010\n"), std::string::npos) << c.out;
}

TEST(CommandLineRuns, ADialogueStampWithAFourDigitYearIsExplained) {
  Scratch dir;
  dir.write("arch", hours(2));
  // Stamps compare as plain numbers, and 1995110100 is larger than the end 99999999, so the window
  // is empty. The run still succeeds, and the explanation is all that standard error holds.
  const ToolResult r = run_buoyspec(dir, "arch\n1995110100\n99999999\n0\n0\nrun.out\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "buoyspec: warning: the time window is empty: its start 1995110100 (stamps are "
            "yymmddhh: 1995110100 is 95110100) comes after its end 99999999\n");
}

// --- Batches -------------------------------------------------------------

TEST(CommandLineRuns, ABatchRunsEveryArchiveAndReportsTheBrokenOne) {
  Scratch dir;
  std::vector<std::string> archives;
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "m" + std::to_string(i) + ".11";
    if (i == 4) {
      dir.write(name, hours(2) + "NDBC     B46042 95110xx\n");
    } else {
      // A station each: a station's archives would be one run.
      generate(dir, name, {"--hours", std::to_string(10 + i), "--seed", std::to_string(i),
                           "--station", std::to_string(46100 + i)});
    }
    archives.push_back(name);
  }
  const std::vector<std::string> option = {"--option", "2", "--shore", "340", "--buoy-depth",
                                           "100", "--grid-depth", "20", "--wind",
                                           "--frequencies", "3"};
  // No -o is given: with --output-dir the names come from the archives. The extension is added and
  // not swapped, so m1.11 gives res/m1.11.out; replacing ".11" would make archives of different
  // years collide.
  const ToolResult r =
      run_flags(dir, option + std::vector<std::string>{"-j", "3", "--output-dir", "res"} + archives);
  // One failure sets the status of the whole batch, although the other five archives ran to their
  // end.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(without_written(without_warnings(r.err)),
            "buoyspec: m4.11: line 11: columns 21-22: \"0x\" is not an integer\n");
  // The files each run wrote, behind its name, in the order given.
  std::vector<std::string> written;
  for (const auto& [file, size] : written_list(r.err)) written.push_back(file);
  // Four files for each good archive, in the order a run names them, and none for the broken one.
  // Three jobs may finish in any order, but the list has to follow the command line.
  std::vector<std::string> expected;
  for (const std::string& name : archives)
    for (const char* ext : {"out", "txt", "eng", "dat"})
      if (name != "m4.11") expected.push_back(name + ": res/" + name + "." + ext);
  EXPECT_EQ(written, expected);

  // Every other archive's files are those of a run of its own.
  for (const std::string& name : archives) {
    if (name == "m4.11") continue;
    // A separate directory keeps the single run away from the batch results. Its output is called
    // one.eng, so the comparison also shows that the contents do not depend on the file names.
    Scratch alone;
    std::filesystem::copy_file(dir / name, alone / name);
    const ToolResult one =
        run_flags(alone, option + std::vector<std::string>{"-o", "one.eng", name});
    ASSERT_EQ(one.status, 0) << one.err;
    for (const char* ext : {"out", "txt", "eng", "dat"})
      EXPECT_EQ(dir.read("res/" + name + "." + ext), alone.read(std::string("one.") + ext))
          << name << " " << ext;
  }
  // Standard output: each archive's summary with its name before every
  // line, in the order given, then the table.
  EXPECT_NE(r.out.find("m1.11:  station id number =        46101\n"), std::string::npos);
  EXPECT_LT(r.out.find("m2.11: "), r.out.find("m3.11: "));
  // The search runs from the end, so an earlier line that begins with the same word cannot be
  // taken for the table's heading.
  const std::string table = r.out.substr(r.out.rfind("\narchive"));
  EXPECT_EQ(table,
            "\narchive   hours   sets  status\n"
            "m1.11        11     11  ok\n"
            "m2.11        12     12  ok\n"
            "m3.11        13     13  ok\n"
            "m4.11         2      2  failed\n"
            "m5.11        15     15  ok\n"
            "m6.11        16     16  ok\n"
            "5 of 6 archives ran, 1 failed\n");
}

}  // namespace
}  // namespace buoyspec
