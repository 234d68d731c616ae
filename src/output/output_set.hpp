// What a run writes, by output option: each option's output set owns its
// files, writes their headers and turns every kept hour and every completed
// spectral set into its lines. The engine feeds it and knows no file format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fields/staged_commit.hpp"
#include "fields/text_sink.hpp"
#include "formats/records.hpp"
#include "spectrum/fallbacks.hpp"
#include "spectrum/mem_estimate.hpp"
#include "spectrum/output_grids.hpp"
#include "spectrum/quality_flags.hpp"

namespace buoyspec {

// The distributions of a set's bands, by band slot (1-based): energy
// density per hertz and per radian on the direction circle.
using SetSpectra = std::array<CircleValues, kMaxBands + 1>;

// A kept 'B' line's row of the *.out file.
struct MetRowView {
  const DateFields& date;     // the line's rounded date
  const WaveRow& row;
  std::int32_t station;       // idsta of the line
  float anemometer_height_m;  // the height the wind was reduced from (hum)
  // The height is not the one the line's field gives (a field outside 2.1
  // to 19.9 m read as 5 m, a station whose sensors stand at fixed heights).
  bool height_adjusted = false;
};

// What the estimate of a band did besides its result.
struct BandOutcome {
  Fallback fallback = Fallback::None;  // the requested estimator fell back, and why
  bool scaled = false;  // the closed form's multipliers exceeded their bound and were scaled down
};
// By band slot (1-based), as SetSpectra.
using SetOutcomes = std::array<BandOutcome, kMaxBands + 1>;

struct SpectralSetView {
  std::int32_t stamp;        // istamp: the stamp the spectral outputs carry
  int band_count;            // icount4
  const BandSet& bands;
  const Wind& wind;          // the current wind
  const DateFields& date;    // of the line that completed the set
  const SetSpectra* spectra; // bands 1..band_count; null unless the set asked for them
  std::int32_t station;      // idsta of the line that completed the set
  // Bands 1..band_count; null where nothing is known of them.
  const SetOutcomes* outcomes = nullptr;
};

// The files of a run, by what they hold (the dialogue's names).
enum class FileRole {
  WaveParameters,       // fout: *.out
  SpectralTable,        // ftxt: *.txt
  Spectrum,             // feng: the 2-D file (option 1) or *.eng (option 2)
  HalfPlaneParameters,  // fdat: *.dat
};
inline constexpr std::array<FileRole, 4> kFileRoles = {
    FileRole::WaveParameters, FileRole::SpectralTable, FileRole::Spectrum,
    FileRole::HalfPlaneParameters};

// A band layout that took the exports' spectra away from the layout
// before it: its hours go to files of their own.
struct LayoutSplit {
  std::int32_t stamp = 0;  // the first set of the new layout
  int from_bands = 0;      // the band count of the layout before
  int to_bands = 0;
  std::vector<std::string> files;  // the export files of the new layout
};

// An export file written without the buoy's position.
struct UnplacedExport {
  std::string title;    // of its format: "SWAN"
  std::string path;
  std::string instead;  // what it gives in its place: "gives LOCATIONS 0 0"
};

// What an output set noticed over the run, for the warnings at its end.
struct OutputFindings {
  // Option 2: the share of the band energy (density times band width)
  // whose mean direction comes from the land side of the grid, that is
  // travels away from the coast; negative when no set had energy.
  double land_side_share = -1;
  // Exports: each band layout after the first, when it first appeared.
  std::vector<LayoutSplit> layout_splits;
  long layout_changes = 0;  // every change of layout between sets, returns included
  // The export files of formats that need a position, in a run without one.
  std::vector<UnplacedExport> without_position;
  // Exports: how many exported hours had each quality flag; the hours with
  // bands with energy but no direction, and of them those whose mean
  // direction and spread, or peak direction, they leave undefined.
  QualityCounts quality;
  long hours_with_undirected_bands = 0;
  long hours_without_mean_direction = 0;
  long hours_without_peak_direction = 0;
  // What exports left out, in their own words.
  std::vector<std::string> export_warnings;
};

// What an output set works out of a set on a worker thread besides its
// lines (the exports' wave systems): kept in the set's slot, reused from
// set to set.
class SetResults {
 public:
  virtual ~SetResults() = default;
};

// The lines a set gives the option's spectrum file, made on a worker
// thread: one formatter per thread, each with its own writers.
class SetFormatter {
 public:
  virtual ~SetFormatter() = default;
  // The lines, as spectral_set would write them, into `text` (emptied
  // first; its room kept for the next set).
  virtual void format(const SpectralSetView& set, std::string& text) = 0;
  // What else the set gives, into `results` (made at a slot's first set,
  // then reused); nothing by default.
  virtual void work_out(const SpectralSetView& set, std::unique_ptr<SetResults>& results) {
    (void)set;
    (void)results;
  }
};

class OutputSet {
 public:
  virtual ~OutputSet() = default;

  // The file of `role`, for the caller to attach; null for a role the
  // option does not write.
  virtual TextSink* file(FileRole role) = 0;
  // Whether spectral sets must come with their distributions.
  virtual bool needs_distributions() const = 0;

  // Headers, once every file is attached.
  virtual void start() = 0;
  // The *.out row of a kept 'B' line.
  virtual void met_row(const MetRowView& met) = 0;
  virtual void spectral_set(const SpectralSetView& set) = 0;
  // A formatter for a worker thread, or null where the set's lines are
  // made by spectral_set alone.
  virtual std::unique_ptr<SetFormatter> make_formatter() const { return nullptr; }
  // spectral_set with the lines a formatter made of the set, and what
  // else it worked out (null for nothing).
  virtual void formatted_set(const SpectralSetView& set, std::string_view text,
                             const SetResults* results) {
    (void)text;
    (void)results;
    spectral_set(set);
  }

  virtual OutputFindings findings() const { return {}; }
  // Option 2: the *.dat row of the latest set, null before any (and for
  // the other options).
  virtual const WaveRow* last_boundary_row() const { return nullptr; }

  // Flushes and closes the files in the order *.out, *.txt, spectrum, *.dat;
  // a failure throws RunError naming the file.
  virtual void finish();
  // Hands the files the set staged itself (the exports) to the run's
  // commit, after finish(); the run puts them in place with its own.
  virtual void add_to(StagedCommit&) {}
  // Puts the set's own files in place at once, for a set run alone (tests,
  // benchmarks); a failure throws RunError.
  void commit() {
    StagedCommit files;
    add_to(files);
    files.complete();
  }
  // Closes what is open without reporting anything, after a failure, and
  // removes the files the set staged itself.
  virtual void abandon() noexcept;
};

// Option 0, and any option but 1 and 2: the *.out file alone.
std::unique_ptr<OutputSet> make_wave_parameter_output();
// Option 1: *.out and the full-plane 2-D spectral file.
std::unique_ptr<OutputSet> make_full_plane_output();

// The model's boundary (option 2).
struct BoundarySettings {
  FrequencySet frequencies = FrequencySet::General;
  float grid_rotation_deg = 0;  // shore: 360 minus the typed orientation
  double depth_exponent = 0;    // depexp: min(30, ln(buoy depth / grid depth))
  float grid_depth_m = 0;       // hgrid: the DEPTH column of the spectral table
  bool include_wind = false;    // iwind: the wind goes into the model's files
};
// Option 2: *.out, *.txt, *.eng and *.dat.
std::unique_ptr<OutputSet> make_boundary_output(const BoundarySettings& settings);

}  // namespace buoyspec
