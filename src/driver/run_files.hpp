// The files of one run: the archive opened for reading, the outputs refused
// when they would overwrite the archive or each other, then staged under
// hidden temporary names beside their targets, in the order the run names
// them, and put in place together when the run ends normally. The dialogue
// and the command line open their files through this one piece.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <memory>

#include "fields/line_source.hpp"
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
};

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
  // another path, or through a link).
  void refuse_shared(const std::string& archive_path, const std::vector<NamedOutput>& outputs) const;
  // The same for every input of a run over several files.
  void refuse_shared(const std::vector<std::string>& inputs,
                     const std::vector<NamedOutput>& outputs) const;
  // Stages one output (nothing is emptied or replaced yet).
  void open_output(const NamedOutput& output);

  std::vector<OpenedOutput>& outputs() { return outputs_; }

  // Puts every staged output in place, in the order they were opened; the
  // output set has closed their descriptors. A failed rename throws RunError
  // and removes the files not yet in place.
  void commit_outputs();
  // Removes every staged file not yet in place.
  void abandon_outputs() noexcept;

 private:
  std::vector<OpenedOutput> outputs_;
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
