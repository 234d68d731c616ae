// Every layout of the tool's files written and read back. Archive lines are
// composed with ArchiveLine from the field tables and read by the tool's
// LineDecoder and by read layouts derived from the same tables; output lines
// are written with LineWriter and read with ReadLayout. What is read must be
// what was written: the same integers, and reals within the printed
// precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/line_decoder.hpp"
#include "fields/field_reader.hpp"
#include "fields/line_writer.hpp"
#include "formats/archive_line_writer.hpp"
#include "formats/archive_lines.hpp"
#include "formats/output_files.hpp"
#include "support/sink_capture.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

// ---------------------------------------------------------------------------
// Archive lines

// The widest values an integer field holds: all nines, and the most
// negative (a one-column field holds no minus sign).
std::int64_t largest(const ArchiveField& f) {
  // Multiplies up to ten to the width in 64 bits and takes one off, so width 3 gives 1000 - 1 =
  // 999. A ten-column field would already overflow 32 bits.
  std::int64_t v = 1;
  for (int i = 0; i < f.width; ++i) v *= 10;
  return v - 1;
}
// One power of ten less than in largest(), since the sign takes a column: width 3 gives -(100 - 1)
// = -99.
std::int64_t most_negative(const ArchiveField& f) {
  if (f.width == 1) return 0;
  std::int64_t v = 1;
  for (int i = 1; i < f.width; ++i) v *= 10;
  return -(v - 1);
}

// One integer to write into an archive line. The field is held by address, so it must be an entry
// of the static field tables and not a copy.
struct Put {
  const ArchiveField* field;
  std::int64_t value;
  int slot = -1;  // band group slot (0-based); -1: a field of the line
};

// A line to compose and what the decoder must make of it. The type letter picks the field tables
// and the decoder call; columns that no put names stay blank and are expected to read as 0.
struct ArchiveCase {
  const char* name;
  char type;
  std::int32_t station;
  DateFields date;
  std::vector<Put> puts;
  // The integer yymmddhh, which drops leading zeros: 2000-02-29 00 h is 22900. In the cases a
  // minute of 30 or more moves the stamp to the next hour, so 23:30 on the 28th gives the 29th at
  // 00 h, while 23:29 stays in hour 23.
  std::int32_t stamp;  // of the rounded date
  std::vector<std::pair<int, std::string_view>> texts = {};  // unread columns
};

// Goes by column and not by address, so the date fields are recognised in the table of any line
// type. It relies on the five date fields standing side by side, from yy to mn.
bool is_date_field(const ArchiveField& f) {
  return f.column >= DateColumns::yy.column && f.column <= DateColumns::mn.column;
}

// Whatever is not yy, mm, dd or hh falls through to the minute, so call this for date fields
// alone.
std::int32_t date_value(const DateFields& d, const ArchiveField& f) {
  return f.column == DateColumns::yy.column   ? d.yy
         : f.column == DateColumns::mm.column ? d.mm
         : f.column == DateColumns::dd.column ? d.dd
         : f.column == DateColumns::hh.column ? d.hh
                                              : d.mn;
}

// The integer fields of a line type after the date, each given `value(f)`.
template <typename Value>
std::vector<Put> every_field(std::span<const ArchiveField> fields, Value value) {
  std::vector<Put> puts;
  // The loop variable must stay a reference: its address goes into the Put, and the address of a
  // copy would dangle after the iteration.
  for (const ArchiveField& f : fields)
    if (f.code == FieldCode::Int && !is_date_field(f)) puts.push_back({&f, value(f)});
  return puts;
}

// The band count and every field of `count` band groups.
template <typename Value>
std::vector<Put> every_band(const ArchiveField& band_count, const BandGroup& group, int count,
                            Value value) {
  // The count goes in as a field of the line, with slot -1. A count of 0 leaves it as the sole
  // entry, which is how the line without bands is made.
  std::vector<Put> puts = {{&band_count, count}};
  for (int slot = 0; slot < count; ++slot)
    for (const ArchiveField& f : group.fields) puts.push_back({&f, value(f, slot), slot});
  return puts;
}

