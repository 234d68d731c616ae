#include "import.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "archive_writer.hpp"
#include "errors.hpp"
#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"
#include "fields/text_sink.hpp"
#include "file_name.hpp"
#include "formats/archive_lines.hpp"
#include "formats/station_file.hpp"
#include "hours.hpp"
#include "ndbc_table.hpp"
#include "netcdf_file.hpp"
#include "options.hpp"
#include "station_data.hpp"
#include "text_input.hpp"

#ifndef BUOYSPEC_IMPORT_VERSION
#define BUOYSPEC_IMPORT_VERSION "unknown"
#endif

namespace buoyspec::import {
namespace {

constexpr const char* kProgram = "buoyspec-import";

// The 'B' line's anemometer height when no meteorological file is given:
// the tool's own default height, 5 m (the line carries no wind then).
constexpr int kNoWindAnemometerTenths = 50;

std::string kinds_text() {
  return "the importer reads NDBC's historical text files "
         "{station}{h|w|d|i|j|k}{year}[...].txt[.gz] (e.g. 41010w2019.txt.gz), its realtime "
         "files {station}.txt, .data_spec, .swdir, .swdir2, .swr1 and .swr2, and its spectral "
         "NetCDF files (e.g. 42098w9999.nc)";
}

// Where the kinds of file come from, for the notes on what is missing.
std::string sources_of(Kind kind) {
  return std::string(description_of(kind)) + " ('" + letter_of(kind) + "', " +
         realtime_extension(kind) + ")";
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

// A web page saved in place of the data file behind its link.
bool looks_like_html(std::string_view line) {
  if (line.substr(0, 3) == "\xef\xbb\xbf") line.remove_prefix(3);
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '<';
}

std::string output_name(const std::string& station, const Clock& month) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s_%02d.%02d", station.c_str(), two_digit_year(month.year),
                month.month);
  return buf;
}

struct MonthReport {
  std::string shown;
  std::size_t hours = 0;
  std::size_t without_met = 0;
  std::size_t without_bands = 0;
  std::set<int> band_counts;  // of the hours with bands
  int directionless_bands = 0, directionless_with_energy = 0;
  std::vector<std::string> directionless_hours;  // "2020-06-01 00:50 (7)"
};

std::string summary_of(const MonthReport& f) {
  std::string bands;
  if (f.band_counts.empty()) {
    bands = "0";
  } else {
    for (int n : f.band_counts) bands += (bands.empty() ? "" : " and ") + std::to_string(n);
  }
  std::string line = f.shown + ": " + std::to_string(f.hours) + " hours, " + bands + " bands, " +
                     std::to_string(f.without_met) + " hours without meteorology, " +
                     std::to_string(f.without_bands) + " hours without spectral lines";
  if (f.directionless_bands > 0)
    line += ", " + std::to_string(f.directionless_bands) + " bands without direction in " +
            std::to_string(f.directionless_hours.size()) + " hours";
  return line;
}

class Importer {
 public:
  Importer(const Options& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err) {}

  int run() {
    const std::filesystem::path dir(options_.output_dir);
    check_names();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
      throw DataError(printable(options_.output_dir) + ": no such directory");
    for (const std::string& path : options_.files) read_file(path);
    if (!station_)
      throw UsageError("no file name tells the station; give it with --station NUMBER");

    StationData data = builder_.finish();
    std::vector<std::string> notes = std::move(data.notes);
    std::vector<Hour> hours = assemble_hours(data, notes);
    note_missing_kinds(hours, notes);
    for (const std::string& note : notes) err_ << kProgram << ": note: " << note << "\n";
    if (hours.empty()) throw DataError("the files hold no data rows");
    std::vector<std::string> later_notes;
    write_outputs(hours, later_notes);
    for (const std::string& note : later_notes) err_ << kProgram << ": note: " << note << "\n";
    for (const std::string& line : reports_) out_ << line << "\n";
    return 0;
  }

 private:
  // What the names alone tell, before any file is opened: a station the
  // archive cannot hold, two stations, a file the importer does not read.
  void check_names() {
    if (options_.station) take_station(*options_.station, "--station");
    for (const std::string& path : options_.files) {
      const NameFacts name = facts_of_name(path);
      if (name.summary)
        throw UsageError(printable(path) +
                         ": NDBC's realtime spectral summary (.spec), which the importer does "
                         "not read: it computes the wave summary from the .data_spec file");
      if (name.station) take_station(*name.station, path);
    }
  }

