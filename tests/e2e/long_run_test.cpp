// Long runs: a generated year goes through options 0 and 2 with every output
// file complete, in the same peak memory as a day (the tool streams the
// archive through fixed buffers, whatever its length).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

struct Measured {
  int status = -1;
  long max_rss_kb = 0;
  std::string out, err;
};

// Runs the tool in `dir` with `answers` on standard input and reports the
// peak resident memory of that process alone.
Measured run_measured(const Scratch& dir, const std::string& answers) {
  dir.write(".answers", answers);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    int in = ::open(".answers", O_RDONLY);
    int out = ::open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execl(BUOYSPEC_EXE, BUOYSPEC_EXE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0) {
  }
  Measured m;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  m.max_rss_kb = usage.ru_maxrss;
  m.out = dir.read(".out");
  m.err = dir.read(".err");
  return m;
}

void generate(const Scratch& dir, int hours) {
  ToolResult gen = run_program(BUOYSPEC_GEN_EXE,
                               {"--hours", std::to_string(hours), "--bands", "38", "--start",
                                "90010100", "-o", "arch"},
                               dir, "");
  ASSERT_EQ(gen.status, 0) << gen.err;
}

std::size_t lines_of(const Scratch& dir, const std::string& name) {
  return split_lines(dir.read(name)).size();
}

struct Span {
  const char* name;
  int hours;
  int days;
  const char* last_day;  // columns 6-16 of the last daily row
  const char* summary;   // the summary's two stamps
};

const Span kDay{"one day", 24, 1, "90  1  1  0",
                " ending wave parameter time stamp =     90010123\n"
                " ending wave spectrum  time stamp =     90010123\n"};
const Span kYear{"one year", 8760, 365, "90 12 31  0",
                 " ending wave parameter time stamp =     90123123\n"
                 " ending wave spectrum  time stamp =     90123123\n"};

TEST(LongRun, OneYearOfDailySetsIsCompleteInTheMemoryOfADay) {
  long rss[2] = {0, 0};
  int k = 0;
  for (const Span& span : {kDay, kYear}) {
    SCOPED_TRACE(span.name);
    Scratch dir;
    generate(dir, span.hours);
    // Option 2, one set a day: 42 model frequencies.
    Measured r = run_measured(dir, "arch\n0\n99999999\n24\n2\nrun.eng\n340\n100\n20\n1\n3\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.ends_with(span.summary));
    const std::size_t days = static_cast<std::size_t>(span.days);
    EXPECT_EQ(lines_of(dir, "run.out"), days);
    EXPECT_EQ(lines_of(dir, "run.dat"), days);
    EXPECT_EQ(lines_of(dir, "run.txt"), 2 + days);
    // Grid line and 5 frequency lines, then per set a header and 42 x 5 lines.
    EXPECT_EQ(lines_of(dir, "run.eng"), 6 + days * (1 + 42 * 5));
    for (const char* name : {"run.out", "run.dat"}) {
      std::vector<std::string> rows = split_lines(dir.read(name));
      ASSERT_FALSE(rows.empty());
      for (const std::string& row : rows) ASSERT_EQ(row.size(), 53u) << name << ": " << row;
      EXPECT_EQ(rows.back().substr(5, 11), span.last_day) << name;
    }
    rss[k++] = r.max_rss_kb;
  }
  // A run that kept anything per line or per set would grow by megabytes
  // over a year's 200,000 lines and 365 sets. (Under the address sanitizer
  // its own bookkeeping, such as stack frames moved to the heap, grows with
  // the length of the run, so only the plain build can show this.)
  EXPECT_GT(rss[0], 0);
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LE(rss[1], rss[0] + 1024) << "peak memory, kB: one day " << rss[0] << ", one year "
                                   << rss[1];
#endif
}

TEST(LongRun, OneYearOfHourlyRows) {
  Scratch dir;
  generate(dir, kYear.hours);
  Measured r = run_measured(dir, "arch\n0\n99999999\n0\n0\nrun.out\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with(kYear.summary));
  std::vector<std::string> rows = split_lines(dir.read("run.out"));
  ASSERT_EQ(rows.size(), 8760u);
  EXPECT_EQ(rows.front().substr(5, 11), "90  1  1  0");
  EXPECT_EQ(rows.back().substr(5, 11), "90 12 31 23");
}

}  // namespace
}  // namespace buoyspec
