// Generated archives through every output option, against digests of the
// outputs that the straightforward writers and estimate produced before the
// fast paths: a faster tool must not change a single character.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

// Feeds generated archives through the tool and compares the results with stored digests. For each
// scenario the generator writes arch into a fresh scratch directory, the tool takes its answers as
// text, and the console and each listed output file are checked under a key built from the
// scenario's name. A non-zero exit of either program ends the whole test at that scenario.
struct Scenario {
  const char* name;
  std::vector<std::string> generator;  // buoyspec-gen options
  // The fourth line is the output option, the same digit as in the scenario's name; option 2 takes
  // five more numbers after the file name.
  const char* answers;                 // after the archive name ("arch")
  std::vector<std::string> outputs;
};

// The 168 hours from 99122800 end at 23 h on 3 January 2000, so the two-digit year wraps from 99
// to 00 within the run.
const Scenario kScenarios[] = {
    {"y2k47-opt0", {"--hours", "168", "--bands", "47", "--seed", "3", "--start", "99122800"},
     "0\n99999999\n0\n0\nrun.out\n", {"run.out"}},
    {"y2k47-opt1", {"--hours", "168", "--bands", "47", "--seed", "3", "--start", "99122800"},
     "0\n99999999\n0\n1\nrun.eng\n", {"run.out", "run.eng"}},
    {"y2k47-opt2", {"--hours", "168", "--bands", "47", "--seed", "3", "--start", "99122800"},
     "0\n99999999\n0\n2\nrun.eng\n200\n35\n12\n1\n3\n", {"run.out", "run.txt", "run.eng", "run.dat"}},
    {"min40-38-opt1", {"--hours", "120", "--bands", "38", "--seed", "5", "--minute", "40"},
     "0\n99999999\n2\n1\nrun.eng\n", {"run.out", "run.eng"}},
    {"min40-38-opt2", {"--hours", "120", "--bands", "38", "--seed", "5", "--minute", "40"},
     "95110106\n95110400\n0\n2\nrun.eng\n90\n20\n40\n0\n2\n", {"run.out", "run.txt", "run.eng", "run.dat"}},
    {"ionly-opt2", {"--hours", "72", "--bands", "38", "--seed", "7", "--no-k", "--anemometer", "138"},
     "0\n99999999\n0\n2\nrun.eng\n0\n10\n10\n1\n1\n", {"run.out", "run.txt", "run.eng", "run.dat"}},
};

TEST(GeneratedArchives, OutputsAreThoseOfTheStraightforwardCode) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    Scratch dir;
    std::vector<std::string> args = s.generator;
    args.push_back("-o");
    args.push_back("arch");
    ToolResult gen = run_program(BUOYSPEC_GEN_EXE, args, dir, "");
    ASSERT_EQ(gen.status, 0) << gen.err;
    ToolResult run = run_buoyspec(dir, std::string("arch\n") + s.answers);
    ASSERT_EQ(run.status, 0) << run.err;
    // Keys look like generated/y2k47-opt0.console, so renaming a scenario changes which digest is
    // looked up.
    expect_golden_digest(std::string("generated/") + s.name + ".console", run.out);
    for (const std::string& out : s.outputs)
      expect_golden_digest(std::string("generated/") + s.name + "." + out, dir.read(out));
  }
}

}  // namespace
}  // namespace buoyspec
