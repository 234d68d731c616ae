// Gathering the lines of the archive's hours into spectral sets.
//
// The assembler is fed one decoded line at a time, in file order, and says
// what the line does: nothing, a 'B' line to be handled, a completed set, a
// conflict that stops the run, or the end of the time window. It owns the
// stamps, the band counters and the band arrays.
//
// States of the set being gathered:
//   Idle     nothing pending: at the start, after a handled 'B' line (the
//            counters back at 0) and after a set has been completed (the
//            counters keep their values)
//   Pending  'I' bands gathered since the last reset; further 'I' lines add
//            bands, and 'K' lines add to the 'K' count in either state
// A set is complete when, in one of two modes:
//   by 'K' lines (the mode at the start): a 'K' line of the set's 'I' stamp
//            brings the 'K' count to the hour's band count; or an 'A' line
//            arrives while Pending, which completes the set from its 'I'
//            bands alone and switches, for good, to
//   'I'-only: an 'I' line brings the 'I' count to exactly the band count of
//            that first 'I'-only set ('K' lines still complete sets too).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "archive/line_decoder.hpp"
#include "fields/field_reader.hpp"
#include "formats/records.hpp"

namespace buoyspec {

// The time window and output interval of a run.
struct Window {
  std::int32_t first_stamp = 0;     // istart
  std::int32_t last_stamp = 0;      // iend
  std::int32_t interval_hours = 1;  // intv
};

enum class LineUse { Use, PassOver, EndOfWindow };

// The window and interval tests of a 'B', 'I' or 'K' line, in their order:
// below the window the line is passed over, beyond it the run ends (whatever
// the hour), off the interval it is passed over.
LineUse select_line(const Window& window, std::int32_t stamp, std::int32_t hh);

// A data conflict: the console line's text and its values.
struct Conflict {
  std::string_view text;
  std::int32_t values[2] = {0, 0};
  int value_count = 0;
};

struct CompletedSet {
  std::int32_t stamp = 0;  // istamp: the stamp the spectral outputs carry
  int band_count = 0;      // icount4
  DateFields date;         // of the latest 'B', 'I' or 'K' line
};

struct Step {
  enum class Kind { Nothing, HandleMetLine, SetComplete, Conflict, EndOfWindow };
  Kind kind = Kind::Nothing;
  CompletedSet set;    // SetComplete
  Conflict conflict;   // Conflict
};

enum class SetState { Idle, Pending };
enum class CompletionMode { ByKLines, IOnly };

// Bands i_band_count+1 .. k_band_count (energy but no directional data) take
// the ratios and directions of band i_band_count, or zeros when there is no
// 'I' band.
void even_out_bands(BandSet& bands, int i_band_count, int k_band_count);

class SetAssembler {
 public:
  // The decoder reads the band groups of the lines the assembler keeps.
  SetAssembler(const Window& window, const LineDecoder& decoder);

  Step on_a_line(const ARecord& line);
  // HandleMetLine when the line is kept; the caller then reports a handled
  // line with open_hour().
  Step on_b_line(const MetRecord& line);
  void open_hour();
  // `origin` names the line for read errors in its band groups.
  Step on_i_line(const SpectralTail& line, const TextOrigin& origin);
  Step on_k_line(const SpectralTail& line, const TextOrigin& origin);

  // The bands of the set last completed (and of the one being gathered).
  const BandSet& bands() const { return bands_; }

  std::int32_t hour_stamp() const { return hour_stamp_; }   // id0
  std::int32_t met_stamp() const { return met_stamp_; }     // idi
  std::int32_t i_stamp() const { return i_stamp_; }         // istamp
  std::int32_t k_stamp() const { return k_stamp_; }         // kstamp
  int i_band_count() const { return i_band_count_; }        // icount2
  int k_band_count() const { return k_band_count_; }        // icount4
  SetState state() const { return state_; }                 // iflag 0 or 1
  CompletionMode mode() const { return mode_; }             // ionly 0 or 1
  int i_only_band_count() const { return i_only_band_count_; }  // nionly

 private:
  Step complete();
  Step complete_from_i_bands();
  std::optional<Step> unused(std::int32_t stamp, std::int32_t hh) const;

  Window window_;
  const LineDecoder& decoder_;
  std::int32_t hour_stamp_ = 0;
  std::int32_t met_stamp_ = 0;
  std::int32_t i_stamp_ = 0;
  std::int32_t k_stamp_ = kNoSpectralStamp;
  // nband: the band count at which 'K' lines complete a set; no 'K' line
  // completes one before the first 'A' line has set it.
  std::int32_t hour_band_count_ = 0;
  bool hour_band_count_known_ = false;
  int i_band_count_ = 0;
  int k_band_count_ = 0;
  SetState state_ = SetState::Idle;
  CompletionMode mode_ = CompletionMode::ByKLines;
  int i_only_band_count_ = -1;
  DateFields latest_date_;
  BandSet bands_;
};

}  // namespace buoyspec
