// The jobs of a batch that run side by side run in processes of their own.
// A job whose process is killed fails alone, named with what ended it; a
// signal that ends the batch ends its jobs first, and nothing they staged is
// left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/tool_run.hpp"

#ifndef BUOYSPEC_GEN_EXE
#error "BUOYSPEC_GEN_EXE must name the generator"
#endif

namespace buoyspec {
namespace {

namespace fs = std::filesystem;
using namespace buoyspec::testing;

const std::vector<std::string> kArchives = {"st46001", "st46002", "st46003"};
const std::string kEarlier = "an earlier run's file\n";

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// Waits until `parent` has `count` children; they are returned (none after
// half a minute).
std::vector<pid_t> wait_for_children(pid_t parent, std::size_t count) {
  for (int i = 0; i < 3000; ++i) {
    std::vector<pid_t> c = children_of(parent);
    if (c.size() >= count) return c;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::size_t hidden_in(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string()[0] == '.';
  return n;
}

class BatchProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kArchives.size(); ++i) {
      const ToolResult g = run_program(
          BUOYSPEC_GEN_EXE,
          {"--hours", "3000", "--station", std::to_string(46001 + i), "-o", kArchives[i]}, dir_, "");
      ASSERT_EQ(g.status, 0) << g.err;
    }
    fs::create_directory(dir_ / "res");
  }
  pid_t start() {
    std::vector<std::string> args = {"-j", "3", "--option", "0", "--export", "netcdf", "--lat", "28.9",
                                     "--lon", "-78.5", "--output-dir", "res"};
    args.insert(args.end(), kArchives.begin(), kArchives.end());
    return start_program(BUOYSPEC_EXE, args, dir_, -1, ".err");
  }
  Scratch dir_;
};

TEST_F(BatchProcesses, AJobKilledFailsAloneNamingTheSignal) {
  const pid_t pid = start();
  const std::vector<pid_t> jobs = wait_for_children(pid, kArchives.size());
  ASSERT_EQ(jobs.size(), kArchives.size());
  ASSERT_EQ(::kill(jobs.front(), SIGKILL), 0);
  EXPECT_EQ(child_status(pid, 300), 1);
  const std::string err = dir_.read(".err");
  EXPECT_NE(err.find(": the run was ended by signal SIGKILL (Killed)\n"), std::string::npos) << err;
  std::size_t whole = 0;
  for (const std::string& a : kArchives) whole += fs::exists(dir_ / "res" / (a + ".nc"));
  EXPECT_EQ(whole, kArchives.size() - 1);
}

TEST_F(BatchProcesses, ASignalEndsTheJobsAndLeavesNothingOfTheirs) {
  for (const std::string& a : kArchives) dir_.write("res/" + a + ".out", kEarlier);
  const pid_t pid = start();
  const std::vector<pid_t> jobs = wait_for_children(pid, kArchives.size());
  ASSERT_EQ(jobs.size(), kArchives.size());
  // Once every job has staged its files.
  for (int i = 0; i < 3000 && hidden_in(dir_ / "res") < 2 * kArchives.size(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(child_status(pid, 300), 128 + SIGTERM);
  for (const pid_t job : jobs) EXPECT_TRUE(gone(job)) << job;
  EXPECT_EQ(hidden_in(dir_ / "res"), 0u);
  for (const std::string& a : kArchives) {
    const std::string out = dir_.read("res/" + a + ".out");
    // The earlier file, or the whole new one of a job that was done.
    if (out != kEarlier) {
      EXPECT_EQ(split_lines(out).size(), 3000u) << a;
    }
  }
}

}  // namespace
}  // namespace buoyspec
