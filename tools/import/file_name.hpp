// NDBC's names of its historical text files: {station}{letter}{year}, then
// anything (as in "41010w2019part" or "46097h201908qc"), then ".txt" and, for
// gzip-compressed files, ".gz".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace buoyspec::import {

// The six kinds of file, by NDBC's letters.
enum class Kind { Met, Density, Alpha1, Alpha2, R1, R2 };

inline constexpr int kSpectralKinds = 5;  // Density .. R2

struct NdbcName {
  std::string station;  // five letters or digits, as in the name (lower case)
  Kind kind = Kind::Met;
  int year = 0;
};

// Recognises the last component of `path`; nothing when it is not such a
// name. Letters are taken in either case.
std::optional<NdbcName> recognise_name(std::string_view path);

char letter_of(Kind kind);
// What a file of the kind holds, for messages ("energy density").
const char* description_of(Kind kind);
// Index 0..4 of a spectral kind (Density .. R2).
inline int spectral_index(Kind kind) { return static_cast<int>(kind) - 1; }

}  // namespace buoyspec::import
