/*
 * Reads station, kind and layout out of a file name, and maps a kind back to its letter, extension
 * and description. recognise_name is strict and takes the historical pattern alone; facts_of_name
 * tries it first, then the NetCDF and realtime endings, and leaves empty what the name does not
 * settle. Both work on the lower-cased last path component and drop a final ".gz".
 */
#include "ingest/file_name.hpp"

#include <algorithm>
#include <cctype>

namespace buoyspec::import {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold in names beyond ASCII.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The size test comes first, since the unsigned subtraction would wrap for a name shorter than the
// ending.
bool ends_with(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::optional<NdbcName> recognise_name(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  std::string name = lower(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (ends_with(name, ".gz")) name.resize(name.size() - 3);
  if (!ends_with(name, ".txt")) return std::nullopt;
  name.resize(name.size() - 4);
  // Five characters of station, one letter and four digits of year; this check makes the fixed
  // indexes below valid.
  if (name.size() < 10) return std::nullopt;
  for (int i = 0; i < 5; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[static_cast<std::size_t>(i)])))
      return std::nullopt;
  NdbcName result;
  result.station = name.substr(0, 5);
  switch (name[5]) {
    case 'h':
      result.kind = Kind::Met;
      break;
    case 'w':
      result.kind = Kind::Density;
      break;
    case 'd':
      result.kind = Kind::Alpha1;
      break;
    case 'i':
      result.kind = Kind::Alpha2;
      break;
    case 'j':
      result.kind = Kind::R1;
      break;
    case 'k':
      result.kind = Kind::R2;
      break;
    default:
      return std::nullopt;
  }
  // Whatever follows the year is ignored: "46097h201908qc" gives 2019, and "08qc" is not looked
  // at. The year has no range check, so 9999 passes.
  for (std::size_t i = 6; i < 10; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    result.year = result.year * 10 + (name[i] - '0');
  }
  return result;
}

NameFacts facts_of_name(std::string_view path) {
  NameFacts facts;
  std::size_t slash = path.find_last_of('/');
  std::string name = lower(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (std::optional<NdbcName> historical = recognise_name(name)) {
    facts.station = historical->station;
    facts.kind = historical->kind;
    facts.layout = Layout::Historical;
    return facts;
  }
  if (ends_with(name, ".gz")) name.resize(name.size() - 3);
  // Taken after ".gz" is gone. The stem ends at the first dot, so the extension below holds
  // everything after it: "46097.old.txt" has ".old.txt", which matches no realtime entry.
  const std::size_t dot = name.find('.');
  const std::string stem = name.substr(0, dot);
  // A realtime or NetCDF name tells a station only where it is a station
  // number: "today.data_spec" is a renamed file.
  const bool station_stem =
      stem.size() == 5 && std::all_of(stem.begin(), stem.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      });
  if (ends_with(name, ".nc")) {
    facts.layout = Layout::NetCdf;
    if (stem.size() >= 10 && std::isalnum(static_cast<unsigned char>(stem[0]))) {
      // Borrows the historical pattern by swapping the ending: "42098w9999.nc" is tested as
      // "42098w9999.txt" and gives station 42098 and energy density. A stem that fails the test
      // still leaves the layout as NetCDF, with station and kind unknown.
      if (std::optional<NdbcName> like = recognise_name(stem + ".txt")) {
        facts.station = like->station;
        facts.kind = like->kind;
      }
    } else if (station_stem) {
      facts.station = stem;
    }
    return facts;
  }
  if (dot == std::string::npos) return facts;
  const std::string extension = name.substr(dot);
  static constexpr struct {
    const char* extension;
    Kind kind;
  } kRealtime[] = {{".txt", Kind::Met},      {".data_spec", Kind::Density}, {".swdir", Kind::Alpha1},
                   {".swdir2", Kind::Alpha2}, {".swr1", Kind::R1},          {".swr2", Kind::R2}};
  for (const auto& r : kRealtime) {
    if (extension != r.extension) continue;
    // Any name ends in ".txt": only "{station}.txt" is NDBC's realtime one.
    if (r.kind == Kind::Met && !station_stem) return facts;
    facts.kind = r.kind;
    facts.layout = Layout::Realtime;
    if (station_stem) facts.station = stem;
    return facts;
  }
  if (extension == ".spec") {
    facts.summary = true;
    if (station_stem) facts.station = stem;
  }
  return facts;
}

// These strings repeat the kRealtime table in facts_of_name; a change to one must be made in the
// other.
const char* realtime_extension(Kind kind) {
  switch (kind) {
    case Kind::Met:
      return ".txt";
    case Kind::Density:
      return ".data_spec";
    case Kind::Alpha1:
      return ".swdir";
    case Kind::Alpha2:
      return ".swdir2";
    case Kind::R1:
      return ".swr1";
    case Kind::R2:
      return ".swr2";
  }
  return "?";
}

// The inverse of the letter switch in recognise_name, and to be kept in step with it.
char letter_of(Kind kind) {
  switch (kind) {
    case Kind::Met:
      return 'h';
    case Kind::Density:
      return 'w';
    case Kind::Alpha1:
      return 'd';
    case Kind::Alpha2:
      return 'i';
    case Kind::R1:
      return 'j';
    case Kind::R2:
      return 'k';
  }
  return '?';
}

const char* description_of(Kind kind) {
  switch (kind) {
    case Kind::Met:
      return "standard meteorological data";
    case Kind::Density:
      return "energy density";
    case Kind::Alpha1:
      return "alpha1";
    case Kind::Alpha2:
      return "alpha2";
    case Kind::R1:
      return "r1";
    case Kind::R2:
      return "r2";
  }
  return "?";
}

}  // namespace buoyspec::import
