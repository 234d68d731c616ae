// The child reader: what a child's work sends arrives whole and in order;
// every way a child can fail (a signal, a limit, no answer, an early end, a
// malformed reply) is a RunError naming the file, within its time; the child
// keeps nothing of the parent's that could write to its files.
#include "fields/child_reader.hpp"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fields/run_error.hpp"
#include "support/child_seam.hpp"
#include "support/tool_run.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_ASAN 1
#endif
#endif

namespace buoyspec {
namespace {

using testing::ChildFault;

ChildLimits short_limits() {
  ChildLimits l;
  l.cpu_seconds = 1;
  l.wait_seconds = 2;
  l.memory_bytes = 256u << 20;
  l.message_bytes = 1u << 20;
  return l;
}

// Every message of a child, and the error that ended it ("" for none).
struct Reply {
  std::vector<std::string> messages;
  std::string error;
  bool usage = false;
  double seconds = 0;
};

Reply read_all(const std::function<void(ReplyChannel&)>& work,
               const ChildLimits& limits = short_limits()) {
  Reply r;
  const auto start = std::chrono::steady_clock::now();
  try {
    ChildReader child("f.nc", "the test reader", limits, work);
    while (std::optional<std::string_view> m = child.next()) r.messages.emplace_back(*m);
  } catch (const RunError& e) {
    r.error = e.what();
  } catch (const UsageError& e) {
    r.error = e.what();
    r.usage = true;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

void three_messages(ReplyChannel& c) {
  c.send("one");
  c.send("");
  c.send(std::string(300000, 'x'));  // more than a pipe holds
}

TEST(ChildReader, MessagesArriveWholeAndInOrder) {
  for (const bool in_process : {false, true}) {
    SCOPED_TRACE(in_process);
    set_child_readers_in_process(in_process);
    const Reply r = read_all(three_messages);
    set_child_readers_in_process(false);
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_EQ(r.messages[0], "one");
    EXPECT_EQ(r.messages[1], "");
    EXPECT_EQ(r.messages[2], std::string(300000, 'x'));
  }
}

TEST(ChildReader, TheWorksErrorsArriveAsTheyWereThrown) {
  const Reply run = read_all([](ReplyChannel& c) {
    c.send("before");
    throw RunError("f.nc: variable x is not numeric");
  });
  EXPECT_EQ(run.messages, std::vector<std::string>{"before"});
  EXPECT_EQ(run.error, "f.nc: variable x is not numeric");
  EXPECT_FALSE(run.usage);
  const Reply usage = read_all([](ReplyChannel&) { throw UsageError("f.nc: a met file"); });
  EXPECT_EQ(usage.error, "f.nc: a met file");
  EXPECT_TRUE(usage.usage);
  // A broken child's text reaches standard error made printable.
  const Reply raw = read_all([](ReplyChannel&) { throw RunError("f.nc: \x1b[2J"); });
  EXPECT_EQ(raw.error, "f.nc: \\x1b[2J");
}

struct FailureCase {
  const char* what;
  std::function<void(ReplyChannel&)> work;
  ChildFault fault;
  const char* message;  // after "f.nc: the test reader stopped: "
  int wait_seconds = 2;  // the parent's waiting (a busy machine may give 1 s of processor slowly)
};

// Besides the seam's quick faults (testing::quick_child_faults).
const FailureCase kFailures[] = {
    {"a loop on the processor", nullptr, ChildFault::Spin,
     "killed by signal 24 (SIGXCPU): more than its 1 s of processor time", 30},
    {"a wait for nothing", nullptr, ChildFault::Sleep, "no answer within 2 s"},
    {"a message beyond the longest taken",
     [](ReplyChannel& c) { c.send(std::string((1u << 20) + 1, 'x')); }, ChildFault::None,
     "a malformed reply: a frame of 1048577 bytes, more than the 1048576 taken"},
    {"a write to a file",
     [](ReplyChannel&) {
       const int fd = ::open("written-by-child", O_WRONLY | O_CREAT | O_TRUNC, 0644);
       if (fd >= 0 && ::write(fd, "x", 1) < 0) ::_exit(4);
     },
     ChildFault::None, "killed by signal 25 (SIGXFSZ): it tried to write a file"},
    {"a signal whose handler the parent set",
     [](ReplyChannel&) { ::raise(SIGTERM); }, ChildFault::None, "killed by signal 15 (SIGTERM)"},
};

void ignore_term(int) {}

TEST(ChildReader, EveryFailureOfTheChildIsAnErrorNamingTheFile) {
  const testing::Scratch dir;
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());
  struct sigaction handler {}, earlier {};
  handler.sa_handler = ignore_term;
  ::sigaction(SIGTERM, &handler, &earlier);
  std::vector<FailureCase> cases(std::begin(kFailures), std::end(kFailures));
  for (const testing::ChildFaultCase& q : testing::quick_child_faults())
    cases.push_back({q.message, nullptr, q.fault, q.message});
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ChildFaultScope fault(c.fault);
    ChildLimits limits = short_limits();
    limits.wait_seconds = c.wait_seconds;
    const Reply r =
        read_all(c.work ? c.work : [](ReplyChannel& ch) { ch.send("unreached"); }, limits);
    EXPECT_EQ(r.error.rfind(std::string("f.nc: the test reader stopped: ") + c.message, 0), 0u)
        << r.error;
    EXPECT_FALSE(r.usage);
    EXPECT_LT(r.seconds, c.wait_seconds + 4) << "stopped only after " << r.seconds << " s";
  }
  ::sigaction(SIGTERM, &earlier, nullptr);
  std::filesystem::current_path(here);
  EXPECT_FALSE(dir.exists("written-by-child") && !std::filesystem::is_empty(dir / "written-by-child"));
}

TEST(ChildReader, AChildBeyondItsMemoryIsStopped) {
#ifdef TEST_ASAN
  GTEST_SKIP() << "the address sanitizer's shadow memory leaves no room for an address-space limit";
#endif
  const Reply r = read_all([](ReplyChannel& c) {
    std::vector<char> big(std::size_t{1} << 30, 'x');
    c.send(std::string_view(big.data(), 1));
  });
  EXPECT_EQ(r.error, "f.nc: the test reader stopped: out of memory (more than 256 MB)");
}

// The child holds its pipe and the standard descriptors only: not the
// parent's staged files, nor any other descriptor it had open.
TEST(ChildReader, TheChildHoldsNoDescriptorOfTheParents) {
  const int held = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(held, 0);
  const Reply r = read_all([](ReplyChannel& c) {
    std::string fds;
    DIR* d = ::opendir("/proc/self/fd");
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.' && std::atoi(e->d_name) != ::dirfd(d)) fds += std::string(e->d_name) + " ";
    ::closedir(d);
    c.send(fds);
  });
  ::close(held);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.messages, std::vector<std::string>{"0 1 2 3 "});
}

// The child leaves by _exit: an atexit handler of the parent's (which here
// writes to a file, as a library's teardown might) runs once, in the
// parent, a stdio buffer the parent has not flushed is written once, by
// the parent, and the child's reply is whole. Run in a process of its own,
// so that the handler is not the test program's.
TEST(ChildReader, TheChildRunsNoHandlerOfTheParentsAtItsExit) {
  const testing::Scratch dir;
  static std::string marker;
  marker = (dir / "marker").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::atexit([] {
      const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0 && ::write(fd, "x", 1) != 1) ::_exit(5);
    });
    std::FILE* buffered = std::fopen((dir / "buffered").c_str(), "w");
    if (buffered == nullptr || std::fputs("parent's line\n", buffered) < 0) ::_exit(7);
    const Reply r = read_all(three_messages);
    std::exit(r.error.empty() && r.messages.size() == 3 ? 0 : 6);
  }
  EXPECT_EQ(testing::child_status(pid), 0);
  EXPECT_EQ(dir.read("marker"), "x");
  EXPECT_EQ(dir.read("buffered"), "parent's line\n");
}

