// What a file's name tells about it. NDBC names its files
//
//   historical text   {station}{letter}{year}[anything].txt[.gz]
//                     ("41010w2019part.txt.gz", "46097h201908qc.txt")
//   realtime text     {station}.txt, .data_spec, .swdir, .swdir2, .swr1, .swr2
//                     (and .spec, the spectral summary, which is not imported)
//   NetCDF            {station}{letter}{year}.nc ("42098w9999.nc")
//
// The NDBC kinds of input use them (ndbc_text.cpp, ndbc_netcdf.cpp); a name
// is only a hint where the contents tell too (input_kinds.hpp).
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

// How the file lays out its values.
enum class Layout {
  Historical,  // a header naming the band frequencies (or met columns), oldest row first
  Realtime,    // newest row first, every band value followed by "(frequency)"
  NetCdf,
};

// What a name says; every part may be unknown.
struct NameFacts {
  std::optional<std::string> station;  // five letters or digits, lower case
  std::optional<Kind> kind;
  std::optional<Layout> layout;
  bool summary = false;  // the realtime spectral summary (.spec)
};
NameFacts facts_of_name(std::string_view path);

// "{station}.data_spec" and the like: the realtime extension of a kind.
const char* realtime_extension(Kind kind);

char letter_of(Kind kind);
// What a file of the kind holds, for messages ("energy density").
const char* description_of(Kind kind);
// Index 0..4 of a spectral kind (Density .. R2).
inline int spectral_index(Kind kind) { return static_cast<int>(kind) - 1; }

}  // namespace buoyspec::import
