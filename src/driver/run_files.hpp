// The files of one run: the archive opened for reading, the outputs refused
// when they would overwrite the archive or each other, the run's lock taken
// beside the first output and the temporaries a killed run left for these
// targets removed, then the outputs staged under hidden temporary names
// beside their targets, in the order the run names them, and put in place
// together when the run ends normally (fields/staged_commit.hpp). The
// dialogue and the command line open their files through this one piece.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <memory>

#include "fields/line_source.hpp"
#include "fields/run_lock.hpp"
#include "fields/staged_commit.hpp"
#include "fields/staged_file.hpp"
#include "output/output_set.hpp"

namespace buoyspec {

// An output file of the run by its role, its path and its name in the
// dialogue's messages ("fout", "feng", "ftxt", "fdat"). On the command line
// messages name it by what it holds and the flag that named it ("the 2-D
// spectrum file (-o)", "the parameter file").
struct NamedOutput {
  FileRole role;
  std::string path;
  std::string_view label;
  std::string what;  // "the 2-D spectrum file"; empty in the dialogue
  std::string flag;  // "-o", "--netcdf", "--export netcdf"; empty for a derived name

  // "the 2-D spectrum file (-o)", or the dialogue's "run.eng (feng)".
  std::string described() const;
  // With its name: "the 2-D spectrum file run.2d (-o)", or the dialogue's
  // "output file run.eng (feng)".
  std::string named() const;
  // An export with a file per band layout: PATH-2, PATH-3, ... may come too
  // (output/exports.hpp, layout_file_path).
  bool per_layout = false;
};

// The files one run of a batch reads and writes, for the checks of a batch.
struct JobFiles {
  std::string name;                 // in messages: "archive run.00", "station 41010"
  std::vector<std::string> inputs;  // its archives and NDBC files
  std::vector<NamedOutput> outputs;
};

// Refuses (RunError), before anything is written, an output of one job
// that would overwrite the archive of another job or another job's output:
// by name, by another path, through a link, or as the file of a later band
// layout of an export (FILE-2, FILE-3, ...). The collisions within one job
// are the job's own refusal (RunFiles::claim).
void refuse_crossing_jobs(const std::vector<JobFiles>& jobs);

// An output of the run, staged: its descriptor goes to the output set,
// which writes and closes it; the staged file puts it in place.
struct OpenedOutput {
  FileRole role;
  std::string path;
  std::unique_ptr<StagedFile> file;
};

class RunFiles {
 public:
  // Opens the archive into `archive`; a missing file or a directory throws
  // RunError naming it.
  void open_archive(LineSource& archive, const std::string& path);
  // Refuses, before anything is opened for writing, an output that would
  // overwrite the archive or another output of the same run (by name, by
  // another path, through a link, or as the file of a later band layout of
  // an export); then takes the run's lock beside the first output that is
  // staged and removes the temporaries that killed runs left for the
  // outputs. A lock held by another run is refused (RunError).
  void claim(const std::vector<std::string>& inputs, const std::vector<NamedOutput>& outputs);
  // Stages one output (nothing is emptied or replaced yet).
  void open_output(const NamedOutput& output);

  std::vector<OpenedOutput>& outputs() { return outputs_; }

  // Hands every staged output to the run's commit, in the order they were
  // opened (the output set has closed their descriptors), with the lock
  // that records the renames.
  void add_to(StagedCommit& files);
  // The run's files are in place: the lock goes.
  void release_lock() noexcept { lock_.release(); }
  // Removes every staged file not yet in place, and lets the lock go.
  void abandon_outputs() noexcept;

 private:
  std::vector<OpenedOutput> outputs_;
  RunLock lock_;
};

// The *.txt, *.dat and *.out names derived from a spectrum file's path: the
// three characters after the first "." of its file name (directories are
// left alone) become "txt", "dat" and "out", or the extension is appended to
// a name without a ".".
struct DerivedPaths {
  std::string table, half_plane, wave;
};
DerivedPaths derive_paths(const std::string& spectrum_path);

}  // namespace buoyspec
