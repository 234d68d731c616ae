// The run settings: the dialogue's answers, set once before the first
// archive line is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/set_assembler.hpp"
#include "driver/run_files.hpp"
#include "output/exports.hpp"
#include "output/output_set.hpp"
#include "spectrum/estimators.hpp"

namespace buoyspec {

// The output option (iopt): what the run writes besides the *.out file.
enum class OutputOption {
  WaveParameters,  // 0: the *.out file, named as typed
  FullPlane,       // 1: and the full-plane 2-D spectral file
  Boundary,        // 2: and the model's boundary files *.txt, *.eng, *.dat
  Other,           // any other answer: the *.out file, named after the spectrum file
};
OutputOption output_option_of(std::int32_t answer);

struct Settings {
  std::string archive_path;     // fin
  std::string wave_path;        // fout: *.out
  std::string spectrum_path;    // feng: the 2-D file (option 1) or *.eng (option 2)
  std::string table_path;       // ftxt: *.txt
  std::string half_plane_path;  // fdat: *.dat
  Window window;                // istart, iend, intv
  OutputOption option = OutputOption::WaveParameters;
  // The directional estimate of every band (the dialogue's is the closed form).
  Estimator estimator = Estimator::ClosedForm;

  // Output option 2 only.
  float shoreline_orientation_deg = 0;  // as typed: compass bearing of the grid's y-axis
  float buoy_depth_m = 0;               // hbuoy
  float grid_depth_m = 0;               // hgrid
  std::int32_t wind_answer = 0;         // iwind: 0 leaves the wind out
  std::int32_t frequency_answer = 0;    // ifreq

  // The exports the command line asks for, in the table's order (that of
  // their files in messages).
  std::vector<ExportRequest> requested_exports;
  // The buoy's position: --lat and --lon, or the station file beside the
  // archive (found before the run), or none.
  std::optional<GeoPosition> position;
  std::string position_note;  // why a station file gave no position
  // Where the archive's hours came from: the station file's facts of the
  // archive file, when it has them.
  std::optional<ArchiveSources> sources;
  // The water depth the station file gives (CDIP's files), for the exports
  // where the option gives none.
  std::optional<float> station_depth_m;
  // The wave systems the exports carry (--partitions), with NDBC's
  // separation frequencies where the station file names their file.
  PartitionRequest partitions;
  std::string partitions_note;  // why a named separation file gave nothing
  std::string command_text;  // the command line, for the exports' descriptions
  // The flag that named the files on the command line ("-o" or
  // "--output-dir"; empty in the dialogue and for names made without
  // either), and the formats --export named after them: messages name the
  // files by their role and flag.
  std::string names_flag;
  std::vector<const ExportFormat*> listed_exports;
  bool from_command_line = false;
  ModelExportSettings model_exports;  // the model exports' choices
  int netcdf_deflate_level = 1;  // --netcdf-compression: 0 none, 1-9 deflate
  // The threads the run may use, its own included (-j, or the batch's share
  // of it); 0: the processors.
  int threads = 0;

  // The run's threads besides its own (-j less one): the sets' estimates
  // and the NetCDF export's compression share them.
  struct ThreadShares {
    unsigned estimates = 0, exports = 0;
  };
  ThreadShares thread_shares() const;

  BoundarySettings boundary() const;
  ExportSettings exports() const;
  // The export files, for the test that no output overwrites another.
  std::vector<NamedOutput> export_outputs() const;
  // The output files of the option, in the order they are opened: *.out,
  // then the 2-D file (option 1) or *.txt, *.eng and *.dat (option 2).
  std::vector<NamedOutput> outputs() const;
};

// The threads of a run: `threads`, or the processors for 0.
int run_threads(int threads);

// depexp: the exponent of the depth factor, ln(hbuoy / hgrid) with the
// logarithm in single precision, at most 30.
inline constexpr double kMaxDepthExponent = 30.0;

// The depths a run takes, the buoy's and the grid's, in metres, as decimal
// texts: the typed answer is compared with them before it is rounded. The
// depth factor cos^depexp is largest for the steepest grid direction (85
// degrees, cos = 0.0872) with a shallow buoy before the deepest grid: at
// 0.001 m before 11000 m it is 1.5e17, and a set of the archive's largest
// densities (999.99999 m^2/Hz, all of a band in one direction: 2.3e4 per
// radian) sums to 5e24 over the 42 x 35 cells, far within the range of a
// float. The values would leave it only below 2.2e-9 m (depexp -29.2).
inline constexpr std::string_view kShallowestDepthText = "0.001";
inline constexpr std::string_view kDeepestSeaText = "11000";
double depth_exponent(float buoy_depth_m, float grid_depth_m);

}  // namespace buoyspec
