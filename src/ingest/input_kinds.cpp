/*
 * Picks a reader for each input file and collects what the readers learn about the station.
 * check_names() works on the names alone, while read_input() opens a file, tells NetCDF from text
 * by its leading bytes, and asks kind_of() for the first fitting row of the table, by contents and
 * then by name. The chosen reader fills the Intake, which keeps one station and the last position
 * over all files it is given.
 */
#include "ingest/input_kinds.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "fields/run_error.hpp"
#include "ingest/netcdf_file.hpp"

namespace buoyspec::import {
namespace {

// The kinds, in the order they are tried. The NDBC rows' texts of what they
// read continue one another ("NDBC's ..., its ..."), so they come first.
constexpr InputKind kInputKinds[] = {
    {"NDBC historical text", InputForm::Text,
     "NDBC's historical text files {station}{h|w|d|i|j|k}{year}[...].txt[.gz] (e.g. "
     "41010w2019.txt.gz)",
     nullptr, ndbc_historical_contents, ndbc_historical_name, read_ndbc_text},
    {"NDBC realtime text", InputForm::Text,
     "its realtime files {station}.txt, .data_spec, .swdir, .swdir2, .swr1 and .swr2", nullptr,
     ndbc_realtime_contents, ndbc_realtime_name, read_ndbc_text},
    {"NDBC spectral NetCDF", InputForm::NetCdf, "its spectral NetCDF files (e.g. 42098w9999.nc)",
     kNdbcNetCdfNotOne, ndbc_netcdf_contents, ndbc_netcdf_name, read_ndbc_netcdf},
};

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

// A web page saved in place of the data file behind its link.
bool looks_like_html(std::string_view line) {
  // A UTF-8 byte order mark is skipped, or the '<' behind it would not be the first character
  // seen.
  if (line.substr(0, 3) == "\xef\xbb\xbf") line.remove_prefix(3);
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '<';
}

// The first kind of the form whose name rule fits `path`.
const InputKind* by_name(InputForm form, std::string_view path) {
  for (const InputKind& kind : kInputKinds)
    if (kind.form == form && kind.by_name(path).fits) return &kind;
  return nullptr;
}

void read_netcdf_input(const std::string& path, TextInput& in, Intake& intake) {
  const NetCdfContents contents = netcdf_contents(path);
  // When the library could not read the file, the probe has no variables and the name alone
  // decides. The library's failure is thrown below only if the name fits no kind either.
  const InputKind* kind =
      kind_of(InputForm::NetCdf, {{}, contents.failure ? nullptr : &contents.variables}, path);
  if (kind == nullptr) {
    if (contents.failure) throw RunError(*contents.failure);
    std::string why;
    // Each NetCDF row of the table must set not_one, as a std::string cannot be made from null.
    for (const InputKind& k : kInputKinds)
      if (k.form == InputForm::NetCdf) why += (why.empty() ? "" : "; ") + std::string(k.not_one);
    throw RunError(printable(path) + ": " + why);
  }
  kind->read({path, in, {}}, intake);
}

}  // namespace

std::string position_text(const Position& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.6g, %.6g", p.latitude, p.longitude);
  return std::string(buf) + " (" + printable(p.source) + ")";
}

void Intake::take_station(const std::string& station, const std::string& from) {
  // The digits are checked before the comparison, so a name such as "lonf1" is refused even when a
  // station is already set.
  for (char c : station)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      throw UsageError("station " + printable(station) +
                       ": the archive holds station numbers only (five digits)");
  if (!station_) {
    station_ = station;
    station_from_ = from;
  } else if (*station_ != station) {
    throw UsageError("files of two stations given: " + printable(station_from_) + " (" +
                     *station_ + ") and " + printable(from) + " (" + printable(station) +
                     "); give one station's files");
  }
}

void Intake::take_position(const Position& position) {
  // Compared before the old position is replaced: going from 27.59 to 27.60 north adds a note and
  // stores 27.60, while a difference within 1e-9 degrees adds none.
  if (position_ && (std::fabs(position_->latitude - position.latitude) > 1e-9 ||
                    std::fabs(position_->longitude - position.longitude) > 1e-9))
    position_notes_.push_back("the files give two positions: " + position_text(*position_) +
                              " and " + position_text(position) +
                              "; the station file gets the second");
  position_ = position;
}

std::span<const InputKind> input_kinds() { return kInputKinds; }

const InputKind* kind_of(InputForm form, const Probe& probe, std::string_view path) {
  // A NetCDF kind's by_contents may dereference probe.variables (ndbc_netcdf_contents does), so
  // without variables the contents are not asked.
  const bool contents = form == InputForm::Text || probe.variables != nullptr;
  for (const InputKind& kind : kInputKinds)
    if (contents && kind.form == form && kind.by_contents(probe)) return &kind;
  return by_name(form, path);
}

std::string readable_files_text() {
  std::string text = "the importer reads ";
  const std::size_t n = std::size(kInputKinds);
  for (std::size_t i = 0; i < n; ++i)
    text += std::string(i == 0 ? "" : i + 1 == n ? ", and " : ", ") + kInputKinds[i].files;
  return text;
}

std::string left_out_note(const FileNotRead& file) { return std::string("left out ") + file.what(); }

// Kinds of both forms are asked in table order and the first fit ends the search, so a path gives
// at most one refusal or station. A name that fits none passes silently, since read_input() may
// still know the file by its contents.
std::vector<FileNotRead> check_names(const std::vector<std::string>& paths, Intake& intake) {
  std::vector<FileNotRead> left_out;
  for (const std::string& path : paths)
    for (const InputKind& kind : kInputKinds) {
      const NameHint hint = kind.by_name(path);
      if (!hint.fits) continue;
      if (hint.refusal) {
        left_out.emplace_back(path, *hint.refusal);
        break;
      }
      if (hint.station) intake.take_station(*hint.station, path);
      break;
    }
  return left_out;
}

void read_input(const std::string& path, Intake& intake) {
  TextInput in(path);
  if (!in.compressed() && is_netcdf_signature(in.magic())) {
    read_netcdf_input(path, in, intake);
    return;
  }
  std::string_view first;
  bool any = false;
  while (in.next(first))
    if (!blank(first)) {
      any = true;
      break;
    }
  if (!any) throw RunError(printable(path) + ": the file is empty");
  // The first line of a decompressed NetCDF file is its signature (HDF5's
  // ends in "\r\n", which the line has lost).
  if (is_netcdf_signature(first) || first.substr(0, 4) == "\x89HDF")
    throw UsageError(printable(path) + ": a compressed NetCDF file; decompress it first (gunzip)");
  if (looks_like_html(first))
    throw UsageError(printable(path) +
                     ": a web page (HTML), not a data file; save the file its link leads to, "
                     "not the page");
  const InputKind* kind = kind_of(InputForm::Text, {first, nullptr}, path);
  if (kind == nullptr) {
    // Reached once no text kind took the contents or the name, so a text file under a NetCDF name
    // is still read if its first line is recognised.
    if (by_name(InputForm::NetCdf, path) != nullptr)
      throw UsageError(printable(path) + ": named as a NetCDF file, but it is not one");
    // FileNotRead derives from UsageError, so a caller that leaves such files out must catch it
    // before UsageError.
    throw FileNotRead(path, "neither its name nor its contents tell what it holds; " +
                                readable_files_text());
  }
  // `in` is already past the first line that is not blank, so that line goes along in `first`.
  kind->read({path, in, first}, intake);
}

}  // namespace buoyspec::import
