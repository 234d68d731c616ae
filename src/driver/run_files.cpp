#include "driver/run_files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "fields/run_error.hpp"

namespace buoyspec {

namespace {

[[noreturn]] void refuse_archive(const NamedOutput& out, const std::string& archive) {
  if (!out.what.empty())
    throw RunError(out.described() + " is the input file " + printable(archive) +
                   "; refusing to overwrite it");
  throw RunError("output file " + printable(out.path) + " (" + std::string(out.label) +
                 ") is the archive file " + printable(archive) + " (fin); refusing to overwrite it");
}

[[noreturn]] void refuse_same(const NamedOutput& first, const NamedOutput& second) {
  if (!first.what.empty() && !second.what.empty()) {
    // The file a flag names first: "the 2-D spectrum file (-o) and the
    // parameter file both are run2.out".
    const bool swap = first.flag.empty() && !second.flag.empty();
    const NamedOutput& a = swap ? second : first;
    const NamedOutput& b = swap ? first : second;
    const std::string both = a.path == b.path ? printable(a.path)
                                              : printable(a.path) + " (" + printable(b.path) + ")";
    throw RunError(a.described() + " and " + b.described() + " both are " + both);
  }
  throw RunError("output files " + printable(first.path) + " (" + std::string(first.label) +
                 ") and " + printable(second.path) + " (" + std::string(second.label) +
                 ") are the same file");
}

// Identity of a file for the same-file test: device and inode when it
// exists, otherwise its normalised absolute path.
struct FileKey {
  bool exists = false;
  bool regular = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string canonical;
};

// Where a chain of symbolic links ends, also when its last link points to
// a file that does not exist yet.
std::string link_destination(const std::string& path) {
  std::filesystem::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) break;
    const std::filesystem::path target = std::filesystem::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p.string();
}

FileKey file_key(const std::string& path) {
  FileKey key;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    key.exists = true;
    key.regular = S_ISREG(st.st_mode);
    key.dev = st.st_dev;
    key.ino = st.st_ino;
  }
  std::error_code ec;
  const std::string destination = link_destination(path);
  std::filesystem::path canonical = std::filesystem::weakly_canonical(destination, ec);
  key.canonical = ec ? destination : canonical.string();
  return key;
}

bool same_file(const FileKey& a, const FileKey& b) {
  if (a.exists && b.exists) return a.regular && a.dev == b.dev && a.ino == b.ino;
  if (a.exists || b.exists) return false;
  return a.canonical == b.canonical;
}

}  // namespace

void RunFiles::open_archive(LineSource& archive, const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw_io_error("cannot open archive file", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw RunError("cannot open archive file " + printable(path) + ": it is a directory");
  }
  archive.attach(fd, path);
}

void RunFiles::refuse_shared(const std::string& archive_path,
                             const std::vector<NamedOutput>& outputs) const {
  FileKey archive = file_key(archive_path);
  std::vector<FileKey> keys;
  for (const NamedOutput& out : outputs) {
    FileKey key = file_key(out.path);
    if (same_file(key, archive)) refuse_archive(out, archive_path);
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (same_file(key, keys[i])) refuse_same(outputs[i], out);
    keys.push_back(key);
  }
}

void RunFiles::refuse_shared(const std::vector<std::string>& inputs,
                             const std::vector<NamedOutput>& outputs) const {
  for (const std::string& input : inputs) refuse_shared(input, outputs);
}

std::string NamedOutput::described() const {
  if (what.empty()) return printable(path) + " (" + std::string(label) + ")";
  return what + (flag.empty() ? "" : " (" + flag + ")");
}

void RunFiles::open_output(const NamedOutput& output) {
  auto file = std::make_unique<StagedFile>();
  file->create(output.path, output.what.empty()
                                ? "output file " + printable(output.path) + " (" +
                                      std::string(output.label) + ")"
                                : output.what + " " + printable(output.path) +
                                      (output.flag.empty() ? "" : " (" + output.flag + ")"));
  outputs_.push_back({output.role, output.path, std::move(file)});
}

void RunFiles::commit_outputs() {
  try {
    for (OpenedOutput& o : outputs_) o.file->commit();
  } catch (...) {
    abandon_outputs();
    throw;
  }
}

void RunFiles::abandon_outputs() noexcept {
  for (OpenedOutput& o : outputs_) o.file->abandon();
}

DerivedPaths derive_paths(const std::string& spectrum_path) {
  const std::size_t slash = spectrum_path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = spectrum_path.find('.', name_start);
  auto with = [&](std::string_view ext) {
    if (dot == std::string::npos) return spectrum_path + "." + std::string(ext);
    std::string out = spectrum_path.substr(0, dot + 1) + std::string(ext);
    if (dot + 4 < spectrum_path.size()) out += spectrum_path.substr(dot + 4);
    return out;
  };
  return {with("txt"), with("dat"), with("out")};
}

}  // namespace buoyspec
