// The export flags: names given or derived, the position, the settings the
// exports take, and every usage error with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "output/export_formats.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::words;

// The answers that output option 2 takes. The leading space lets a case append this to its
// arguments without fusing it to the last word.
const std::string kBoundary =
    " --option 2 --shore 340 --buoy-depth 100 --grid-depth 20 --wind --frequencies 3";

// An empty string stands for a format that was not requested. Comparing all three names at once
// makes a case fail on an export it did not ask for as well as on a wrong name.
struct Names {
  std::string netcdf, swan, csv;
  bool operator==(const Names&) const = default;
};

// Returns the path of the first request for the format, or an empty string if there is none. Names
// relies on that to tell the formats left out.
std::string path_of(const Settings& s, std::string_view format) {
  for (const ExportRequest& r : s.requested_exports)
    if (r.format->name == format) return r.path;
  return "";
}

Names names_of(const Settings& s) {
  return {path_of(s, "netcdf"), path_of(s, "swan"), path_of(s, "csv")};
}

// Each case passes through parse_command_line and then settings_for, so it covers the reading of
// the flags together with the naming that follows from them.
TEST(ExportFlags, NamesGivenOrDerived) {
  struct Case {
    std::string args;
    // The archive whose settings are asked for. It matters when several are given: in the
    // --output-dir case only in/41010_19.03 is looked up, and its names must not come from the
    // first archive.
    std::string archive;
    Names names;
  } cases[] = {
      {"a.11 --option 0 -o x.out --netcdf s.nc --csv t/s.csv", "a.11", {"s.nc", "", "t/s.csv"}},
      {"a.11 --option 1 -o run1.eng --swan r.swn", "a.11", {"", "r.swn", ""}},
      // --export: the *.out name with its extension replaced.
      {"a.11 --option 0 -o run1.out --export netcdf,swan,csv", "a.11",
       {"run1.nc", "run1.sp2", "run1.csv"}},
      {"a.11 --option 1 -o res/run1.eng --export swan", "a.11", {"", "res/run1.sp2", ""}},
      {"a.11 --option 0 -o dir.v2/noext --export csv", "a.11", {"", "", "dir.v2/noext.csv"}},
      {"a.11 -o b.eng --export csv,netcdf" + kBoundary, "a.11", {"b.nc", "", "b.csv"}},
      // In --output-dir, after each archive.
      {"in/41010_19.02 in/41010_19.03 --option 0 --output-dir res --export netcdf,csv",
       "in/41010_19.03", {"res/41010_19.03.nc", "", "res/41010_19.03.csv"}},
      // One form for one format, the other for another.
      {"a.11 --option 0 -o x.out --netcdf given.nc --export swan", "a.11",
       {"given.nc", "x.sp2", ""}},
  };
  // Dots decide several of these names. dir.v2/noext has its only dot in the folder, so .csv is
  // appended to the whole. Under --output-dir the folder in/ is dropped, but 41010_19.03 keeps its
  // .03, because .nc is added rather than replacing an ending; otherwise 41010_19.02 and
  // 41010_19.03 would both give 41010_19.nc.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandLine line = parse_command_line(words(c.args));
    EXPECT_EQ(names_of(settings_for(line, c.archive)), c.names);
  }
  // Without any export flag nothing is exported.
  const Settings none = settings_for(parse_command_line(words("a.11 --option 1 -o x.eng")), "a.11");
  EXPECT_TRUE(none.requested_exports.empty());
  EXPECT_FALSE(none.exports().any());
}

// The exports are made, and their files named in messages, in the table's
// order, whatever the order of the flags and of --export's list.
TEST(ExportFlags, RequestsInTheTablesOrder) {
  // The first line mixes a flag of its own with a list, the second uses the list alone and the
  // third only single flags. None of them is in the expected order, so keeping the order typed
  // would fail each one.
  for (const std::string args : {"a.11 --option 0 -o x.out --csv c.csv --export swan,netcdf",
                                  "a.11 --option 0 -o x.out --export csv,netcdf,swan",
                                  "a.11 --option 0 -o x.out --swan s.sp2 --csv c.csv --netcdf n.nc"}) {
    SCOPED_TRACE(args);
    const Settings s = settings_for(parse_command_line(words(args)), "a.11");
    std::vector<std::string_view> order;
    for (const ExportRequest& r : s.requested_exports) order.push_back(r.format->name);
    EXPECT_EQ(order, (std::vector<std::string_view>{"netcdf", "swan", "csv"}));
    // The files named in messages come from export_outputs(), a second list, so its order is
    // checked as well. Its labels must equal the format names.
    std::vector<std::string_view> labels;
    for (const NamedOutput& o : s.export_outputs()) labels.push_back(o.label);
    EXPECT_EQ(labels, order);
  }
}

