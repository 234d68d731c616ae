// A run's files put in place as one: faults at every step of the commit
// (a failed sync, a failed rename, a summary that cannot be written),
// signals and kill -9 at each step, the lock of a run and the record that
// lets the next run complete renames a killed run left, stale temporaries,
// modes and owners kept, and names as long as the system allows.
#include "fields/staged_commit.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fields/run_error.hpp"
#include "fields/run_lock.hpp"
#include "fields/staged_file.hpp"
#include "support/commit_seam.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

namespace fs = std::filesystem;
using testing::CommitFault;
using testing::Scratch;
using testing::child_status;

const std::vector<std::string> kNames = {"a.out", "b.csv", "c.nc"};

// Every entry of the folder with its contents ("(dir)" for a folder).
std::map<std::string, std::string> entries(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = e.is_directory() ? "(dir)" : testing::read_file(e.path());
  return out;
}

std::map<std::string, std::string> earlier_files() {
  std::map<std::string, std::string> files;
  for (const std::string& n : kNames) files[n] = "earlier " + n + "\n";
  return files;
}

std::map<std::string, std::string> new_files(std::size_t how_many) {
  std::map<std::string, std::string> files = earlier_files();
  for (std::size_t i = 0; i < how_many; ++i) files[kNames[i]] = "new " + kNames[i] + "\n";
  return files;
}

// The earlier run's files in `dir`.
void write_earlier(const Scratch& dir) {
  for (const auto& [name, text] : earlier_files()) dir.write(name, text);
}

// A run's three files staged in `dir` with their new contents.
struct StagedRun {
  std::vector<std::unique_ptr<StagedFile>> files;
  StagedCommit commit;
  RunLock lock;

  explicit StagedRun(const Scratch& dir) {
    lock.take((dir / kNames[0]).string(), "file a.out");
    for (const std::string& name : kNames) {
      auto f = std::make_unique<StagedFile>();
      f->create((dir / name).string(), "file " + name);
      const std::string text = "new " + name + "\n";
      EXPECT_EQ(::write(f->fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ::close(f->release_fd());
      commit.add(*f);
      files.push_back(std::move(f));
    }
    commit.record_in(lock);
  }
};

struct FailedCommit {
  CommitFault fault;
  bool summary_fails;
  std::string message;  // with DIR/ for the scratch folder
  std::size_t new_count;
};
void PrintTo(const FailedCommit& c, std::ostream* os) { *os << testing::fault_text(c.fault); }

class CommitFaults : public ::testing::TestWithParam<FailedCommit> {};

// A failure before the first rename leaves every earlier file and says so;
// a failed rename names the files that are new and those as they were.
// Nothing hidden is left either way.
TEST_P(CommitFaults, SayWhichFilesAreNew) {
  const FailedCommit& c = GetParam();
  Scratch dir;
  write_earlier(dir);
  testing::CommitFaultScope fault(c.fault);
  std::string message;
  {
    StagedRun run(dir);
    try {
      run.commit.complete([&] {
        if (c.summary_fails) throw RunError("cannot write standard output: No space left on device");
      });
    } catch (const RunError& e) {
      message = e.what();
    }
  }
  std::string expected = c.message;
  for (std::size_t at; (at = expected.find("DIR/")) != std::string::npos;)
    expected.replace(at, 4, (dir.path() / "").string());
  EXPECT_EQ(message, expected);
  EXPECT_EQ(entries(dir.path()), new_files(c.new_count));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CommitFaults,
    ::testing::Values(
        FailedCommit{{CommitStep::Sync, 99, 0, 0}, false, "", 3},
        FailedCommit{{CommitStep::Sync, 1, EIO, 0}, false,
                     "cannot write file a.out: Input/output error; no file was replaced", 0},
        FailedCommit{{CommitStep::Sync, 3, ENOSPC, 0}, false,
                     "cannot write file c.nc: No space left on device; no file was replaced", 0},
        FailedCommit{{CommitStep::Sync, 99, 0, 0}, true,
                     "cannot write standard output: No space left on device; no file was replaced",
                     0},
        FailedCommit{{CommitStep::Rename, 1, EIO, 0}, false,
                     "cannot put in place file a.out: Input/output error; no file was replaced", 0},
        FailedCommit{{CommitStep::Rename, 2, EACCES, 0}, false,
                     "cannot put in place file b.csv: Permission denied; new: DIR/a.out; as they "
                     "were: DIR/b.csv, DIR/c.nc",
                     1},
        FailedCommit{{CommitStep::Rename, 3, EXDEV, 0}, false,
                     "cannot put in place file c.nc: Invalid cross-device link; new: DIR/a.out, "
                     "DIR/b.csv; as they were: DIR/c.nc",
                     2}),
    [](const auto& info) {
      return testing::fault_text(info.param.fault) + (info.param.summary_fails ? "_summary" : "");
    });

// The pictures of a long file: a failed rename names the first of many
// files and says how many more there are.
TEST(CommitFaults, ALongListIsCut) {
  Scratch dir;
  std::vector<std::unique_ptr<StagedFile>> files;
  StagedCommit commit;
  for (int i = 0; i < 45; ++i) {
    files.push_back(std::make_unique<StagedFile>());
    files.back()->create((dir / ("f" + std::to_string(100 + i))).string(),
                         "file f" + std::to_string(100 + i));
    ::close(files.back()->release_fd());
    commit.add(*files.back());
  }
  testing::CommitFaultScope fault({CommitStep::Rename, 44, EIO, 0});
  std::string expected = "cannot put in place file f143: Input/output error; new: ";
  for (int i = 0; i < 20; ++i) expected += (i ? ", " : "") + (dir / ("f" + std::to_string(100 + i))).string();
  expected += ", and 23 more; as they were: " + (dir / "f143").string() + ", " + (dir / "f144").string();
  try {
    commit.complete();
    ADD_FAILURE() << "no failure";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), expected);
  }
  EXPECT_EQ(entries(dir.path()).size(), 43u);
}