// Forked from a program whose other threads allocate all the time (and so
// hold the allocator's locks at any moment), the child still does its work.
TEST(ChildReader, WorksWhileOtherThreadsAllocate) {
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      while (!stop) {
        std::vector<std::string> v(64, std::string(100, 'y'));
        made += v.size();
      }
    });
  for (int i = 0; i < 20; ++i) {
    const Reply r = read_all([](ReplyChannel& c) {
      for (int n = 0; n < 100; ++n) c.send(std::string(1000 + n, 'z'));
    });
    ASSERT_EQ(r.error, "") << i;
    ASSERT_EQ(r.messages.size(), 100u);
  }
  stop = true;
  for (std::thread& t : threads) t.join();
}

// Only the parent's waiting counts against the child's time: a parent that
// takes longer over its messages than the child may take to send them does
// not lose its child.
TEST(ChildReader, ASlowParentDoesNotStopItsChild) {
  ChildLimits limits = short_limits();
  limits.wait_seconds = 1;
  ChildReader child("f.nc", "the test reader", limits, [](ReplyChannel& c) {
    for (int n = 0; n < 15; ++n) c.send(std::to_string(n));
  });
  int n = 0;
  while (std::optional<std::string_view> m = child.next()) {
    EXPECT_EQ(*m, std::to_string(n++));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(n, 15);
}

// A reader given up before the end of the reply stops its child.
TEST(ChildReader, AReaderGivenUpStopsItsChild) {
  const auto start = std::chrono::steady_clock::now();
  {
    ChildReader child("f.nc", "the test reader", short_limits(), [](ReplyChannel& c) {
      for (;;) c.send(std::string(10000, 'w'));
    });
    ASSERT_TRUE(child.next().has_value());
  }
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2);
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);  // no child left to reap
}

TEST(MessageReader, RefusesWhatTheMessageCannotHold) {
  MessageWriter w;
  w.u32(7).text("abc").u8(2);
  MessageReader r(w.bytes());
  EXPECT_EQ(r.u32(), 7u);
  EXPECT_EQ(r.text(), "abc");
  EXPECT_THROW(r.flag(), MalformedMessage);  // a flag of 2
  MessageWriter lying;
  lying.u32(1000000).f64(1);
  MessageReader l(lying.bytes());
  EXPECT_THROW(l.count(8), MalformedMessage);  // a million doubles in 8 bytes
  MessageReader short_one(std::string_view("\x01\x02", 2));
  EXPECT_THROW(short_one.i64(), MalformedMessage);
  MessageWriter extra;
  extra.u8(1).u8(1);
  MessageReader e(extra.bytes());
  e.u8();
  EXPECT_THROW(e.end(), MalformedMessage);
}

}  // namespace
}  // namespace buoyspec
