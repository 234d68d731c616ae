// The files of the command line sorted into runs: archives and NDBC files
// by station, each station one run, and the command lines that cannot name
// the outputs of several stations.
#include "driver/inputs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/run_error.hpp"
#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::Scratch;

// An archive of one hour of `station`.
std::string archive_of(int station) {
  return testing::a_line(station, {}, 0) + "\n" + testing::b_line(station, {}) + "\n";
}

const std::string kNdbcHeader = "#YY  MM DD hh mm .0200 .0325\n2019 02 06 00 40  0.10  0.20\n";

struct Planned {
  std::vector<Job> jobs;
  std::string error;
};

Planned plan(const Scratch& dir, const std::string& args) {
  std::vector<std::string> w = testing::words(args);
  for (std::string& word : w)
    if (word.find('.') != std::string::npos && word[0] != '-') word = (dir / word).string();
  Planned p;
  try {
    p.jobs = plan_jobs(parse_command_line(w));
  } catch (const UsageError& e) {
    p.error = e.what();
  }
  return p;
}

std::string shown(const Scratch& dir, const Job& j) {
  std::string text = std::to_string(j.station) + ":";
  for (const std::string& f : j.files()) text += " " + f.substr(dir.path().string().size() + 1);
  return text;
}

TEST(Inputs, FilesAreGroupedByStationInTheOrderGiven) {
  Scratch dir;
  dir.write("a.11", archive_of(46042));
  dir.write("b.11", archive_of(46043));
  dir.write("c.11", archive_of(46042));
  dir.write("46043w1995.txt", kNdbcHeader);
  dir.write("renamed.x", kNdbcHeader);   // NDBC text by its contents
  dir.write("broken.11", "not an archive line\n");
  struct Case {
    std::string args;
    std::vector<std::string> jobs;
  } cases[] = {
      {"a.11 --option 0", {"46042: a.11"}},
      {"a.11 c.11 --option 0 -o x.out", {"46042: a.11 c.11"}},
      {"a.11 b.11 c.11 46043w1995.txt --option 0 --output-dir d",
       {"46042: a.11 c.11", "46043: b.11 46043w1995.txt"}},
      // A file whose first line does not read runs alone and says why.
      {"broken.11 a.11 --option 0", {"0: broken.11", "46042: a.11"}},
      // An NDBC file whose name tells no station joins the one station.
      {"b.11 renamed.x --option 0 -o x.out", {"46043: b.11 renamed.x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Planned p = plan(dir, c.args);
    ASSERT_EQ(p.error, "");
    std::vector<std::string> jobs;
    for (const Job& j : p.jobs) jobs.push_back(shown(dir, j));
    EXPECT_EQ(jobs, c.jobs);
  }
  EXPECT_TRUE(plan(dir, "a.11 --option 0").jobs.at(0).lone_archive());
  EXPECT_FALSE(plan(dir, "a.11 c.11 --option 0").jobs.at(0).lone_archive());
  EXPECT_FALSE(plan(dir, "46043w1995.txt --option 0").jobs.at(0).lone_archive());
}

TEST(Inputs, NamesForOneStationWithSeveral) {
  Scratch dir;
  std::filesystem::create_directories(dir / "x");
  std::filesystem::create_directories(dir / "y");
  dir.write("a.11", archive_of(46042));
  dir.write("b.11", archive_of(46043));
  dir.write("x/a.11", archive_of(46042));
  dir.write("y/a.11", archive_of(46044));
  dir.write("renamed.x", kNdbcHeader);
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"a.11 b.11 --option 0 -o x.out",
       "-o names the outputs of one station's files; the files are of 2 stations (46042, "
       "46043): use --output-dir DIR"},
      {"a.11 b.11 --option 0 --netcdf x.nc",
       "--netcdf names the export of one station's files; the files are of 2 stations (46042, "
       "46043): use --export netcdf with --output-dir DIR"},
      {"a.11 b.11 renamed.x --option 0 --output-dir d",
       "renamed.x: its name tells no station, and the files are of several stations (46042, "
       "46043); name it as NDBC does ({station}w{year}.txt.gz)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Planned p = plan(dir, c.args);
    std::string message = p.error;
    const std::string folder = dir.path().string() + "/";
    for (std::size_t at; (at = message.find(folder)) != std::string::npos;)
      message.erase(at, folder.size());
    EXPECT_EQ(message, c.message);
  }
  // Two archives of one name in one folder: of one station they are one
  // run; of two, they would write the same files.
  const Planned two = plan(dir, "x/a.11 y/a.11 --option 0 --output-dir d");
  EXPECT_NE(two.error.find("x/a.11 and "), std::string::npos) << two.error;
  EXPECT_NE(two.error.find("y/a.11 would write the same files in d"), std::string::npos)
      << two.error;
  EXPECT_EQ(plan(dir, "x/a.11 a.11 --option 0 --output-dir d").jobs.size(), 1u);
}

}  // namespace
}  // namespace buoyspec