std::vector<ArchiveCase> archive_cases() {
  // The defaulted slot lets the two lambdas serve both every_field, which passes the field alone,
  // and every_band, which passes the slot as well.
  auto widest = [](const ArchiveField& f, int = 0) { return largest(f); };
  auto negative = [](const ArchiveField& f, int = 0) { return most_negative(f); };
  // Values that differ from band to band and field to field.
  auto varied = [](const ArchiveField& f, int slot) {
    // The slot and the column shift the value, so that a band or field read from the wrong place
    // shows up. Width 4 at column 30 in slot 2 gives 9999 / 7 = 1428, plus 26, plus 30, so 1484.
    // The modulo keeps the value within the width.
    return (largest(f) / 7 + 13 * slot + f.column) % (largest(f) + 1);
  };
  return {
      {"A: an ordinary hour", 'A', 46042, {95, 11, 1, 0, 0},
       {{&ALine::band_count, 38}}, 95110100,
       {{28, "3674 12240 2098 1200"}}},
      {"A: the widest band count; minute 30 of the century's last hour", 'A', 99999,
       {99, 12, 31, 23, 30}, {{&ALine::band_count, 999}}, 10100},  // 00010100
      {"A: a negative band count; single digits zero-padded", 'A', 7, {5, 1, 2, 3, 4},
       {{&ALine::band_count, -99}}, 5010203},
      {"A: a negative minute, written after its sign", 'A', 46042, {95, 11, 5, 1, -7},
       {{&ALine::band_count, 0}}, 95110501},
      {"B: ordinary values, negative temperatures", 'B', 46042, {96, 2, 28, 23, 30},
       {{&BLine::anemometer_height, 50},  {&BLine::air_temp, -12},
        {&BLine::dew_point, -45},         {&BLine::pressure, 10132},
        {&BLine::wind_speed, 750},        {&BLine::wind_dir, 2450},
        {&BLine::wave_height, 15},        {&BLine::average_period, 61},
        {&BLine::wave_dir, 270},          {&BLine::gust, 910},
        {&BLine::sea_temp, -150},         {&BLine::dominant_period, 83},
        {&BLine::visibility, 64}},
       96022900},
      {"B: every field at its widest", 'B', 1, {0, 1, 1, 0, 0},
       every_field(BLine::read, widest), 10100},  // 00010100
      {"B: every field at its most negative", 'B', 10000, {49, 12, 31, 23, 29},
       every_field(BLine::read, negative), 49123123},
      {"B: the missing markers", 'B', 46042, {95, 11, 1, 0, 59},
       {{&BLine::air_temp, 9999}, {&BLine::pressure, 99999},
        {&BLine::sea_temp, kMissingSeaTempField}},
       95110101},
      {"I: three bands of varied values", 'I', 46042, {95, 11, 1, 12, 0},
       every_band(ILine::band_count, ILine::bands, 3, varied), 95110112},
      {"I: three bands at their widest", 'I', 46042, {95, 11, 30, 23, 45},
       every_band(ILine::band_count, ILine::bands, 3, widest), 95120100},
      {"I: three bands at their most negative", 'I', 46042, {95, 11, 1, 0, 0},
       every_band(ILine::band_count, ILine::bands, 3, negative), 95110100},
      {"I: one band", 'I', 46042, {95, 11, 1, 0, 0},
       every_band(ILine::band_count, ILine::bands, 1, varied), 95110100},
      {"I: no band", 'I', 46042, {95, 11, 1, 0, 0},
       every_band(ILine::band_count, ILine::bands, 0, varied), 95110100},
      {"K: five bands of varied values", 'K', 46042, {0, 2, 28, 23, 30},
       every_band(KLine::band_count, KLine::bands, 5, varied), 22900},  // 00022900
      {"K: five bands at their widest", 'K', 46042, {95, 11, 1, 0, 0},
       every_band(KLine::band_count, KLine::bands, 5, widest), 95110100},
      {"K: five bands at their most negative", 'K', 46042, {95, 11, 1, 0, 0},
       every_band(KLine::band_count, KLine::bands, 5, negative), 95110100},
      {"K: two bands", 'K', 46042, {95, 11, 1, 0, 0},
       every_band(KLine::band_count, KLine::bands, 2, varied), 95110100},
  };
}

