// The console dialogue: questions, answers, output names and the opening of
// every file of the run, in the order the answers arrive.

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <math.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "driver/dialogue.hpp"
#include "fields/line_writer.hpp"
#include "fields/run_error.hpp"

namespace buoyspec {

OpenedOutput::OpenedOutput(FileRole role_, std::string path_, int fd_)
    : role(role_), path(std::move(path_)), fd(fd_) {}

OpenedOutput::OpenedOutput(OpenedOutput&& other) noexcept
    : role(other.role), path(std::move(other.path)), fd(other.fd) {
  other.fd = -1;
}

OpenedOutput::~OpenedOutput() {
  if (fd >= 0) ::close(fd);
}

int OpenedOutput::release() {
  int f = fd;
  fd = -1;
  return f;
}

namespace {

// The echo of a file name in the dialogue: five blanks, the 30 characters.
constexpr std::string_view kNameEchoLayout = "(5X,A30)";

struct Conversation {
  TextSink& console;
  AnswerSource& answers;
  LineWriter echo_writer{kNameEchoLayout};
};

void say(Conversation& run, std::string_view text) { list_line(run.console, {text}); }
void blank_line(Conversation& run) { list_line(run.console, {" "}); }

// A name echo: five blanks, then the 30 characters of the name.
void echo(Conversation& run, const Name30& name) { run.echo_writer.write(run.console, {name.view()}); }

// Answers are read only after the prompts before them have been shown.
Name30 ask_name(Conversation& run, std::string_view what) {
  run.console.flush();
  Name30 name = read_name_answer(run.answers, what);
  if (name.blank()) throw RunError("answer for the " + std::string(what) + " is blank");
  // The system would cut the name at the NUL, so two different answers
  // could open one file.
  if (name.view().find('\0') != std::string_view::npos)
    throw RunError("answer for the " + std::string(what) + ": \"" + printable(name.path()) +
                   "\" is not a file name (it holds a NUL byte)");
  return name;
}
std::int32_t ask_int(Conversation& run, std::string_view what) {
  run.console.flush();
  return read_int_answer(run.answers, what);
}
float ask_real(Conversation& run, std::string_view what) {
  run.console.flush();
  return read_real_answer(run.answers, what);
}

constexpr std::string_view kFin = "archive file name (fin)";
constexpr std::string_view kFout = "full-plane wave file name (fout)";
constexpr std::string_view kFeng = "spectrum file name (feng)";

// The refusals of an output that would overwrite the archive or another
// output of the run.
[[noreturn]] void refuse_archive(const std::string& path, std::string_view label,
                                 const std::string& archive) {
  throw RunError("output file " + printable(path) + " (" + std::string(label) +
                 ") is the archive file " + printable(archive) + " (fin); refusing to overwrite it");
}

[[noreturn]] void refuse_same(const std::string& first, std::string_view first_label,
                              const std::string& second, std::string_view second_label) {
  throw RunError("output files " + printable(first) + " (" + std::string(first_label) + ") and " +
                 printable(second) + " (" + std::string(second_label) + ") are the same file");
}

// The regular files the dialogue has opened so far (the archive first), by
// device and inode.
struct OpenedFile {
  dev_t dev;
  ino_t ino;
  std::string path;
  std::string_view label;  // "fin", "fout", ...
};
using OpenedFiles = std::vector<OpenedFile>;

void open_archive(LineSource& archive, const Settings& settings, OpenedFiles& opened) {
  std::string path = settings.archive_name.path();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw_io_error("cannot open archive file", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw RunError("cannot open archive file " + printable(path) + ": it is a directory");
  }
  if (S_ISREG(st.st_mode)) opened.push_back({st.st_dev, st.st_ino, path, "fin"});
  archive.attach(fd, path);
}

// Output files are created here but emptied only once the whole dialogue has
// succeeded (start_outputs), so a refused answer destroys nothing.
//
// The names were compared before anything was opened (refuse_shared_files);
// the open file is compared once more, because a name can reach a file that
// did not exist at that time: a symbolic link to a file created by an
// earlier output of the run.
void open_output(std::vector<OpenedOutput>& outputs, FileRole role, const Name30& name,
                 std::string_view label, OpenedFiles& opened) {
  std::string path = name.path();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    int err = errno;
    throw RunError("cannot create output file " + printable(path) + " (" + std::string(label) +
                   "): " + std::strerror(err));
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    for (const OpenedFile& o : opened) {
      if (o.dev != st.st_dev || o.ino != st.st_ino) continue;
      ::close(fd);
      if (o.label == "fin") refuse_archive(path, label, o.path);
      refuse_same(o.path, o.label, path, label);
    }
    opened.push_back({st.st_dev, st.st_ino, path, label});
  }
  outputs.emplace_back(role, path, fd);
}

// The *.txt, *.dat and *.out names: "txt", "dat" and "out" in the three
// positions after the first "." of the 30 characters. A name without a "."
// gets the extension appended after its last non-blank character.
void derive_names(Settings& s) {
  std::string_view eng = s.spectrum_file.view();
  std::size_t dot = eng.find('.');
  std::size_t at;  // 0-based position of the first extension character
  if (dot == std::string_view::npos) {
    std::size_t last = eng.find_last_not_of(' ');
    if (last + 5 > Name30::kLength)
      throw RunError("answer for the " + std::string(kFeng) + ": \"" +
                     printable(s.spectrum_file.path()) +
                     "\" has no \".\" and no room for an extension within 30 characters");
    s.table_file = s.half_plane_file = s.wave_file = s.spectrum_file;
    s.table_file.chars[last + 1] = s.half_plane_file.chars[last + 1] =
        s.wave_file.chars[last + 1] = '.';
    at = last + 2;
  } else {
    if (dot + 4 > Name30::kLength)
      throw RunError("answer for the " + std::string(kFeng) + ": \"" +
                     printable(s.spectrum_file.path()) +
                     "\" leaves no room for a three-letter extension within 30 characters");
    s.table_file = s.half_plane_file = s.wave_file = s.spectrum_file;
    at = dot + 1;
  }
  for (int i = 0; i < 3; ++i) {
    s.table_file.chars[at + i] = "txt"[i];
    s.half_plane_file.chars[at + i] = "dat"[i];
    s.wave_file.chars[at + i] = "out"[i];
  }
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
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  key.canonical = ec ? path : canonical.string();
  return key;
}

bool same_file(const FileKey& a, const FileKey& b) {
  if (a.exists && b.exists) return a.regular && a.dev == b.dev && a.ino == b.ino;
  if (a.exists || b.exists) return false;
  return a.canonical == b.canonical;
}

struct NamedFile {
  const Name30* name;
  std::string_view label;  // "fout", "feng", ...
};

// Refuses, before anything is opened for writing, an output that would
// overwrite the archive or another output of the same run.
void refuse_shared_files(const Settings& s, const std::vector<NamedFile>& outputs) {
  FileKey archive = file_key(s.archive_name.path());
  std::vector<FileKey> keys;
  for (const NamedFile& out : outputs) {
    FileKey key = file_key(out.name->path());
    if (same_file(key, archive))
      refuse_archive(out.name->path(), out.label, s.archive_name.path());
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (same_file(key, keys[i]))
        refuse_same(outputs[i].name->path(), outputs[i].label, out.name->path(), out.label);
    keys.push_back(key);
  }
}

void ask_grid_questions(Conversation& run, Settings& s) {
  blank_line(run);
  say(run, "Type the local shoreline orientation (y-axis)");
  say(run, "in polar coordinates (deg, positive from North");
  say(run, "covering the sea, e.g., 180 deg for St Marys,");
  say(run, "Entrance, FL/GA)");
  s.shoreline_orientation_deg = ask_real(run, "shoreline orientation (shore)");

  blank_line(run);
  say(run, "Type the offshore NDBC buoy depth (m)");
  s.buoy_depth_m = ask_real(run, "buoy depth (hbuoy)");
  if (!(s.buoy_depth_m > 0.0f))
    throw RunError("answer for the buoy depth (hbuoy): a depth must be above 0 m");
  blank_line(run);
  say(run, "Type the seaward grid boundary depth (m)");
  s.grid_depth_m = ask_real(run, "grid boundary depth (hgrid)");
  if (!(s.grid_depth_m > 0.0f))
    throw RunError("answer for the grid boundary depth (hgrid): a depth must be above 0 m");

  blank_line(run);
  say(run, "Type 1 to include wind data in the Quorvane file");
  say(run, "     0 to skip");
  s.wind_answer = ask_int(run, "wind flag (iwind)");
  say(run, "Type 1 to select 30 frequencies: .04, .05, .., 0.33");
  say(run, "       (3 to 25 sec, for general ocean wave growth)");
  say(run, "     2 to select 40 frequencies: .06, .07, .., 0.45");
  say(run, "       (2.2 to 17 sec, for full-plane GOM wind sea)");
  say(run, "     3 to select 42 frequencies: .04, .05, .., 0.45");
  say(run, "       (2.2 to 25 sec, for full-plane sea with bay)");
  s.frequency_answer = ask_int(run, "frequency set (ifreq)");
}

}  // namespace

