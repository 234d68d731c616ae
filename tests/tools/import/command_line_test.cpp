// The command line: help and version, usage errors (status 2, nothing
// written), file errors (status 1), the output directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import_support.hpp"
#include "options.hpp"
#include "support/readme_options.hpp"

namespace buoyspec::import_test {
namespace {

// Runs the importer through run_import in a Scratch directory and checks its exit status, its two
// output texts and the files it leaves. Usage errors go through one table whose loop gives each
// case a new directory, while file errors and successful runs have tests of their own. The error
// tests end with no_archive_files, which takes any underscore in a top-level name as a sign of an
// archive such as 41010_19.02. Sample and scratch inputs must therefore have no underscore in
// their names.
bool no_archive_files(const Scratch& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().find('_') != std::string::npos) return false;
  return true;
}

TEST(ReadmeOptions, Importer) {
  testing::expect_readme_options(import::program(), "tools/import/README.md");
}

TEST(ImportCommandLine, HelpAndVersion) {
  Scratch dir;
  ToolResult help = run_import(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test; the option lines
  // below may stand anywhere in the text.
  EXPECT_EQ(help.out.rfind("Usage: buoyspec-import [options] FILE...", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--anemometer-height METRES"), std::string::npos);
  EXPECT_NE(help.out.find("-o, --output DIR"), std::string::npos);
  EXPECT_TRUE(help.err.empty());

  ToolResult version = run_import(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("buoyspec-import ") + BUOYSPEC_IMPORT_VERSION_TEXT + "\n");
}

// The name labels a failure through SCOPED_TRACE. The message is a part that standard error must
// contain, not its whole text.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

TEST(ImportCommandLine, UsageErrorsExitTwoAndWriteNothing) {
  const std::string w = "41010w2019part.txt.gz";
  // Most rows name a file that exists, so that the option is what fails. Heights 2 and 20 lie just
  // outside 2.1 to 19.9, one joined with '=' and one as a separate word. A flag that lacks its
  // value stands last, since a following word could be taken as the value.
  const UsageCase cases[] = {
      {"no arguments", {}, "no NDBC files given"},
      {"no files", {"--anemometer-height", "4"}, "no NDBC files given"},
      {"no height with a met file",
       {"46097h201908qc.txt"},
       "--anemometer-height METRES is required with meteorological files (46097h201908qc.txt)"},
      {"height without value",
       {w, "--anemometer-height"},
       "--anemometer-height needs a value"},
      {"height not a number", {"--anemometer-height", "four", w}, "\"four\" is not a number"},
      {"height too low", {"--anemometer-height=2", w}, "outside 2.1 to 19.9 m"},
      {"height too high", {"--anemometer-height", "20", w}, "outside 2.1 to 19.9 m"},
      {"unknown option", {"--anemometer-height", "4", "--minute", w}, "unknown flag --minute"},
      {"-o without value", {"--anemometer-height", "4", w, "-o"}, "-o needs a value"},
      {"neither name nor contents tell the kind",
       {"--anemometer-height", "4", "spectra.txt"},
       "spectra.txt: a historical spectral file, but its name does not say which values it "
       "holds"},
      {"position twice",
       {"--lat", "27", "--lon", "-82", "--position", "27,-82", w},
       "--position and --lat/--lon give the same position: give one of them"},
      {"latitude alone", {"--lat", "27", w}, "--lat needs its partner"},
      {"station twice", {"--station", "41010", "--station", "41010", w}, "--station is given twice"},
      {"two stations",
       {"--anemometer-height", "4", w, "46097h201908qc.txt"},
       "files of two stations given: 41010w2019part.txt.gz (41010) and 46097h201908qc.txt (46097)"},
      {"station with letters",
       {"--anemometer-height", "4", "sgof1h2005.txt"},
       "station numbers only"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so that a file left by one cannot fail the next.
    Scratch dir;
    copy_samples(dir, {w, "46097h201908qc.txt"});
    // The header's frequencies mark this as spectral, but the name carries no hint of which values
    // the rows hold.
    dir.write("spectra.txt", "#YY  MM DD hh mm .0200 .0325\n2019 02 06 00 40 0.00 0.10\n");
    ToolResult r = run_import(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'buoyspec-import --help'"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(no_archive_files(dir));
  }
}

TEST(ImportCommandLine, FileErrorsExitOne) {
  Scratch dir;
  // Nothing has been copied in yet, so the named file does not exist.
  ToolResult missing = run_import(dir, {"--anemometer-height", "4", "41010w2019.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("41010w2019.txt: cannot open"), std::string::npos) << missing.err;

  // A folder that cannot be made: a file stands where its parent would be.
  copy_samples(dir, {"41010w2019part.txt.gz"});
  dir.write("plain", "");
  ToolResult no_dir =
      run_import(dir, {"--anemometer-height", "4", "-o", "plain/arch", "41010w2019part.txt.gz"});
  EXPECT_EQ(no_dir.status, 1);
  // The text stops after the colon because the system's reason follows, and its wording is not
  // checked.
  EXPECT_NE(no_dir.err.find("buoyspec-import: cannot create the output folder plain/arch: "),
            std::string::npos)
      << no_dir.err;
  // Covers both runs above, which share the directory.
  EXPECT_TRUE(no_archive_files(dir));
}

// The output folder is made with its parents, as the tool makes its own.
TEST(ImportCommandLine, MakesItsOutputFolder) {
  Scratch dir;
  copy_samples(dir, {"41010w2019part.txt.gz"});
  // No height is given: this spectral file imports without one, unlike the meteorological file
  // among the usage errors.
  ToolResult r = run_import(dir, {"-o", "data/41010", "41010w2019part.txt.gz"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("data/41010/41010_19.02: 99 hours, 47 bands, ", 0), 0u) << r.out;
  EXPECT_TRUE(dir.exists("data/41010/41010_19.02"));
}

TEST(ImportCommandLine, CutOffGzipIsAReadError) {
  Scratch dir;
  std::string whole = buoyspec::testing::read_file(sample_path("41010w2019part.txt.gz"));
  // Half the compressed bytes keep the gzip header but lose the end of the stream, so the file
  // opens and the failure comes while reading.
  dir.write("41010w2019.txt.gz", whole.substr(0, whole.size() / 2));
  ToolResult r = run_import(dir, {"--anemometer-height", "4", "41010w2019.txt.gz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("41010w2019.txt.gz: cannot read"), std::string::npos) << r.err;
  EXPECT_TRUE(no_archive_files(dir));
}

TEST(ImportCommandLine, OutputDirectoryAndReportLine) {
  Scratch dir;
  copy_samples(dir, spectral_41010());
  std::filesystem::create_directory(dir / "arch");
  std::vector<std::string> args = {"-o", "arch", "--anemometer-height=4"};
  // begin() and end() come from separate calls, so spectral_41010() must return a reference to one
  // lasting list; a new copy from each call would make the range invalid.
  args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
  ToolResult r = run_import(dir, args);
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole report is compared. With spectral files alone, all 99 hours lack meteorology, and
  // without --position the station line says so.
  EXPECT_EQ(r.out,
            "arch/41010_19.02: 99 hours, 47 bands, 99 hours without meteorology, 0 hours without "
            "spectral lines\n"
            "arch/41010.station: the sources of 1 archive file, no position\n");
  EXPECT_TRUE(dir.exists("arch/41010_19.02"));
  EXPECT_FALSE(dir.exists("41010_19.02"));

  // Without -o the files go into the current directory, and the options may
  // follow the files.
  std::vector<std::string> later(spectral_41010().begin(), spectral_41010().end());
  later.insert(later.end(), {"--anemometer-height", "4"});
  ToolResult here = run_import(dir, later);
  ASSERT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(here.out.rfind("41010_19.02: 99 hours", 0), 0u) << here.out;
  // The first run's archive is still in arch, so equal bytes show that neither the folder nor the
  // argument order changes the contents.
  EXPECT_EQ(dir.read("41010_19.02"), dir.read("arch/41010_19.02"));
}

}  // namespace
}  // namespace buoyspec::import_test
