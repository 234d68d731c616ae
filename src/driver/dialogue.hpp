// The console dialogue: questions, answers, output names and the opening of
// the archive and of every output file, in the order the answers arrive.
#pragma once

#include "driver/run_files.hpp"
#include "driver/settings.hpp"
#include "fields/console.hpp"
#include "fields/line_source.hpp"
#include "fields/text_sink.hpp"

namespace buoyspec {

// Asks every question, opens the archive into `archive` and creates the
// output files through `files`, in the dialogue's order. A refused or
// unreadable answer throws RunError; nothing has been emptied then.
Settings hold_dialogue(TextSink& console, AnswerSource& answers, LineSource& archive,
                       RunFiles& files);

}  // namespace buoyspec
