/*
 * Compares a text with a file under tests/golden, or writes that file when BUOYSPEC_UPDATE_GOLDEN
 * is 1. Both public checks end in compare, which reports the first differing line. A digest is
 * stored as a one-line golden file of its own, so it takes the same path as text.
 */
#include "support/golden.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/tool_run.hpp"

namespace buoyspec::testing {

std::string digest(const std::string& text) {
  std::uint64_t h = 14695981039346656037ULL;
  // Read as unsigned char, since a negative char would be sign-extended and flip the upper bits of
  // h too.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

namespace {

bool updating() {
  const char* v = std::getenv("BUOYSPEC_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

std::filesystem::path golden_path(const std::string& name) {
  return std::filesystem::path(BUOYSPEC_SOURCE_DIR) / "tests" / "golden" / name;
}

void compare(const std::string& name, const std::string& actual) {
  std::filesystem::path path = golden_path(name);
  if (updating()) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  // A failed ASSERT returns from compare alone, so expect_golden still goes on to the digest.
  ASSERT_TRUE(std::filesystem::exists(path)) << "no golden file " << path;
  std::string expected = read_file(path);
  if (expected == actual) return;
  std::vector<std::string> a = split_lines(expected), b = split_lines(actual);
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  ADD_FAILURE() << name << " differs from its golden file first at line " << i + 1 << ":\n  golden: "
                << (i < a.size() ? a[i] : "(end)") << "\n  actual: " << (i < b.size() ? b[i] : "(end)");
}

}  // namespace

void expect_golden_digest(const std::string& name, const std::string& actual) {
  compare(name + ".digest", digest(actual) + "\n");
}

void expect_golden(const std::string& name, const std::string& actual, int head_lines) {
  if (head_lines <= 0) {
    compare(name, actual);
    return;
  }
  // end moves just past each newline: for "a\nb\nc\n" and two lines it goes 0, 2, 4, keeping
  // "a\nb\n". A text with fewer lines gives npos and is kept whole.
  std::size_t end = 0;
  for (int n = 0; n < head_lines && end != std::string::npos; ++n) {
    end = actual.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  compare(name, end == std::string::npos ? actual : actual.substr(0, end));
  compare(name + ".digest", digest(actual) + "\n");
}

}  // namespace buoyspec::testing
