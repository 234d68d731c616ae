// The wave systems of real hours through the importer and the tool: NDBC's
// realtime sample split at NDBC's own separation frequency against NDBC's
// summary of the same hours (and at the computed one, reported beside it),
// and the watershed partitions of NDBC's historical hours in the NetCDF
// export, read back with xarray.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/tool_run.hpp"

#ifndef BUOYSPEC_PYTHON
#error "BUOYSPEC_PYTHON must name a python3 with xarray"
#endif

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

const std::string kCheck = std::string(BUOYSPEC_SOURCE_DIR) + "/tests/e2e/exports/check_partitions.py";
const std::filesystem::path kData = std::filesystem::path(BUOYSPEC_SOURCE_DIR) / "tests/tools/import/data";

ToolResult run_tool(const Scratch& dir, const std::vector<std::string>& args) {
  return run_program(BUOYSPEC_EXE, args, dir, "");
}

TEST(Partitions, RealtimeHoursAgainstNdbcsSummary) {
  const std::filesystem::path& sample = kData;
  Scratch dir;
  std::vector<std::string> args = {"-o", "."};
  for (const char* ext : {".data_spec", ".swdir", ".swdir2", ".swr1", ".swr2"}) {
    std::filesystem::copy_file(sample / (std::string("41010") + ext), dir / (std::string("41010") + ext));
    args.push_back(std::string("41010") + ext);
  }
  const ToolResult imported = run_program(BUOYSPEC_IMPORT_EXE, args, dir, "");
  ASSERT_EQ(imported.status, 0) << imported.err;
  // NDBC's Sep_Freq travels beside the archive, which keeps its lines.
  ASSERT_TRUE(dir.exists("41010_20.06.fsep"));
  EXPECT_NE(dir.read("41010.station").find("\nseparation 41010_20.06.fsep\n"), std::string::npos);
  EXPECT_NE(dir.read("41010_20.06.fsep").find("\n2020-06-08T04 0.225\n"), std::string::npos);

  const ToolResult r = run_tool(
      dir, {"--option", "0", "-o", "run.out", "--csv", "run.csv", "--partitions", "split", "41010_20.06"});
  ASSERT_EQ(r.status, 0) << r.err;
  const ToolResult ndbc = run_program(
      BUOYSPEC_PYTHON, {kCheck, "summary", "run.csv", (sample / "41010.spec").string(), "ndbc", "0.85"},
      dir, "");
  EXPECT_EQ(ndbc.status, 0) << ndbc.out << ndbc.err;
  std::cout << ndbc.out;

  // NDBC's files given straight to the tool carry their Sep_Freq as well.
  std::vector<std::string> direct = {"--option", "0", "-o", "direct.out", "--csv", "direct.csv",
                                     "--partitions", "split"};
  direct.insert(direct.end(), args.begin() + 2, args.end());
  const ToolResult d = run_tool(dir, direct);
  ASSERT_EQ(d.status, 0) << d.err;
  const ToolResult straight = run_program(
      BUOYSPEC_PYTHON, {kCheck, "summary", "direct.csv", (sample / "41010.spec").string(), "ndbc", "0.85"},
      dir, "");
  EXPECT_EQ(straight.status, 0) << straight.out << straight.err;

  // Without the separation file every hour's frequency is computed.
  std::filesystem::remove(dir / "41010_20.06.fsep");
  const ToolResult c = run_tool(
      dir, {"--option", "0", "-o", "own.out", "--csv", "own.csv", "--partitions", "split", "41010_20.06"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find("the separation file 41010_20.06.fsep cannot be read (it is missing): every "
                       "hour's separation frequency is computed"),
            std::string::npos)
      << c.err;
  const ToolResult computed = run_program(
      BUOYSPEC_PYTHON, {kCheck, "summary", "own.csv", (sample / "41010.spec").string(), "steepness", "0"},
      dir, "");
  EXPECT_EQ(computed.status, 0) << computed.out << computed.err;
  std::cout << computed.out;
}

TEST(Partitions, HistoricalHoursInNetcdfReadBackWithXarray) {
  Scratch dir;
  std::vector<std::string> args = {"-o", "."};
  for (const char* letter : {"d", "i", "j", "k", "w"}) {
    const std::string name = std::string("41010") + letter + "2019part.txt.gz";
    std::filesystem::copy_file(kData / name, dir / name);
    args.push_back(name);
  }
  const ToolResult imported = run_program(BUOYSPEC_IMPORT_EXE, args, dir, "");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_FALSE(dir.exists("41010_19.02.fsep"));  // historical files carry no separation
  for (const char* estimator : {"closed-form", "exact"}) {
    SCOPED_TRACE(estimator);
    const ToolResult r = run_tool(dir, {"--option", "0", "-o", "run.out", "--netcdf", "run.nc", "--csv",
                                        "run.csv", "--partitions", "both", "--max-partitions", "4",
                                        "--estimator", estimator, "41010_19.02"});
    ASSERT_EQ(r.status, 0) << r.err;
    const ToolResult c = run_program(BUOYSPEC_PYTHON, {kCheck, "netcdf", "run.nc", "run.csv", "4"}, dir, "");
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    std::cout << estimator << ": " << c.out;
  }
}

}  // namespace
}  // namespace buoyspec
