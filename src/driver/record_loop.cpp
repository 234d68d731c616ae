// The archive record loop: line envelope, hourly stamps, the time window and
// interval, the counters that gather one hour's bands into a spectral set,
// the conflicts that stop a run, and the end-of-run summary.

#include <string>

#include "driver/run.hpp"
#include "driver/set_processing.hpp"
#include "fields/run_error.hpp"

namespace buoyspec {
namespace {

enum class Next { Line, Stop };

// A data conflict: two console lines, then the normal end of run.
Next conflict(Run& run, std::initializer_list<FieldValue> items) {
  list_line(run.console, items);
  list_line(run.console, {"exit to 999 and stop the run"});
  return Next::Stop;
}

// The window and interval tests of a 'B', 'I' or 'K' line, in their order:
// below the window the line is passed over, beyond it the run ends (whatever
// the hour), off the interval it is passed over. False when the line is not
// used; `next` then says how to go on.
bool use_line(const Run& run, std::int32_t stamp, std::int32_t hh, Next& next) {
  next = Next::Line;
  if (stamp < run.settings.istart) return false;
  if (stamp > run.settings.iend) {
    next = Next::Stop;
    return false;
  }
  return hh % run.settings.intv == 0;
}

TextOrigin origin(const Run& run, int first_column) {
  return {run.units.archive.name(), run.units.archive.line_number(), first_column};
}

// The five date fields have been read; checks the month and rounds.
std::int32_t stamp_of(const Run& run, DateFields& date) {
  if (date.mm < 1 || date.mm > 12)
    throw RunError(printable(run.units.archive.name()) + ": line " +
                   std::to_string(run.units.archive.line_number()) + ": columns 19-20: month " +
                   std::to_string(date.mm) + " is not 1 to 12");
  return round_to_stamp(date);
}

void check_band_count(const Run& run, int count, int limit, int column, char type) {
  if (count <= limit) return;
  throw RunError(printable(run.units.archive.name()) + ": line " +
                 std::to_string(run.units.archive.line_number()) + ": column " +
                 std::to_string(column) + ": band count " + std::to_string(count) + ", but a '" +
                 type + "' line holds at most " + std::to_string(limit) + " bands");
}

// A set completed from its 'I' bands alone: it has as many bands as they,
// and carries their stamp.
void complete_from_i_bands(Run& run) {
  LoopState& s = run.loop;
  s.kstamp = s.istamp;
  s.icount4 = s.icount2;
  s.nband = s.icount2;
  s.iflag = 2;
  process_set(run);
}

void handle_a(Run& run, std::string_view tail) {
  LoopState& s = run.loop;
  std::int32_t v[6];
  run.decoders.a_tail.read_ints(tail, origin(run, kTailColumn), 6, v);
  DateFields date{v[0], v[1], v[2], v[3], v[4]};  // kept apart from the shared date
  s.nband = v[5];
  s.nband_set = true;
  s.id0 = stamp_of(run, date);
  if (s.iflag == 1 && s.ionly == 0) {
    // The hour's 'I' bands were never completed by 'K' lines: from now on
    // sets are completed from 'I' lines alone, at this band count.
    s.nionly = s.icount2;
    s.ionly = 1;
    complete_from_i_bands(run);
  }
}

Next handle_b(Run& run, std::string_view tail) {
  LoopState& s = run.loop;
  MetFields fields;
  run.decoders.met.decode(tail, origin(run, kTailColumn), fields);
  s.idi = stamp_of(run, fields.date);
  s.date = fields.date;
  if (s.idi != s.id0) return conflict(run, {"id0, idi (conflict) = ", s.id0, s.idi});
  Next next;
  if (!use_line(run, s.idi, fields.date.hh, next)) return next;
  MetContext context{run.console, run.units.out, run.writers.rows};
  if (handle_met_line(fields, s.idsta, s.idi, run.wind, context)) {
    s.icount2 = 0;
    s.icount4 = 0;
    s.iflag = 0;
  }
  return Next::Line;
}

// The date fields, band count and band text of an 'I' or 'K' tail; the
// rounded date becomes the shared date of the latest line.
struct SpectralTail {
  std::int32_t stamp;
  std::int32_t hh;
  int count;
  std::string_view band_text;
};

SpectralTail decode_spectral_tail(Run& run, const ReadLayout& layout, std::string_view tail) {
  std::int32_t v[6];
  SpectralTail t{};
  layout.read(tail, origin(run, kTailColumn), 7, v, &t.band_text);
  DateFields date{v[0], v[1], v[2], v[3], v[4]};
  t.count = v[5];
  t.stamp = stamp_of(run, date);
  t.hh = date.hh;
  run.loop.date = date;
  return t;
}

Next handle_i(Run& run, std::string_view tail) {
  LoopState& s = run.loop;
  const SpectralTail t = decode_spectral_tail(run, run.decoders.i_tail, tail);
  s.istamp = t.stamp;
  Next next;
  if (!use_line(run, s.istamp, t.hh, next)) return next;
  if (s.istamp != s.idi) return conflict(run, {"istamp, idi (conflict) = ", s.istamp, s.idi});
  int first = s.icount2 + 1;
  s.icount2 += t.count;
  if (s.icount2 > kMaxBands) return conflict(run, {"icount2 > 99 (conflict)"});
  check_band_count(run, t.count, kIBandsPerLine, 27, 'I');
  run.decoders.spectral.store_i_bands(t.band_text, origin(run, 28), t.count, first, run.bands);
  s.iflag = 1;
  if (s.ionly == 1 && s.icount2 == s.nionly) complete_from_i_bands(run);
  return Next::Line;
}

Next handle_k(Run& run, std::string_view tail) {
  LoopState& s = run.loop;
  const SpectralTail t = decode_spectral_tail(run, run.decoders.k_tail, tail);
  s.kstamp = t.stamp;
  Next next;
  if (!use_line(run, s.kstamp, t.hh, next)) return next;
  int first = s.icount4 + 1;
  s.icount4 += t.count;
  check_band_count(run, t.count, kKBandsPerLine, 34, 'K');
  run.decoders.spectral.store_k_bands(t.band_text, origin(run, 35), t.count, first, run.bands);
  if (s.kstamp != s.istamp) return Next::Line;
  if (s.icount4 > kMaxBands) return conflict(run, {"icount4 > 99 (conflict)"});
  if (!s.nband_set || s.icount4 != s.nband) return Next::Line;
  process_set(run);
  return Next::Line;
}

}  // namespace

void record_loop(Run& run) {
  LoopState& s = run.loop;
  std::string_view line;
  std::string_view fields[2];
  for (s.irec = 1; s.irec <= kMaxRecords; ++s.irec) {
    if (!run.units.archive.next(line)) break;
    std::int32_t idsta = 0;
    run.decoders.envelope.read(line, origin(run, 1), 3, &idsta, fields);
    s.idsta = idsta;
    std::string_view type = fields[0];
    std::string_view tail = fields[1];
    char ctype = type.empty() ? ' ' : type[0];
    Next next = Next::Line;
    switch (ctype) {
      case 'A': handle_a(run, tail); break;
      case 'B': next = handle_b(run, tail); break;
      case 'I': next = handle_i(run, tail); break;
      case 'K': next = handle_k(run, tail); break;
      default: break;  // other letters: only the station number is taken
    }
    if (next == Next::Stop) break;
  }
}

void end_of_run(Run& run) {
  run.units.archive.close();
  run.units.out.close();
  run.units.txt.close();
  run.units.eng.close();
  run.units.dat.close();
  list_line(run.console, {" "});
  list_line(run.console, {"station id number = ", run.loop.idsta});
  list_line(run.console, {"ending wave parameter time stamp = ", run.loop.idi});
  list_line(run.console, {"ending wave spectrum  time stamp = ", run.loop.kstamp});
  run.console.flush();
}

}  // namespace buoyspec
