// The command line: flags into settings, stamps into the archive's form,
// the names of the outputs, and every usage error with its message.
#include "driver/command_line.hpp"
#include "support/readme_options.hpp"
#include "support/tool_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace buoyspec {
namespace {

using testing::words;

// A complete set of flags for --option 2, without an archive or an output name, so a test can join
// it to its own words. The leading blank keeps the first flag apart from the text before it.
const std::string kBoundary =
    " --option 2 --shore 340 --buoy-depth 100 --grid-depth 20 --wind --frequencies 3";

TEST(ReadmeOptions, Tool) { testing::expect_readme_options(tool_program(), "README.md"); }

// The result is an integer read as yymmddhh: the century is dropped, so 2019020800 gives 19020800,
// and leading zeros vanish with it, so 2000022923 becomes 00022923, which is 22923. The table also
// holds both ends of the two-digit range, 1950 and 2049, and the leap days of 1996 and 2000. A
// date without minutes or with only an hour part ends up in the same form.
TEST(CommandLine, StampsInEveryForm) {
  struct Case {
    const char* text;
    std::int32_t stamp;
  } cases[] = {
      {"19020800", 19020800},       {"2019020800", 19020800}, {"2019-02-08T00", 19020800},
      {"95110100", 95110100},       {"1995110100", 95110100}, {"1950-01-01T00", 50010100},
      {"2049-12-31T23", 49123123},  {"2000022923", 22923},    {"96022900", 96022900},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_stamp(c.text, "--start"), c.stamp) << c.text;
}

TEST(CommandLine, UsageErrorsNameTheFlagAndSayWhatIsAccepted) {
  // The part of the message that follows a stamp in none of the accepted forms, such as 1995-11,
  // which has no day. A stamp that has the right form but names no real day, such as 95113100,
  // gets a message of its own with the date spelled out.
  const std::string forms =
      "accepted: yymmddhh, yyyymmddhh, yyyy-mm-dd, yyyy-mm-ddThh or yyyy-mm-ddThh:mm (for "
      "example 19020800, 2019020800, 2019-02-08, 2019-02-08T00 or 2019-02-08T00:40)";
  // Each row breaks one rule, and its message is compared whole, so a change of wording in the
  // parser must be made here too. Values are quoted as typed, but a short flag can be reported by
  // its long name: -j 0 is refused as --jobs 0. The list of missing flags names the wind pair
  // last, whatever its place in the list of needed ones. The span over 2000 is refused because
  // 99120100 is a larger number than 00013123, so the end would sort before the start.
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"a.11 --option 0 -o x.out --bogus", "unknown flag --bogus"},
      {"a.11 --option 0 -o", "-o needs a value"},
      {"a.11 -o x.out", "--option is needed: 0 (the *.out file), 1 (and the full-plane 2-D "
                        "spectral file) or 2 (and the model's boundary files)"},
      {"a.11 --option 3 -o x.out", "--option 3: accepted: 0, 1 or 2"},
      {"a.11 --option 0 --option 1 -o x.out", "--option is given twice"},
      {"a.11 --option 2 -o x.eng --shore 340",
       "--option 2 needs --shore, --buoy-depth, --grid-depth, --wind or --no-wind, and "
       "--frequencies; missing: --buoy-depth, --grid-depth, --frequencies, --wind or --no-wind"},
      {"a.11 --option 1 -o x.eng --shore 340", "--shore is for --option 2 only"},
      {"a.11 --option 0 -o x.out --no-wind", "--no-wind is for --option 2 only"},
      {"a.11 -o x.eng" + kBoundary + " --no-wind", "--wind and --no-wind: give one of them"},
      {"a.11 -o x.eng --option 2 --shore 400 --buoy-depth 100 --grid-depth 20 --wind "
       "--frequencies 3",
       "--shore 400: accepted: -360 to 360 degrees"},
      {"a.11 -o x.eng --option 2 --shore 340 --buoy-depth 0 --grid-depth 20 --wind "
       "--frequencies 3",
       "--buoy-depth 0: accepted: 0.001 to 11000 m"},
      {"a.11 -o x.eng --option 2 --shore 340 --buoy-depth 100 --grid-depth nan --wind "
       "--frequencies 3",
       "--grid-depth nan: accepted: 0.001 to 11000 m"},
      {"a.11 -o x.eng --option 2 --shore 340 --buoy-depth 100 --grid-depth 20 --wind "
       "--frequencies 4",
       "--frequencies 4: accepted: 1 (30 frequencies 0.04-0.33 Hz), 2 (40, 0.06-0.45 Hz) or 3 "
       "(42, 0.04-0.45 Hz)"},
      {"a.11 --option 0 -o x.out --interval 25", "--interval 25: accepted: 0 to 24 hours (0 and 1: every hour)"},
      {"a.11 --option 0 -o x.out --interval -3", "--interval -3: accepted: 0 to 24 hours (0 and 1: every hour)"},
      {"a.11 --option 0 -o x.out --start 95113100", "--start 95113100: 1995-11-31 does not exist"},
      {"a.11 --option 0 -o x.out --start 1995-11", "--start 1995-11: " + forms},
      {"a.11 --option 0 -o x.out --end 2050010100",
       "--end 2050010100: the archive's two-digit years hold 1950 to 2049 only"},
      {"a.11 --option 0 -o x.out --end 1949-12-31T23",
       "--end 1949-12-31T23: the archive's two-digit years hold 1950 to 2049 only"},
      {"a.11 --option 0 -o x.out --start 1999-12-01T00 --end 2000-01-31T23",
       "--start 1999-12-01T00 and --end 2000-01-31T23 span the turn of the century, which the "
       "archive's two-digit stamps cannot order; run the years before and after 2000 apart"},
      {"a.11 --option 0 -o x.out -j 0", "--jobs 0: accepted: 1 to 1024"},
      {"a.11 --option 1 -o x.eng --estimator mem",
       "--estimator mem: accepted: closed-form, exact or lygre-krogstad"},
      {"--option 0 -o x.out", "no archive file given"},
      {"a.11 --option 0 -o x.out --output-dir d", "-o and --output-dir: give one of them"},
      {"a.11 --option 0 -o dir/", "-o dir/: a file name is needed"},
      {"a.11 --option 0 -o x.out --quiet=1", "--quiet takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Only UsageError is caught, so an exception of another type ends the test as a failure
    // instead of passing for a refusal.
    try {
      parse_command_line(words(c.args));
      // Reached only when the parser took the bad line. The failure is not fatal, so the remaining
      // rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Every bound of a real value is compared with the digits as typed: a value
// just past it is refused although its float (or double) is the bound's,
// and the bound itself is taken.
TEST(CommandLine, BoundsAreComparedAsTyped) {
  const std::string depths = "accepted: 0.001 to 11000 m";
  // The values sit so close to a bound that rounding would hide the difference. 9.99999999e-4 is
  // 1e-12 below 0.001, less than a float can tell apart there, and 0.0009999999999999999999 rounds
  // to 0.001 even as a double. Exponent forms are in the table so that the comparison also covers
  // them: 1.1e4 is exactly the upper depth bound and must be taken.
  struct Case {
    const char* flag;
    const char* value;
    std::string refusal;  // empty: taken
  } cases[] = {
      {"--buoy-depth", "1e-45", depths},
      {"--buoy-depth", "0.0009999999999999999999", depths},
      {"--buoy-depth", "9.99999999e-4", depths},
      {"--buoy-depth", "0.001", ""},
      {"--buoy-depth", "1e-3", ""},
      {"--buoy-depth", "0.00100000000000000000001", ""},
      {"--grid-depth", "11000.000000000000000001", depths},
      {"--grid-depth", "1.1e4", ""},
      {"--grid-depth", "-0.0", depths},
      {"--shore", "360.00000000000000001", "accepted: -360 to 360 degrees"},
      {"--shore", "-360.0000000000000000001", "accepted: -360 to 360 degrees"},
      {"--shore", "-360", ""},
      {"--lat", "90.0000000000000001", "accepted: -90 to 90 degrees north"},
      {"--lat", "-90", ""},
      {"--lon", "-180.00000000000000001", "accepted: -180 to 360 degrees east"},
      {"--lon", "3.6e2", ""},
  };
  for (const Case& c : cases) {
    // Held as a std::string so that the comparison with the other names below compares text, not
    // pointers.
    const std::string flag = c.flag;
    std::string args = "a.11 -o x.eng --option 2 --wind --frequencies 3 --csv x.csv";
    // The flag under test gets the row's value and the other four get 20, which lies inside all
    // five ranges, so a refusal can only come from the value being tested. A new flag in the table
    // must be added to this list as well, or its value would never reach the command line.
    for (const std::string other : {"--shore", "--buoy-depth", "--grid-depth", "--lat", "--lon"})
      args += " " + other + " " + (other == flag ? std::string(c.value) : "20");
    SCOPED_TRACE(args);
    try {
      parse_command_line(words(args));
      // Getting here means the value was taken, which is right only for a row with an empty
      // refusal.
      EXPECT_EQ(c.refusal, "") << "taken";
    } catch (const UsageError& e) {
      // For a row that should be taken, the expected text ends after the colon and the blank, so a
      // refusal that gives its reason fails here.
      EXPECT_EQ(std::string(e.what()), flag + " " + c.value + ": " + c.refusal);
    }
  }
}

TEST(CommandLine, FlagsBecomeTheDialoguesAnswers) {
  // Mixes the spellings on purpose: a value joined with = and values set apart by a blank, a
  // dashed stamp and a plain one. Both stamps must come out in the archive's form, so
  // 1995-11-01T03 becomes 95110103.
  const CommandLine line = parse_command_line(
      words("46042_95.11 --start=1995-11-01T03 --end 95110306 --interval 0 -o runs/run1.eng" +
            kBoundary));
  const Settings s = settings_for(line, line.archives.at(0));
  EXPECT_EQ(s.archive_path, "46042_95.11");
  EXPECT_EQ(s.window.first_stamp, 95110103);
  EXPECT_EQ(s.window.last_stamp, 95110306);
  EXPECT_EQ(s.window.interval_hours, 1);  // 0 writes every hour
  EXPECT_EQ(s.option, OutputOption::Boundary);
  // Exact comparison works for these floats because 340, 100 and 20 have no rounding error.
  EXPECT_EQ(s.shoreline_orientation_deg, 340.0f);
  EXPECT_EQ(s.buoy_depth_m, 100.0f);
  EXPECT_EQ(s.grid_depth_m, 20.0f);
  EXPECT_EQ(s.wind_answer, 1);
  EXPECT_EQ(s.frequency_answer, 3);
  // With option 2 the -o name is the spectrum's; the other three paths are derived from it and
  // stay in its folder.
  EXPECT_EQ(s.spectrum_path, "runs/run1.eng");
  EXPECT_EQ(s.table_path, "runs/run1.txt");
  EXPECT_EQ(s.half_plane_path, "runs/run1.dat");
  EXPECT_EQ(s.wave_path, "runs/run1.out");

  // The first entry spells out std::pair because the element type of the list is deduced from it;
  // the bare braces after it are then converted to that type.
  for (const auto& [name, estimator] :
       {std::pair{"closed-form", Estimator::ClosedForm}, {"exact", Estimator::Exact},
        {"lygre-krogstad", Estimator::LygreKrogstad}})
    EXPECT_EQ(settings_for(parse_command_line(words(std::string("a.11 --option 1 -o x.eng --estimator ") + name)),
                           "a.11")
                  .estimator,
              estimator)
        << name;

  // Without window flags the stamps are 0 and 99999999, the same open ends that the dialogue
  // offers in its prompts. With option 0 the -o name is the wave file itself, and nothing is
  // derived from it.
  const CommandLine defaults = parse_command_line(words("a.11 --option 0 -o x.out"));
  const Settings d = settings_for(defaults, "a.11");
  EXPECT_EQ(d.estimator, Estimator::ClosedForm);
  EXPECT_EQ(d.window.first_stamp, 0);
  EXPECT_EQ(d.window.last_stamp, 99999999);
  EXPECT_EQ(d.window.interval_hours, 1);
  EXPECT_EQ(d.wave_path, "x.out");
}

// The search for the first dot starts after the last slash, so the dot in runs.2019/feb.eng is
// left alone. Up to three characters after that dot give way to the new ones: run.eng.bak keeps
// its .bak, and a.b grows to a.txt. A name without a dot gets one appended with the extension.
TEST(CommandLine, DerivedNamesFollowTheDialoguesRuleOnTheFileName) {
  struct Case {
    const char* spectrum;
    const char* txt;
    const char* out;
  } cases[] = {
      {"run1.eng", "run1.txt", "run1.out"},
      {"run.eng.bak", "run.txt.bak", "run.out.bak"},
      {"a.b", "a.txt", "a.out"},
      {"noext", "noext.txt", "noext.out"},
      {"runs.2019/feb.eng", "runs.2019/feb.txt", "runs.2019/feb.out"},
      // The three characters after the first "." are replaced, whatever
      // they are, and a name is never cut.
      {"/data/a.very.long.name.of.more.than.thirty.characters.eng",
       "/data/a.txty.long.name.of.more.than.thirty.characters.eng",
       "/data/a.outy.long.name.of.more.than.thirty.characters.eng"},
      {"dir/.hidden", "dir/.txtden", "dir/.outden"},
      {"run.e", "run.txt", "run.out"},
  };
  for (const Case& c : cases) {
    const DerivedPaths p = derive_paths(c.spectrum);
    EXPECT_EQ(p.table, c.txt) << c.spectrum;
    EXPECT_EQ(p.wave, c.out) << c.spectrum;
  }
}

// Here the extension is added to the archive's full name instead of replacing what follows the
// dot. By the replacing rule 46042_95.11 and 46042_95.12 would both give 46042_95.out, and one
// archive's results would land on the other's. The archive's own folder is dropped, and the
// spectrum ends in .2d for option 1 but in .eng for option 2.
TEST(CommandLine, OutputFolderNamesTheFilesAfterEachArchive) {
  struct Case {
    const char* option;
    std::vector<std::string> files;
  } cases[] = {
      {" --option 0", {"res/46042_95.11.out"}},
      {" --option 1", {"res/46042_95.11.out", "res/46042_95.11.2d"}},
      {kBoundary.c_str(),
       {"res/46042_95.11.out", "res/46042_95.11.txt", "res/46042_95.11.eng",
        "res/46042_95.11.dat"}},
  };
  for (const Case& c : cases) {
    const CommandLine line =
        parse_command_line(words("in/46042_95.11 other/46042_95.12 --output-dir res" +
                                 std::string(c.option)));
    std::vector<std::string> files;
    for (const NamedOutput& o : settings_for(line, "in/46042_95.11").outputs())
      files.push_back(o.path);
    // Vector equality checks the number and the order of the outputs as well as their names, so
    // reordering outputs() breaks this test.
    EXPECT_EQ(files, c.files) << c.option;
  }
}

// Without -o or --output-dir the outputs go to the current folder, named
// after the archive; a station's files after the station and their span.
TEST(CommandLine, WithoutANameTheOutputsAreNamedAfterTheArchive) {
  const CommandLine line = parse_command_line(words("in/46042_95.11 --option 1 --export csv"));
  const Settings s = settings_for(line, "in/46042_95.11");
  EXPECT_EQ(s.wave_path, "46042_95.11.out");
  EXPECT_EQ(s.spectrum_path, "46042_95.11.2d");
  // Fatal on purpose, since the next line indexes the first element.
  ASSERT_EQ(s.requested_exports.size(), 1u);
  EXPECT_EQ(s.requested_exports[0].path, "46042_95.11.csv");
  // A station's settings take the base name from the caller, and the third argument comes back
  // unchanged as archive_path, even when it names two archives.
  const Settings station = settings_for_station(line, "46042_19951101-19951130", "a b");
  EXPECT_EQ(station.wave_path, "46042_19951101-19951130.out");
  EXPECT_EQ(station.requested_exports[0].path, "46042_19951101-19951130.csv");
  EXPECT_EQ(station.archive_path, "a b");
  const CommandLine in_dir =
      parse_command_line(words("a b --option 0 --export netcdf --output-dir res"));
  EXPECT_EQ(settings_for_station(in_dir, "41010_20190206", "a b").requested_exports[0].path,
            "res/41010_20190206.nc");
}

// Both requests must get past the checks that would otherwise stop these lines, such as a missing
// archive or a missing --option. The second line shows that help is also found after an archive
// name.
TEST(CommandLine, HelpAndVersionNeedNothingElse) {
  EXPECT_TRUE(parse_command_line({"--help"}).help);
  EXPECT_TRUE(parse_command_line({"a.11", "-h"}).help);
  EXPECT_TRUE(parse_command_line({"-V"}).version);
}

}  // namespace
}  // namespace buoyspec
