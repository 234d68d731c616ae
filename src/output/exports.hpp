// The exports: every kept hour's directional spectrum at the buoy, with the
// hour's wind and integrated parameters, in the formats other wave tools
// read (the table of output/export_formats.hpp).
//
// The exports wrap the option's output set: every call is passed on to it
// unchanged, and the 'B' rows and spectral sets it sees are paired into
// hours for the exporters. An hour is keyed by its stamp: normally the row
// of hour H comes, then H's set, and the hour is handed on when its set
// arrives (the engine's distributions are read where they are). A row whose
// set does not come before the next hour's row or set, or the end, makes an
// hour without a spectrum; a set without a row makes an hour of its own; a
// second set or row of an hour already handed on is passed over.
//
// Each band layout of the run (band count and frequencies) has files of its
// own in the formats that say so, so that every file has one frequency
// axis: the first layout's hours go to FILE, the next layout's to FILE with
// "-2" before its extension, and so on; an hour without a spectrum goes to
// the file of the latest layout.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fields/staged_file.hpp"
#include "fields/text_sink.hpp"
#include "formats/angles.hpp"
#include "formats/separation_file.hpp"
#include "formats/station_file.hpp"
#include "output/export_formats.hpp"
#include "output/output_set.hpp"
#include "spectrum/buoy_parameters.hpp"
#include "spectrum/partitions.hpp"
#include "spectrum/quality_flags.hpp"

namespace buoyspec {

// The choices of the model boundary exports (output/model_exports.hpp).
struct ModelExportSettings {
  // WAVEWATCH III: the geometric frequency axis, factor and count (0: as
  // many as cover the buoy's bands).
  double ww3_factor = 1.1;
  int ww3_frequencies = 0;
  bool tpar_mean_period = false;  // SWAN TPAR: Tm01 instead of the peak period
  // Hours whose bands without direction hold most of the energy go into
  // the spectral model files, spread evenly, instead of being left out.
  bool keep_undirected = false;
};

// The wave systems the exports carry (--partitions, --max-partitions).
struct PartitionRequest {
  bool split = false;      // wind sea and swell at the separation frequency
  bool watershed = false;  // the watershed partitions
  int max_partitions = kDefaultMaxPartitions;
  // NDBC's separation frequencies of the archive's hours, from the file the
  // station file names; the other hours' are computed.
  std::optional<SeparationFrequencies> ndbc;

  bool any() const { return split || watershed; }
};

struct ExportSettings {
  std::vector<ExportRequest> requests;  // in the table's order
  std::optional<GeoPosition> position;
  std::optional<float> depth_m;  // the buoy depth, where the run knows it
  bool boundary_columns = false;  // option 2: the CSV carries the *.dat values
  // The run's output interval (1 for every hour): a longer step between two
  // exported hours is a gap.
  std::int32_t interval_hours = 1;
  // Where the archive's hours came from, as the importer recorded it in the
  // station file; none where nothing is known.
  std::optional<ArchiveSources> sources;
  PartitionRequest partitions;
  // For the files' descriptions.
  std::string archive_path;
  std::string estimator;
  std::string command_line;
  std::string tool_version;
  ModelExportSettings models;
  // The NetCDF files' compression: 0 none, 1 to 9 deflate (with shuffle)
  // at that level.
  int netcdf_deflate_level = 1;
  // The threads an export may start for its own work beside the run's
  // (0: it works on the run's thread).
  unsigned worker_threads = 0;

  bool any() const { return !requests.empty(); }
};

// The exports' directions: k = 0..143 stands for the compass direction the
// waves come from, 2.5 k degrees (clockwise from north). Its circle bin
// (counter-clockwise from east, where the waves travel) is the angle
// 270 - 2.5 k degrees, bin ((108 - k - 1) mod 144) + 1.
constexpr float export_direction_deg(int k) { return kDirectionStepDeg * static_cast<float>(k); }
constexpr int circle_bin_of_direction(int k) { return ((108 - k - 1) % 144 + 144) % 144 + 1; }

// Density per radian to density per degree.
inline constexpr double kPerRadianToPerDegree = 3.14159265358979323846 / 180.0;

// The file name of the layout with index `index` (0 for the first): FILE
// itself, then FILE with "-2", "-3", ... before its extension (run.nc,
// run-2.nc; a name without an extension gets it at its end).
std::string layout_file_path(const std::string& path, int index);
// Whether `name` is the file name of a layout after the first for `path`:
// its stem, "-", a number from 2 and its extension (run-2.nc, run-17.nc for
// run.nc). A run refuses any archive or other output of such a name in the
// folder of `path`: a later band layout could write it.
bool is_layout_file_name(const std::string& path, std::string_view name);
// The same test for many names against one path.
class LayoutFileNames {
 public:
  explicit LayoutFileNames(const std::string& path);
  bool contains(std::string_view name) const;

