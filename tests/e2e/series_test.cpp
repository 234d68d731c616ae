// A station's files as one dataset: several archives read in time order as
// their concatenation would be, hours given twice, a band layout that
// changes from one archive to the next, and NDBC's own files given to the
// tool straight away, against the import-then-run path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

constexpr int kStation = 41010;

std::vector<int> bands_of(int count) {
  std::vector<int> f;
  for (int j = 0; j < count; ++j) f.push_back(500 + 100 * j);
  return f;
}

// The hours `hours` of 2019-02-`dd`, with a wind that changes from hour to
// hour (`wind` shifts it), so that no two hours have the same lines.
std::string hours_of(int dd, const std::vector<int>& hours, int bands = 10, int wind = 0) {
  std::string text;
  for (int hh : hours) {
    MetLine m;
    m.ws = 500 + 10 * hh + 100 * dd + wind;
    text += hour(kStation, {19, 2, dd, hh, 0}, bands_of(bands), m);
  }
  return text;
}

std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int h = first; h <= last; ++h) v.push_back(h);
  return v;
}

ToolResult tool(const Scratch& dir, const std::vector<std::string>& args) {
  return run_program(BUOYSPEC_EXE, args, dir, "");
}

// A NetCDF file's ncdump text without what names the inputs and the command
// line, and without the file's own name.
std::string netcdf_data(const Scratch& dir, const std::string& name) {
  const ToolResult r = run_program(BUOYSPEC_NCDUMP, {name}, dir, "");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text;
  for (const std::string& line : split_lines(r.out)) {
    if (line.rfind("netcdf ", 0) == 0 || line.find(":archive_file = ") != std::string::npos ||
        line.find(":command_line = ") != std::string::npos)
      continue;
    text += line + "\n";
  }
  return text;
}

// A SWAN file without its line naming the archive.
std::string swan_data(const Scratch& dir, const std::string& name) {
  std::string text;
  for (const std::string& line : split_lines(dir.read(name)))
    if (line.rfind("$   Archive ", 0) != 0) text += line + "\n";
  return text;
}

// The outputs of `run` (named RUN.ext) against those of `ref` (REF.ext).
void expect_same_outputs(const Scratch& dir, const std::string& run, const std::string& ref,
                         const std::vector<std::string>& extensions) {
  for (const std::string& ext : extensions) {
    SCOPED_TRACE(run + ext);
    ASSERT_TRUE(dir.exists(run + ext));
    if (ext == ".nc")
      EXPECT_EQ(netcdf_data(dir, run + ext), netcdf_data(dir, ref + ext));
    else if (ext == ".sp2")
      EXPECT_EQ(swan_data(dir, run + ext), swan_data(dir, ref + ext));
    else
      EXPECT_EQ(dir.read(run + ext), dir.read(ref + ext));
  }
}