// ---- killed at each step ----------------------------------------------------

struct KilledCommit {
  CommitFault fault;
  std::size_t new_on_disk;      // files of the new run under their names when it ended
  bool leaves_hidden;           // temporaries and the lock file (kill -9 only)
  std::size_t new_after_next;   // once the next run on the targets has taken the lock
};
void PrintTo(const KilledCommit& c, std::ostream* os) { *os << testing::fault_text(c.fault); }

class KilledCommits : public ::testing::TestWithParam<KilledCommit> {};


// SIGINT, SIGTERM and SIGHUP before the renames remove everything new;
// among the renames they wait until the last one: the set is the new one,
// whole. kill -9 before the renames leaves the earlier set and hidden
// files, which the next run on the same targets removes; among the renames
// it leaves a mixed set, which the next run completes from the lock file's
// record before anything else.
TEST_P(KilledCommits, LeaveOneRunsWholeSet) {
  const KilledCommit& c = GetParam();
  Scratch dir;
  write_earlier(dir);
  const pid_t pid = ::fork();
  if (pid == 0) {
    install_staging_cleanup();
    testing::set_commit_fault(c.fault);
    StagedRun run(dir);
    run.commit.complete();
    run.lock.release();
    ::_exit(0);
  }
  EXPECT_EQ(child_status(pid), 128 + c.fault.signal);
  std::map<std::string, std::string> on_disk = entries(dir.path());
  std::size_t hidden = 0;
  for (auto it = on_disk.begin(); it != on_disk.end();)
    if (it->first[0] == '.') {
      ++hidden;
      it = on_disk.erase(it);
    } else {
      ++it;
    }
  EXPECT_EQ(on_disk, new_files(c.new_on_disk));
  if (c.leaves_hidden)
    EXPECT_EQ(hidden, 1 + kNames.size() - c.new_on_disk);  // the lock and the temporaries
  else
    EXPECT_EQ(hidden, 0u);

  // The next run on the same targets.
  RunLock next;
  next.take((dir / kNames[0]).string(), "file a.out");
  remove_stale_temporaries((dir / "").string(), [&](std::string_view stem) {
    for (const std::string& n : kNames)
      if (stem == n) return true;
    return false;
  });
  next.release();
  EXPECT_EQ(entries(dir.path()), new_files(c.new_after_next));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KilledCommits,
    ::testing::Values(KilledCommit{{CommitStep::Sync, 1, 0, SIGTERM}, 0, false, 0},
                      KilledCommit{{CommitStep::Sync, 3, 0, SIGINT}, 0, false, 0},
                      KilledCommit{{CommitStep::Sync, 2, 0, SIGKILL}, 0, true, 0},
                      KilledCommit{{CommitStep::Rename, 1, 0, SIGTERM}, 3, false, 3},
                      KilledCommit{{CommitStep::Rename, 2, 0, SIGHUP}, 3, false, 3},
                      KilledCommit{{CommitStep::Rename, 3, 0, SIGINT}, 3, false, 3},
                      KilledCommit{{CommitStep::Rename, 1, 0, SIGKILL}, 0, true, 3},
                      KilledCommit{{CommitStep::Rename, 2, 0, SIGKILL}, 1, true, 3},
                      KilledCommit{{CommitStep::Rename, 3, 0, SIGKILL}, 2, true, 3}),
    [](const auto& info) { return testing::fault_text(info.param.fault); });

