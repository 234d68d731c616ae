#include "import.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "archive_writer.hpp"
#include "errors.hpp"
#include "file_name.hpp"
#include "formats/archive_lines.hpp"
#include "hours.hpp"
#include "ndbc_table.hpp"
#include "options.hpp"
#include "station_data.hpp"

#ifndef BUOYSPEC_IMPORT_VERSION
#define BUOYSPEC_IMPORT_VERSION "unknown"
#endif

namespace buoyspec::import {
namespace {

constexpr const char* kProgram = "buoyspec-import";

struct Inputs {
  std::string station;  // five digits, as in the file names
  std::vector<std::pair<std::string, NdbcName>> files;
};

Inputs recognise_inputs(const std::vector<std::string>& paths) {
  Inputs inputs;
  std::string first_path;
  for (const std::string& path : paths) {
    std::optional<NdbcName> name = recognise_name(path);
    if (!name)
      throw UsageError(path +
                       ": not an NDBC file name ({station}{h|w|d|i|j|k}{year}[...].txt[.gz], "
                       "e.g. 41010w2019.txt.gz)");
    if (inputs.files.empty()) {
      inputs.station = name->station;
      first_path = path;
    } else if (name->station != inputs.station) {
      throw UsageError("files of two stations given: " + first_path + " (" + inputs.station +
                       ") and " + path + " (" + name->station + "); give one station's files");
    }
    inputs.files.emplace_back(path, *name);
  }
  for (char c : inputs.station)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      throw UsageError("station " + inputs.station +
                       ": the archive holds station numbers only (five digits)");
  return inputs;
}

std::string output_name(const std::string& station, const Clock& month) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s_%02d.%02d", station.c_str(), two_digit_year(month.year),
                month.month);
  return buf;
}

struct MonthFile {
  std::string name;
  std::string text;
  std::size_t hours = 0;
  std::size_t without_met = 0;
  std::size_t without_bands = 0;
  std::set<int> band_counts;  // of the hours with bands
};

std::string summary_of(const std::string& shown_path, const MonthFile& f) {
  std::string bands;
  if (f.band_counts.empty()) {
    bands = "0";
  } else {
    for (int n : f.band_counts) bands += (bands.empty() ? "" : " and ") + std::to_string(n);
  }
  return shown_path + ": " + std::to_string(f.hours) + " hours, " + bands + " bands, " +
         std::to_string(f.without_met) + " hours without meteorology, " +
         std::to_string(f.without_bands) + " hours without spectral lines";
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path part = path;
  part += ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    if (!file) throw DataError(path.string() + ": cannot create: " + std::strerror(errno));
    file << text;
    file.flush();
    if (!file) {
      std::error_code ec;
      std::filesystem::remove(part, ec);
      throw DataError(path.string() + ": cannot write");
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    throw DataError(path.string() + ": cannot write: " + ec.message());
  }
}

int import_files(const Options& options, std::ostream& out, std::ostream& err) {
  Inputs inputs = recognise_inputs(options.files);
  const std::filesystem::path dir(options.output_dir);
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec))
    throw DataError(options.output_dir + ": no such directory");

  std::vector<Table> tables;
  for (const auto& [path, name] : inputs.files) tables.push_back(read_table(path, name));
  StationData data = gather(std::stoi(inputs.station), std::move(tables));
  std::vector<std::string> notes = std::move(data.notes);
  std::vector<Hour> hours = assemble_hours(data, notes);
  for (const std::string& note : notes) err << kProgram << ": note: " << note << "\n";

  WriteSettings settings{data.station, options.anemometer_tenths};
  std::map<std::pair<int, int>, MonthFile> months;
  for (const Hour& hour : hours) {
    const Clock counted = clock_of(hour.start);
    MonthFile& f = months[{counted.year, counted.month}];
    if (f.name.empty()) f.name = output_name(inputs.station, counted);
    f.text += hour_lines(hour, settings);
    ++f.hours;
    if (hour.met.empty()) ++f.without_met;
    int bands = band_count(hour);
    if (bands == 0)
      ++f.without_bands;
    else
      f.band_counts.insert(bands);
  }
  if (months.empty()) throw DataError("the files hold no data rows");

  for (const auto& [key, f] : months) {
    const std::filesystem::path path = dir / f.name;
    write_file(path, f.text);
    out << summary_of(options.output_dir == "." ? f.name : path.string(), f) << "\n";
  }
  return 0;
}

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
    return import_files(options, out, err);
  } catch (const UsageError& e) {
    err << kProgram << ": " << e.what() << "\n"
        << "Try '" << kProgram << " --help' for more information.\n";
    return kExitUsage;
  } catch (const DataError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return kExitData;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return kExitData;
  } catch (const std::exception& e) {
    err << kProgram << ": internal error: " << e.what() << "\n";
    return kExitData;
  }
}

}  // namespace buoyspec::import