// What was put, by line column; fields not put read as 0 (blank).
using Expected = std::map<int, std::int64_t>;

// Band fields are described once, for the first group, and the slot moves them to their own
// columns, so that the bands do not overwrite each other in the map. Lines A and B have no puts
// with a slot, so the group picked for them is not used.
int column_of(const ArchiveCase& c, const Put& p) {
  const BandGroup& group = c.type == 'I' ? ILine::bands : KLine::bands;
  return p.slot < 0 ? p.field->column : group.column_of(p.slot, *p.field);
}

// Uses find because operator[] would insert the column and cannot be called on a const map.
std::int64_t expected_at(const Expected& e, int column) {
  auto it = e.find(column);
  return it == e.end() ? 0 : it->second;
}

// The default stands for K, the one remaining type in the cases. A new line type needs its own
// label here, or its tail would be read with the K table.
std::span<const ArchiveField> read_fields(char type) {
  switch (type) {
    case 'A': return ALine::read;
    case 'B': return BLine::read;
    case 'I': return ILine::read;
    default: return KLine::read;
  }
}

// Reads every integer field of the line's tail, and of its band groups,
// with the read layouts the tables give, and compares them with what was
// put.
void check_table_layouts(const ArchiveCase& c, std::string_view tail, const Expected& e) {
  // The notation is built to start at the tail's own first column, because the envelope has
  // already been cut off. With a start of 1 the layout would skip columns that the tail does not
  // have.
  const std::span<const ArchiveField> fields = read_fields(c.type);
  const std::string notation = layout_notation(fields, kTailColumn);
  const ReadLayout layout(notation);
  // Both buffers have room for the whole table, which is more than enough: integers and texts are
  // packed separately, in layout order. That is why n below advances on integer fields alone.
  std::vector<std::int32_t> ints(fields.size());
  std::vector<std::string_view> texts(fields.size());
  layout.read(tail, {"line", 1, kTailColumn}, fields.size(), ints.data(), texts.data());
  std::size_t n = 0;
  for (const ArchiveField& f : fields) {
    if (f.code != FieldCode::Int) continue;
    // The date is not among the puts, so its wanted values come from the case itself; the other
    // fields are looked up by column.
    const std::int64_t want = is_date_field(f) ? date_value(c.date, f) : expected_at(e, f.column);
    EXPECT_EQ(ints[n++], want) << f.name << " by " << notation;
  }
  // Lines A and B carry no band groups, so their check ends here.
  if (c.type != 'I' && c.type != 'K') return;
  const BandGroup& group = c.type == 'I' ? ILine::bands : KLine::bands;
  const std::string band_text_notation = band_notation(group);
  const ReadLayout bands(band_text_notation);
  const int count = ints[n - 1];  // the band count, the tail's last integer
  std::vector<std::int32_t> v(static_cast<std::size_t>(count) * group.fields.size());
  bands.read_ints(texts[0], {"line", 1, group.first_column}, v.size(), v.data());
  // Runs through the values in the order the layout yields them, band by band and within a band in
  // table order. The two loops must keep that nesting.
  std::size_t i = 0;
  for (int slot = 0; slot < count; ++slot)
    for (const ArchiveField& f : group.fields)
      EXPECT_EQ(v[i++], expected_at(e, group.column_of(slot, f)))
          << "band " << slot << " " << f.name << " " << band_text_notation;
}