  void take_station(const std::string& station, const std::string& from) {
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

  void read_file(const std::string& path) {
    const NameFacts name = facts_of_name(path);
    TextInput in(path);
    if (!in.compressed() && is_netcdf_signature(in.magic())) {
      read_netcdf_file(path, name);
      return;
    }
    std::string_view first;
    bool any = false;
    while (in.next(first))
      if (!blank(first)) {
        any = true;
        break;
      }
    if (!any) throw DataError(printable(path) + ": the file is empty");
    // The first line of a decompressed NetCDF file is its signature (HDF5's
    // ends in "\r\n", which the line has lost).
    if (is_netcdf_signature(first) || first.substr(0, 4) == "\x89HDF")
      throw UsageError(printable(path) +
                       ": a compressed NetCDF file; decompress it first (gunzip)");
    if (looks_like_html(first))
      throw UsageError(printable(path) +
                       ": a web page (HTML), not a data file; save the file its link leads to, "
                       "not the page");
    const std::optional<TableLayout> layout = read_header(first);
    const std::string line = ": line " + std::to_string(in.line_number()) + ": ";
    if (!layout) {
      if (name.layout == Layout::NetCdf)
        throw UsageError(printable(path) + ": named as a NetCDF file, but it is not one");
      if (name.kind)
        throw DataError(printable(path) + line +
                        "no header line naming the columns (\"#YY MM DD hh mm ...\", \"YYYY MM "
                        "DD hh ...\" or \"YY MM DD hh ...\")");
      throw UsageError(printable(path) +
                       ": neither its name nor its contents tell what it holds; " + kinds_text());
    }
    if (layout->summary)
      throw UsageError(printable(path) +
                       ": NDBC's realtime spectral summary (.spec), which the importer does not "
                       "read: it computes the wave summary from the .data_spec file");
    Kind kind = Kind::Met;
    if (layout->kind) {
      kind = *layout->kind;
      if (name.kind && *name.kind != kind)
        throw UsageError(printable(path) + ": the name says " + description_of(*name.kind) +
                         ", but the file holds " + description_of(kind));
    } else if (!name.kind || *name.kind == Kind::Met) {
      throw UsageError(printable(path) +
                       ": a historical spectral file, but its name does not say which values it "
                       "holds: name it {station}{w|d|i|j|k}{year}.txt as NDBC does (" +
                       kinds_text() + ")");
    } else {
      kind = *name.kind;
    }
    if (kind == Kind::Met && !options_.anemometer_tenths)
      throw UsageError("--anemometer-height METRES is required with meteorological files (" +
                       printable(path) + "): NDBC's files do not hold it");
    if (kind != Kind::Met) given_[static_cast<std::size_t>(spectral_index(kind))] = true;
    const bool newest_first =
        layout->layout == Layout::Realtime || name.layout == Layout::Realtime;
    builder_.read_table(in, path, *layout, kind, newest_first);
  }

  void read_netcdf_file(const std::string& path, const NameFacts& name) {
    if (name.kind == Kind::Met)
      throw UsageError(printable(path) +
                       ": a standard meteorological NetCDF file; the importer reads NDBC's "
                       "spectral NetCDF files, and the meteorology from the 'h' text files");
    NetCdfFacts facts = read_netcdf(path, builder_);
    if (facts.station) take_station(*facts.station, path);
    for (Kind kind : facts.kinds) given_[static_cast<std::size_t>(spectral_index(kind))] = true;
    if (facts.position) {
      if (file_position_ && (std::fabs(file_position_->latitude - facts.position->latitude) > 1e-9 ||
                             std::fabs(file_position_->longitude - facts.position->longitude) > 1e-9))
        position_notes_.push_back("the files give two positions: " + position_text(*file_position_) +
                                  " and " + position_text(*facts.position) +
                                  "; the station file gets the second");
      file_position_ = facts.position;
    }
  }

  static std::string position_text(const Position& p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.6g, %.6g", p.latitude, p.longitude);
    return std::string(buf) + " (" + printable(p.source) + ")";
  }

  // Which kinds the hours without spectral lines lack.
  void note_missing_kinds(const std::vector<Hour>& hours, std::vector<std::string>& notes) const {
    std::array<std::size_t, kSpectralKinds> lacking{};
    std::size_t without = 0, density_gaps = 0;
    for (const Hour& hour : hours) {
      if (hour.has_bands()) continue;
      ++without;
      bool all_there = true;
      for (int k = 0; k < kSpectralKinds; ++k)
        if (hour.spectral[static_cast<std::size_t>(k)] == nullptr) {
          ++lacking[static_cast<std::size_t>(k)];
          all_there = false;
        }
      if (all_there) ++density_gaps;
    }
    if (without == 0) return;
    std::string none, some;
    for (int k = 0; k < kSpectralKinds; ++k) {
      const std::size_t n = lacking[static_cast<std::size_t>(k)];
      const Kind kind = static_cast<Kind>(k + 1);
      if (n == 0) continue;
      if (!given_[static_cast<std::size_t>(k)])
        none += (none.empty() ? "" : ", ") + sources_of(kind);
      else
        some += (some.empty() ? "" : ", ") + std::string(description_of(kind)) + " for " +
                std::to_string(n);
    }
    std::string text = std::to_string(without) +
                       " hour(s) without spectral lines, which need all five kinds of values";
    if (!none.empty()) text += "; no file given of " + none;
    if (!some.empty()) text += "; hours lacking " + some;
    if (density_gaps > 0)
      text += "; hours whose energy density lacks values: " + std::to_string(density_gaps);
    notes.push_back(text);
  }

  void write_outputs(const std::vector<Hour>& hours, std::vector<std::string>& notes) {
    const std::filesystem::path dir(options_.output_dir);
    const WriteSettings settings{std::stoi(*station_),
                                 options_.anemometer_tenths.value_or(kNoWindAnemometerTenths)};
    // Every file is written in full under a temporary name first, and all
    // are put in place only when every one of them is complete: a failure
    // in any month leaves every earlier file as it was.
    std::vector<std::unique_ptr<StagedFile>> staged;
    std::size_t h = 0;
    while (h < hours.size()) {
      const Clock month = clock_of(hours[h].start);
      const std::string name = output_name(*station_, month);
      const std::filesystem::path path =
          options_.output_dir == "." ? std::filesystem::path(name) : dir / name;
      MonthReport report;
      report.shown = printable(path.string());
      auto file = std::make_unique<StagedFile>();
      file->create(path.string(), "archive file " + printable(path.string()));
      TextSink sink;
      sink.attach(file->release_fd(), path.string());
      for (; h < hours.size(); ++h) {
        const Hour& hour = hours[h];
        const Clock counted = clock_of(hour.start);
        if (counted.year != month.year || counted.month != month.month) break;
        sink.append(hour_lines(hour, settings));
        ++report.hours;
        if (hour.met.empty()) ++report.without_met;
        const int bands = band_count(hour);
        if (bands == 0) {
          ++report.without_bands;
          continue;
        }
        report.band_counts.insert(bands);
        const BandsWithoutDirection n = bands_without_direction(hour);
        if (n.bands == 0) continue;
        report.directionless_bands += n.bands;
        report.directionless_with_energy += n.with_energy;
        report.directionless_hours.push_back(text_of(hour.time) + " (" + std::to_string(n.bands) +
                                             ")");
      }
      sink.close();
      staged.push_back(std::move(file));
      if (report.directionless_bands > 0) {
        std::string note = report.shown + ": " + std::to_string(report.directionless_bands) +
                           " band(s) without direction, " +
                           std::to_string(report.directionless_with_energy) +
                           " of them with energy, written with r1 = r2 = 0, in the hours";
        for (std::size_t i = 0; i < report.directionless_hours.size(); ++i)
          note += (i == 0 ? " " : ", ") + report.directionless_hours[i];
        notes.push_back(note);
      }
      reports_.push_back(summary_of(report));
    }

    if (std::optional<Position> position = chosen_position(notes)) {
      StationInfo info;
      info.station = settings.station;
      info.latitude_deg = position->latitude;
      info.longitude_deg = position->longitude;
      info.source = position->source;
      const std::string path =
          station_file_path(options_.output_dir == "." ? "" : options_.output_dir, settings.station);
      auto file = std::make_unique<StagedFile>();
      file->create(path, "station file " + printable(path));
      TextSink sink;
      sink.attach(file->release_fd(), path);
      sink.append(station_file_text(info));
      sink.close();
      staged.push_back(std::move(file));
      reports_.push_back(printable(path) + ": position " + position_text(*position));
    }

    std::vector<std::string> placed;
    for (const std::unique_ptr<StagedFile>& file : staged) {
      try {
        file->commit();
      } catch (const RunError& e) {
        std::string message = e.what();
        if (!placed.empty()) {
          message += "; already put in place:";
          for (const std::string& p : placed) message += " " + printable(p);
        }
        throw DataError(message);
      }
      placed.push_back(file->target());
    }
  }

  std::optional<Position> chosen_position(std::vector<std::string>& notes) const {
    notes.insert(notes.end(), position_notes_.begin(), position_notes_.end());
    if (options_.latitude && options_.longitude) {
      Position given{*options_.latitude, *options_.longitude, "--position"};
      if (file_position_ && (std::fabs(file_position_->latitude - given.latitude) > 0.001 ||
                             std::fabs(file_position_->longitude - given.longitude) > 0.001))
        notes.push_back("--position " + position_text(given) + " differs from " +
                        position_text(*file_position_) + "; the station file gets --position");
      return given;
    }
    return file_position_;
  }

  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  StationBuilder builder_;
  std::optional<std::string> station_;
  std::string station_from_;
  std::array<bool, kSpectralKinds> given_{};
  std::optional<Position> file_position_;
  std::vector<std::string> position_notes_;
  std::vector<std::string> reports_;
};

}  // namespace

int run_import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    Options options = parse_options(args);
    if (options.help) {
      out << usage_text();
      return 0;
    }
    if (options.version) {
      out << kProgram << " " << BUOYSPEC_IMPORT_VERSION << "\n";
      return 0;
    }
    Importer importer(options, out, err);
    return importer.run();
  } catch (const UsageError& e) {
    err << kProgram << ": " << e.what() << "\n"
        << "Try '" << kProgram << " --help' for more information.\n";
    return kExitUsage;
  } catch (const DataError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return kExitData;
  } catch (const RunError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return kExitData;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return kExitData;
  } catch (const std::exception& e) {
    err << kProgram << ": internal error: " << printable(e.what()) << "\n";
    return kExitData;
  }
}

}  // namespace buoyspec::import
