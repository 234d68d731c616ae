/*
 * Declares the command-line options that tune the model boundary exports and moves their values
 * into the line's ModelExportSettings. Each option is first checked against the exports asked for,
 * and one that would affect none of them is refused with a UsageError. That check reads the export
 * lists already stored in the CommandLine, so those must be filled in before
 * take_model_export_options is called.
 */
#include "driver/model_export_flags.hpp"

#include <array>
#include <string_view>

#include "fields/run_error.hpp"
#include "output/export_formats.hpp"

namespace buoyspec {
namespace {

// The order matters: position 1, "mean", is what take_model_export_options compares the choice
// with.
constexpr std::array<std::string_view, 2> kPeriods = {"peak", "mean"};

// Whether the line asks for the export of that name, by its flag or in
// --export.
bool asks_for(const CommandLine& line, std::string_view name) {
  for (const ExportRequest& r : line.answers.requested_exports)
    if (r.format->name == name) return true;
  for (const ExportFormat* f : line.export_formats)
    if (f->name == name) return true;
  return false;
}

// One of the names is enough. With neither export asked for, --keep-undirected is refused with
// "add --ww3 or --xbeach"; a flag that was not given passes at once.
void need(const cli::Arguments& args, const CommandLine& line, const char* flag,
          std::initializer_list<std::string_view> names) {
  if (!args.has(flag)) return;
  std::string alternatives;
  for (std::string_view n : names) {
    if (asks_for(line, n)) return;
    alternatives += (alternatives.empty() ? "" : " or ") + std::string("--") + std::string(n);
  }
  throw UsageError(std::string(flag) + " is for the model exports: add " + alternatives +
                   " (or name them in --export)");
}

}  // namespace

void add_model_export_options(cli::OptionGroup& group) {
  // The ranges in these help texts are written out again where take_model_export_options checks
  // the values, so a changed limit has to be changed in both places.
  group.options.push_back(
      {"--ww3-factor", 0, "R",
       "WAVEWATCH III: the geometric frequency axis's factor,\n"
       "1.01 to 2 (default 1.1)",
       "",
       "The axis starts at the lowest band's lower edge and covers the buoy's bands; each of its "
       "bands holds the buoy's energy between its edges."});
  group.options.push_back(
      {"--ww3-frequencies", 0, "N",
       "WAVEWATCH III: the axis's number of frequencies, 2 to\n"
       "500 (default: as many as cover the buoy's bands)",
       "", "Fewer leave the energy above the axis out, with a warning."});
  group.options.push_back({"--tpar-period", 0, "peak|mean",
                           "SWAN TPAR: the period, peak (default) or mean (Tm01,\n"
                           "as BOUND SHAPESPEC ... MEAN reads it)",
                           "", ""});
  group.options.push_back(
      {"--keep-undirected", 0, "",
       "WAVEWATCH III and XBeach: write the hours whose bands\n"
       "without direction hold most of the energy, spread\n"
       "evenly (left out by default, with a warning)",
       "", "The parametric files (TPAR, jonstable.txt) need a direction and leave them out always."});
}

void take_model_export_options(const cli::Arguments& args, CommandLine& line) {
  // The exports are checked before any value is read, so a --ww3-factor that is out of range and
  // has no ww3 export is reported for the missing export.
  need(args, line, "--ww3-factor", {"ww3"});
  need(args, line, "--ww3-frequencies", {"ww3"});
  need(args, line, "--tpar-period", {"tpar"});
  need(args, line, "--keep-undirected", {"ww3", "xbeach"});
  ModelExportSettings& m = line.answers.model_exports;
  // An option that was not given leaves its setting as it stands, so the defaults come from
  // ModelExportSettings.
  if (const std::string* v = args.value("--ww3-factor"))
    m.ww3_factor = cli::double_value("--ww3-factor", *v, "1.01", "2", "accepted: 1.01 to 2");
  if (const std::string* v = args.value("--ww3-frequencies"))
    m.ww3_frequencies = cli::int_value("--ww3-frequencies", *v, 2, 500, "accepted: 2 to 500");
  if (const std::string* v = args.value("--tpar-period"))
    m.tpar_mean_period =
        cli::choice_value("--tpar-period", *v, kPeriods, "accepted: peak or mean") == 1;
  m.keep_undirected = args.has("--keep-undirected");
}

}  // namespace buoyspec