// A band value as the decoder stores it: the field's integer over its
// power of ten, to single precision.
void expect_band(float stored, const BandGroup& group, int slot, const ArchiveField& f,
                 const Expected& e) {
  // Divides in double and rounds once to float. EXPECT_FLOAT_EQ allows four units in the last
  // place, so the decoder may get there by a slightly different single-precision route.
  const double exact = static_cast<double>(expected_at(e, group.column_of(slot, f))) /
                       scale_of_double(f);
  EXPECT_FLOAT_EQ(stored, static_cast<float>(exact)) << "band " << slot << " " << f.name;
}

void check_decoder(const ArchiveCase& c, const std::string& line, const Expected& e) {
  const LineDecoder decoder;
  const TextOrigin origin{"line", 1, 1};
  const EnvelopeRecord envelope = decoder.envelope(line, origin);
  EXPECT_EQ(envelope.type, c.type);
  EXPECT_EQ(envelope.station, c.station);
  // These are the date fields as they stand in the line, before rounding; the rounded hour is
  // checked through the stamp of each line type.
  const DateFields date = decoder.date_fields(envelope.tail, origin);
  EXPECT_EQ(date.yy, c.date.yy);
  EXPECT_EQ(date.mm, c.date.mm);
  EXPECT_EQ(date.dd, c.date.dd);
  EXPECT_EQ(date.hh, c.date.hh);
  EXPECT_EQ(date.mn, c.date.mn);
  check_table_layouts(c, envelope.tail, e);

  if (c.type == 'A') {
    const ARecord a = decoder.a_tail(envelope.tail, origin);
    EXPECT_EQ(a.band_count, expected_at(e, ALine::band_count.column));
    EXPECT_EQ(a.stamp, c.stamp);
  } else if (c.type == 'B') {
    const MetRecord b = decoder.b_tail(envelope.tail, origin);
    const MetFields& m = b.fields;
    // Pairs each table field with the member the decoder puts it in, so that two swapped members
    // are noticed. Gust and visibility are not in the list; check_table_layouts has already
    // compared every integer field of BLine::read.
    const std::pair<const ArchiveField*, std::int32_t> read[] = {
        {&BLine::anemometer_height, m.ihum}, {&BLine::air_temp, m.tair},
        {&BLine::dew_point, m.tdew},         {&BLine::pressure, m.pres},
        {&BLine::wind_speed, m.ws},          {&BLine::wind_dir, m.wdir},
        {&BLine::wave_height, m.hsig},       {&BLine::average_period, m.tavg},
        {&BLine::wave_dir, m.wvdir},         {&BLine::sea_temp, m.tsea},
        {&BLine::dominant_period, m.tdom},
    };
    for (const auto& [field, value] : read)
      EXPECT_EQ(value, expected_at(e, field->column)) << field->name;
    EXPECT_EQ(b.stamp, c.stamp);
  } else {
    const bool i = c.type == 'I';
    const SpectralTail t =
        i ? decoder.i_tail(envelope.tail, origin) : decoder.k_tail(envelope.tail, origin);
    const ArchiveField& count_field = i ? ILine::band_count : KLine::band_count;
    EXPECT_EQ(t.band_count, expected_at(e, count_field.column));
    EXPECT_EQ(t.stamp, c.stamp);
    BandSet bands;
    const BandGroup& g = i ? ILine::bands : KLine::bands;
    if (i)
      decoder.store_i_bands(t.band_text, origin, t.band_count, 1, bands);
    else
      decoder.store_k_bands(t.band_text, origin, t.band_count, 1, bands);
    for (int slot = 0; slot < t.band_count; ++slot) {
      // The store calls above are given 1 as the index of the first band, so slot 0 is found at
      // index 1.
      const std::size_t j = static_cast<std::size_t>(slot) + 1;
      expect_band(bands.freq_hz[j], g, slot, i ? ILine::freq : KLine::freq, e);
      expect_band(bands.energy_m2_hz[j], g, slot, i ? ILine::energy : KLine::energy, e);
      if (!i) continue;
      expect_band(bands.r1[j], g, slot, ILine::r1, e);
      expect_band(bands.r2[j], g, slot, ILine::r2, e);
      expect_band(bands.alpha1_from_deg[j], g, slot, ILine::alpha1, e);
      expect_band(bands.alpha2_from_deg[j], g, slot, ILine::alpha2, e);
    }
  }
}

