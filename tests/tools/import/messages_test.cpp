// What the importer says when the files given cannot make what is asked:
// kinds missing for some hours, values out of their range, files that are
// not what they seem. One table; every failed run must leave no archive, say
// one thing, and echo no raw control bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "import_support.hpp"

namespace buoyspec::import_test {
namespace {

using namespace std::string_literals;
using Setup = std::function<std::vector<std::string>(const Scratch&)>;

// Copies the samples into the scratch directory and returns their names as the command line. A
// case that wants one file different overwrites that copy afterwards, so the other files stay good
// and the expected message can come from the changed one alone.
std::vector<std::string> historical(const Scratch& dir) {
  copy_samples(dir, spectral_41010());
  return spectral_41010();
}

// The realtime counterpart of historical(): same contract, so a case may overwrite a copy or add
// arguments to the returned list before the run.
std::vector<std::string> realtime(const Scratch& dir) {
  copy_samples(dir, realtime_41010());
  return realtime_41010();
}

// The sample `name` with its first occurrence of `from` replaced by `to`,
// written (plain) as `as`.
void edited(const Scratch& dir, const std::string& name, const std::string& from,
            const std::string& to, const std::string& as) {
  // The text always comes from the sample, not from a copy already in the scratch directory. When
  // `as` equals `name`, the edited text therefore replaces the plain copy that realtime() put
  // there.
  std::string text = read_text(sample_path(name));
  const std::size_t at = text.find(from);
  // Without this throw, a sample that no longer holds `from` would be written unchanged, and the
  // case would fail later with a puzzling message. It also lets a caller pass the same string
  // twice ("#YY" for "#YY") to copy a sample under a new name while checking that its header is
  // present.
  if (at == std::string::npos) throw std::runtime_error(from + " not in " + name);
  text.replace(at, from.size(), to);
  dir.write(as, text);
}

// Five historical files of three bands at the given times.
std::vector<std::string> three_bands(const Scratch& dir, const std::vector<std::string>& times,
                                     const char* r1 = "50 60 70") {
  // One row of values per kind, in the order of the letters below: density, alpha1, alpha2, r1,
  // r2. The ratios are hundredths, as historical files hold them, so 50 stands for 0.50.
  const char* values[5] = {"0.50 2.00 1.00", "250 260 270", "250 260 270", r1, "30 40 50"};
  // The index k joins letters[k] with values[k], so the two arrays must keep the same order.
  // Swapping letters would put directions of 250 to 270 into a ratio file, which the range check
  // refuses.
  const char letters[] = "wdijk";
  std::vector<std::string> names;
  for (int k = 0; k < 5; ++k) {
    std::string text = "#YY  MM DD hh mm .0800 .0900 .1000\n";
    for (const std::string& t : times) text += t + " " + values[k] + "\n";
    names.push_back(std::string("41010") + letters[k] + "2049.txt");
    dir.write(names.back(), text);
  }
  return names;
}

// A case runs `setup` in an empty scratch directory, and the strings it returns become the
// importer's arguments. `message` need only occur somewhere in the error output, so it may be part
// of a line or span several. With status 0 it is expected among the notes; with 1 or 2 it is the
// error itself.
struct MessageCase {
  const char* name;
  Setup setup;
  int status;
  const char* message;
};

const MessageCase kCases[] = {
    // What is missing for spectral lines (the hours are still written).
    {"two of the five kinds",
     [](const Scratch& dir) {
       // Density and alpha1 are given, so the note must name exactly the other three kinds.
       // Density alone is enough to write the hours, which is why the run still succeeds.
       copy_samples(dir, {"41010w2019part.txt.gz", "41010d2019part.txt.gz"});
       return std::vector<std::string>{"41010w2019part.txt.gz", "41010d2019part.txt.gz"};
     },
     0,
     "note: 99 hour(s) with their energy density but without directions, their bands written "
     "with r1 = r2 = 0; no file given of alpha2 ('i', .swdir2), r1 ('j', .swr1), r2 ('k', "
     ".swr2)"},
    {"one hour lacking a kind",
     [](const Scratch& dir) {
       std::vector<std::string> files = historical(dir);
       const std::string k = "41010k2019part.txt.gz";
       // Overwrites the r2 copy with the sample less one row. The other four files still hold that
       // hour, so exactly one hour has density without full directions, and r2 is the one kind to
       // blame.
       write_gz((dir / k).string(), without_row(read_text(sample_path(k)), 34));
       return files;
     },
     0, "note: 1 hour(s) with their energy density but without directions, their bands written "
        "with r1 = r2 = 0; hours lacking r2 for 1"},
    {"a density with a missing value",
     [](const Scratch& dir) {
       std::vector<std::string> files = historical(dir);
       const std::string w = "41010w2019part.txt.gz";
       // 999.00 marks a missing density, so it must be counted as a gap and not written as a huge
       // energy. The run goes on with status 0 because a gap is normal in the data.
       write_gz((dir / w).string(), with_value(read_text(sample_path(w)), 3, 10, "999.00"));
       return files;
     },
     0, "hours whose energy density lacks values: 1"},
    {"nothing but direction files",
     [](const Scratch& dir) {
       // The reverse of the first case: directions without density make no spectral lines at all.
       // The test still expects status 0 and some output.
       copy_samples(dir, {"41010.swdir", "41010.swr1"});
       return std::vector<std::string>{"41010.swdir", "41010.swr1"};
     },
     0,
     "note: 149 hour(s) without spectral lines, which need the energy density; no file given of "
     "energy density ('w', .data_spec)"},
    {"a README and the realtime summary among the files",
     [](const Scratch& dir) {
       std::vector<std::string> files = realtime(dir);
       copy_samples(dir, {"41010.spec", "README.md"});
       // The summary goes second and the README last, so files to be left out stand between and
       // after good ones. The expected text runs over a line break, which means the two notes must
       // follow each other directly and in the order of the arguments. Given alone, such files are
       // an error of status 2, as later cases show.
       files.insert(files.begin() + 1, "41010.spec");
       files.push_back("README.md");
       return files;
     },
     0,
     "buoyspec-import: note: left out 41010.spec: NDBC's realtime spectral summary (.spec), "
     "which the importer does not read: it computes the wave summary from the .data_spec file\n"
     "buoyspec-import: note: left out README.md: neither its name nor its contents tell what it "
     "holds; "},

    // Values out of their range.
    {"realtime r1 above 1",
     [](const Scratch& dir) {
       std::vector<std::string> files = realtime(dir);
       edited(dir, "41010.swr1", "0.37 (0.063)", "99.98 (0.063)", "41010.swr1");
       return files;
     },
     1,
     "41010.swr1: line 2: 2020-06-08 03:50: band 0.063 Hz: r1 99.98 is above 1, and the file "
     "holds ratios as fractions (0 to 1)"},
    {"realtime alpha2 above 360",
     [](const Scratch& dir) {
       std::vector<std::string> files = realtime(dir);
       edited(dir, "41010.swdir2", "32.0 (0.063)", "361.0 (0.063)", "41010.swdir2");
       return files;
     },
     1,
     "41010.swdir2: line 2: 2020-06-08 03:50: band 0.063 Hz: alpha2 361.0 is not a direction of "
     "0 to 360 degrees"},
    {"historical r1 above 100",
     [](const Scratch& dir) {
       std::vector<std::string> files = historical(dir);
       const std::string j = "41010j2019part.txt.gz";
       write_gz((dir / j).string(), with_value(read_text(sample_path(j)), 0, 3, "150"));
       return files;
     },
     1,
     "41010j2019part.txt.gz: line 2: 2019-02-06 00:40: band .0425 Hz: r1 150 is above 100, "
     "and the file holds ratios as hundredths (0 to 100)"},
    {"NetCDF r2 above 1",
     [](const Scratch& dir) {
       NetCdfFixture f = small_netcdf();
       // The stored integer 120000 must read back as 1.2, so one stored unit is 0.00001. Anything
       // above 100000 is beyond the limit of 1.
       f.variables[4].second[3] = 120000;
       write_netcdf((dir / "42098w2015.nc").string(), f);
       return std::vector<std::string>{"42098w2015.nc"};
     },
     1,
     "42098w2015.nc: 2015-06-09 12:00: band 0.2 Hz: r2 1.2 is above 1, and the file holds "
     "ratios as fractions (0 to 1)"},
    {"the last half hour of 2049",
     [](const Scratch& dir) { return three_bands(dir, {"2049 12 31 22 40", "2049 12 31 23 40"}); },
     1,
     "41010w2049.txt: line 3: 2049-12-31 23:40 counts as the hour 2050-01-01 00:00, beyond the "
     "archive's years 1950 to 2049"},

    // Files that are not what they seem.
    {"a directory",
     [](const Scratch& dir) {
       // The name fits a historical density file, so the name alone cannot give this away; the
       // importer has to look at what the path is.
       std::filesystem::create_directory(dir / "41010w2019.txt");
       return std::vector<std::string>{"41010w2019.txt"};
     },
     2, "41010w2019.txt: a directory, not a data file"},
    {"a web page saved as a data file",
     [](const Scratch& dir) {
       // The name promises gzip but the bytes are plain HTML, as when a download returns an error
       // page. The message must say so instead of complaining about compression.
       dir.write("41010w2019.txt.gz",
                 "<!DOCTYPE html>\n<html><head><title>NDBC</title></head></html>\n");
       return std::vector<std::string>{"41010w2019.txt.gz"};
     },
     2, "41010w2019.txt.gz: a web page (HTML), not a data file"},
    {"a file of another station",
     [](const Scratch& dir) {
       std::vector<std::string> files = historical(dir);
       // Replacing "#YY" by itself leaves the contents as they are, so the file name is all that
       // speaks for the second station.
       edited(dir, "41010.data_spec", "#YY", "#YY", "46097.data_spec");
       files.push_back("46097.data_spec");
       return files;
     },
     2,
     "files of two stations given: 41010w2019part.txt.gz (41010) and 46097.data_spec (46097); "
     "give one station's files"},
    {"a NetCDF file of another station than its name",
     [](const Scratch& dir) {
       NetCdfFixture f = small_netcdf();
       // The station inside the file now disagrees with the one in its name. That is why the
       // expected message lists the same file twice, once for each station.
       f.station = "42099";
       write_netcdf((dir / "42098w2015.nc").string(), f);
       return std::vector<std::string>{"42098w2015.nc"};
     },
     2, "files of two stations given: 42098w2015.nc (42098) and 42098w2015.nc (42099)"},
    {"a name and contents that fit no kind",
     [](const Scratch& dir) {
       dir.write("notes.csv", "station,when\n41010,today\n");
       return std::vector<std::string>{"notes.csv"};
     },
     2,
     "notes.csv: neither its name nor its contents tell what it holds; the importer reads "
     "NDBC's historical text files {station}{h|w|d|i|j|k}{year}[...].txt[.gz] (e.g. "
     "41010w2019.txt.gz), its realtime files {station}.txt, .data_spec, .swdir, .swdir2, .swr1 "
     "and .swr2, and its spectral NetCDF files (e.g. 42098w9999.nc)"},
    {"a name that says another kind than the contents",
     [](const Scratch& dir) {
       // The header of this realtime table names its kind, so it can be held against the letter d
       // in the file name. The conflict is an error; neither side wins silently.
       edited(dir, "41010.data_spec", "#YY", "#YY", "41010d2020.txt");
       return std::vector<std::string>{"41010d2020.txt"};
     },
     2, "41010d2020.txt: the name says alpha1, but the file holds energy density"},
    {"the realtime spectral summary",
     [](const Scratch& dir) {
       copy_samples(dir, {"41010.spec"});
       return std::vector<std::string>{"41010.spec"};
     },
     2, "41010.spec: NDBC's realtime spectral summary (.spec), which the importer does not read"},
    {"the realtime spectral summary renamed",
     [](const Scratch& dir) {
       // The new name says nothing, so the summary can be known by its header alone. The station
       // is passed as an option because the name no longer gives it.
       edited(dir, "41010.spec", "#YY", "#YY", "summary.dat");
       return std::vector<std::string>{"summary.dat", "--station", "41010"};
     },
     2, "summary.dat: NDBC's realtime spectral summary (.spec), which the importer does not read"},
    {"a compressed NetCDF file",
     [](const Scratch& dir) {
       // read_file supplies the NetCDF bytes and write_gz packs them, so the file is sound once
       // decompressed. The importer asks the user to do that step.
       write_gz((dir / "42098w9999.nc.gz").string(),
                buoyspec::testing::read_file(sample_path("42098w9999.nc")));
       return std::vector<std::string>{"42098w9999.nc.gz"};
     },
     2, "42098w9999.nc.gz: a compressed NetCDF file; decompress it first (gunzip)"},
    {"a text file named as NetCDF",
     [](const Scratch& dir) {
       dir.write("42098w2015.nc", "no data for this station\n");
       return std::vector<std::string>{"42098w2015.nc"};
     },
     2, "42098w2015.nc: named as a NetCDF file, but it is not one"},
    {"a NetCDF file without spectral variables",
     [](const Scratch& dir) {
       NetCdfFixture f = small_netcdf();
       // What remains is still a NetCDF file, so the refusal must come from the lack of spectral
       // variables and not from the file format.
       f.variables.clear();
       write_netcdf((dir / "42098w2015.nc").string(), f);
       return std::vector<std::string>{"42098w2015.nc"};
     },
     1, "42098w2015.nc: not one of NDBC's spectral NetCDF files"},
    {"NetCDF times in hours",
     [](const Scratch& dir) {
       NetCdfFixture f = small_netcdf();
       f.time_units = "hours since 1970-01-01";
       write_netcdf((dir / "42098w2015.nc").string(), f);
       return std::vector<std::string>{"42098w2015.nc"};
     },
     1,
     "42098w2015.nc: time units \"hours since 1970-01-01\": the importer reads times in seconds "
     "since 1970-01-01"},

    // Hostile or damaged bytes.
    {"a line longer than any NDBC line",
     [](const Scratch& dir) {
       // 70000 digits in one field exceed the limit of 65536 characters. The line must be refused
       // for its length before anyone tries to read it as a number.
       dir.write("41010w2019.txt", "#YY  MM DD hh mm .0800\n" + std::string(70000, '7') + "\n");
       return std::vector<std::string>{"41010w2019.txt"};
     },
     1, "41010w2019.txt: line 2: longer than 65536 characters, which no NDBC file has"},
    {"data after the gzip stream",
     [](const Scratch& dir) {
       // The first part is a complete gzip stream and the added bytes do not begin another one.
       // Further gzip members would be accepted, as ConcatenatedGzipMembersReadAsOneText checks
       // below.
       dir.write("41010w2019.txt.gz",
                 buoyspec::testing::read_file(sample_path("41010w2019part.txt.gz")) + "garbage");
       return std::vector<std::string>{"41010w2019.txt.gz"};
     },
     1, "41010w2019.txt.gz: cannot read: data after the end of the compressed stream"},
    {"an escape sequence in a value",
     [](const Scratch& dir) {
       // The value holds real escape bytes, which would clear the screen and change its colour if
       // echoed. The expected message has a backslash, an x and two hex digits in their place.
       dir.write("41010w2019.txt",
                 "#YY  MM DD hh mm .0800 .0900\n2019 02 06 00 40 0.10 \x1b[2J\x1b[31m\n");
       return std::vector<std::string>{"41010w2019.txt"};
     },
     1, "41010w2019.txt: line 2: column .0900: \"\\x1b[2J\\x1b[31m\" is not a number"},
    {"a NUL byte in a value",
     [](const Scratch& dir) {
       // The s suffix keeps the literal's full length. As a plain char pointer the text would end
       // at the NUL, and the file would hold a good value of 1.
       dir.write("41010w2019.txt",
                 "#YY  MM DD hh mm .0800 .0900\n2019 02 06 00 40 0.10 1\0x\n"s);
       return std::vector<std::string>{"41010w2019.txt"};
     },
     1, "41010w2019.txt: line 2: column .0900: \"1\\x00x\" is not a number"},
    {"a year of many digits",
     [](const Scratch& dir) {
       // Eleven digits do not fit a 32-bit integer. The year must be refused as text rather than
       // wrapped into some other year.
       dir.write("41010w2019.txt", "#YY  MM DD hh mm .0800\n99999999999 02 06 00 40 0.10\n");
       return std::vector<std::string>{"41010w2019.txt"};
     },
     1, "41010w2019.txt: line 2: year \"99999999999\" is not a whole number"},
    {"a position off the globe",
     [](const Scratch& dir) {
       std::vector<std::string> files = realtime(dir);
       files.push_back("--position=95,10");
       return files;
     },
     2, "--position: latitude 95 is not -90 to 90 degrees"},
};

// A newline is allowed because it ends the message lines; tabs, carriage returns and DEL all count
// as raw. The cast matters where char is signed: a UTF-8 byte of 0x80 or more would be negative
// there and pass for a control byte.
bool has_raw_control_bytes(const std::string& text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\n') || u == 0x7f) return true;
  }
  return false;
}

// Recognises month files by shape: in 41010_19.02 there are 11 characters, with '_' at index 5 and
// '.' at index 8. The length test comes first so that the indexing stays in range. Station files
// and temporary files count too, since a failed run must not leave a half-written archive either.
bool any_archive(const Scratch& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    const bool month_file = name.size() == 11 && name[5] == '_' && name[8] == '.';
    if (month_file || name.find(".station") != std::string::npos ||
        name.find(".tmp-") != std::string::npos)
      return true;
  }
  return false;
}