Settings hold_dialogue(TextSink& console, AnswerSource& answers, LineSource& archive,
                       std::vector<OpenedOutput>& outputs) {
  Conversation run{console, answers};
  Settings s;
  say(run, "Type in an NDBC buoy CD-ROM filename");
  say(run, "        (e.g., 46042_95.11)");
  s.archive_name = ask_name(run, kFin);
  OpenedFiles opened;
  open_archive(archive, s, opened);
  say(run, "Type starting time stamp (yymmddhh or 0)");
  s.window.first_stamp = ask_int(run, "starting time stamp (istart)");
  say(run, "Type ending time stamp (yymmddhh or 99999999)");
  s.window.last_stamp = ask_int(run, "ending time stamp (iend)");
  blank_line(run);
  say(run, "Type the time interval (hr) for the output data");
  say(run, "     (e.g., 3 for 0 3 6 9 12 15 18 21 hr result");
  say(run, "            6 for 0 6 9 12 18 hr result        ");
  say(run, "            0 for writing out all of the result");
  s.window.interval_hours = ask_int(run, "time interval (intv)");
  // 0 writes every hour, as 1 does.
  if (s.window.interval_hours == 0) s.window.interval_hours = 1;
  blank_line(run);
  say(run, "Type 1 to write a full 2-D spectral file");
  say(run, "  or 2 to write a Quorvane spectral file");
  say(run, "  or 0 to skip:");
  s.option = output_option_of(ask_int(run, "output option (iopt)"));
  blank_line(run);

  std::vector<NamedFile> named;
  if (s.option == OutputOption::WaveParameters) {
    say(run, "Type output full-plane wave filename (*.out)");
    s.wave_file = ask_name(run, kFout);
    named = {{&s.wave_file, "fout"}};
  } else {
    say(run, "Type output spectrum filename (*.eng)");
    s.spectrum_file = ask_name(run, kFeng);
    derive_names(s);
    if (s.option == OutputOption::FullPlane)
      named = {{&s.wave_file, "fout"}, {&s.spectrum_file, "feng"}};
    else if (s.option == OutputOption::Boundary)
      named = {{&s.wave_file, "fout"},
               {&s.table_file, "ftxt"},
               {&s.spectrum_file, "feng"},
               {&s.half_plane_file, "fdat"}};
    else
      named = {{&s.wave_file, "fout"}};
  }
  refuse_shared_files(s, named);

  blank_line(run);
  say(run, "*** Output NDBC full-plane wave parameter file");
  echo(run, s.wave_file);
  open_output(outputs, FileRole::WaveParameters, s.wave_file, "fout", opened);
  if (s.option == OutputOption::FullPlane) {
    say(run, "*** Output full-plane 2-D wave spectral file");
    echo(run, s.spectrum_file);
    open_output(outputs, FileRole::Spectrum, s.spectrum_file, "feng", opened);
    return s;
  }
  if (s.option != OutputOption::Boundary) return s;
  say(run, "*** Output Quorvane parameter file");
  echo(run, s.table_file);
  open_output(outputs, FileRole::SpectralTable, s.table_file, "ftxt", opened);
  say(run, "    Output Quorvane spectrum file");
  echo(run, s.spectrum_file);
  open_output(outputs, FileRole::Spectrum, s.spectrum_file, "feng", opened);
  say(run, "    Output half-plane parameter file");
  echo(run, s.half_plane_file);
  open_output(outputs, FileRole::HalfPlaneParameters, s.half_plane_file, "fdat", opened);
  ask_grid_questions(run, s);
  return s;
}

}  // namespace buoyspec