const std::vector<std::string> kPosition = {"--lat", "28.906", "--lon", "-78.485"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Three archives of a station, given in any order: one set of files, the
// same as from their concatenation; in --output-dir named after the station
// and its span.
TEST(Series, ArchivesOfAStationAreOneDatasetAsTheirConcatenation) {
  Scratch dir;
  dir.write("41010_19.02a", hours_of(6, range(0, 5)));
  dir.write("41010_19.02b", hours_of(7, range(0, 5)));
  dir.write("41010_19.02c", hours_of(8, range(0, 5)));
  dir.write("all", dir.read("41010_19.02a") + dir.read("41010_19.02b") + dir.read("41010_19.02c"));
  const std::vector<std::string> flags = with({"--option", "1", "--export", "netcdf,swan,csv"}, kPosition);
  const ToolResult ref = tool(dir, with(flags, {"-o", "ref.2d", "all"}));
  ASSERT_EQ(ref.status, 0) << ref.err;
  const ToolResult r =
      tool(dir, with(flags, {"-o", "run.2d", "41010_19.02c", "41010_19.02a", "41010_19.02b"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ref.out);
  // The same warnings (the gaps between the days), and the files written.
  EXPECT_EQ(without_written(r.err), without_written(ref.err));
  expect_same_outputs(dir, "run", "ref", {".out", ".2d", ".nc", ".sp2", ".csv"});
  const ToolResult h = run_program(BUOYSPEC_NCDUMP, {"-h", "run.nc"}, dir, "");
  EXPECT_NE(h.out.find("time = UNLIMITED ; // (18 currently)"), std::string::npos) << h.out;
  EXPECT_NE(h.out.find(":archive_file = \"41010_19.02c 41010_19.02a 41010_19.02b\" ;"),
            std::string::npos)
      << h.out;

  const ToolResult d = tool(dir, with(flags, {"--output-dir", "res", "41010_19.02b",
                                              "41010_19.02a", "41010_19.02c"}));
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out, ref.out);
  expect_same_outputs(dir, "res/41010_20190206-20190208", "ref", {".out", ".2d", ".nc", ".csv"});
  std::vector<std::string> written;
  for (const auto& [file, size] : written_list(d.err)) written.push_back(file);
  const std::string base = "res/41010_20190206-20190208";
  EXPECT_EQ(written, (std::vector<std::string>{base + ".out", base + ".2d", base + ".nc",
                                               base + ".sp2", base + ".csv"}));
  // The window names the span it keeps.
  const ToolResult w = tool(dir, with(flags, {"--output-dir", "win", "--start", "2019-02-07",
                                              "41010_19.02a", "41010_19.02b", "41010_19.02c"}));
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_TRUE(dir.exists("win/41010_20190207-20190208.nc"));
}

// An hour two archives both hold: read once when its lines are the same,
// an error naming both files and the hour otherwise, and so is an archive
// that begins among another's hours.
TEST(Series, HoursGivenTwice) {
  struct Case {
    const char* name;
    std::string first, second;
    std::string reference;  // the concatenation the run equals; "" for an error
    std::string message;    // the note, or the error
  } cases[] = {
      {"the same lines", hours_of(6, range(0, 5)), hours_of(6, range(4, 9)),
       hours_of(6, range(0, 9)),
       "buoyspec: note: 2 hour(s) given twice with the same lines, read once\n"},
      {"other lines", hours_of(6, range(0, 5)), hours_of(6, range(5, 9), 10, 1), "",
       "buoyspec: first and second both hold the hour 2019-02-06T05 (19020605), with other "
       "lines: give each hour once\n"},
      {"an archive among another's hours", hours_of(6, {0, 1, 4, 5}), hours_of(6, {2, 3}), "",
       "buoyspec: second has the hour 2019-02-06T02 (19020602), within the hours of first "
       "(2019-02-06T00 (19020600) to 2019-02-06T05 (19020605)): the hours of a station's files "
       "cannot be read in time order\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    dir.write("first", c.first);
    dir.write("second", c.second);
    const ToolResult r =
        tool(dir, with({"--option", "0", "-o", "run.out", "--netcdf", "run.nc", "second", "first"},
                       kPosition));
    if (c.reference.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.message);
      EXPECT_FALSE(dir.exists("run.out"));
      EXPECT_FALSE(dir.exists("run.nc"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(without_written(r.err), c.message);
    dir.write("all", c.reference);
    ASSERT_EQ(tool(dir, with({"--option", "0", "-o", "ref.out", "--netcdf", "ref.nc", "all"},
                             kPosition))
                  .status,
              0);
    expect_same_outputs(dir, "run", "ref", {".out", ".nc"});
  }
}

// A band layout that changes from one archive to the next starts new export
// files, as within one archive.
TEST(Series, ABandLayoutChangeBetweenArchivesSplitsTheExports) {
  Scratch dir;
  dir.write("a", hours_of(6, range(0, 3), 10));
  dir.write("b", hours_of(6, range(4, 7), 12));
  dir.write("all", dir.read("a") + dir.read("b"));
  const std::vector<std::string> flags = with({"--option", "0", "--export", "netcdf,swan"}, kPosition);
  const ToolResult ref = tool(dir, with(flags, {"-o", "ref.out", "all"}));
  const ToolResult r = tool(dir, with(flags, {"-o", "run.out", "b", "a"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("buoyspec: warning: the band layout changes at 19020604 from 10 to 12 "
                       "bands: the hours of the new layout go to run-2.nc and run-2.sp2"),
            std::string::npos)
      << r.err;
  expect_same_outputs(dir, "run", "ref", {".out", ".nc", ".sp2"});
  expect_same_outputs(dir, "run-2", "ref-2", {".nc", ".sp2"});
}

// --- NDBC's own files ----------------------------------------------------

const std::string kImportData = std::string(BUOYSPEC_SOURCE_DIR) + "/tests/tools/import/data/";
const std::vector<std::string> kParts = {"41010w2019part.txt.gz", "41010d2019part.txt.gz",
                                         "41010i2019part.txt.gz", "41010j2019part.txt.gz",
                                         "41010k2019part.txt.gz"};

void copy_data(const Scratch& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) std::filesystem::copy_file(kImportData + name, dir / name);
}

// The five files of a year's part in one command to one NetCDF file, named
// after the station and its span: the same data as the import-then-run
// path; and the import's archive given beside them is the same hours again.
TEST(Series, NdbcFilesStraightToTheTool) {
  Scratch dir;
  copy_data(dir, kParts);
  const ToolResult r = tool(dir, with({"--option", "0", "--export", "netcdf,csv"}, with(kPosition, kParts)));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string base = "41010_20190206-20190210";
  std::vector<std::string> written;
  for (const auto& [file, size] : written_list(r.err)) written.push_back(file);
  EXPECT_EQ(written, (std::vector<std::string>{base + ".out", base + ".nc", base + ".csv"}));

  std::vector<std::string> import_args = {"-o", "arch"};
  import_args.insert(import_args.end(), kParts.begin(), kParts.end());
  const ToolResult imported = run_program(BUOYSPEC_IMPORT_EXE, import_args, dir, "");
  ASSERT_EQ(imported.status, 0) << imported.err;
  const ToolResult ref = tool(dir, with({"--option", "0", "-o", "ref.out", "--export", "netcdf,csv",
                                         "arch/41010_19.02"},
                                        kPosition));
  ASSERT_EQ(ref.status, 0) << ref.err;
  EXPECT_EQ(r.out, ref.out);
  expect_same_outputs(dir, base, "ref", {".out", ".nc", ".csv"});

  const ToolResult both = tool(
      dir, with({"--option", "0", "-o", "both.out", "--csv", "both.csv", "arch/41010_19.02"},
                with(kPosition, kParts)));
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(without_written(both.err),
            "buoyspec: note: 99 hour(s) given twice with the same lines, read once\n"
            "buoyspec: warning: the quality flags of the 99 hours exported: 99 source_historical, "
            "2 gap_before, 99 wind_unknown\n");
  expect_same_outputs(dir, "both", "ref", {".out", ".csv"});
}

// The importer's notes, with the tool's name; the realtime summary beside
// the files left out; hours with energy and no direction through to the
// spectra, as through an archive.
TEST(Series, NdbcNotesAndSpectraWithoutDirections) {
  Scratch dir;
  const std::vector<std::string> realtime = {"41010.data_spec", "41010.spec", "41010.swdir",
                                             "41010.swdir2", "41010.swr1", "41010.swr2"};
  copy_data(dir, realtime);
  copy_data(dir, {"41010w2019part.txt.gz"});
  const ToolResult r = tool(dir, with({"--option", "1", "-o", "rt.2d"}, realtime));
  ASSERT_EQ(r.status, 0) << r.err;
  const ToolResult imported =
      run_program(BUOYSPEC_IMPORT_EXE, with({"-o", "rt"}, realtime), dir, "");
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The same notes, but the one naming the month file the importer writes.
  std::string notes;
  for (const std::string& line : split_lines(imported.err))
    if (line.find("rt/41010_20.06: ") == std::string::npos)
      notes += "buoyspec: " + line.substr(std::string("buoyspec-import: ").size()) + "\n";
  EXPECT_NE(notes.find("note: left out 41010.spec: NDBC's realtime spectral summary"),
            std::string::npos)
      << notes;
  EXPECT_EQ(without_written(r.err).substr(0, notes.size()), notes);
  EXPECT_NE(r.err.find("buoyspec: note: 41010.data_spec and 5 more files: 1435 band(s) without "
                       "direction, 0 of them with energy, written with r1 = r2 = 0, in 149 hours: "),
            std::string::npos)
      << r.err;
  ASSERT_EQ(tool(dir, {"--option", "1", "-o", "ref.2d", "rt/41010_20.06"}).status, 0);
  EXPECT_EQ(dir.read("rt.2d"), dir.read("ref.2d"));

  // Energy density alone: every hour a set, its bands spread evenly.
  const ToolResult w = tool(dir, {"--option", "1", "-o", "w.2d", "41010w2019part.txt.gz"});
  ASSERT_EQ(w.status, 0) << w.err;
  ASSERT_EQ(run_program(BUOYSPEC_IMPORT_EXE, {"-o", "w", "41010w2019part.txt.gz"}, dir, "").status, 0);
  ASSERT_EQ(tool(dir, {"--option", "1", "-o", "wref.2d", "w/41010_19.02"}).status, 0);
  EXPECT_EQ(dir.read("w.2d"), dir.read("wref.2d"));
  EXPECT_NE(w.out.find(" ending wave spectrum  time stamp =     19021011\n"), std::string::npos)
      << w.out;
}

}  // namespace
}  // namespace buoyspec
