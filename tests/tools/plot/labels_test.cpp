// Where the polar picture puts its words: no label over another, over an
// arrow or over the data; every text readable and inside the picture at
// every width; the legend naming only what is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "grid_frame.hpp"
#include "netcdf_spectra.hpp"
#include "plot_fixtures.hpp"
#include "spectra.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace bp = buoyspec::plot;
namespace fs = std::filesystem;
const std::string kPlot = BUOYSPEC_PLOT_EXE;

// The shorter way round between two directions. Bearings 350 and 10 differ by 340, which is more
// than 180, so the result is 20; it is never above 180.
double angle_gap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// The density of the cell under a pixel as a fraction of the set's peak,
// looked up the plain way: the band whose half-way bounds hold the
// frequency of the radius, the direction nearest the angle within half a
// column; 0 outside every cell.
double fraction_under(const bp::PolarSpectrum& s, const PolarFrame& f, double x, double y) {
  // Offsets from the centre of the circle in picture pixels, where y grows downwards, so a pixel
  // above the centre has a negative dy.
  const double dx = x - f.cx, dy = y - f.cy, r = std::hypot(dx, dy);
  if (r > f.radius || s.freq.empty()) return 0;
  // Frequency grows linearly with the radius and reaches fmax at the rim: with fmax 0.5 and a
  // radius of 200, a pixel 100 from the centre is at 0.25 Hz.
  const double freq = r / f.radius * f.fmax;
  const std::size_t n = s.freq.size();
  // The value n stands for "in no band" and is tested after the loop.
  std::size_t row = n;
  for (std::size_t i = 0; i < n; ++i) {
    // An end band has a neighbour on one side only and reaches as far out as half the gap to it.
    // Frequencies 0.10, 0.12 and 0.16 give the bands 0.09-0.11, 0.11-0.14 and 0.14-0.18. A single
    // frequency has no gap to halve and gets a tenth of itself on each side.
    const double lo = i == 0 ? s.freq[0] - (n > 1 ? (s.freq[1] - s.freq[0]) / 2 : 0.1 * s.freq[0])
                             : (s.freq[i - 1] + s.freq[i]) / 2;
    const double hi = i + 1 == n ? s.freq[i] + (n > 1 ? (s.freq[i] - s.freq[i - 1]) / 2 : 0.1 * s.freq[0])
                                 : (s.freq[i] + s.freq[i + 1]) / 2;
    // The upper bound is left out, so a frequency on a shared bound belongs to the upper band
    // alone.
    if (freq >= lo && freq < hi) row = i;
  }
  if (row == n) return 0;
  // With dx first and dy negated, the angle runs clockwise from the top of the picture: a pixel
  // straight to the right gives 90. One straight to the left gives -90, which the added turn and
  // the fmod bring to 270.
  const double from = std::fmod(std::atan2(dx, -dy) * 180 / std::numbers::pi + 360, 360);
  double best = 1e9;
  std::size_t col = 0;
  for (std::size_t k = 0; k < s.from_compass.size(); ++k)
    if (angle_gap(from, s.from_compass[k]) < best) {
      best = angle_gap(from, s.from_compass[k]);
      col = k;
    }
  // Needed for sets whose directions do not go all the way round: the nearest column may lie far
  // off, and its density is not what is drawn here. With no columns at all, best is still 1e9 and
  // the function returns before col is used.
  if (best > s.bin_width / 2) return 0;
  return s.at(row, col) / s.peak_density();
}

struct LabelCase {
  std::string what;
  // Writes the file into the directory and returns the plotter's arguments
  // (file first) and a reader of the set drawn.
  std::function<std::vector<std::string>(const Scratch&)> prepare;
  // Reads the same file in the test itself, so the densities looked up do not come from the
  // plotter's own report.
  std::function<std::unique_ptr<bp::SpectrumReader>(const fs::path&)> open;
  // Year, month, day and hour in two digits each: 19020818 is 18 h on 8 February 2019. It picks
  // the set for both the plotter and the reader.
  std::int32_t stamp;
  int width;
};
// GoogleTest calls this to show the parameter in its messages; the width tells apart cases that
// share a name.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.what << " at " << c.width << " px"; }

// ---- the cases ---------------------------------------------------------------

std::vector<std::string> copy_41010(const Scratch& dir, const char* name) {
  fs::copy_file(buoy_41010() / name, dir / name);
  return {name};
}

std::unique_ptr<bp::SpectrumReader> open_2d(const fs::path& p) { return bp::open_full_2d(p); }

