// An hour's bands as 'I' and 'K' lines, read back with the tool's own line
// decoder: how the bands fall onto lines, every value in its slot, and the
// lines of each kind left out on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/line_decoder.hpp"
#include "formats/band_lines.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

// Band b of a test hour: every value different, the widest the fields take
// in the last band of 99.
LineBand band(int b) {
  // For b up to 98 the remainder b % 101 is b itself, so r1 and r2 run in opposite directions and
  // swapped fields show up. Band 97 has freq 9800; band 98 takes 9999 instead of 9900, and its
  // energies fill six and eight digits.
  LineBand l;
  l.freq = b == 98 ? 9999 : 100 + 100 * b;
  l.r1 = b % 101;
  l.r2 = 100 - b % 101;
  l.alpha1 = 3599 - 7 * b;
  l.alpha2 = 11 * b;
  l.energy_i = b == 98 ? 999999 : 1000 + b;
  l.energy_k = b == 98 ? 99999999 : 100000 + 3 * b;
  return l;
}

struct Decoded {
  std::string types;                    // one letter a line
  std::vector<int> i_counts, k_counts;  // bands on each line
  int i_bands = 0, k_bands = 0;
  // Filled from slot 1, not 0: decode stores the first band of a kind at its running count plus
  // one.
  BandSet i, k;
  bool envelopes_agree = true;  // station and date of every line
};

Decoded decode(const std::string& text, const DateFields& date) {
  const LineDecoder decoder;
  Decoded d;
  long number = 0;
  for (const std::string& line : testing::split_lines(text)) {
    const TextOrigin origin{"lines", ++number, 1};
    const EnvelopeRecord e = decoder.envelope(line, origin);
    d.types += e.type;
    const DateFields written = decoder.date_fields(e.tail, origin);
    // Once false it stays false, so one line with a wrong station or date is enough to fail the
    // check.
    d.envelopes_agree = d.envelopes_agree && e.station == 41010 && written.yy == date.yy &&
                        written.mm == date.mm && written.dd == date.dd &&
                        written.hh == date.hh && written.mn == date.mn;
    if (e.type == 'I') {
      const SpectralTail t = decoder.i_tail(e.tail, origin);
      // The first slot comes from the count before this line is added, so i_bands may only grow
      // after the store. With counts 3 and 2 the lines start at slots 1 and 4.
      decoder.store_i_bands(t.band_text, origin, t.band_count, d.i_bands + 1, d.i);
      d.i_counts.push_back(t.band_count);
      d.i_bands += t.band_count;
    } else {
      const SpectralTail t = decoder.k_tail(e.tail, origin);
      decoder.store_k_bands(t.band_text, origin, t.band_count, d.k_bands + 1, d.k);
      d.k_counts.push_back(t.band_count);
      d.k_bands += t.band_count;
    }
  }
  return d;
}

struct LinesCase {
  int bands;
  BandLineKinds kinds;
  const char* types;
  std::vector<int> i_counts, k_counts;
};

TEST(BandLines, ThreeBandsAnILineFiveAKLineTheRestOnTheLast) {
  const LinesCase cases[] = {
      {0, {}, "", {}, {}},
      {1, {}, "IK", {1}, {1}},
      {3, {}, "IK", {3}, {3}},
      {5, {}, "IIK", {3, 2}, {5}},
      {7, {}, "IIIKK", {3, 3, 1}, {5, 2}},
      {15, {}, "IIIIIKKK", {3, 3, 3, 3, 3}, {5, 5, 5}},
      {7, {true, false}, "III", {3, 3, 1}, {}},
      {7, {false, true}, "KK", {}, {5, 2}},
      {7, {false, false}, "", {}, {}},
  };
  const DateFields date{19, 2, 6, 0, 40};
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bands) + " bands, I " + std::to_string(c.kinds.i_lines) +
                 ", K " + std::to_string(c.kinds.k_lines));
    std::vector<LineBand> bands;
    for (int b = 0; b < c.bands; ++b) bands.push_back(band(b));
    // Text already in the string must survive: the lines are appended after these 5 characters,
    // which are cut off again before decoding.
    std::string text = "kept\n";
    append_band_lines(41010, date, bands, c.kinds, text);
    ASSERT_EQ(text.substr(0, 5), "kept\n");
    const Decoded d = decode(text.substr(5), date);
    EXPECT_EQ(d.types, c.types);
    EXPECT_EQ(d.i_counts, c.i_counts);
    EXPECT_EQ(d.k_counts, c.k_counts);
    EXPECT_TRUE(d.envelopes_agree);
  }
}

TEST(BandLines, EveryValueInItsSlot) {
  std::vector<LineBand> bands;
  for (int b = 0; b < 99; ++b) bands.push_back(band(b));
  const DateFields date{0, 12, 31, 23, 59};
  std::string text;
  append_band_lines(41010, date, bands, {}, text);
  const Decoded d = decode(text, date);
  ASSERT_EQ(d.i_bands, 99);
  ASSERT_EQ(d.k_bands, 99);
  for (int b = 0; b < 99; ++b) {
    SCOPED_TRACE(b);
    const LineBand& l = bands[static_cast<std::size_t>(b)];
    // Bands count from 0 in the vector, slots from 1 in the decoded sets.
    const auto s = static_cast<std::size_t>(b + 1);
    EXPECT_FLOAT_EQ(d.i.freq_hz[s], static_cast<float>(l.freq / 1e4));
    EXPECT_FLOAT_EQ(d.i.r1[s], static_cast<float>(l.r1 / 1e2));
    EXPECT_FLOAT_EQ(d.i.r2[s], static_cast<float>(l.r2 / 1e2));
    EXPECT_FLOAT_EQ(d.i.alpha1_from_deg[s], static_cast<float>(l.alpha1 / 1e1));
    EXPECT_FLOAT_EQ(d.i.alpha2_from_deg[s], static_cast<float>(l.alpha2 / 1e1));
    EXPECT_FLOAT_EQ(d.i.energy_m2_hz[s], static_cast<float>(l.energy_i / 1e3));
    EXPECT_FLOAT_EQ(d.k.freq_hz[s], static_cast<float>(l.freq / 1e4));
    EXPECT_FLOAT_EQ(d.k.energy_m2_hz[s], static_cast<float>(l.energy_k / 1e5));
  }
}

TEST(BandLines, AValueBeyondItsFieldIsAProgrammingError) {
  LineBand wide = band(0);
  // One more than the widest energy_k that the test above writes, and nine digits instead of
  // eight. The other fields keep values that fit, so only this one can cause the throw.
  wide.energy_k = 100000000;
  std::string text;
  const std::vector<LineBand> bands = {band(1), wide};
  EXPECT_THROW(append_band_lines(41010, {19, 2, 6, 0, 40}, bands, {}, text), std::logic_error);
}

}  // namespace
}  // namespace buoyspec
