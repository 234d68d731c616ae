/*
 * Turns archive lines into typed records through layouts that the constructor parses once. A
 * caller first splits a line with the envelope method, then passes its tail to the method for that
 * record type. Spectral tails are decoded in two steps: the tail method gives stamp, band count
 * and raw band text, and the matching store method later scales the groups into a BandSet, so the
 * caller can reject a line by its date before its bands are touched. Nothing is remembered between
 * lines.
 */
#include "archive/line_decoder.hpp"

#include <string>

#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"

namespace buoyspec {
namespace {

// Replaces only the column, with the place in the line where the text about to be read begins.
TextOrigin at_column(const TextOrigin& origin, int column) {
  return {origin.file, origin.line, column};
}

// Checks the month of the five date fields just read and rounds them.
std::int32_t stamp_of_line(DateFields& date, const TextOrigin& origin) {
  // This must precede the rounding: round_to_stamp indexes its month table with mm - 1, so month 0
  // or 13 would read outside it.
  if (date.mm < 1 || date.mm > 12)
    throw RunError(printable(origin.file) + ": line " + std::to_string(origin.line) +
                   ": columns " + std::to_string(DateColumns::mm.column) + "-" +
                   std::to_string(DateColumns::mm.last_column()) + ": month " +
                   std::to_string(date.mm) + " is not 1 to 12");
  return round_to_stamp(date);
}

// A band count beyond the groups the line holds cannot be read from it.
void check_band_count(const TextOrigin& origin, int count, const ArchiveField& field,
                      const BandGroup& bands, char type) {
  // The count decides how many integers are read into the store methods' fixed arrays, so they
  // call this before reading.
  if (count <= bands.per_line) return;
  throw RunError(printable(origin.file) + ": line " + std::to_string(origin.line) +
                 ": column " + std::to_string(field.column) + ": band count " +
                 std::to_string(count) + ", but a '" + type + "' line holds at most " +
                 std::to_string(bands.per_line) + " bands");
}

SpectralTail spectral_tail(const ReadLayout& layout, std::string_view tail,
                           const TextOrigin& origin) {
  std::int32_t v[6];
  SpectralTail t;
  // Seven items are read: six integers into v, then the rest as text, which stays undecoded here.
  layout.read(tail, at_column(origin, kTailColumn), 7, v, &t.band_text);
  t.date = {v[0], v[1], v[2], v[3], v[4]};
  t.band_count = v[5];
  t.stamp = stamp_of_line(t.date, origin);
  return t;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// texts are declared before the layouts, so each layout parses a finished string; keep that order
// in the header.
LineDecoder::LineDecoder()
    : envelope_text_(layout_notation(Envelope::read, 1)),
      date_text_(layout_notation(DateColumns::all, kTailColumn)),
      a_text_(layout_notation(ALine::read, kTailColumn)),
      b_text_(layout_notation(BLine::read, kTailColumn)),
      i_text_(layout_notation(ILine::read, kTailColumn)),
      k_text_(layout_notation(KLine::read, kTailColumn)),
      i_band_text_(band_notation(ILine::bands)),
      k_band_text_(band_notation(KLine::bands)),
      envelope_(envelope_text_),
      date_(date_text_),
      a_(a_text_),
      b_(b_text_),
      i_(i_text_),
      k_(k_text_),
      i_bands_(i_band_text_),
      k_bands_(k_band_text_) {}

EnvelopeRecord LineDecoder::envelope(std::string_view line, const TextOrigin& origin) const {
  std::string_view texts[2];
  EnvelopeRecord r;
  envelope_.read(line, at_column(origin, 1), 3, &r.station, texts);
  // A blank type field may come back as empty text, which has no first character to take.
  r.type = texts[0].empty() ? ' ' : texts[0][0];
  r.tail = texts[1];
  return r;
}

// The month is not checked here, so the result must not go straight to round_to_stamp.
DateFields LineDecoder::date_fields(std::string_view tail, const TextOrigin& origin) const {
  std::int32_t v[5];
  date_.read_ints(tail, at_column(origin, kTailColumn), 5, v);
  return {v[0], v[1], v[2], v[3], v[4]};
}

ARecord LineDecoder::a_tail(std::string_view tail, const TextOrigin& origin) const {
  std::int32_t v[6];
  a_.read_ints(tail, at_column(origin, kTailColumn), 6, v);
  DateFields date{v[0], v[1], v[2], v[3], v[4]};
  ARecord r;
  r.band_count = v[5];
  r.stamp = stamp_of_line(date, origin);
  return r;
}

MetRecord LineDecoder::b_tail(std::string_view tail, const TextOrigin& origin) const {
  constexpr std::size_t kFields = std::size(BLine::read);
  // The indices below are positions in the layout table; changing its field count stops the build
  // instead of silently shifting values.
  static_assert(kFields == 18);
  std::int32_t v[kFields];
  b_.read_ints(tail, at_column(origin, kTailColumn), kFields, v);
  MetRecord r;
  MetFields& f = r.fields;
  // Still as read at this point; stamp_of_line rounds it in place below, so the returned date and
  // stamp agree.
  f.date = {v[0], v[1], v[2], v[3], v[4]};
  f.ihum = v[5];
  f.tair = v[6];
  f.tdew = v[7];
  f.pres = v[8];
  f.ws = v[9];
  f.wdir = v[10];
  f.hsig = v[11];
  f.tavg = v[12];
  f.wvdir = v[13];
  // v[14], the gust field: read and not used
  f.tsea = v[15];
  f.tdom = v[16];
  // v[17], the visibility field: read and not used
  r.stamp = stamp_of_line(f.date, origin);
  return r;
}

SpectralTail LineDecoder::i_tail(std::string_view tail, const TextOrigin& origin) const {
  return spectral_tail(i_, tail, origin);
}

SpectralTail LineDecoder::k_tail(std::string_view tail, const TextOrigin& origin) const {
  return spectral_tail(k_, tail, origin);
}

// Slots are not tested against kMaxBands here: the caller must ensure first + count - 1 stays
// within it, as SetAssembler::on_i_line does by checking its running total beforehand.
void LineDecoder::store_i_bands(std::string_view band_text, const TextOrigin& origin, int count,
                                int first, BandSet& bands) const {
  check_band_count(origin, count, ILine::band_count, ILine::bands, 'I');
  constexpr int kPerBand = static_cast<int>(std::size(ILine::band_fields));
  std::int32_t v[3 * kPerBand];
  i_bands_.read_ints(band_text, at_column(origin, ILine::bands.first_column),
                     static_cast<std::size_t>(count) * kPerBand, v);
  for (int g = 0; g < count; ++g) {
    const std::int32_t* group = v + kPerBand * g;
    // With first = 4, group g = 1 starts at v[kPerBand] and fills slot 5.
    const int j = first + g;
    bands.freq_hz[j] = static_cast<float>(group[0]) / scale_of(ILine::freq);
    bands.r1[j] = static_cast<float>(group[1]) / scale_of(ILine::r1);
    bands.r2[j] = static_cast<float>(group[2]) / scale_of(ILine::r2);
    // The directions are divided in double precision.
    bands.alpha1_from_deg[j] =
        static_cast<float>(static_cast<double>(group[3]) / scale_of_double(ILine::alpha1));
    bands.alpha2_from_deg[j] =
        static_cast<float>(static_cast<double>(group[4]) / scale_of_double(ILine::alpha2));
    bands.energy_m2_hz[j] = static_cast<float>(group[5]) / scale_of(ILine::energy);
  }
}

void LineDecoder::store_k_bands(std::string_view band_text, const TextOrigin& origin, int count,
                                int first, BandSet& bands) const {
  check_band_count(origin, count, KLine::band_count, KLine::bands, 'K');
  constexpr int kPerBand = static_cast<int>(std::size(KLine::band_fields));
  std::int32_t v[5 * kPerBand];
  k_bands_.read_ints(band_text, at_column(origin, KLine::bands.first_column),
                     static_cast<std::size_t>(count) * kPerBand, v);
  for (int g = 0; g < count; ++g) {
    const int j = first + g;
    // SetAssembler::on_k_line checks its total only after storing, so this test keeps writes
    // inside the arrays. With first = 98 and count = 5, slots 98 and 99 are filled and the other
    // three groups dropped.
    if (j > kMaxBands) break;
    // Ratios and directions are left as the 'I' lines stored them, while frequency and energy
    // replace the 'I' values in the same slot.
    bands.freq_hz[j] = static_cast<float>(v[kPerBand * g]) / scale_of(KLine::freq);
    bands.energy_m2_hz[j] = static_cast<float>(v[kPerBand * g + 1]) / scale_of(KLine::energy);
  }
}

}  // namespace buoyspec