 private:
  std::string head_;  // the stem and "-"
  std::string tail_;  // the extension
};

// A band layout of the run, numbered in the order it first appeared.
struct BandLayout {
  int index = 0;
  int band_count = 0;
  std::array<float, kMaxBands> freq_hz{};  // band j at j - 1
  std::vector<double> widths;              // of the bands; empty: no axis for moments
};


struct ExportHour {
  std::int32_t stamp = 0;
  std::int64_t time_s = 0;  // stamp_epoch_seconds(stamp)
  std::int32_t station = 0;
  // The hour's 'B' row, when it had one.
  bool has_row = false;
  WaveRow row{};
  float anemometer_height_m = 0;
  // The row's 10-m wind: NaN where the archive has none (no row, a speed of
  // 90 m/s and more, a direction outside 0..360).
  float wind_speed_ms = 0;
  float wind_from_deg = 0;
  // The hour's quality flags (spectrum/quality_flags.hpp), and those of its
  // bands: band_count of them, null when the hour has no set.
  QualityFlags flags = 0;
  const QualityFlags* band_flags = nullptr;
  // The bands with energy but no direction.
  int bands_without_direction = 0;
  // Where the hour's spectrum came from, when the importer recorded it.
  std::optional<HourSource> source;
  // The source's own QC flags of an hour it flagged that was kept; null
  // for the others.
  const FlaggedHour* source_flags = nullptr;
  // The layout whose files take the hour; null only in a run without any
  // spectral set.
  const BandLayout* layout = nullptr;
  // The hour's spectral set: null when it has none.
  const BandSet* bands = nullptr;
  int band_count = 0;
  // band_count x 144 densities in m^2/Hz/degree, band by band, direction k
  // fastest; null when the hour has no set.
  const float* efth = nullptr;
  // Of the set: the archive's band energies and the first moments of the
  // exported densities (efth), by the definitions of buoy_parameters.hpp.
  BuoyParameters params{};
  // The hour's wave systems, where the run asks for them and the hour has
  // a set (null otherwise): the split at the separation frequency, and the
  // watershed partitions of efth.
  const SeaSwell* sea_swell = nullptr;
  const HourPartitions* partitions = nullptr;
  const WaveRow* boundary_row = nullptr;  // option 2: the *.dat row of the set
};

// The exporter of one request. The calls come in the order start, hour
// ..., finish, add_to; abandon instead after a failure.
class HourExporter {
 public:
  explicit HourExporter(ExportRequest request) : request_(std::move(request)) {}
  virtual ~HourExporter() = default;

  const ExportRequest& request() const { return request_; }
  const ExportFormat& format() const { return *request_.format; }
  // The file of layout `index` (for the warnings); empty for a format
  // without a file per layout.
  std::string file_of_layout(int index) const;

  // Stages the first file; a failure throws RunError naming it.
  virtual void start() = 0;
  virtual void hour(const ExportHour& hour) = 0;
  // Completes and closes the files; a failure throws RunError naming the file.
  virtual void finish() = 0;
  // Hands the files to the run's commit, which puts them in place.
  virtual void add_to(StagedCommit& files) = 0;
  // Removes every file not yet in place; never throws.
  virtual void abandon() noexcept = 0;
  // What the export left out or could not say, for the run's warnings,
  // after finish().
  virtual std::vector<std::string> warnings() const { return {}; }

 protected:
  // A file of the export in messages: "export file run.nc (netcdf)".
  std::string describe_file(const std::string& path) const;

 private:
  ExportRequest request_;
};

// An export of one text file: staged at start(), its head written by
// write_head(), the hours by the subclass into sink(), put in place with
// the run's files.
class TextFileExporter : public HourExporter {
 public:
  using HourExporter::HourExporter;

  void start() final {
    const std::string& path = request().path;
    staged_.create(path, describe_file(path));
    sink_.attach(staged_.release_fd(), path);
    write_head(sink_);
  }
  void finish() final { sink_.close(); }
  void add_to(StagedCommit& files) final { files.add(staged_); }
  void abandon() noexcept final {
    sink_.close_quietly();
    staged_.abandon();
  }

 protected:
  virtual void write_head(TextSink& file) = 0;
  TextSink& sink() { return sink_; }

 private:
  StagedFile staged_;
  TextSink sink_;
};

// What the exports wrapper needs of the run besides its exporters.
struct ExportRun {
  bool boundary_rows = false;  // hours carry the option's *.dat row
  bool has_position = false;   // the findings name the files that need one
  std::int32_t interval_hours = 1;
  std::optional<ArchiveSources> sources;
  PartitionRequest partitions;
  std::optional<float> depth_m;  // for the phase speeds of the partitions' classes
};

// Wraps `inner`: it is fed unchanged, and the hours go to the exporters.
// Every hour with a set carries its densities: the parameters are those of
// the exported spectrum.
std::unique_ptr<OutputSet> make_export_output(std::unique_ptr<OutputSet> inner,
                                              std::vector<std::unique_ptr<HourExporter>> exporters,
                                              ExportRun run);

// The exporters of the settings' requests, made by their formats'
// factories, around `inner`.
std::unique_ptr<OutputSet> make_export_output(std::unique_ptr<OutputSet> inner,
                                              const ExportSettings& settings);

}  // namespace buoyspec
