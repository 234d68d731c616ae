/*
 * Checks how a file is split into lines: read_all writes the content to a scratch file, attaches a
 * LineSource to it and collects what next returns, checking the line number at each step.
 */
#include "fields/line_source.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <vector>

#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

std::vector<std::string> read_all(const std::string& content) {
  testing::Scratch dir;
  dir.write("f", content);
  LineSource source;
  source.attach(::open((dir / "f").c_str(), O_RDONLY), "f");
  std::vector<std::string> lines;
  std::string_view line;
  while (source.next(line)) {
    // Copied at once, so the result does not depend on how long the view stays valid.
    lines.emplace_back(line);
    EXPECT_EQ(source.line_number(), static_cast<long>(lines.size()));
  }
  return lines;
}

TEST(LineSource, EndingsAndTheLastLine) {
  using V = std::vector<std::string>;
  EXPECT_EQ(read_all(""), V{});
  EXPECT_EQ(read_all("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(read_all("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(read_all("a\nlast"), (V{"a", "last"}));
  EXPECT_EQ(read_all("\n\n"), (V{"", ""}));
  // The length keeps the NUL in the content; it must not end the line.
  EXPECT_EQ(read_all(std::string("a\0b\n", 4)), (V{std::string("a\0b", 3)}));
}

TEST(LineSource, LongLinesKeepTheirHead) {
  // Only the first kKeep characters come back, and the rest must be dropped up to the newline so
  // that "after" is still read whole.
  std::string longline(LineSource::kCapacity * 2 + 17, 'x');
  longline[0] = 'A';
  std::vector<std::string> lines = read_all("first\n" + longline + "\nafter\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].size(), LineSource::kKeep);
  EXPECT_EQ(lines[1][0], 'A');
  EXPECT_EQ(lines[2], "after");
}

TEST(LineSource, ManyLinesAcrossBufferBoundaries) {
  std::string content;
  // The varying number of blanks shifts where the line ends fall in the file.
  for (int i = 0; i < 20000; ++i) content += std::to_string(i) + std::string(i % 97, ' ') + "\n";
  std::vector<std::string> lines = read_all(content);
  ASSERT_EQ(lines.size(), 20000u);
  for (int i = 0; i < 20000; i += 997)
    EXPECT_EQ(lines[static_cast<std::size_t>(i)], std::to_string(i) + std::string(i % 97, ' '));
}

}  // namespace
}  // namespace buoyspec
