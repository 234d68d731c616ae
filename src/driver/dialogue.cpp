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

#include "driver/run.hpp"
#include "fields/run_error.hpp"

namespace buoyspec {
namespace {

void say(Run& run, std::string_view text) { list_line(run.console, {text}); }
void blank_line(Run& run) { list_line(run.console, {" "}); }

// A name echo: five blanks, then the 30 characters of the name.
void echo(Run& run, const Name30& name) { run.writers.echo.write(run.console, {name.view()}); }

// Answers are read only after the prompts before them have been shown.
Name30 ask_name(Run& run, std::string_view what) {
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
std::int32_t ask_int(Run& run, std::string_view what) {
  run.console.flush();
  return read_int_answer(run.answers, what);
}
float ask_real(Run& run, std::string_view what) {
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

void open_archive(Run& run, OpenedFiles& opened) {
  std::string path = run.settings.fin.path();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw_io_error("cannot open archive file", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw RunError("cannot open archive file " + printable(path) + ": it is a directory");
  }
  if (S_ISREG(st.st_mode)) opened.push_back({st.st_dev, st.st_ino, path, "fin"});
  run.units.archive.attach(fd, path);
}

// Output files are created here but emptied only once the whole dialogue has
// succeeded (start_outputs), so a refused answer destroys nothing.
//
// The names were compared before anything was opened (refuse_shared_files);
// the open file is compared once more, because a name can reach a file that
// did not exist at that time: a symbolic link to a file created by an
// earlier output of the run.
void open_output(TextSink& unit, const Name30& name, std::string_view label,
                 OpenedFiles& opened) {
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
  unit.attach(fd, path);
}

// The *.txt, *.dat and *.out names: "txt", "dat" and "out" in the three
// positions after the first "." of the 30 characters. A name without a "."
// gets the extension appended after its last non-blank character.
void derive_names(Settings& s) {
  std::string_view eng = s.feng.view();
  std::size_t dot = eng.find('.');
  std::size_t at;  // 0-based position of the first extension character
  if (dot == std::string_view::npos) {
    std::size_t last = eng.find_last_not_of(' ');
    if (last + 5 > Name30::kLength)
      throw RunError("answer for the " + std::string(kFeng) + ": \"" +
                     printable(s.feng.path()) +
                     "\" has no \".\" and no room for an extension within 30 characters");
    s.ftxt = s.fdat = s.fout = s.feng;
    s.ftxt.chars[last + 1] = s.fdat.chars[last + 1] = s.fout.chars[last + 1] = '.';
    at = last + 2;
  } else {
    if (dot + 4 > Name30::kLength)
      throw RunError("answer for the " + std::string(kFeng) + ": \"" +
                     printable(s.feng.path()) +
                     "\" leaves no room for a three-letter extension within 30 characters");
    s.ftxt = s.fdat = s.fout = s.feng;
    at = dot + 1;
  }
  for (int i = 0; i < 3; ++i) {
    s.ftxt.chars[at + i] = "txt"[i];
    s.fdat.chars[at + i] = "dat"[i];
    s.fout.chars[at + i] = "out"[i];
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
  FileKey archive = file_key(s.fin.path());
  std::vector<FileKey> keys;
  for (const NamedFile& out : outputs) {
    FileKey key = file_key(out.name->path());
    if (same_file(key, archive)) refuse_archive(out.name->path(), out.label, s.fin.path());
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (same_file(key, keys[i]))
        refuse_same(outputs[i].name->path(), outputs[i].label, out.name->path(), out.label);
    keys.push_back(key);
  }
}

void ask_grid_questions(Run& run) {
  Settings& s = run.settings;
  blank_line(run);
  say(run, "Type the local shoreline orientation (y-axis)");
  say(run, "in polar coordinates (deg, positive from North");
  say(run, "covering the sea, e.g., 180 deg for St Marys,");
  say(run, "Entrance, FL/GA)");
  float orientation = ask_real(run, "shoreline orientation (shore)");
  // One adjustment by 360 brings -275..635 onto the circle; anything further
  // out is first reduced to its remainder in [0, 360).
  if (orientation < -275.0f || orientation > 635.0f) {
    orientation = fmodf(orientation, 360.0f);
    if (orientation < 0.0f) orientation = orientation + 360.0f;
  }
  s.shore = static_cast<float>(360.0 - static_cast<double>(orientation));

  blank_line(run);
  say(run, "Type the offshore NDBC buoy depth (m)");
  s.hbuoy = ask_real(run, "buoy depth (hbuoy)");
  if (!(s.hbuoy > 0.0f))
    throw RunError("answer for the buoy depth (hbuoy): a depth must be above 0 m");
  blank_line(run);
  say(run, "Type the seaward grid boundary depth (m)");
  s.hgrid = ask_real(run, "grid boundary depth (hgrid)");
  if (!(s.hgrid > 0.0f))
    throw RunError("answer for the grid boundary depth (hgrid): a depth must be above 0 m");
  float ratio_log = logf(s.hbuoy / s.hgrid);
  s.depexp = std::min(30.0, static_cast<double>(ratio_log));

  blank_line(run);
  say(run, "Type 1 to include wind data in the Quorvane file");
  say(run, "     0 to skip");
  s.iwind = ask_int(run, "wind flag (iwind)");
  say(run, "Type 1 to select 30 frequencies: .04, .05, .., 0.33");
  say(run, "       (3 to 25 sec, for general ocean wave growth)");
  say(run, "     2 to select 40 frequencies: .06, .07, .., 0.45");
  say(run, "       (2.2 to 17 sec, for full-plane GOM wind sea)");
  say(run, "     3 to select 42 frequencies: .04, .05, .., 0.45");
  say(run, "       (2.2 to 25 sec, for full-plane sea with bay)");
  s.ifreq = ask_int(run, "frequency set (ifreq)");
  s.nfreq = s.ifreq == 3 ? 42 : s.ifreq == 2 ? 40 : 30;
}

}  // namespace

void hold_dialogue(Run& run) {
  Settings& s = run.settings;
  say(run, "Type in an NDBC buoy CD-ROM filename");
  say(run, "        (e.g., 46042_95.11)");
  s.fin = ask_name(run, kFin);
  OpenedFiles opened;
  open_archive(run, opened);
  say(run, "Type starting time stamp (yymmddhh or 0)");
  s.istart = ask_int(run, "starting time stamp (istart)");
  say(run, "Type ending time stamp (yymmddhh or 99999999)");
  s.iend = ask_int(run, "ending time stamp (iend)");
  blank_line(run);
  say(run, "Type the time interval (hr) for the output data");
  say(run, "     (e.g., 3 for 0 3 6 9 12 15 18 21 hr result");
  say(run, "            6 for 0 6 9 12 18 hr result        ");
  say(run, "            0 for writing out all of the result");
  s.intv = ask_int(run, "time interval (intv)");
  if (s.intv == 0) s.intv = 1;
  blank_line(run);
  say(run, "Type 1 to write a full 2-D spectral file");
  say(run, "  or 2 to write a Quorvane spectral file");
  say(run, "  or 0 to skip:");
  s.iopt = ask_int(run, "output option (iopt)");
  blank_line(run);

  std::vector<NamedFile> outputs;
  if (s.iopt == 0) {
    say(run, "Type output full-plane wave filename (*.out)");
    s.fout = ask_name(run, kFout);
    outputs = {{&s.fout, "fout"}};
  } else {
    say(run, "Type output spectrum filename (*.eng)");
    s.feng = ask_name(run, kFeng);
    derive_names(s);
    if (s.iopt == 1)
      outputs = {{&s.fout, "fout"}, {&s.feng, "feng"}};
    else if (s.iopt == 2)
      outputs = {{&s.fout, "fout"}, {&s.ftxt, "ftxt"}, {&s.feng, "feng"}, {&s.fdat, "fdat"}};
    else
      outputs = {{&s.fout, "fout"}};
  }
  refuse_shared_files(s, outputs);

  blank_line(run);
  say(run, "*** Output NDBC full-plane wave parameter file");
  echo(run, s.fout);
  open_output(run.units.out, s.fout, "fout", opened);
  if (s.iopt == 1) {
    say(run, "*** Output full-plane 2-D wave spectral file");
    echo(run, s.feng);
    open_output(run.units.eng, s.feng, "feng", opened);
    return;
  }
  if (s.iopt != 2) return;
  say(run, "*** Output Quorvane parameter file");
  echo(run, s.ftxt);
  open_output(run.units.txt, s.ftxt, "ftxt", opened);
  say(run, "    Output Quorvane spectrum file");
  echo(run, s.feng);
  open_output(run.units.eng, s.feng, "feng", opened);
  say(run, "    Output half-plane parameter file");
  echo(run, s.fdat);
  open_output(run.units.dat, s.fdat, "fdat", opened);
  ask_grid_questions(run);
}

void start_outputs(Run& run) {
  for (TextSink* unit : {&run.units.out, &run.units.txt, &run.units.eng, &run.units.dat}) {
    if (!unit->is_open()) continue;
    struct stat st {};
    if (::fstat(unit->fd(), &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(unit->fd(), 0) != 0)
      throw_io_error("cannot write", unit->name(), errno);
  }
  const Settings& s = run.settings;
  if (s.iopt != 2) return;
  build_output_grids(run.grids, s.ifreq, s.nfreq, s.shore, s.depexp);
  run.writers.table.write_head(run.units.txt);
  run.writers.eng.write_head(run.units.eng, run.grids);
}

}  // namespace buoyspec
