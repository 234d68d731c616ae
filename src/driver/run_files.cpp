#include "driver/run_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "fields/run_error.hpp"
#include "output/exports.hpp"

namespace buoyspec {

namespace {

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

// The folder of a path, for the test that two names are in one folder:
// device and inode where it exists, otherwise its normalised path.
std::string folder_of(const std::string& path) {
  const std::string dir = directory_of(path);
  const std::string shown = dir.empty() ? "." : dir;
  struct stat st {};
  if (::stat(shown.c_str(), &st) == 0)
    return "@" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(shown, ec);
  return ec ? shown : canonical.string();
}

// A file of the checks: an archive or an output, of which job.
struct Checked {
  const std::string* path;
  std::string_view label;
  const NamedOutput* output;  // null for an input
  std::size_t job;
  bool archive;
  bool per_layout;
  FileKey key;
  std::string folder;       // of the name as given
  std::string link_folder;  // and of where its links end
  std::string link_name;
};

class MeetingFiles {
 public:
  MeetingFiles(const std::vector<JobFiles>& jobs, bool within_jobs, bool across_jobs)
      : jobs_(jobs), within_(within_jobs), across_(across_jobs) {
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      for (const std::string& input : jobs[j].inputs)
        archives_.push_back(checked(input, "fin", nullptr, j, false));
      for (const NamedOutput& o : jobs[j].outputs) {
        outputs_.push_back(checked(o.path, o.label, &o, j, o.per_layout));
        if (!o.what.empty()) in_words_ = true;
      }
    }
  }

  void refuse() const {
    for (std::size_t n = 0; n < outputs_.size(); ++n) {
      const Checked& out = outputs_[n];
      for (const Checked& archive : archives_)
        if (applies(out, archive) && same_file(out.key, archive.key))
          // "the SWAN export (--swan) is the input file ...": the name is
          // given once; a name the run derived is given in full.
          throw RunError((out.output->flag.empty() ? described(out)
                                                   : out.output->described() + of_job(out)) +
                         " is the " + described(archive) + "; refusing to overwrite it");
      for (std::size_t m = 0; m < n; ++m) {
        const Checked& before = outputs_[m];
        if (applies(out, before) && same_file(out.key, before.key)) refuse_same(before, out);
      }
    }
    for (const Checked& layouts : outputs_)
      if (layouts.per_layout) refuse_layout_names(layouts);
  }

 private:
  Checked checked(const std::string& path, std::string_view label, const NamedOutput* output,
                  std::size_t job, bool per_layout) const {
    const std::string destination = link_destination(path);
    return {&path,           label,           output,
            job,             output == nullptr, per_layout,
            file_key(path),  folder_of(path), folder_of(destination),
            file_name_of(destination)};
  }

  // Two outputs that are one file. In the command line's words, the file a
  // flag names first: "the 2-D spectrum file (-o) and the parameter file
  // both are run2.out".
  [[noreturn]] void refuse_same(const Checked& first, const Checked& second) const {
    if (!first.output->what.empty() && !second.output->what.empty()) {
      const bool swap = first.output->flag.empty() && !second.output->flag.empty();
      const Checked& a = swap ? second : first;
      const Checked& b = swap ? first : second;
      const std::string both =
          *a.path == *b.path ? printable(*a.path) : printable(*a.path) + " (" + printable(*b.path) + ")";
      throw RunError(a.output->described() + of_job(a) + " and " + b.output->described() +
                     of_job(b) + " both are " + both);
    }
    throw RunError("output files " + printable(*first.path) + " (" + std::string(first.label) + ")" +
                   of_job(first) + " and " + printable(*second.path) + " (" +
                   std::string(second.label) + ")" + of_job(second) + " are the same file");
  }

  bool applies(const Checked& a, const Checked& b) const {
    return a.job == b.job ? within_ : across_;
  }

  std::string of_job(const Checked& c) const {
    return across_ ? " of " + jobs_[c.job].name : std::string();
  }

  // A file in the dialogue's words ("output file run.eng (feng)", "archive
  // file run.00 (fin)") or in the command line's ("the 2-D spectrum file
  // (-o)", "input file 41010w2019.txt.gz").
  std::string described(const Checked& c) const {
    if (c.archive)
      return in_words_ ? "input file " + printable(*c.path)
                       : "archive file " + printable(*c.path) + " (fin)";
    if (!c.output->what.empty()) return c.output->named() + of_job(c);
    return "output file " + printable(*c.path) + " (" + std::string(c.label) + ")" + of_job(c);
  }

