// buoyspec-import --station --years against the local test server: what it
// fetches imports as the same files given on the command line; what is not
// there is a note; the cache serves a second run; faults are retried or
// refused; nothing reaches beyond the machine.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fetch/station_fetch.hpp"
#include "import.hpp"
#include "import_support.hpp"
#include "support/ndbc_server.hpp"

namespace buoyspec::import_test {
namespace {

namespace fs = std::filesystem;
using buoyspec::testing::NdbcServer;

// What one run of the importer left behind. The status starts at -1, so a result that was never
// filled in cannot pass for the 0, 1 or 2 the tests expect.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Calls run_import inside the test's own process and collects both streams in strings. Because no
// program is started, the run sees this process's environment, which the BUOYSPEC_SOURCE test
// relies on.
Outcome import_in_process(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome r;
  r.status = import::run_import(args, out, err, -1, buoyspec::testing::quick_fetching());
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Replaces each occurrence from left to right and goes on after the inserted text, so a `to` that
// contains `from` is not replaced again: "a" to "aa" turns "aba" into "aabaa" and stops. `from`
// must not be empty: an empty string is found at every position and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// The files of a folder by name, with their bytes (the station file apart).
std::map<std::string, std::string> archives_in(const fs::path& dir) {
  // A map sorts by name, so two folders compare equal whatever order the directory iterator gives
  // their files in.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() != ".station")
      files[e.path().filename().string()] = read_text(e.path().string());
  return files;
}

// Splits the text into lines and drops those that begin with a key and a space: the key "source"
// drops "source station_table.txt" but would keep "sources 3". Without keys it only splits. A
// missing newline at the end makes no difference to the result.
std::vector<std::string> lines_without(const std::string& text,
                                       const std::vector<std::string>& keys) {
  std::vector<std::string> kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    bool drop = false;
    for (const std::string& k : keys) drop = drop || line.starts_with(k + " ");
    if (!drop) kept.push_back(line);
  }
  return kept;
}

// Each test gets a fresh server and a fresh scratch folder, so the request log and the cache start
// empty. In the folder, "out" takes what the fetching run writes, "cache" what it keeps, and
// "direct" the files and the output of the run it is compared with.
class FetchImport : public ::testing::Test {
 protected:
  // Only "out" is made here. The cache folder is left to the importer, since one test checks that
  // a refused command line does not create it.
  void SetUp() override {
    buoyspec::testing::serve_station_41010(server_);
    fs::create_directory(dir_ / "out");
  }

  // The usual command line for station 41010, with `more` at the end. The scratch cache is added
  // unless `more` has --no-cache, because the importer refuses the two together.
  std::vector<std::string> fetch_args(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"--station", "41010", "--source", server_.base(),
                                     "-o",        (dir_ / "out").string()};
    if (std::find(more.begin(), more.end(), "--no-cache") == more.end()) {
      args.push_back("--cache");
      args.push_back((dir_ / "cache").string());
    }
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Where the importer keeps a fetched file: a folder for the source, then one for the station. An
  // empty name gives the station's folder with a slash at the end, so cutting that string out of a
  // message leaves the bare file name.
  fs::path cached(const std::string& name) const {
    return dir_ / "cache" / fetch::source_folder(server_.base()) / "41010" / name;
  }

  // The same files imported from the command line, under NDBC's names.
  Outcome direct(const std::vector<std::string>& names, const std::vector<std::string>& more) const {
    // Creates "direct" and "direct/out" in one call and accepts that they are there already, so a
    // test may compare more than once.
    fs::create_directories(dir_ / "direct" / "out");
    std::vector<std::string> args = more;
    args.push_back("-o");
    args.push_back((dir_ / "direct" / "out").string());
    for (const std::string& name : names) {
      const fs::path p = dir_ / "direct" / name;
      // The bytes come from the served sample and not from the cache, so damage done in fetching
      // would show as a difference. The unnamed stream closes at the end of the statement, which
      // puts the whole file on disk before the import reads it.
      std::ofstream(p, std::ios::binary) << buoyspec::testing::served_sample(name);
      args.push_back(p.string());
    }
    return import_in_process(args);
  }