TEST(ImportMessages, WhatIsMissingOutOfRangeAndWrongFiles) {
  for (const MessageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, so no case sees files of an earlier one and any_archive()
    // judges this run alone.
    Scratch dir;
    ToolResult r = run_import(dir, c.setup(dir));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(has_raw_control_bytes(r.err)) << r.err;
    // A successful run must print something to standard output. The checks after this block are
    // for failures, where output and archive files are forbidden.
    if (c.status == 0) {
      EXPECT_FALSE(r.out.empty());
      continue;
    }
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(any_archive(dir));
    // One message: the error line (and the hint to --help after a usage
    // error), besides the notes.
    std::size_t errors = 0;
    // rfind(prefix, 0) == 0 asks whether the line starts with the prefix. Notes and the "Try '"
    // hint are skipped, and whatever is left counts, so an error message broken over two lines
    // would give 2 and fail.
    for (const std::string& line : lines_of(r.err))
      if (line.rfind("buoyspec-import: note: ", 0) != 0 && line.rfind("Try '", 0) != 0) ++errors;
    EXPECT_EQ(errors, 1u) << r.err;
  }
}

// Members of a gzip file written one after another are one text.
TEST(ImportMessages, ConcatenatedGzipMembersReadAsOneText) {
  Scratch reference, dir;
  import_41010(reference);
  copy_samples(dir, spectral_41010());
  const std::string w = "41010w2019part.txt.gz";
  const std::string text = read_text(sample_path(w));
  // Moves from the middle to just after the next newline, so the first member ends with a whole
  // line. Members that cut through lines are tested in parts_test.cpp.
  const std::size_t half = text.find('\n', text.size() / 2) + 1;
  write_gz((dir / "a.gz").string(), text.substr(0, half));
  write_gz((dir / "b.gz").string(), text.substr(half));
  // Gzip allows members simply to be joined byte by byte. The result replaces the sample copy
  // under its usual name, and the two halves stay behind without being passed as arguments.
  dir.write(w, dir.read("a.gz") + dir.read("b.gz"));
  std::vector<std::string> args = {"--anemometer-height", "4"};
  // Both iterators must belong to one vector, so this line relies on spectral_41010() returning a
  // reference to the same object at each call.
  args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
  ToolResult r = run_import(dir, args);
  ASSERT_EQ(r.status, 0) << r.err;
  // Byte equality with the reference shows that no row was lost or doubled where the members meet.
  // A reader that stopped after the first member would lack about half the density rows.
  EXPECT_EQ(dir.read("41010_19.02"), reference.read("41010_19.02"));
}

}  // namespace
}  // namespace buoyspec::import_test
