// Golden files: outputs of a known-good run kept in the repository, so that
// a change that alters a single character of any output is caught. Large
// outputs are kept as their first lines plus a digest of the whole file.
//
// To accept a deliberate change, run the test with BUOYSPEC_UPDATE_GOLDEN=1
// and review the diff of tests/golden/.
#pragma once

#include <cstdint>
#include <string>

namespace buoyspec::testing {

// 64-bit FNV-1a of the text, as 16 hexadecimal digits.
std::string digest(const std::string& text);

// Compares `actual` with the golden file `name` under tests/golden/ (or
// rewrites it when updating). With `head_lines` > 0 only that many first
// lines are kept as text, and the digest of the whole goes to `name`.digest.
void expect_golden(const std::string& name, const std::string& actual, int head_lines = 0);

// Compares only the digest of `actual` with the golden file `name`.digest.
void expect_golden_digest(const std::string& name, const std::string& actual);

}  // namespace buoyspec::testing