// Composes the line, noting every put under its column, then checks the raw text and hands it to
// the decoder. Keying by column lets the decoder and the table layouts look up the same wanted
// value without knowing which put it came from.
void check_archive_case(const ArchiveCase& c) {
  ArchiveLine line(c.type, c.station);
  line.set_date(c.date);
  Expected e;
  const BandGroup& group = c.type == 'I' ? ILine::bands : KLine::bands;
  for (const Put& p : c.puts) {
    if (p.slot < 0)
      line.put(*p.field, p.value);
    else
      line.put_band(group, p.slot, *p.field, p.value);
    e[column_of(c, p)] = p.value;
  }
  // These texts lie in columns that the layouts skip, and must not disturb the values around them.
  // For the A line that is columns 27 to 61; the text put at 28 ends at 47.
  for (const auto& [column, text] : c.texts) line.put_text(column, text);
  const std::string text(line.text());
  // An ASSERT returns from this function alone, so the loop in the test goes on with the next
  // case.
  ASSERT_LE(text.size(), static_cast<std::size_t>(kArchiveLineColumns));
  EXPECT_EQ(text.substr(0, 4), "NDBC");
  // The line comes without trailing blanks, so the decoder must also cope with a line that ends
  // before its last fields.
  EXPECT_NE(text.back(), ' ');

  // The date fields zero-padded, after the sign of a negative one.
  for (const ArchiveField& f : DateColumns::all) {
    char padded[16];
    // The width counts the sign as well: in two columns 5 becomes "05" and -7 becomes "-7".
    std::snprintf(padded, sizeof padded, "%0*d", f.width, date_value(c.date, f));
    // Table columns count from 1 and string positions from 0.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(f.column - 1),
                          static_cast<std::size_t>(f.width)),
              padded)
        << f.name << " in\n" << text;
  }
  check_decoder(c, text, e);
}

// ---------------------------------------------------------------------------
// Output files

struct OutputCase {
  const char* name;
  // The same notation goes to LineWriter for writing and to ReadLayout for reading, so a case
  // fails if the two sides disagree on it.
  std::string_view layout;
  std::vector<FieldValue> values;
  std::size_t lines;  // that the values fill
  // Picks write_reals instead of write. The values of such a case must all be reals, since they
  // are turned into a float array first.
  bool as_reals = false;  // written as an array of reals, as the tool does
};

// Makes n evenly spaced values, each computed from its index so that rounding does not build up.
// The second of every three is negated, which exercises the sign column: first 1 and step 1 give
// 1, -2, 3, 4.
std::vector<FieldValue> reals(std::size_t n, float first, float step, float scale = 1.0f) {
  std::vector<FieldValue> v;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = first + step * static_cast<float>(i);
    v.emplace_back((i % 3 == 1 ? -scale : scale) * x);
  }
  return v;
}

