// One run of the tool: the dialogue, the record loop over the archive and
// the end of run. All state is owned by one Run and lives for the whole run.
#pragma once

#include <memory>
#include <string_view>

#include "archive/band_set.hpp"
#include "archive/met_record.hpp"
#include "archive/spectral_records.hpp"
#include "driver/loop_state.hpp"
#include "driver/settings.hpp"
#include "fields/console.hpp"
#include "fields/field_reader.hpp"
#include "fields/line_source.hpp"
#include "fields/text_sink.hpp"
#include "output/eng_file.hpp"
#include "output/spectral_2d.hpp"
#include "output/spectral_table.hpp"
#include "output/wave_rows.hpp"
#include "spectrum/mem_estimate.hpp"
#include "spectrum/output_grids.hpp"

namespace buoyspec {

// The archive and output files, by the unit numbers the dialogue opens them
// as: 11 archive, 12 *.out, 15 *.txt, 18 *.eng or 2-D file, 19 *.dat.
struct Units {
  LineSource archive;
  TextSink out;
  TextSink txt;
  TextSink eng;
  TextSink dat;
};

inline constexpr std::string_view kEnvelopeLayout = "(9X,A1,I5,1X,A104)";
inline constexpr std::string_view kATailLayout = "(5I2,35X,I3)";
inline constexpr std::string_view kITailLayout = "(5I2,I1,A104)";
inline constexpr std::string_view kKTailLayout = "(5I2,7X,I1,A104)";
inline constexpr int kTailColumn = 17;  // line column of the tail's first character

// Layouts parsed once for the whole run.
struct Decoders {
  ReadLayout envelope{kEnvelopeLayout};
  ReadLayout a_tail{kATailLayout};
  ReadLayout i_tail{kITailLayout};
  ReadLayout k_tail{kKTailLayout};
  MetDecoder met;
  SpectralDecoder spectral;
};

// The echo of a file name in the dialogue: five blanks, the 30 characters.
inline constexpr std::string_view kNameEchoLayout = "(5X,A30)";

struct Writers {
  LineWriter echo{kNameEchoLayout};
  WaveRowWriter rows;
  Spectral2dWriter spectral_2d;
  EngWriter eng;
  SpectralTableWriter table;
};

// The directional estimate: tables of the circle, the current band's
// distribution, and the stamp of the last "no MEM" notice.
struct MemState {
  DirectionTables tables = make_direction_tables();
  CircleValues dspec{};
  std::int32_t inomem = 0;
};

struct Run {
  Settings settings;
  LoopState loop;
  BandSet bands;
  Wind wind;
  MemState mem;
  Grids grids;
  Units units;
  TextSink console;
  AnswerSource answers;
  Decoders decoders;
  Writers writers;
};

// Where a run reads its answers and writes its console and error messages.
struct RunIo {
  int answers_fd = 0;
  bool answers_from_text = false;  // read the answers from `answers_text`
  std::string_view answers_text;
  int console_fd = 1;
  int error_fd = 2;
};

// Runs the whole tool; returns the exit status (0 after the summary, 1 when
// the run stopped at an error).
int run_tool(const RunIo& io);

// The pieces, in the order run_tool calls them.
void hold_dialogue(Run& run);
// Empties the output files, then for option 2 builds the output grids and
// writes the headers of the *.txt and *.eng files.
void start_outputs(Run& run);
void record_loop(Run& run);
void end_of_run(Run& run);

}  // namespace buoyspec