  // What the fetching run wrote against the direct import of `names`.
  void expect_as_direct(const Outcome& fetched, const std::vector<std::string>& names,
                        const std::vector<std::string>& more) const {
    const Outcome d = direct(names, more);
    // A failed ASSERT returns from this helper only; the calling test goes on after it.
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(archives_in(dir_ / "out"), archives_in(dir_ / "direct" / "out"));
    // The two runs write to different folders, so both paths become "OUT" before the reports are
    // compared.
    const std::string out_dir = (dir_ / "out").string(),
                      direct_dir = (dir_ / "direct" / "out").string();
    // The report, but for the station file's line, which tells the position.
    EXPECT_EQ(lines_without(replaced(fetched.out, out_dir, "OUT"), {"OUT/41010.station:"}),
              lines_without(replaced(d.out, direct_dir, "OUT"), {"OUT/41010.station:"}));
    // The import's notes come after those of the fetching, the same.
    const std::string tail =
        replaced(replaced(d.err, direct_dir, "OUT"), (dir_ / "direct").string() + "/", "");
    // The fetching run read its files from the cache folder, so that is the prefix to cut here.
    const std::string err =
        replaced(replaced(fetched.err, out_dir, "OUT"), cached("").string(), "");
    // Only the end is compared, since notes about fetching may come before. If the direct run has
    // no notes the tail is empty and this holds for whatever the fetch said, so tests that care
    // about those notes check them separately.
    EXPECT_TRUE(err.ends_with(tail)) << err << "\n---\n" << tail;
    // The station file: the direct one, and the station table's position.
    const std::string station = read_text((dir_ / "out" / "41010.station").string());
    // The three position lines are dropped from the fetched file only. The direct file is split
    // with no keys, so a position line in it would fail the comparison.
    EXPECT_EQ(lines_without(station, {"latitude", "longitude", "source"}),
              lines_without(read_text((dir_ / "direct" / "out" / "41010.station").string()), {}));
    // One string with line breaks, so the three lines must follow each other in this order.
    EXPECT_NE(station.find("latitude 28.878\nlongitude -78.485\nsource station_table.txt\n"),
              std::string::npos)
        << station;
  }

  NdbcServer server_;
  Scratch dir_;
};

// The year's files in the order the importer requests them, with the meteorology (h) last. The
// direct import gets them in the same order, and h belongs in the list only when
// --anemometer-height is given.
const std::vector<std::string> kYear2019 = {"41010w2019.txt.gz", "41010d2019.txt.gz",
                                            "41010i2019.txt.gz", "41010j2019.txt.gz",
                                            "41010k2019.txt.gz", "41010h2019.txt.gz"};

TEST_F(FetchImport, AFetchedYearImportsAsItsFilesGivenDirectly) {
  // Without the height the h file would not be requested, and August, which comes from it, would
  // be missing.
  const Outcome r = import_in_process(fetch_args({"--years", "2019", "--anemometer-height", "4.1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  expect_as_direct(r, kYear2019, {"--anemometer-height", "4.1"});
  // February's spectra, August's meteorology.
  std::vector<std::string> names;
  for (const auto& [name, text] : archives_in(dir_ / "out")) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"41010_19.02", "41010_19.08"}));
  // The whole list is compared, so an extra, repeated or reordered request fails too. The station
  // table comes last, after the data files.
  EXPECT_EQ(server_.requests(),
            (std::vector<std::string>{"GET /data/historical/swden/41010w2019.txt.gz -",
                                      "GET /data/historical/swdir/41010d2019.txt.gz -",
                                      "GET /data/historical/swdir2/41010i2019.txt.gz -",
                                      "GET /data/historical/swr1/41010j2019.txt.gz -",
                                      "GET /data/historical/swr2/41010k2019.txt.gz -",
                                      "GET /data/historical/stdmet/41010h2019.txt.gz -",
                                      "GET /data/stations/station_table.txt -"}));
  // The cache must hold the bytes as served, still compressed. The files under "direct" were
  // written by expect_as_direct above, so this loop has to come after it.
  for (const std::string& name : kYear2019)
    EXPECT_EQ(read_text(cached(name).string()),
              read_text((dir_ / "direct" / name).string()))
        << name;
}

TEST_F(FetchImport, ASecondRunIsServedFromTheCacheAndNoCacheFetchesAgain) {
  const std::vector<std::string> more = {"--years", "2019", "--anemometer-height", "4.1"};
  const Outcome first = import_in_process(fetch_args(more));
  ASSERT_EQ(first.status, 0) << first.err;
  // Empties the log, so that what is checked next belongs to the second run alone.
  server_.forget_requests();
  const Outcome second = import_in_process(fetch_args(more));
  ASSERT_EQ(second.status, 0) << second.err;
  // No request at all: the station table comes from the cache as well.
  EXPECT_EQ(server_.requests(), std::vector<std::string>{});
  // Report and notes are the same as the first time, so neither may tell whether a file was
  // fetched or found in the cache.
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.err, first.err);