std::vector<OutputCase> output_cases() {
  // The first value is the band's frequency and the 144 densities follow it, in the order in which
  // the layout takes them.
  std::vector<FieldValue> band = {0.0325f};
  for (const FieldValue& v : reals(144, 0.0f, 6.9444f)) band.push_back(v);  // up to 999.99
  std::vector<FieldValue> spectrum = reals(35, 0.00001f, 28.57f);          // up to 971.4
  // Just below 1000 floats are about 0.00006 apart, so this literal is 1000 itself. It fills the
  // field with one more digit before the point than the other values have.
  spectrum.back() = 999.99999f;  // prints 1000.00000: the float's value
  // A row may stop before its layout does: the wave rows are given eleven values or fifteen, and
  // take one line either way. The widest cases fill neighbouring fields, so that a column too few
  // or too many shows in the value next to it.
  return {
      {"wave row: an hour", kWaveRowLayout,
       {0, 95, 11, 1, 0, 1.53f, 8.3f, 6.1f, 270.0f, 7.5f, 245.0f}, 1},
      {"wave row: the missing markers", kWaveRowLayout,
       {0, 0, 1, 1, 0, kMissingValue, kMissingValue, kMissingValue, kMissingDirection,
        kMissingValue, kMissingDirection},
       1},
      {"wave row: every field, widest and negative", kWaveRowLayout,
       {-99, 99, 12, 31, 23, 999.99f, 9999.9f, -999.9f, 99999.0f, -999.9f, -9999.0f, 12345.0f,
        0.0f, 99999.99f, -9999.99f},
       1},
      {"full plane header", kFullPlaneHeaderLayout,
       {95110100, 38, 144, 7.5f, 245.0f, 270.0f}, 1},
      {"full plane header: widest and negative", kFullPlaneHeaderLayout,
       {99123123, -9, 999, 99999.9f, -9999.0f, 99999.0f}, 1},
      {"full plane band: a frequency and 144 densities", kFullPlaneBandLayout, band,
       kFullPlaneLinesPerBand, true},
      {"eng grid line", kEngGridLayout, {42, kHalfPlaneDirections}, 1},
      {"eng grid line: widest and negative", kEngGridLayout, {999, -99}, 1},
      {"eng frequencies: 42 model frequencies", kEngFrequencyLayout,
       reals(kMaxModelFrequencies, kModelFrequencyStepHz, kModelFrequencyStepHz, 1.0f), 5,
       true},
      {"eng frequencies: widest", kEngFrequencyLayout, {99.99999f, -9.99999f, 0.00001f}, 1, true},
      {"eng block head", kEngBlockHeadLayout, {95110100, 7.5f, 245.0f, 0.08333f, 0.0f}, 1},
      {"eng block head: widest and negative", kEngBlockHeadLayout,
       {-9999999, 9999.9f, 16777216.0f, 99.99999f, -99.99f}, 1},
      {"eng spectrum: 35 directions", kEngSpectrumLayout, spectrum, kEngLinesPerFrequency, true},
      {"table row", kTableRowLayout,
       {0, -1, 999.0f, 95110100, 12.3456f, 1.53f, 12.5f, 3.3f, 999.0f, 999.0f, 999.0f, 999.0f,
        7.5f, 999.0f, 20, 0, 999.0f, 999.0f, 25.0f},
       1},
      {"table row: widest and negative", kTableRowLayout,
       {999, -99, 9999999.0f, 99999999, -999.9999f, 9999.999f, -999.9999f, 0.0f, 1.0f, 2.0f,
        3.0f, 4.0f, 5.0f, 6.0f, -9999999, 99999999, 999.9999f, -999.9999f, 0.0001f},
       1},
  };
}

