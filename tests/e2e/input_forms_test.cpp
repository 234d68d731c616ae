// The same input in other forms: CR LF line ends give the results of LF
// ones, and answer input of any size is read in time proportional to it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "driver/run.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

const std::filesystem::path kExamples = std::filesystem::path(BUOYSPEC_SOURCE_DIR) / "examples";

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(LineEnds, CrLfSampleGivesTheFilesOfLf) {
  const std::string sample = read_file(kExamples / "46042_95.11");
  const struct {
    const char* answers;
    std::vector<const char*> files;
  } options[] = {
      {"option0.answers", {"46042.out"}},
      {"option1.answers", {"46042_2d.out", "46042_2d.eng"}},
      {"option2.answers", {"46042.out", "46042.eng", "46042.txt", "46042.dat"}},
  };
  for (const auto& option : options) {
    SCOPED_TRACE(option.answers);
    const std::string answers = read_file(kExamples / option.answers);
    Scratch lf, crlf;
    lf.write("46042_95.11", sample);
    crlf.write("46042_95.11", with_crlf(sample));
    ToolResult a = run_buoyspec(lf, answers);
    ToolResult b = run_buoyspec(crlf, with_crlf(answers));
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.err, "");
    EXPECT_EQ(b.out, a.out);
    for (const char* name : option.files) {
      std::string want = lf.read(name);
      EXPECT_FALSE(want.empty()) << name;
      EXPECT_EQ(crlf.read(name), want) << name;
    }
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reading a line must not rescan what was read before: a 64 MB answer line
// once took half a minute.
TEST(AnswerInput, AnswerLineOfManyMegabytes) {
  Scratch dir;
  std::string answers(64 << 20, 'x');
  auto start = std::chrono::steady_clock::now();
  ToolResult r = run_buoyspec(dir, answers);
  double elapsed = seconds_since(start);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "buoyspec: cannot open archive file " + std::string(30, 'x') +
                       ": No such file or directory\n");
  EXPECT_LT(elapsed, 10.0);
}

// Answers taken from memory (as the fuzz target runs the tool): two million
// empty lines before an answer.
TEST(AnswerInput, MillionsOfEmptyLinesFromMemory) {
  Scratch dir;
  dir.write("arch", "");
  std::string answers = "arch\n" + std::string(2000000, '\n') + "abc\n";
  std::FILE* console = std::tmpfile();
  std::FILE* error = std::tmpfile();
  ASSERT_TRUE(console && error);
  RunIo io;
  io.answers_from_text = true;
  io.answers_text = answers;
  io.console_fd = ::fileno(console);
  io.error_fd = ::fileno(error);
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto start = std::chrono::steady_clock::now();
  int status = run_tool(io);
  double elapsed = seconds_since(start);
  std::filesystem::current_path(here);
  EXPECT_EQ(status, 1);
  std::rewind(error);
  char text[200] = {};
  ASSERT_NE(std::fgets(text, sizeof text, error), nullptr);
  EXPECT_STREQ(text,
               "buoyspec: answer for the starting time stamp (istart): \"abc\" is not an integer\n");
  EXPECT_LT(elapsed, 10.0);
  std::fclose(console);
  std::fclose(error);
}

}  // namespace
}  // namespace buoyspec
