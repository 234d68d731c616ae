// The progress line: what it says, when it says it, and that it leaves the
// line clean.
#include "fields/progress.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace buoyspec {
namespace {

// On the non-blocking read end of a Pipe, an empty pipe makes read return -1, which ends the loop
// though the write end is still open. A blocking descriptor would wait here forever.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    EXPECT_EQ(::pipe(fds), 0);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
};

TEST(Progress, DrawsDoneTotalRateAndTimeLeftThenClears) {
  Pipe p;
  {
    ProgressMeter m(p.fds[1], true, "41010", "hours", 0.0);
    m.set_total(8760);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m.advance(100);
  }
  // Read after the meter's scope has closed, so that what its destructor writes is in the text
  // too.
  const std::string text = drain(p.fds[0]);
  // rfind from position 0 matches only at the start. Being an ASSERT, it also ensures the text is
  // longer than the 4 bytes cut from its end below.
  ASSERT_EQ(text.rfind("\r41010: 100 of 8760 hours, ", 0), 0u) << text;
  EXPECT_NE(text.find(" hours/s, "), std::string::npos) << text;
  EXPECT_NE(text.find(" left\x1b[K"), std::string::npos) << text;
  // The destructor leaves the line empty.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\x1b[K");
}

TEST(Progress, NothingBeforeTheDelayNorWhenNotWanted) {
  struct Case {
    bool enabled;
    double delay_s;
  } cases[] = {{true, 60.0}, {false, 0.0}};
  // Each case is silent for one reason alone: the first is wanted but its delay is far off, the
  // second has no delay but is not wanted.
  for (const Case& c : cases) {
    Pipe p;
    {
      ProgressMeter m(p.fds[1], c.enabled, "run", "hours", c.delay_s);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      for (int i = 0; i < 1000; ++i) m.advance();
    }
    EXPECT_EQ(drain(p.fds[0]), "") << c.enabled << " " << c.delay_s;
  }
}

TEST(Progress, WantedOnATerminalUnlessQuiet) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Pipe p;
  EXPECT_TRUE(progress_wanted(slave, false));
  EXPECT_FALSE(progress_wanted(slave, true));
  EXPECT_FALSE(progress_wanted(p.fds[1], false));
  ::close(master);
  ::close(slave);
}

TEST(Progress, ManyThreadsCountEveryStep) {
  Pipe p;
  ProgressMeter m(p.fds[1], false, "run", "sets");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) m.advance();
    });
  for (std::thread& t : threads) t.join();
  // Read after the joins: 8 threads of 10000 steps, counted though the meter draws nothing. A lost
  // update would give less.
  EXPECT_EQ(m.done(), 80000);
}

}  // namespace
}  // namespace buoyspec