// Energy from the north-east, with the wind just beside it: both arrows
// cross the band of the NE label.
std::vector<std::string> arrows_at_ne(const Scratch& dir) {
  Set2dFixture s = empty_2d_set(95110100);
  add_2d_peak(s, 45, 0.12, 10);
  // Wind from 50 and waves from 40 lie five degrees either side of north-east at 45, so a label
  // left in its usual place would meet both arrows.
  s.wind_from_compass = 50;
  s.wave_from_compass = 40;
  dir.write("ne", write_2d({s}));
  return {"ne"};
}

// Energy at every direction at 0.10-0.14 Hz and from the land side: the
// ring labels and LAND have to find room elsewhere or stay out.
std::vector<std::string> energy_all_round(const Scratch& dir) {
  Set2dFixture s = empty_2d_set(95110100);
  for (double from = 0; from < 360; from += 30) add_2d_peak(s, from, 0.12, 5);
  add_2d_peak(s, 70, 0.3, 8);
  dir.write("round", write_2d({s}));
  return {"round", "--shore", "340"};
}

std::vector<std::string> netcdf_peak(const Scratch& dir) {
  write_netcdf(dir / "x.nc", netcdf_with_peaks(seconds_since_1970(2019, 2, 8, 18), {{255, 0.1}}));
  return {"x.nc"};
}

const LabelCase kCases[] = {
    {"41010 2-D", [](const Scratch& d) { return copy_41010(d, "41010.2d"); }, open_2d, 19020818, 400},
    {"41010 2-D", [](const Scratch& d) { return copy_41010(d, "41010.2d"); }, open_2d, 19020818, 500},
    {"41010 2-D", [](const Scratch& d) { return copy_41010(d, "41010.2d"); }, open_2d, 19020818, 1000},
    {"41010 2-D", [](const Scratch& d) { return copy_41010(d, "41010.2d"); }, open_2d, 19020818, 1600},
    {"41010 eng",
     [](const Scratch& d) {
       // The angle given to --shore has to equal the one given to GridFrame below; otherwise the
       // test would look up cells turned away from those drawn.
       auto a = copy_41010(d, "41010.eng");
       a.insert(a.end(), {"--shore", "140"});
       return a;
     },
     [](const fs::path& p) { return bp::open_half_plane(p, bp::GridFrame(140), bp::WindFrame::Grid); },
     19020818, 500},
    {"41010 eng log",
     [](const Scratch& d) {
       // The --log option changes the plotter's run only: fraction_under still compares plain
       // densities, so the limit under a label is the same as in the linear cases.
       auto a = copy_41010(d, "41010.eng");
       a.insert(a.end(), {"--shore", "140", "--log"});
       return a;
     },
     [](const fs::path& p) { return bp::open_half_plane(p, bp::GridFrame(140), bp::WindFrame::Grid); },
     19020818, 1000},
    {"arrows at NE", arrows_at_ne, open_2d, 95110100, 1000},
    {"arrows at NE", arrows_at_ne, open_2d, 95110100, 400},
    {"energy all round, land shaded", energy_all_round, open_2d, 95110100, 1000},
    {"NetCDF", netcdf_peak, [](const fs::path& p) { return bp::open_netcdf(p); }, 19020818, 700},
};

class PolarLabels : public ::testing::TestWithParam<LabelCase> {};