// Writes the values, splits the text into lines and walks the fields that ReadLayout places on
// them, taking the next value for each field. Both walks go in layout order, so no column is
// spelled out here.
void check_output_case(const OutputCase& c) {
  testing::SinkCapture capture;
  const LineWriter writer(c.layout);
  if (c.as_reals) {
    std::vector<float> v;
    for (const FieldValue& f : c.values) v.push_back(f.as_real());
    writer.write_reals(capture.sink(), v);
  } else {
    writer.write(capture.sink(), c.values);
  }
  const std::string text = capture.text();
  // Must come before the next check, because back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = testing::split_lines(text);
  ASSERT_EQ(lines.size(), c.lines) << text;

  const ReadLayout layout(c.layout);
  // Runs on across the lines and is not reset per line, since one list of values may fill several
  // lines.
  std::size_t value = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::vector<ReadLayout::Field>& fields = layout.line_fields(k);
    ASSERT_FALSE(fields.empty()) << "line " << k;
    for (const ReadLayout::Field& f : fields) {
      // The last line may be partly filled: 42 frequencies cannot fill five equal lines. Without
      // this stop the index would run past the end of the values.
      if (value == c.values.size()) break;
      const FieldValue& want = c.values[value++];
      const std::string_view field = field_text(lines[k], f.column, f.width);
      SCOPED_TRACE(::testing::Message() << "line " << k << ", columns " << f.column + 1 << "-"
                                        << f.column + f.width << ": \"" << field << "\"");
      // The layout decides how the text is read, and the value must be of the same kind: an
      // integer given to a real field is a mistake in the case.
      if (f.kind == ItemKind::Int) {
        ASSERT_EQ(want.kind(), FieldValue::Kind::Int);
        std::int32_t read = 0;
        ASSERT_TRUE(parse_int_field(field, read));
        EXPECT_EQ(read, want.as_int());
      } else {
        ASSERT_EQ(f.kind, ItemKind::Real);
        ASSERT_EQ(want.kind(), FieldValue::Kind::Real);
        double read = 0;
        // A blank or malformed field is told apart by the result, not by the number, so this must
        // hold before the value is compared.
        ASSERT_EQ(read_real_field(field, read), RealField::Number);
        const double written = want.as_real();
        // Half a unit of the last printed decimal, and the decimal's own
        // conversion to binary.
        const double half_unit = 0.5 * std::pow(10.0, -f.decimals);
        // With two decimals half_unit is 0.005. The factor just above 1 lets through a value that
        // was rounded from exactly halfway.
        EXPECT_NEAR(read, written, half_unit * (1 + 1e-9) + 1e-12 * std::fabs(written));
      }
    }
  }
  // The loops check what the lines hold; this notices values that found no field at all.
  EXPECT_EQ(value, c.values.size()) << "values not read back";
}

// ---------------------------------------------------------------------------

TEST(RoundTrip, EveryLayoutReadsBackWhatWasWritten) {
  // The trace puts the case's name into every failure reported from the helpers, which would
  // otherwise show just their own lines.
  for (const ArchiveCase& c : archive_cases()) {
    SCOPED_TRACE(c.name);
    check_archive_case(c);
  }
  for (const OutputCase& c : output_cases()) {
    SCOPED_TRACE(c.name);
    check_output_case(c);
  }
}

// The read layouts derived from the tables, against the layouts of the
// archive's documentation (tail layouts start at column 17, the band
// layouts at the first band group).
TEST(ArchiveNotation, TablesGiveTheDocumentedLayouts) {
  // The texts must agree to the letter, so like neighbours have to be merged (5I2) and gaps
  // written as skips. In the envelope 9X, A1, I5 and 1X take 16 columns, which puts the tail at
  // 17. In the A line the date ends at column 26, and 35X puts the band count at 62.
  const struct {
    const char* name;
    std::string derived;
    const char* documented;
  } cases[] = {
      {"envelope", layout_notation(Envelope::read, 1), "(9X,A1,I5,1X,A104)"},
      {"A", layout_notation(ALine::read, kTailColumn), "(5I2,35X,I3)"},
      {"B", layout_notation(BLine::read, kTailColumn),
       "(5I2,I3,2I4,I5,2I4,14X,3I3,I4,2X,I4,10X,I3,6X,I4)"},
      {"I", layout_notation(ILine::read, kTailColumn), "(5I2,I1,A104)"},
      {"K", layout_notation(KLine::read, kTailColumn), "(5I2,7X,I1,A104)"},
      {"I bands", band_notation(ILine::bands), "(3(I4,4X,4I4,I6))"},
      {"K bands", band_notation(KLine::bands), "(5(I4,5X,I8))"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.derived, c.documented) << c.name;
}

}  // namespace
}  // namespace buoyspec
