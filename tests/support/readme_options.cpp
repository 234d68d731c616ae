/*
 * Finds the part of a README between a program's two marker lines and compares it with a table
 * made afresh from the option table, or writes that table in its place when BUOYSPEC_UPDATE_GOLDEN
 * is 1.
 */
#include "support/readme_options.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace buoyspec::testing {

void expect_readme_options(const cli::Program& program, const std::string& readme) {
  const std::string path = std::string(BUOYSPEC_SOURCE_DIR) + "/" + readme;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  std::string content = text.str();

  const std::string begin = "<!-- options of " + program.name + ": made from its option table -->\n";
  const std::string end = "<!-- end of the options -->";
  const std::size_t from = content.find(begin);
  ASSERT_NE(from, std::string::npos) << readme << " has no line " << begin;
  const std::size_t body = from + begin.size();
  // Searched from body on, because every program's table ends with the same marker and an earlier
  // one must not match.
  const std::size_t to = content.find(end, body);
  ASSERT_NE(to, std::string::npos) << readme << " has no line " << end << " after " << begin;

  // The two heading rows belong to the compared text, so the table must start directly below the
  // begin marker.
  const std::string table = "| option | meaning |\n|---|---|\n" + cli::markdown_rows(program);
  const char* update = std::getenv("BUOYSPEC_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    content.replace(body, to - body, table);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    return;
  }
  EXPECT_EQ(content.substr(body, to - body), table)
      << readme << ": the table of options differs from " << program.name
      << "'s option table; BUOYSPEC_UPDATE_GOLDEN=1 ctest -R ReadmeOptions rewrites it";
}

}  // namespace buoyspec::testing