// The plotter reports its frame, texts and marks on standard output under --verbose. The test
// checks these boxes against each other, against densities it reads from the input itself, and
// against the pixels of the finished PNG.
TEST_P(PolarLabels, NoLabelCoversAnotherAnArrowOrTheData) {
  const LabelCase& c = GetParam();
  Scratch dir;
  std::vector<std::string> args = c.prepare(dir);
  // Copied before the options are appended, because the insert may move the strings and leave a
  // reference dangling.
  const std::string file = args.front();
  char stamp[16];
  // Padded with zeros to eight digits, so a year such as 2005 keeps its leading 0.
  std::snprintf(stamp, sizeof stamp, "%08d", c.stamp);
  args.insert(args.end(), {"-o", "out.png", "--verbose", "--time", stamp, "--width",
                           std::to_string(c.width)});
  const ToolResult r = run_program(kPlot, args, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const PolarFrame frame = parse_polar_frame(r.out);
  const Drawing d = parse_drawing(r.out);
  ASSERT_TRUE(frame.ok);
  ASSERT_EQ(d.width, c.width);
  const Png png(dir / "out.png");
  // The reported boxes are used below as pixel positions in the PNG, which holds only if both have
  // the same size.
  ASSERT_EQ(png.width(), d.width);
  ASSERT_EQ(png.height(), d.height);

  auto reader = c.open(dir / file);
  bp::PolarSpectrum set;
  bool found = false;
  while (!found && reader->next(set)) found = set.stamp == c.stamp;
  // The loop tests found before it reads on, so set still holds the wanted hour here and is not
  // overwritten by the next one.
  ASSERT_TRUE(found);

  // Without a least number of texts, a report that parsed to nothing would pass the loop below
  // unchecked.
  ASSERT_GE(d.texts.size(), 20u);
  // All eight points must be there, so one that is in the way has to be moved, not dropped. Ring
  // labels may be left out as long as three remain.
  for (const char* point : {"N", "NE", "E", "SE", "S", "SW", "W", "NW"})
    EXPECT_TRUE(d.has_text(point)) << point << " not drawn";
  EXPECT_GE(d.with_role("ring").size(), 3u);
  for (std::size_t i = 0; i < d.texts.size(); ++i) {
    const DrawnText& t = d.texts[i];
    SCOPED_TRACE(t.role + " '" + t.text + "'");
    EXPECT_GE(t.px, 9.0) << "too small to read";
    EXPECT_TRUE(t.x0 >= 0 && t.y0 >= 0 && t.x1 <= d.width && t.y1 <= d.height) << "off the picture";
    // Starting at i + 1 tests each pair once and never a text against itself.
    for (std::size_t j = i + 1; j < d.texts.size(); ++j)
      EXPECT_FALSE(boxes_overlap(t, d.texts[j])) << "over " << d.texts[j].role << " '"
                                                  << d.texts[j].text << "'";
    for (const DrawnMark& m : d.marks) EXPECT_FALSE(mark_touches(m, t)) << "under the " << m.role;
    // The data under the label, at every pixel inside its box.
    double worst = 0;
    // Samples pixel centres and leaves out the box's edge: a box from 10.2 to 20 is sampled from
    // 11.5 to 18.5.
    for (double y = std::ceil(t.y0) + 0.5; y < t.y1 - 0.5; y += 1)
      for (double x = std::ceil(t.x0) + 0.5; x < t.x1 - 0.5; x += 1)
        worst = std::max(worst, fraction_under(set, frame, x, y));
    // Faint energy under a label is accepted, up to a twentieth of the set's peak.
    EXPECT_LT(worst, 0.05) << "over a cell of " << worst << " of the peak";
    // The box is where the text is: some ink inside it.
    int ink = 0;
    for (int y = static_cast<int>(t.y0); y < t.y1; ++y)
      for (int x = static_cast<int>(t.x0); x < t.x1; ++x) {
        const Pixel p = png.at(x, y);
        // A pixel counts as ink when even its brightest channel is below 170, so a pale or a
        // strongly coloured background does not count.
        ink += std::max({p.r, p.g, p.b}) < 170;
      }
    EXPECT_GT(ink, 3) << "no text in its box";
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PolarLabels, ::testing::ValuesIn(kCases));

// On the 41010 picture every ring gets its label, all along one spoke.
TEST(PolarRingLabels, AllRingsAlongOneSpokeOn41010) {
  Scratch dir;
  copy_41010(dir, "41010.2d");
  const ToolResult r =
      run_program(kPlot, {"41010.2d", "-o", "out.png", "--verbose", "--time", "19020818"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const PolarFrame f = parse_polar_frame(r.out);
  const Drawing d = parse_drawing(r.out);
  const auto rings = d.with_role("ring");
  ASSERT_EQ(rings.size(), 10u);  // 0.05 .. 0.50 Hz
  // The spoke through the outermost label; every label holds the point
  // where its ring crosses it.
  const DrawnText& outer = *rings.back();
  // The middle of the outermost label relative to the circle's centre; its direction sets the
  // spoke that the other labels are held to.
  const double ox = (outer.x0 + outer.x1) / 2 - f.cx, oy = (outer.y0 + outer.y1) / 2 - f.cy;
  const double spoke = std::atan2(ox, -oy);
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const double hz = 0.05 * static_cast<double>(i + 1);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f Hz", hz);
    // Tests the beginning only, so a label may carry more text after its frequency. It also fixes
    // the order of rings: the innermost, 0.05 Hz, comes first.
    EXPECT_EQ(rings[i]->text.rfind(text, 0), 0u) << rings[i]->text;
    // The reverse of the step from radius to frequency in fraction_under.
    const double r = hz / f.fmax * f.radius;
    const double x = f.cx + r * std::sin(spoke), y = f.cy - r * std::cos(spoke);
    EXPECT_TRUE(x > rings[i]->x0 && x < rings[i]->x1 && y > rings[i]->y0 && y < rings[i]->y1)
        << rings[i]->text << " is not on its ring along the spoke";
  }
}

// ---- the legend names what is drawn ------------------------------------------

struct LegendCase {
  const char* what;
  std::function<std::vector<std::string>(const Scratch&)> prepare;
  std::vector<std::string> entries;  // the legend, in order
  bool note;                         // the wind-frame note on standard error
};
void PrintTo(const LegendCase& c, std::ostream* os) { *os << c.what; }

class PolarLegend : public ::testing::TestWithParam<LegendCase> {};

// The whole list is compared, so an extra, a lost or a reordered entry fails. The note is checked
// both ways: it must appear when expected and be absent otherwise.
TEST_P(PolarLegend, ListsOnlyWhatThePictureShows) {
  const LegendCase& c = GetParam();
  Scratch dir;
  std::vector<std::string> args = c.prepare(dir);
  args.insert(args.end(), {"-o", "out.png", "--verbose"});
  const ToolResult r = run_program(kPlot, args, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const Drawing d = parse_drawing(r.out);
  std::vector<std::string> legend;
  for (const DrawnText* t : d.with_role("legend")) legend.push_back(t->text);
  EXPECT_EQ(legend, c.entries);
  EXPECT_EQ(r.err.find("read as grid angles") != std::string::npos, c.note) << r.err;
}

// The direction goes into the file as given. The cases expect 45 to be drawn with the note that it
// was read as a grid angle, -42 without it, and a speed of 99 to give no wind entry.
std::vector<std::string> eng_with_wind(const Scratch& dir, double speed, double written) {
  // The block is made for the same 30 frequencies, and this one list serves both the peak and the
  // file's header.
  const auto freq = model_frequencies(30);
  EngBlockFixture b = empty_eng_block(95110100, 30);
  add_eng_peak(b, freq, 0, 0.1, 5);
  b.wind_speed = speed;
  b.wind_written_deg = written;
  dir.write("half", write_eng(freq, {b}));
  return {"half", "--shore", "340"};
}

// Only the speed varies between the cases: 7.2 is expected to give a wind entry, 99 none.
std::vector<std::string> full_2d_with_wind(const Scratch& dir, double speed) {
  Set2dFixture s = empty_2d_set(95110100);
  add_2d_peak(s, 250, 0.1, 10);
  s.wind_speed = speed;
  dir.write("spec2d", write_2d({s}));
  return {"spec2d"};
}

// The land entry is expected just where --shore is given, and the buoy's direction just for the
// 2-D files.
INSTANTIATE_TEST_SUITE_P(
    Entries, PolarLegend,
    ::testing::Values(
        LegendCase{"41010 2-D, no wind",
                   [](const Scratch& d) {
                     auto a = copy_41010(d, "41010.2d");
                     a.insert(a.end(), {"--time", "19020818"});
                     return a;
                   },
                   {"mean wave direction", "buoy's wave direction"}, false},
        LegendCase{"41010 eng, no wind",
                   [](const Scratch& d) {
                     auto a = copy_41010(d, "41010.eng");
                     a.insert(a.end(), {"--shore", "140"});
                     return a;
                   },
                   {"mean wave direction", "land side of the coast"}, false},
        LegendCase{"eng, wind the file cannot place",
                   [](const Scratch& d) { return eng_with_wind(d, 7.2, 45); },
                   {"mean wave direction", "wind (read as grid angle)", "land side of the coast"},
                   true},
        LegendCase{"eng, wind in the grid frame",
                   [](const Scratch& d) { return eng_with_wind(d, 7.2, -42); },
                   {"mean wave direction", "wind direction", "land side of the coast"}, false},
        LegendCase{"eng, speed 99", [](const Scratch& d) { return eng_with_wind(d, 99, 45); },
                   {"mean wave direction", "land side of the coast"}, false},
        LegendCase{"2-D with wind", [](const Scratch& d) { return full_2d_with_wind(d, 7.2); },
                   {"mean wave direction", "wind direction", "buoy's wave direction"}, false},
        LegendCase{"2-D without wind", [](const Scratch& d) { return full_2d_with_wind(d, 99); },
                   {"mean wave direction", "buoy's wave direction"}, false}),
    [](const ::testing::TestParamInfo<LegendCase>& info) {
      // GoogleTest does not accept spaces or punctuation in a test's name: "41010 2-D, no wind"
      // becomes 41010_2_D__no_wind. Names must still differ after this change.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The title says there is no wind instead of "wind missing".
TEST(PolarTitle, SaysWhenThereIsNoWind) {
  Scratch dir;
  std::vector<std::string> args = full_2d_with_wind(dir, 99);
  args.insert(args.end(), {"-o", "out.png", "--verbose"});
  const ToolResult r = run_program(kPlot, args, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const Drawing d = parse_drawing(r.out);
  const auto parameters = d.with_role("parameters");
  // Stops the test here if there are none, since back() on an empty list is undefined.
  ASSERT_FALSE(parameters.empty());
  EXPECT_NE(parameters.back()->text.find("no wind data"), std::string::npos) << parameters.back()->text;
}

}  // namespace
}  // namespace buoyspec::testing::plot