  // No archive and no other output may take a name that a later band
  // layout of an export with a file per layout would write.
  void refuse_layout_names(const Checked& layouts) const {
    const std::string& path = *layouts.path;
    const std::string note = "the " + std::string(layouts.label) +
                             " export's file of a later band layout (" + printable(path) +
                             of_job(layouts) + " gives " + printable(layout_file_path(path, 1)) +
                             ", " + printable(layout_file_path(path, 2)) + ", ...)";
    const LayoutFileNames later(path);
    // The layout files an earlier run left in the folder, by identity.
    std::vector<std::pair<std::string, FileKey>> existing;
    const std::string dir = directory_of(path);
    for (const std::string& name : names_in(dir))
      if (later.contains(name)) existing.emplace_back(dir + name, file_key(dir + name));
    auto check = [&](const Checked& other) {
      if (&other == &layouts || !applies(layouts, other)) return;
      const bool by_name =
          (other.folder == layouts.folder && later.contains(file_name_of(*other.path))) ||
          (other.link_folder == layouts.folder && later.contains(other.link_name));
      const std::string tail = other.archive ? "; refusing to overwrite it" : "";
      if (by_name) throw RunError(described(other) + " could be " + note + tail);
      for (const auto& [name, key] : existing)
        if (same_file(other.key, key))
          throw RunError(described(other) + " is " + printable(name) + ", " + note + tail);
    };
    for (const Checked& archive : archives_) check(archive);
    for (const Checked& other : outputs_) check(other);
  }

  // The names in a folder, read once however many exports it holds.
  const std::vector<std::string>& names_in(const std::string& dir) const {
    auto [it, fresh] = listed_.try_emplace(dir);
    if (fresh) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec))
        it->second.push_back(e.path().filename().string());
    }
    return it->second;
  }

  const std::vector<JobFiles>& jobs_;
  const bool within_, across_;
  bool in_words_ = false;  // the outputs are named as the command line names them
  mutable std::map<std::string, std::vector<std::string>> listed_;
  std::vector<Checked> archives_;
  std::vector<Checked> outputs_;
};

// Whether a run stages its file at `path` (a pipe or a device is written
// directly, and takes no lock and leaves no temporary).
bool is_staged_target(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

}  // namespace

void refuse_crossing_jobs(const std::vector<JobFiles>& jobs) {
  MeetingFiles(jobs, /*within_jobs=*/false, /*across_jobs=*/true).refuse();
}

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

void RunFiles::claim(const std::vector<std::string>& inputs,
                     const std::vector<NamedOutput>& outputs) {
  const std::vector<JobFiles> run = {{"", inputs, outputs}};
  MeetingFiles(run, /*within_jobs=*/true, /*across_jobs=*/false).refuse();
  for (const NamedOutput& o : outputs) {
    if (!is_staged_target(o.path)) continue;
    lock_.take(o.path, o.named());
    break;
  }
  // The temporaries of killed runs, folder by folder: those of an output's
  // name and of its later layouts' names.
  struct Own {
    std::string stem;
    const NamedOutput* output;
  };
  std::map<std::string, std::vector<Own>> folders;
  for (const NamedOutput& o : outputs) {
    const std::string dir = directory_of(o.path);
    folders[dir].push_back({staging_stem(file_name_of(o.path), dir), &o});
  }
  for (const auto& [dir, own] : folders)
    remove_stale_temporaries(dir, [&](std::string_view stem) {
      return std::any_of(own.begin(), own.end(), [&](const Own& o) {
        return stem == o.stem || (o.output->per_layout && is_layout_file_name(o.output->path, stem));
      });
    });
}

std::string NamedOutput::named() const {
  if (what.empty()) return "output file " + printable(path) + " (" + std::string(label) + ")";
  return what + " " + printable(path) + (flag.empty() ? "" : " (" + flag + ")");
}

std::string NamedOutput::described() const {
  if (what.empty()) return printable(path) + " (" + std::string(label) + ")";
  return what + (flag.empty() ? "" : " (" + flag + ")");
}

void RunFiles::open_output(const NamedOutput& output) {
  auto file = std::make_unique<StagedFile>();
  file->create(output.path, output.named());
  outputs_.push_back({output.role, output.path, std::move(file)});
}

void RunFiles::add_to(StagedCommit& files) {
  for (OpenedOutput& o : outputs_) files.add(*o.file);
  if (lock_.held()) files.record_in(lock_);
}

void RunFiles::abandon_outputs() noexcept {
  for (OpenedOutput& o : outputs_) o.file->abandon();
  lock_.release();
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
