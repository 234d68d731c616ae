// The NetCDF export on a full disk: the run fails with the file's name and
// the system's reason, an earlier file of that name stays as it was, no
// temporary is left, and in a batch only the job whose file did not fit
// fails. A full disk is a file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) at
// several sizes, from inside the header to deep in the spectra, and a small
// tmpfs where one can be mounted.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/tool_run.hpp"

#ifndef BUOYSPEC_GEN_EXE
#error "BUOYSPEC_GEN_EXE must name the generator"
#endif

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

const std::string kEarlier = "an earlier run's file\n";

std::map<std::string, std::string> entries(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = e.is_regular_file() ? read_file(e.path()) : "(dir)";
  return out;
}

// The tool in `dir` with files limited to `limit` bytes; its exit status
// (128 + signal) and standard error.
std::pair<int, std::string> run_limited(const std::filesystem::path& dir,
                                        const std::vector<std::string>& args, rlim_t limit) {
  const std::string err_path = (dir / ".." / "stderr").lexically_normal().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int null_fd = ::open("/dev/null", O_RDWR);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(err, 2);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit l{limit, limit};
    if (limit != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &l);
    std::vector<char*> argv{const_cast<char*>(BUOYSPEC_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(BUOYSPEC_EXE, argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, read_file(err_path)};
}

class NetcdfFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.path() / "run");
    // Two stations, so that a command line with both is a batch of two runs.
    for (const auto& [name, hours, station] :
         {std::tuple{"short", "2", "46042"}, std::tuple{"long", "400", "46043"}}) {
      const ToolResult g = run_program(
          BUOYSPEC_GEN_EXE, {"--hours", hours, "--station", station, "-o", std::string("run/") + name},
          dir_, "");
      ASSERT_EQ(g.status, 0) << g.err;
    }
  }
  std::filesystem::path run() const { return dir_.path() / "run"; }
  Scratch dir_;
};

TEST_F(NetcdfFullDisk, TheFileNamedWithTheReasonAndNothingLeft) {
  // 4 kB: the header does not fit; 64 kB: the first hours; 1 MB: deep in the
  // spectra (the whole file is several MB).
  for (const rlim_t limit : {rlim_t{4096}, rlim_t{65536}, rlim_t{1} << 20}) {
    SCOPED_TRACE(limit);
    {
      std::FILE* f = std::fopen((run() / "run.nc").c_str(), "w");
      std::fputs(kEarlier.c_str(), f);
      std::fclose(f);
    }
    std::filesystem::remove(run() / "run.out");
    const auto before = entries(run());
    const auto [status, err] = run_limited(
        run(), {"--option", "0", "-o", "run.out", "--netcdf", "run.nc", "--lat", "10", "--lon", "10", "long"},
        limit);
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("buoyspec: cannot write export file run.nc (netcdf): "), std::string::npos) << err;
    EXPECT_NE(err.find(": NetCDF: HDF error (File too large)\n"), std::string::npos) << err;
    EXPECT_EQ(entries(run()), before);  // the earlier run.nc, no run.out, no temporary
  }
}

TEST_F(NetcdfFullDisk, ABatchStopsOnlyTheJobThatDidNotFit) {
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    std::filesystem::remove_all(run() / "out");
    const auto [status, err] =
        run_limited(run(),
                    {"--option", "0", "--output-dir", "out", "--export", "netcdf", "--lat", "10", "--lon", "10",
                     "-j", jobs, "long", "short"},
                    rlim_t{1} << 20);
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("buoyspec: long: cannot write export file out/long.nc (netcdf): "), std::string::npos)
        << err;
    EXPECT_EQ(without_written(err).find("short"), std::string::npos) << err;
    std::vector<std::string> names;
    for (const auto& [name, contents] : entries(run() / "out")) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"short.nc", "short.out"}));
  }
}

TEST_F(NetcdfFullDisk, ASmallFileSystem) {
  const std::filesystem::path small = run() / "small";
  std::filesystem::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { ::umount(at.c_str()); }
  } unmount{small};
  for (const char* archive : {"short", "long"}) {
    SCOPED_TRACE(archive);
    const auto [status, err] = run_limited(
        run(),
        {"--option", "0", "-o", "small/run.out", "--netcdf", "small/run.nc", "--lat", "10", "--lon", "10", archive},
        RLIM_INFINITY);
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("buoyspec: cannot write export file small/run.nc (netcdf): "), std::string::npos) << err;
    EXPECT_NE(err.find("(No space left on device)\n"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::is_empty(small));
  }
}

}  // namespace
}  // namespace buoyspec
