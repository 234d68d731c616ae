// The files of one run: the archive opened for reading, the outputs refused
// when they would overwrite the archive or each other, then created (not yet
// emptied), in the order the run names them. The dialogue and the command
// line open their files through this one piece.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "fields/line_source.hpp"
#include "output/output_set.hpp"

namespace buoyspec {

// An output file of the run by its role, its path and its name in messages
// ("fout", "feng", "ftxt", "fdat").
struct NamedOutput {
  FileRole role;
  std::string path;
  std::string_view label;
};

// An output file that has been created (not yet emptied); closed on
// destruction unless released.
struct OpenedOutput {
  OpenedOutput(FileRole role, std::string path, int fd);
  OpenedOutput(OpenedOutput&& other) noexcept;
  OpenedOutput(const OpenedOutput&) = delete;
  OpenedOutput& operator=(const OpenedOutput&) = delete;
  ~OpenedOutput();
  int release();

  FileRole role;
  std::string path;
  int fd = -1;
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
  // Creates one output. The open file is compared with those opened before,
  // because a name can reach a file that did not exist when the names were
  // compared: a symbolic link to a file created by an earlier output.
  void open_output(const NamedOutput& output);

  std::vector<OpenedOutput>& outputs() { return outputs_; }

 private:
  // The regular files opened so far (the archive first), by device and inode.
  struct Opened {
    dev_t dev;
    ino_t ino;
    std::string path;
    std::string_view label;
  };
  std::vector<Opened> opened_;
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
