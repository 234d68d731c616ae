// The set assembler fed line sequences: which line completes a set, which
// stops the run, and what the completed sets hold.
#include "archive/set_assembler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/line_decoder.hpp"
#include "formats/archive_line_writer.hpp"

namespace buoyspec {
namespace {

constexpr int kStation = 46042;

DateFields at(int hh, int mn = 0) { return {95, 11, 1, hh, mn}; }

std::string a_line(int hh, int bands) {
  ArchiveLine l('A', kStation);
  l.set_date(at(hh));
  l.put(ALine::band_count, bands);
  return std::string(l.text());
}

std::string b_line(int hh) {
  ArchiveLine l('B', kStation);
  l.set_date(at(hh));
  return std::string(l.text());
}

// An 'I' line of `count` bands numbered from `first` (1-based): band j has
// the frequency 0.004 j Hz, r1 = j / 100 and alpha1 = j degrees.
std::string i_line(int hh, int first, int count) {
  ArchiveLine l('I', kStation);
  l.set_date(at(hh));
  l.put(ILine::band_count, count);
  for (int g = 0; g < count; ++g) {
    const int j = first + g;
    l.put_band(ILine::bands, g, ILine::freq, 40 * j);
    l.put_band(ILine::bands, g, ILine::r1, j);
    l.put_band(ILine::bands, g, ILine::r2, 2 * j);
    l.put_band(ILine::bands, g, ILine::alpha1, 10 * j);
    l.put_band(ILine::bands, g, ILine::alpha2, 20 * j);
    l.put_band(ILine::bands, g, ILine::energy, 1000);
  }
  return std::string(l.text());
}

std::string k_line(int hh, int first, int count) {
  ArchiveLine l('K', kStation);
  l.set_date(at(hh));
  l.put(KLine::band_count, count);
  for (int g = 0; g < count; ++g) {
    l.put_band(KLine::bands, g, KLine::freq, 40 * (first + g));
    l.put_band(KLine::bands, g, KLine::energy, 200000);
  }
  return std::string(l.text());
}

// The 'I' (or 'K') lines of one hour for bands 1 .. bands, 3 (5) a line.
void add_i_lines(std::vector<std::string>& lines, int hh, int bands) {
  for (int first = 1; first <= bands; first += 3) lines.push_back(i_line(hh, first, std::min(3, bands - first + 1)));
}
void add_k_lines(std::vector<std::string>& lines, int hh, int bands) {
  for (int first = 1; first <= bands; first += 5) lines.push_back(k_line(hh, first, std::min(5, bands - first + 1)));
}

// What happened to each line, as one letter: '.' nothing, 'B' a 'B' line to
// handle, 'S' a completed set, 'C' a conflict, 'E' the end of the window.
struct Fed {
  std::string steps;
  std::vector<CompletedSet> sets;
  std::string conflict;  // text of the conflict, if any
};

Fed feed(const std::vector<std::string>& lines, const Window& window = {0, 99999999, 1},
         BandSet* last_bands = nullptr) {
  LineDecoder decoder;
  SetAssembler assembler(window, decoder);
  Fed fed;
  long number = 0;
  for (const std::string& text : lines) {
    const TextOrigin origin{"fixture", ++number, 1};
    const EnvelopeRecord e = decoder.envelope(text, origin);
    Step step;
    switch (e.type) {
      case 'A': step = assembler.on_a_line(decoder.a_tail(e.tail, origin)); break;
      case 'B': step = assembler.on_b_line(decoder.b_tail(e.tail, origin)); break;
      case 'I': step = assembler.on_i_line(decoder.i_tail(e.tail, origin), origin); break;
      case 'K': step = assembler.on_k_line(decoder.k_tail(e.tail, origin), origin); break;
    }
    switch (step.kind) {
      case Step::Kind::Nothing: fed.steps += '.'; break;
      case Step::Kind::HandleMetLine:
        fed.steps += 'B';
        assembler.open_hour();  // as after a handled 'B' line
        break;
      case Step::Kind::SetComplete:
        fed.steps += 'S';
        fed.sets.push_back(step.set);
        break;
      case Step::Kind::Conflict:
        fed.steps += 'C';
        fed.conflict = std::string(step.conflict.text);
        return fed;
      case Step::Kind::EndOfWindow:
        fed.steps += 'E';
        return fed;
    }
  }
  if (last_bands) *last_bands = assembler.bands();
  return fed;
}

// One regular hour: 'A', 'B', the 'I' lines, then the 'K' lines.
std::vector<std::string> hour(int hh, int bands, bool with_i = true, bool with_k = true) {
  std::vector<std::string> lines = {a_line(hh, bands), b_line(hh)};
  if (with_i) add_i_lines(lines, hh, bands);
  if (with_k) add_k_lines(lines, hh, bands);
  return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct SequenceCase {
  const char* name;
  std::vector<std::string> lines;
  std::string steps;
  std::vector<int> set_bands;  // band count of each completed set
  std::string conflict = "";
};

TEST(SetAssembler, LineSequences) {
  // 99 bands from 'I' lines of three are the most a set holds; one more
  // stops the run before the line is stored.
  std::vector<std::string> full = {a_line(0, 99), b_line(0)};
  add_i_lines(full, 0, 99);
  std::vector<std::string> one_more = full;
  one_more.push_back(i_line(0, 100, 1));
  add_k_lines(full, 0, 99);
  // 100 'K' bands of the set's stamp.
  std::vector<std::string> k_over = {a_line(0, 100), b_line(0), i_line(0, 1, 1)};
  for (int first = 1; first <= 100; first += 5) k_over.push_back(k_line(0, first, 5));
  const std::string dots33(33, '.');

  const SequenceCase cases[] = {
      {"'K' lines complete each hour", hour(0, 5) + hour(1, 5), ".B..S.B..S", {5, 5}},
      {"99 'I' bands and 99 'K' bands make a set", full, ".B" + dots33 + std::string(19, '.') + "S",
       {99}},
      {"a 100th 'I' band is a conflict", one_more, ".B" + dots33 + "C", {},
       "icount2 > 99 (conflict)"},
      {"a 100th 'K' band of the set's stamp is a conflict", k_over,
       ".B." + std::string(19, '.') + "C", {}, "icount4 > 99 (conflict)"},
      {"the next 'A' line completes an hour without 'K' lines, then 'I' lines do",
       hour(0, 4, true, false) + hour(1, 4, true, false) + hour(2, 4, true, false),
       ".B..SB.S.B.S", {4, 4, 4}},
      {"in 'I'-only mode a longer hour completes at the first band count",
       hour(0, 3, true, false) + hour(1, 3, true, false) + hour(2, 6, true, false),
       ".B.SBS.BS.", {3, 3, 3}},
      {"in 'I'-only mode a count stepping over the first one completes nothing",
       hour(0, 2, true, false) + std::vector<std::string>{a_line(1, 3), b_line(1), i_line(1, 1, 3)},
       ".B.SB.", {2}},
      {"a single hour without 'K' lines gives no set", hour(0, 3, true, false), ".B.", {}},
      {"a 'B' line before any 'A' line", {b_line(0)}, "C", {}, "id0, idi (conflict) = "},
      {"an 'I' line of another hour than the 'B' line",
       {a_line(0, 3), b_line(0), i_line(1, 1, 3)}, ".BC", {}, "istamp, idi (conflict) = "},
      {"'K' lines of another stamp count on, so the set overshoots",
       {a_line(0, 5), b_line(0), i_line(0, 1, 3), k_line(1, 1, 2), k_line(0, 3, 5)}, ".B...", {}},
      {"'K' lines before the first 'A' line complete nothing",
       {k_line(0, 1, 5)}, ".", {}},
      {"after a set, more 'K' lines of its stamp complete nothing",
       hour(0, 5) + std::vector<std::string>{k_line(0, 1, 5)}, ".B..S.", {5}},
      {"a 'K' line with no band count completes the same set again",
       hour(0, 5) + std::vector<std::string>{k_line(0, 6, 0)}, ".B..SS", {5, 5}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Fed fed = feed(c.lines);
    EXPECT_EQ(fed.steps, c.steps);
    EXPECT_EQ(fed.conflict, c.conflict);
    std::vector<int> bands;
    for (const CompletedSet& s : fed.sets) bands.push_back(s.band_count);
    EXPECT_EQ(bands, c.set_bands);
  }
}

TEST(SetAssembler, WindowAndInterval) {
  struct Case {
    const char* name;
    Window window;
    std::string steps;
    std::vector<std::int32_t> stamps;
  } cases[] = {
      {"every hour", {0, 99999999, 1}, ".B.S.B.S.B.S.B.S", {95110100, 95110101, 95110102, 95110103}},
      {"from hour 1: earlier lines are passed over", {95110101, 99999999, 1},
       "....." "B.S.B.S.B.S", {95110101, 95110102, 95110103}},
      {"to hour 1: the first line beyond ends the run", {0, 95110101, 1}, ".B.S.B.S.E",
       {95110100, 95110101}},
      {"every second hour", {0, 99999999, 2}, ".B.S.....B.S....", {95110100, 95110102}},
      {"an interval of 24 or more keeps hour 0 only", {0, 99999999, 25},
       ".B.S" + std::string(12, '.'), {95110100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    for (int hh = 0; hh < 4; ++hh) lines = lines + hour(hh, 2);
    const Fed fed = feed(lines, c.window);
    EXPECT_EQ(fed.steps, c.steps);
    std::vector<std::int32_t> stamps;
    for (const CompletedSet& s : fed.sets) stamps.push_back(s.stamp);
    EXPECT_EQ(stamps, c.stamps);
  }
}

TEST(SetAssembler, BandsWithoutDirectionsTakeTheLastIBand) {
  struct Case {
    const char* name;
    int i_bands;
    float r1, alpha1;  // expected in bands i_bands+1 .. 5
  } cases[] = {
      {"one 'I' band", 1, 0.01f, 1.0f},
      {"three 'I' bands", 3, 0.03f, 3.0f},
      {"an 'I' line without bands: zeros", 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {a_line(0, 5), b_line(0)};
    if (c.i_bands == 0) lines.push_back(i_line(0, 1, 0));  // the stamp, no band
    add_i_lines(lines, 0, c.i_bands);
    add_k_lines(lines, 0, 5);
    BandSet bands;
    const Fed fed = feed(lines, {0, 99999999, 1}, &bands);
    ASSERT_EQ(fed.sets.size(), 1u);
    for (int j = c.i_bands + 1; j <= 5; ++j) {
      EXPECT_EQ(bands.r1[j], c.r1) << j;
      EXPECT_EQ(bands.alpha1_from_deg[j], c.alpha1) << j;
    }
    // Bands that have 'I' data keep their own.
    if (c.i_bands >= 1) {
      EXPECT_EQ(bands.r1[1], 0.01f);
    }
  }
}

TEST(SetAssembler, ASetCompletedByAnALineCarriesTheDateOfTheLineBefore) {
  // The 'A' line keeps its date apart: the set (and the *.dat row) is
  // dated by the last 'I' line, hour 0, and carries the 'I' stamp.
  const Fed fed = feed(hour(0, 2, true, false) + std::vector<std::string>{a_line(1, 2)});
  ASSERT_EQ(fed.sets.size(), 1u);
  EXPECT_EQ(fed.sets[0].stamp, 95110100);
  EXPECT_EQ(fed.sets[0].date.hh, 0);
}

}  // namespace
}  // namespace buoyspec