// More files than a block of the signal handlers' table: a signal still
// removes every one of them.
TEST(StagedFiles, ASignalRemovesThousandsOfTemporaries) {
  Scratch dir;
  const pid_t pid = ::fork();
  if (pid == 0) {
    install_staging_cleanup();
    std::vector<std::unique_ptr<StagedFile>> files;
    for (int i = 0; i < 2500; ++i) {
      files.push_back(std::make_unique<StagedFile>());
      files.back()->create((dir / ("p" + std::to_string(i))).string(), "picture");
      ::close(files.back()->release_fd());
    }
    ::raise(SIGTERM);
    ::_exit(0);
  }
  EXPECT_EQ(child_status(pid), 128 + SIGTERM);
  EXPECT_TRUE(entries(dir.path()).empty());
}

// ---- the lock ------------------------------------------------------------------

TEST(RunLock, ASecondRunIsRefusedWhileTheFirstHoldsIt) {
  Scratch dir;
  const std::string out = (dir / "run.out").string();
  RunLock first;
  first.take(out, "output file run.out (fout)");
  ASSERT_TRUE(first.held());
  EXPECT_EQ(first.path(), (dir / ".run.out.lock").string());
  RunLock second;
  try {
    second.take(out, "output file run.out (fout)");
    ADD_FAILURE() << "taken twice";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), "output file run.out (fout) is being written by another run "
                                     "(process " + std::to_string(::getpid()) +
                                         "): refused, run again when it has ended");
  }
  first.release();
  EXPECT_FALSE(fs::exists(dir / ".run.out.lock"));
  second.take(out, "output file run.out (fout)");
  EXPECT_TRUE(second.held());
}

// A record is followed only for a hidden temporary of its own target whose
// process has ended: a lock file written by someone else renames nothing
// else.
TEST(RunLock, ARecordRenamesOnlyTemporariesOfTheirTargets) {
  Scratch dir;
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  const std::string dead = std::to_string(child_status(pid) == 0 ? pid : 0);
  const std::string own = std::to_string(::getpid());
  const std::string d = (dir / "").string();
  struct Entry {
    std::string temp, target;
    bool renamed;
  } records[] = {
      {".x.tmp-" + dead + "-0000abcd", "x", true},
      {".y.tmp-" + own + "-0000abcd", "y", false},   // its process runs
      {".z.tmp-" + dead + "-0000abcd", "other", false},  // not the target's
      {"victim", "w", false},                          // not a temporary at all
  };
  std::string text = "1\nrenames\n";
  for (const Entry& e : records) {
    dir.write(e.temp, "staged " + e.temp);
    text += d + e.temp + '\0' + d + e.target + '\0';
  }
  dir.write(".run.out.lock", text);
  RunLock lock;
  lock.take(d + "run.out", "output file run.out");
  for (const Entry& e : records) {
    EXPECT_EQ(fs::exists(dir / e.target), e.renamed) << e.temp;
    EXPECT_NE(fs::exists(dir / e.temp), e.renamed) << e.temp;
  }
}