// The first command line supplies a position and option 2's answers; the second has neither, which
// shows what stays unset.
TEST(ExportFlags, WhatTheExportsAreTold) {
  const CommandLine line = parse_command_line(
      words("41010_19.02 -o run.eng --netcdf run.nc --lat 28.906 --lon=-78.485" + kBoundary));
  const ExportSettings e = settings_for(line, "41010_19.02").exports();
  // An ASSERT, not an EXPECT: with no request the test must stop before requests[0] is read. The
  // checks of the two optionals below stop it for the same reason.
  ASSERT_EQ(e.requests.size(), 1u);
  EXPECT_EQ(e.requests[0].format->name, "netcdf");
  EXPECT_EQ(e.requests[0].path, "run.nc");
  ASSERT_TRUE(e.position);
  // Compared without a tolerance: the text must convert to the same double as the literal. The
  // longitude uses the --lon=VALUE form, while the usage cases give negative values as a separate
  // word.
  EXPECT_EQ(e.position->latitude_deg, 28.906);
  EXPECT_EQ(e.position->longitude_deg, -78.485);
  ASSERT_TRUE(e.depth_m);  // option 2's buoy depth
  EXPECT_EQ(*e.depth_m, 100.0f);
  EXPECT_TRUE(e.boundary_columns);
  // No --estimator was given, so this is the default.
  EXPECT_EQ(e.estimator, "closed-form");
  EXPECT_EQ(e.archive_path, "41010_19.02");
  // The command line is put together from the words as typed, with the program's name in front:
  // --lon=-78.485 stays one word, and no value is reformatted.
  EXPECT_EQ(e.command_line,
            "buoyspec 41010_19.02 -o run.eng --netcdf run.nc --lat 28.906 --lon=-78.485 "
            "--option 2 --shore 340 --buoy-depth 100 --grid-depth 20 --wind --frequencies 3");

  // The words are passed as a list so that "a b" stays one argument with a space in it. In the
  // expected text, it's.eng closes its quotes, adds an escaped quote and opens them again.
  const ExportSettings plain =
      settings_for(parse_command_line({"a b", "--option", "1", "-o", "it's.eng", "--csv", "c.csv"}),
                   "a b")
          .exports();
  EXPECT_FALSE(plain.position);
  EXPECT_FALSE(plain.depth_m);
  EXPECT_FALSE(plain.boundary_columns);
  // Words a shell would split or expand are quoted.
  EXPECT_EQ(plain.command_line, "buoyspec 'a b' --option 1 -o 'it'\\''s.eng' --csv c.csv");
}

// The help's export lines come from the table: every format's flag with the
// first line of its text beside it, every name in --export's list, the
// formats of a file per band layout; no line wider than 80 columns.
TEST(ExportFlags, TheHelpShowsEveryFormat) {
  const std::string help = usage_text();
  std::string names;
  for (const ExportFormat& f : export_formats()) {
    std::string lead = "  " + std::string(f.flag) + " " + std::string(f.value_name);
    // The help text starts after 21 characters: "  --export LIST" has 15 and is padded with 6
    // spaces. A new format whose flag and value name need more than 21 is cut here and no longer
    // matches its help line.
    lead.resize(21, ' ');
    // Without a line break find gives npos, and substr then takes the whole text.
    const std::string_view first_line = f.help.substr(0, f.help.find('\n'));
    // The line breaks on both sides make this match a whole line, not a part of a longer one.
    EXPECT_NE(help.find("\n" + lead + std::string(first_line) + "\n"), std::string::npos) << f.flag;
    names += (names.empty() ? "" : ",") + std::string(f.name);
  }
  EXPECT_NE(help.find("  --export LIST      " + names + " named like the *.out file"),
            std::string::npos);
  EXPECT_NE(help.find("A change of band layout starts new NetCDF and SWAN\n"), std::string::npos);
  // size() counts bytes, so a character outside ASCII would count as more than one column.
  for (const std::string& line : testing::split_lines(help)) EXPECT_LE(line.size(), 80u) << line;
}

TEST(ExportFlags, UsageErrors) {
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"a.11 --option 0 -o x.out --swan", "--swan needs a value"},
      {"a.11 --option 0 -o x.out --csv dir/", "--csv dir/: a file name is needed"},
      {"a.11 --option 0 -o x.out --netcdf a.nc --netcdf b.nc", "--netcdf is given twice"},
      {"a.11 --option 0 -o x.out --export grib",
       "--export grib: accepted: netcdf, swan and csv, separated by commas"},
      {"a.11 --option 0 -o x.out --export netcdf,", 
       "--export netcdf,: accepted: netcdf, swan and csv, separated by commas"},
      {"a.11 --option 0 -o x.out --export csv,swan,csv", "--export csv,swan,csv: csv is named twice"},
      {"a.11 --option 0 -o x.out --export netcdf --netcdf y.nc",
       "--netcdf and --export netcdf: give one of them"},
      {"a.11 --option 0 -o x.out --lat 28 --lon -78",
       "--lat and --lon give the position of the exports: add --netcdf, --swan, --csv or "
       "--export"},
      {"a.11 --option 0 -o x.out --csv c.csv --lat 28", "--lat needs its partner: give --lat and --lon together"},
      {"a.11 --option 0 -o x.out --csv c.csv --lon 28", "--lon needs its partner: give --lat and --lon together"},
      {"a.11 --option 0 -o x.out --csv c.csv --lat 91 --lon 0",
       "--lat 91: accepted: -90 to 90 degrees north"},
      {"a.11 --option 0 -o x.out --csv c.csv --lat 10 --lon -180.5",
       "--lon -180.5: accepted: -180 to 360 degrees east"},
      {"a.11 --option 0 -o x.out --csv c.csv --lat 10 --lon 12E",
       "--lon 12E: accepted: -180 to 360 degrees east"},
      {"a.11 --option 0 -o x.out --csv c.csv --lat nan --lon 0",
       "--lat nan: accepted: -90 to 90 degrees north"},
  };
  // Every message is compared whole, so a change of wording must be made here too. The nan case
  // needs its own line because NaN compares false with both bounds, and a check for values below
  // -90 or above 90 would let it pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    try {
      parse_command_line(words(c.args));
      // Reached only if nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The ends of the ranges are accepted.
  const CommandLine ends =
      parse_command_line(words("a.11 --option 0 -o x.out --csv c.csv --lat -90 --lon 360"));
  EXPECT_EQ(ends.answers.position->latitude_deg, -90);
  // 360 is kept as typed, not reduced to 0.
  EXPECT_EQ(ends.answers.position->longitude_deg, 360);
}

}  // namespace
}  // namespace buoyspec
