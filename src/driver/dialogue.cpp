// The console dialogue: questions, answers, output names and the opening of
// every file of the run, in the order the answers arrive.

#include <string>
#include <vector>

#include "cli/command_line_kit.hpp"
#include "driver/dialogue.hpp"
#include "fields/line_writer.hpp"
#include "fields/run_error.hpp"

namespace buoyspec {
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
float ask_real(Conversation& run, std::string_view what, std::string* typed = nullptr) {
  run.console.flush();
  return read_real_answer(run.answers, what, typed);
}

// A depth at least the shallowest the run takes, compared as typed.
float ask_depth(Conversation& run, std::string_view what) {
  std::string typed;
  const float depth = ask_real(run, what, &typed);
  bool ok = false;
  if (cli::compare_decimal(typed, kShallowestDepthText, ok) < 0 || !ok)
    throw RunError("answer for the " + std::string(what) + ": a depth must be at least " +
                   std::string(kShallowestDepthText) + " m");
  return depth;
}

constexpr std::string_view kFin = "archive file name (fin)";
constexpr std::string_view kFout = "full-plane wave file name (fout)";
constexpr std::string_view kFeng = "spectrum file name (feng)";

// The *.txt, *.dat and *.out names: "txt", "dat" and "out" in the three
// positions after the first "." of the 30 characters. A name without a "."
// gets the extension appended after its last non-blank character.
struct Names30 {
  Name30 spectrum, table, half_plane, wave;
};

void derive_names(Names30& s) {
  std::string_view eng = s.spectrum.view();
  std::size_t dot = eng.find('.');
  std::size_t at;  // 0-based position of the first extension character
  if (dot == std::string_view::npos) {
    std::size_t last = eng.find_last_not_of(' ');
    if (last + 5 > Name30::kLength)
      throw RunError("answer for the " + std::string(kFeng) + ": \"" +
                     printable(s.spectrum.path()) +
                     "\" has no \".\" and no room for an extension within 30 characters");
    s.table = s.half_plane = s.wave = s.spectrum;
    s.table.chars[last + 1] = s.half_plane.chars[last + 1] = s.wave.chars[last + 1] = '.';
    at = last + 2;
  } else {
    if (dot + 4 > Name30::kLength)
      throw RunError("answer for the " + std::string(kFeng) + ": \"" +
                     printable(s.spectrum.path()) +
                     "\" leaves no room for a three-letter extension within 30 characters");
    s.table = s.half_plane = s.wave = s.spectrum;
    at = dot + 1;
  }
  for (int i = 0; i < 3; ++i) {
    s.table.chars[at + i] = "txt"[i];
    s.half_plane.chars[at + i] = "dat"[i];
    s.wave.chars[at + i] = "out"[i];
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
  s.buoy_depth_m = ask_depth(run, "buoy depth (hbuoy)");
  blank_line(run);
  say(run, "Type the seaward grid boundary depth (m)");
  s.grid_depth_m = ask_depth(run, "grid boundary depth (hgrid)");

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
                       RunFiles& files) {
  Conversation run{console, answers};
  Settings s;
  say(run, "Type in an NDBC buoy CD-ROM filename");
  say(run, "        (e.g., 46042_95.11)");
  s.archive_path = ask_name(run, kFin).path();
  files.open_archive(archive, s.archive_path);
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

  Names30 names;
  if (s.option == OutputOption::WaveParameters) {
    say(run, "Type output full-plane wave filename (*.out)");
    names.wave = ask_name(run, kFout);
  } else {
    say(run, "Type output spectrum filename (*.eng)");
    names.spectrum = ask_name(run, kFeng);
    derive_names(names);
  }
  s.wave_path = names.wave.path();
  s.spectrum_path = names.spectrum.path();
  s.table_path = names.table.path();
  s.half_plane_path = names.half_plane.path();
  const std::vector<NamedOutput> outputs = s.outputs();
  files.claim({s.archive_path}, outputs);

  // Each file is opened right after its echo.
  blank_line(run);
  say(run, "*** Output NDBC full-plane wave parameter file");
  echo(run, names.wave);
  files.open_output(outputs[0]);
  if (s.option == OutputOption::FullPlane) {
    say(run, "*** Output full-plane 2-D wave spectral file");
    echo(run, names.spectrum);
    files.open_output(outputs[1]);
    return s;
  }
  if (s.option != OutputOption::Boundary) return s;
  say(run, "*** Output Quorvane parameter file");
  echo(run, names.table);
  files.open_output(outputs[1]);
  say(run, "    Output Quorvane spectrum file");
  echo(run, names.spectrum);
  files.open_output(outputs[2]);
  say(run, "    Output half-plane parameter file");
  echo(run, names.half_plane);
  files.open_output(outputs[3]);
  ask_grid_questions(run, s);
  return s;
}

}  // namespace buoyspec