TEST(StagedFiles, StaleTemporariesOfEndedRunsAreRemoved) {
  Scratch dir;
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ASSERT_EQ(child_status(pid), 0);
  const std::string dead = std::to_string(pid);
  struct Entry {
    std::string name;
    bool removed;
  } names[] = {
      {".run.out.tmp-" + dead + "-0123abcd", true},
      {".run-2.nc.tmp-" + dead + "-89abcdef", true},
      {".run.out.tmp-" + std::to_string(::getpid()) + "-0123abcd", false},  // this process
      {".run.out.tmp-1-0123abcd", false},                                  // a process that runs
      {".other.tmp-" + dead + "-0123abcd", false},                          // not a target
      {".run.out.tmp-" + dead + "-0123abc", false},                         // not the form
      {".run.out.tmp-" + dead + "-0123ABCD", false},
      {"run.out.tmp-" + dead + "-0123abcd", false},  // not hidden
      {".run.out.tmp--0123abcd", false},
  };
  for (const Entry& e : names) dir.write(e.name, "x");
  fs::create_directory(dir / (".run.out.tmp-" + dead + "-fedcba98"));  // a folder stays
  remove_stale_temporaries((dir / "").string(), [](std::string_view stem) {
    return stem == "run.out" || stem == "run-2.nc";
  });
  for (const Entry& e : names) EXPECT_NE(fs::exists(dir / e.name), e.removed) << e.name;
  EXPECT_TRUE(fs::is_directory(dir / (".run.out.tmp-" + dead + "-fedcba98")));
}

// ---- modes, owners, long names ----------------------------------------------

TEST(StagedFiles, AReplacedFileKeepsItsModeAndOwner) {
  struct Case {
    mode_t before;  // 0: no earlier file
    bool other_owner;
  } cases[] = {{0600, false}, {0640, false}, {0755, false}, {0604, false}, {0, false},
               {0644, true},  {04750, true}};
  const mode_t mask = ::umask(022);
  ::umask(mask);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + (c.other_owner ? " of another owner" : ""));
    if (c.other_owner && ::geteuid() != 0) {
      std::cout << "only root can give a file to another owner: case left out\n";
      continue;
    }
    Scratch dir;
    const std::string path = (dir / "run.out").string();
    if (c.before != 0) {
      dir.write("run.out", "earlier\n");
      // A change of owner clears the set-id bits: the mode comes after it.
      if (c.other_owner) {
        ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
      }
      ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    }
    StagedFile f;
    f.create(path, "file run.out");
    ::close(f.release_fd());
    f.commit();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.before != 0 ? c.before : (0666 & ~mask));
    if (c.other_owner) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
  }
}

// Every name the system allows can be staged and locked: hidden names
// beyond the longest name are shortened to the name's start and a digest
// of the whole, so that two long names still differ.
TEST(StagedFiles, EveryLegalNameIsStaged) {
  Scratch dir;
  const long longest = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
  for (const std::size_t length : {std::size_t{1}, std::size_t{100}, std::size_t{230},
                                   std::size_t{231}, std::size_t{240},
                                   static_cast<std::size_t>(longest)}) {
    SCOPED_TRACE(length);
    for (const char last : {'a', 'b'}) {
      const std::string name = std::string(length - 1, 'n') + last;
      const std::string path = (dir / name).string();
      RunLock lock;
      lock.take(path, "file");
      ASSERT_TRUE(lock.held());
      EXPECT_LE(static_cast<long>(file_name_of(lock.path()).size()), longest);
      StagedFile f;
      f.create(path, "file");
      const std::string temp = file_name_of(f.temporary());
      EXPECT_LE(static_cast<long>(temp.size()), longest);
      std::string_view stem;
      long pid = 0;
      ASSERT_TRUE(parse_temporary_name(temp, stem, pid));
      EXPECT_EQ(pid, static_cast<long>(::getpid()));
      EXPECT_EQ(stem, staging_stem(name, (dir / "").string()));
      if (length > 230) {
        EXPECT_NE(stem.find('~'), std::string_view::npos);
        EXPECT_NE(stem, staging_stem(std::string(length - 1, 'n') + (last == 'a' ? 'b' : 'a'),
                                     (dir / "").string()));
      } else {
        EXPECT_EQ(stem, name);
      }
      ::close(f.release_fd());
      f.commit();
      EXPECT_TRUE(fs::exists(path));
    }
  }
}

}  // namespace
}  // namespace buoyspec