  std::vector<std::string> no_cache = more;
  no_cache.push_back("--no-cache");
  // Taken before the third run: an unchanged time afterwards shows that --no-cache leaves the
  // cached copy alone as well as not reading it.
  const auto cache_before = fs::last_write_time(cached("41010w2019.txt.gz"));
  const Outcome third = import_in_process(fetch_args(no_cache));
  ASSERT_EQ(third.status, 0) << third.err;
  // Six data files and the station table.
  EXPECT_EQ(server_.requests().size(), 7u);
  EXPECT_EQ(third.out, first.out);
  EXPECT_EQ(fs::last_write_time(cached("41010w2019.txt.gz")), cache_before);
  expect_as_direct(third, kYear2019, {"--anemometer-height", "4.1"});
}

TEST_F(FetchImport, WhatIsNotThereIsANote) {
  server_.rule("data/historical/swdir2/41010i2019.txt.gz", "404");
  const Outcome r = import_in_process(fetch_args({"--years", "2019"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The order is part of the check: the note about the missing height comes before the one about
  // the missing file.
  EXPECT_TRUE(r.err.starts_with(
      "buoyspec-import: note: without --anemometer-height the meteorological files (h) are not "
      "fetched: the 'B' lines carry no wind\n"
      "buoyspec-import: note: no alpha2 (i) of 2019 at " +
      server_.base() + "data/historical/swdir2/41010i2019.txt.gz\n"))
      << r.err;
  for (const std::string& line : server_.requests())
    EXPECT_EQ(line.find("stdmet"), std::string::npos) << line;
  // The direct import gets neither the i file, which the server refused, nor the h file, which was
  // not asked for.
  expect_as_direct(r, {"41010w2019.txt.gz", "41010d2019.txt.gz", "41010j2019.txt.gz",
                       "41010k2019.txt.gz"},
                   {});
}

TEST_F(FetchImport, WithoutTheStationTableOrTheStationInItNoPosition) {
  const std::string table = "data/stations/station_table.txt";
  struct Case {
    bool served;
    std::string note;
  };
  // Two ways to have no position: the table itself is missing, or it is served but lists only
  // another station. Both are notes, and the import still succeeds.
  const Case cases[] = {
      {false, "no station table at " + server_.base() + table + ": no position from it"},
      {true, "station 41010 is not in NDBC's station table (" + server_.base() + table +
                 "): no position from it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // A folder for each case, so the second cannot find the station file the first one wrote.
    Scratch dir;
    if (c.served)
      server_.put(table, "41009|N|Weather Buoy|3D|CANAVERAL|SCOOP|28.501 N 80.184 W (x)|E|\n");
    else
      server_.rule(table, "404");
    // With --no-cache each case asks the server for the table anew and gets the answer set up just
    // above.
    const Outcome r = import_in_process(
        {"--station", "41010", "--years", "2019", "--source", server_.base(), "--no-cache", "-o",
         dir.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("buoyspec-import: note: " + c.note + "\n"), std::string::npos) << r.err;
    // One archive file, not two: without a height there is no meteorology, which leaves February's
    // spectra.
    EXPECT_NE(r.out.find("41010.station: the sources of 1 archive file, no position\n"),
              std::string::npos)
        << r.out;
    // Lifts the 404, which would otherwise hide the table that the next case puts there.
    server_.rule(table, "whole");
  }
}

TEST_F(FetchImport, AYearNotYetPublishedWholeComesInMonthlyFiles) {
  // This year's January in NDBC's monthly folders (the sample's rows).
  const std::time_t now = std::time(nullptr);
  // tm_year counts from 1900 and tm_mon from 0, hence the + 1900 and + 1 below; January gives
  // month 1.
  std::tm utc{};
  gmtime_r(&now, &utc);
  const int year = utc.tm_year + 1900, month = utc.tm_mon + 1;
  const std::string y = std::to_string(year);
  const std::pair<const char*, char> kinds[] = {
      {"swden", 'w'}, {"swdir", 'd'}, {"swdir2", 'i'}, {"swr1", 'j'}, {"swr2", 'k'}};
  std::vector<std::string> names;
  for (const auto& [folder, letter] : kinds) {
    // The served name has no letter for the kind, only the folder tells it, while the kept name
    // has one. With 2019 as the year, data/swden/Jan/4101012019.txt.gz would be kept as
    // 41010w201901.txt.gz.
    const std::string name = std::string("41010") + letter + y + "01.txt.gz";
    server_.put(std::string("data/") + folder + "/Jan/410101" + y + ".txt.gz",
                buoyspec::testing::served_sample(std::string("41010") + letter + "2019.txt.gz"));
    names.push_back(name);
  }
  const Outcome r = import_in_process(fetch_args({"--years", y}));
  ASSERT_EQ(r.status, 0) << r.err;
  // Per kind: the yearly file, then every month so far.
  EXPECT_EQ(server_.requests().size(), 5u * (1 + month) + 1);
  // Request 0 is the yearly file of the first kind; its January file is asked for straight after,
  // before the next kind's turn.
  EXPECT_EQ(server_.requests()[1], "GET /data/swden/Jan/410101" + y + ".txt.gz -");
  // The files the direct import reads, under the names they are kept by.
  fs::create_directories(dir_ / "direct");
  // direct() is no use here, as it looks up the sample by the file's name, and these are the 2019
  // samples under other names. The copies come from the cache, which also checks the names they
  // are kept by: a missing one makes copy_file throw.
  for (std::size_t k = 0; k < names.size(); ++k)
    fs::copy_file(cached(names[k]), dir_ / "direct" / names[k]);
  std::vector<std::string> args = {"-o", (dir_ / "direct" / "out").string()};
  fs::create_directories(dir_ / "direct" / "out");
  for (const std::string& name : names) args.push_back((dir_ / "direct" / name).string());
  const Outcome d = import_in_process(args);
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(archives_in(dir_ / "out"), archives_in(dir_ / "direct" / "out"));
  // Two empty folders would also compare equal, so this makes sure that something was imported.
  EXPECT_FALSE(archives_in(dir_ / "out").empty());
}

TEST_F(FetchImport, NothingFoundIsAnErrorSayingWhereItLooked) {
  // Written out in full because fetch_args is fixed to station 41010.
  const Outcome r = import_in_process(
      {"--station", "41011", "--years", "2019", "--realtime", "--source", server_.base(),
       "--cache", (dir_ / "cache").string(), "-o", (dir_ / "out").string()});
  // Status 1 is a run that failed; a command line that is refused gives 2.
  EXPECT_EQ(r.status, 1);
  // The whole of the error output is compared, so the note about the missing height must not
  // appear when nothing was found.
  EXPECT_EQ(r.err, "buoyspec-import: nothing found for station 41011 at " + server_.base() +
                       " (looked in data/historical/swden/, data/historical/swdir/, "
                       "data/historical/swdir2/, data/historical/swr1/, data/historical/swr2/, "
                       "data/realtime2/)\n");
  // Five yearly files, one for each data/historical folder in the message, and five requests in
  // data/realtime2/.
  EXPECT_EQ(server_.requests().size(), 10u);  // no station table
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(FetchImport, ServerErrorsAreRetried) {
  server_.rule("data/historical/swden/41010w2019.txt.gz", "503:2");
  const Outcome r = import_in_process(fetch_args({"--years", "2019", "--anemometer-height", "4.1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The usual seven requests and the two that were answered with 503.
  EXPECT_EQ(server_.requests().size(), 9u);
  expect_as_direct(r, kYear2019, {"--anemometer-height", "4.1"});
}

TEST_F(FetchImport, ATransferCutShortIsNeverUsedAndIsFetchedAgain) {
  const std::string path = "data/historical/swr1/41010j2019.txt.gz";
  server_.rule(path, "cutalways:700");
  // One file that cannot be fetched whole fails the run, unlike a 404, which is only a note.
  const Outcome failed = import_in_process(fetch_args({"--years", "2019"}));
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(failed.err.starts_with("buoyspec-import: " + server_.base() + path + ": "))
      << failed.err;
  EXPECT_NE(failed.err.find("(3 attempts)"), std::string::npos) << failed.err;
  // The three files fetched before it were good, yet no archive is written from a part of the
  // year.
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  // Nothing of it in the cache, under its name or hidden; the files before
  // it are there.
  for (const auto& e : fs::directory_iterator(cached("")))
    EXPECT_EQ(e.path().filename().string().find("41010j"), std::string::npos) << e.path();
  EXPECT_TRUE(fs::exists(cached("41010i2019.txt.gz")));

  server_.rule(path, "whole");
  server_.forget_requests();
  const Outcome r = import_in_process(fetch_args({"--years", "2019"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The first run stopped at the j file. The w, d and i files it had finished now come from the
  // cache, so only j and what follows it is requested.
  EXPECT_EQ(server_.requests(),
            (std::vector<std::string>{"GET /" + path + " -", "GET /data/historical/swr2/41010k2019.txt.gz -",
                                      "GET /data/stations/station_table.txt -"}));
  expect_as_direct(r, {"41010w2019.txt.gz", "41010d2019.txt.gz", "41010i2019.txt.gz",
                       "41010j2019.txt.gz", "41010k2019.txt.gz"},
                   {});
}

TEST_F(FetchImport, AKilledFetchsHiddenFileIsRemovedAndNeverRead) {
  // The hidden file of a process that has ended, as a kill -9 leaves it.
  const pid_t child = ::fork();
  // _exit and not exit: the child is a copy of the test program and must not run its exit handlers
  // or write out its buffered output a second time.
  if (child == 0) ::_exit(0);
  // The wait after this reaps the child, so the number used in the hidden name no longer belongs
  // to a process, not even a zombie.
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  // No fetch has run yet in this test, so the station's cache folder has to be made by hand.
  fs::create_directories(cached(""));
  // A dot, the final name, ".tmp-", the process number and a suffix: for process 4321 it is
  // ".41010w2019.txt.gz.tmp-4321-0badcafe".
  const fs::path hidden =
      cached(".41010w2019.txt.gz.tmp-" + std::to_string(child) + "-0badcafe");
  std::ofstream(hidden, std::ios::binary) << "half a file";
  const Outcome r = import_in_process(fetch_args({"--years", "2019"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(hidden));
  // The file is requested from the server, so the half file was not taken for a cached one.
  EXPECT_EQ(server_.requests().front(), "GET /data/historical/swden/41010w2019.txt.gz -");
  expect_as_direct(r, {"41010w2019.txt.gz", "41010d2019.txt.gz", "41010i2019.txt.gz",
                       "41010j2019.txt.gz", "41010k2019.txt.gz"},
                   {});
}

TEST_F(FetchImport, RealtimeFilesAreFetchedAgainAfterAnHour) {
  const std::vector<std::string> more = {"--years", "2019", "--realtime"};
  ASSERT_EQ(import_in_process(fetch_args(more)).status, 0);
  server_.forget_requests();
  ASSERT_EQ(import_in_process(fetch_args(more)).status, 0);
  // Straight after the first run the realtime files are still fresh, and nothing is asked for.
  EXPECT_EQ(server_.requests(), std::vector<std::string>{});

  // Two hours old: the realtime file is fetched again, the yearly one not.
  const auto two_hours_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
  // Age is judged by the file's write time, so setting it back stands in for the wait.
  fs::last_write_time(cached("41010.data_spec"), two_hours_ago);
  // The yearly file is made just as old, so that only its kind can explain why it is not fetched
  // again.
  fs::last_write_time(cached("41010w2019.txt.gz"), two_hours_ago);
  const Outcome r = import_in_process(fetch_args(more));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(server_.requests(),
            std::vector<std::string>{"GET /data/realtime2/41010.data_spec -"});
}

// The station id becomes a folder name in the cache and a part of the addresses, so a slash or
// ".." in it could lead out of both. It is checked before anything is requested or created.
// "sauf1" passes the test for letters and digits and fails the later one for five digits.
TEST_F(FetchImport, ABadStationIsRefusedBeforeAnyRequest) {
  struct Case {
    const char* station;
    const char* message;
  };
  const Case cases[] = {
      {"../41010", "--station: \"../41010\" is not a station id: letters and digits only"},
      {"41010/x", "--station: \"41010/x\" is not a station id: letters and digits only"},
      {"41 10", "--station: \"41 10\" is not a station id: letters and digits only"},
      {"", "--station: \"\" is not a station id: letters and digits only"},
      // An id NDBC has, but not one the archive can hold.
      {"sauf1", "--station: \"sauf1\" is not a station number of five digits"},
  };
  for (const Case& c : cases) {
    const Outcome r = import_in_process({"--station", c.station, "--years", "2019", "--source",
                                     server_.base(), "--cache", (dir_ / "cache").string()});
    EXPECT_EQ(r.status, 2) << c.station;
    EXPECT_TRUE(r.err.starts_with(std::string("buoyspec-import: ") + c.message + "\n"))
        << r.err;
  }
  EXPECT_EQ(server_.requests(), std::vector<std::string>{});
  // SetUp does not make this folder, so if it exists a refused run created it.
  EXPECT_FALSE(fs::exists(dir_ / "cache"));
}

TEST_F(FetchImport, TheSourceFromTheEnvironment) {
  ::setenv("BUOYSPEC_SOURCE", server_.base().c_str(), 1);
  // No --source here: the address can only come from the variable.
  const Outcome r = import_in_process({"--station", "41010", "--years", "2019", "--cache",
                                   (dir_ / "cache").string(), "-o", (dir_ / "out").string()});
  ::unsetenv("BUOYSPEC_SOURCE");
  // The variable is already unset at this point. A failed ASSERT leaves the test at once, and
  // before the unset it would have left the variable to the tests that follow.
  ASSERT_EQ(r.status, 0) << r.err;
  // Five data files and the station table; without a height the h file is not requested.
  EXPECT_EQ(server_.requests().size(), 6u);
}

// Needs no server or scratch folder, as each of these command lines is refused with status 2
// before any fetching.
TEST(FetchCommandLine, FetchingFlagsAreChecked) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Some cases differ only in how far the check gets: "2019-18" is not a span at all, while
  // "2021-2019" is read as one and then refused for its order.
  const Case cases[] = {
      {{"--years", "2019"}, "--years and --realtime fetch a station's files: give it with --station"},
      {{"--station", "41010", "--years", "2019", "41010w2019.txt.gz"},
       "--years and --realtime fetch the station's files: give no FILE with them"},
      {{"--station", "41010", "--years", "2019", "--cache", "c", "--no-cache"},
       "--cache and --no-cache contradict each other: give one of them"},
      {{"--source", "http://127.0.0.1:1/", "41010w2019.txt.gz"},
       "--source is for fetching: give it with --years or --realtime"},
      {{"--no-cache", "41010w2019.txt.gz"},
       "--no-cache is for fetching: give it with --years or --realtime"},
      {{"--station", "41010", "--years", "19"},
       "--years: \"19\" is not a year or a span of years (2019, 2019-2021)"},
      {{"--station", "41010", "--years", "2019-18"},
       "--years: \"2019-18\" is not a year or a span of years (2019, 2019-2021)"},
      {{"--station", "41010", "--years", "2021-2019"}, "--years: 2021-2019 ends before it begins"},
      {{"--station", "41010", "--years", "1969"},
       "--years: 1969 begins before 1970, NDBC's first buoy year"},
      {{"--station", "41010", "--years", "2019", "--source", "ftp://127.0.0.1/"},
       "--source: \"ftp://127.0.0.1/\" is not an http:// or https:// address"},
  };
  for (const Case& c : cases) {
    const Outcome r = import_in_process(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    // Only the first line is fixed, up to its line break; more text may follow it.
    EXPECT_TRUE(r.err.starts_with(std::string("buoyspec-import: ") + c.message + "\n")) << r.err;
  }
}

}  // namespace
}  // namespace buoyspec::import_test
