// The pictures of the energy density against frequency: the spectrogram of
// a span (time across, frequency up, the density as colour, Hs and Tp over
// it) and the 1-D spectrum of hours overlaid; drawn from every spectrum
// file, read back from their pixels and their --verbose texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "frequency_spectra.hpp"
#include "netcdf_spectra.hpp"
#include "plot_fixtures.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace bp = buoyspec::plot;
const std::string kPlot = BUOYSPEC_PLOT_EXE;

const Pixel kInk{26, 26, 26};
const Pixel kFirstCurve{31, 102, 191};
const Pixel kSecondCurve{217, 84, 13};

// ---- fixtures ---------------------------------------------------------------

// The hours 2019-02-08 00 h to 07 h without 04 h, the peak moving up from
// 0.08 Hz by 0.02 Hz an hour, in each of the three spectrum files.
constexpr int kGapHour = 4;
double peak_at(int hour) { return 0.08 + 0.02 * hour; }

void write_span(const Scratch& dir, const std::string& kind, const std::string& name) {
  if (kind == "netcdf") {
    std::vector<std::pair<double, double>> peaks;
    for (int h = 0; h < 8; ++h) peaks.push_back({90, peak_at(h)});
    NcFixture f = netcdf_with_peaks(seconds_since_1970(2019, 2, 8, 0), peaks);
    f.times.erase(f.times.begin() + kGapHour);
    f.efth.erase(f.efth.begin() + kGapHour);
    write_netcdf(dir / name, f);
  } else if (kind == "2-D") {
    std::vector<Set2dFixture> sets;
    for (int h = 0; h < 8; ++h) {
      if (h == kGapHour) continue;
      sets.push_back(empty_2d_set(19020800 + h));
      add_2d_peak(sets.back(), 90, peak_at(h), 4);
    }
    dir.write(name, write_2d(sets));
  } else {
    const auto freq = model_frequencies(42);
    std::vector<EngBlockFixture> blocks;
    for (int h = 0; h < 8; ++h) {
      if (h == kGapHour) continue;
      blocks.push_back(empty_eng_block(19020800 + h, 42));
      add_eng_peak(blocks.back(), freq, 0, peak_at(h), 3);
    }
    dir.write(name, write_eng(freq, blocks));
  }
}

// The geometry lines of --verbose.
struct SpectrogramFrame {
  double x0, y0, x1, y1, t0, t1, fmax;
  int sets;
  double x_of(double hours) const { return x0 + (hours - t0) / (t1 - t0) * (x1 - x0); }
  double f_of(double y) const { return (y1 - y) / (y1 - y0) * fmax; }
};
SpectrogramFrame parse_spectrogram(const std::string& out) {
  auto v = verbose_numbers(out, "spectrogram");
  EXPECT_EQ(v.size(), 9u) << out;
  return {v["x0"], v["y0"], v["x1"], v["y1"], v["t0"], v["t1"], v["fmax"], static_cast<int>(v["sets"])};
}

struct SpectrumFrame {
  double x0, y0, x1, y1, fmax, e0, e1;
  bool log;
  int curves;
  double f_of(double x) const { return (x - x0) / (x1 - x0) * fmax; }
  double y_of(double e) const {
    return log ? y1 - std::log10(e / e0) / std::log10(e1 / e0) * (y1 - y0)
               : y1 - (e - e0) / (e1 - e0) * (y1 - y0);
  }
};
SpectrumFrame parse_spectrum(const std::string& out) {
  auto v = verbose_numbers(out, "spectrum");
  EXPECT_EQ(v.size(), 9u) << out;
  return {v["x0"], v["y0"], v["x1"], v["y1"], v["fmax"], v["e0"], v["e1"], v["log"] == 1,
          static_cast<int>(v["curves"])};
}

double hours_of(int day, int hour) { return (17935.0 + day - 8) * 24 + hour; }  // 2019-02-DAY

std::vector<std::string> texts_of(const Drawing& d, const std::string& role) {
  std::vector<std::string> texts;
  for (const DrawnText* t : d.with_role(role)) texts.push_back(t->text);
  return texts;
}

// ---- the spectrogram -----------------------------------------------------------

class Spectrogram : public ::testing::TestWithParam<const char*> {};

// Each hour's column has its darkest cell at the hour's peak frequency; the
// hour without a set is blank; Hs runs over the columns of the hours; the
// texts say what the picture holds.
TEST_P(Spectrogram, EachHourAtItsPeakFrequencyAndTheGapBlank) {
  const std::string kind = GetParam();
  Scratch dir;
  write_span(dir, kind, "span");
  const ToolResult r = run_program(kPlot, {"--spectrogram", "span", "-o", "sg.png", "--verbose"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const SpectrogramFrame g = parse_spectrogram(r.out);
  EXPECT_EQ(g.sets, 7);
  EXPECT_DOUBLE_EQ(g.t0, hours_of(8, 0) - 0.5);
  EXPECT_DOUBLE_EQ(g.t1, hours_of(8, 7) + 0.5);
  const Png png(dir / "sg.png");
  const Pixel top = map_pixel(1.0);
  const double column = (g.x1 - g.x0) / 8;
  for (int h = 0; h < 8; ++h) {
    SCOPED_TRACE(h);
    // Off the middle of the column, where the Tp dot stands.
    const int x = static_cast<int>(std::lround(g.x_of(hours_of(8, h)) + 0.3 * column));
    int darkest_y = -1, least = 1 << 30, coloured = 0;
    for (int y = static_cast<int>(g.y0) + 2; y < static_cast<int>(g.y1) - 1; ++y) {
      const Pixel p = png.at(x, y);
      const int d = colour_distance(p, top);
      if (d < least) {
        least = d;
        darkest_y = y;
      }
      for (double t = 0.1; t <= 1.0; t += 0.05) coloured += colour_distance(p, map_pixel(t)) < 12;
    }
    if (h == kGapHour) {
      EXPECT_EQ(coloured, 0) << "cells drawn in the hour without a set";
      continue;
    }
    EXPECT_LT(least, 12);
    EXPECT_NEAR(g.f_of(darkest_y + 0.5), peak_at(h), 0.0101);
  }
  // The Hs line: ink in the columns of the hours, none in the gap.
  auto ink_in = [&](double hours) {
    int n = 0;
    const int x = static_cast<int>(std::lround(g.x_of(hours)));
    for (int y = static_cast<int>(g.y0) + 2; y < static_cast<int>(g.y1) - 1; ++y)
      n += colour_distance(png.at(x, y), kInk) < 40;
    return n;
  };
  EXPECT_GT(ink_in(hours_of(8, 1) + 0.5), 0);
  EXPECT_GT(ink_in(hours_of(8, 6) + 0.5), 0);
  EXPECT_EQ(ink_in(hours_of(8, kGapHour)), 0);

  const Drawing d = parse_drawing(r.out);
  ASSERT_FALSE(d.with_role("title").empty());
  EXPECT_EQ(d.with_role("title").front()->text, "span   2019-02-08 00 h to 2019-02-08 07 h");
  ASSERT_FALSE(d.with_role("note").empty());
  EXPECT_EQ(d.with_role("note").front()->text.rfind("7 sets, every 1 h;", 0), 0u);
  EXPECT_EQ(texts_of(d, "key"), (std::vector<std::string>{"Hs (right axis)", "Tp, at its frequency 1/Tp"}));
  const std::vector<std::string> bar = texts_of(d, "bar");
  ASSERT_GE(bar.size(), 3u);
  EXPECT_EQ(bar[0], "density");
  EXPECT_EQ(bar[1], "m\\xc2\\xb2/Hz");  // --verbose escapes the bytes of "²"
  EXPECT_EQ(texts_of(d, "axis"), (std::vector<std::string>{"frequency", "Hs (m)"}));
  expect_texts_apart(d);
}

INSTANTIATE_TEST_SUITE_P(Files, Spectrogram, ::testing::Values("netcdf", "2-D", "eng"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "2-D" ? std::string("full2d")
                                                                   : std::string(info.param);
                         });

// --from and --to cut the span; several files (given in any order) go on one
// time axis; at the narrowest and a wide width the texts stay apart.
TEST(SpectrogramSpan, AWindowSeveralFilesAndTheWidths) {
  Scratch dir;
  write_span(dir, "netcdf", "a.nc");
  std::vector<std::pair<double, double>> later;
  for (int h = 0; h < 5; ++h) later.push_back({90, 0.2});
  write_netcdf(dir / "b.nc", netcdf_with_peaks(seconds_since_1970(2019, 2, 8, 8), later));

  const ToolResult cut = run_program(kPlot,
                                     {"--spectrogram", "a.nc", "-o", "sg.png", "--verbose", "--from",
                                      "2019-02-08T01", "--to", "19020803"},
                                     dir, "");
  ASSERT_EQ(cut.status, 0) << cut.err;
  SpectrogramFrame g = parse_spectrogram(cut.out);
  EXPECT_EQ(g.sets, 3);
  EXPECT_DOUBLE_EQ(g.t0, hours_of(8, 1) - 0.5);
  EXPECT_DOUBLE_EQ(g.t1, hours_of(8, 3) + 0.5);

  for (const char* width : {"400", "1600"}) {
    SCOPED_TRACE(width);
    const ToolResult both = run_program(
        kPlot, {"--spectrogram", "b.nc", "a.nc", "-o", "sg.png", "--verbose", "--width", width}, dir, "");
    ASSERT_EQ(both.status, 0) << both.err;
    g = parse_spectrogram(both.out);
    EXPECT_EQ(g.sets, 12);
    EXPECT_DOUBLE_EQ(g.t0, hours_of(8, 0) - 0.5);
    EXPECT_DOUBLE_EQ(g.t1, hours_of(8, 12) + 0.5);
    const Drawing d = parse_drawing(both.out);
    EXPECT_EQ(d.width, std::stoi(width));
    std::string title;
    for (const std::string& t : texts_of(d, "title")) title += t + " ";
    EXPECT_NE(title.find("b.nc and 1 other file"), std::string::npos) << title;
    std::string notes;
    for (const std::string& t : texts_of(d, "note")) notes += t + " ";
    EXPECT_NE(notes.find("12 sets from 2 files, every 1 h"), std::string::npos) << notes;
    expect_texts_apart(d);
  }
}

// ---- the 1-D spectrum ------------------------------------------------------------

// The top of a curve of `colour`: its highest pixel in the frame.
struct CurveTop {
  int x = -1, y = 1 << 30;
};
CurveTop curve_top(const Png& png, const SpectrumFrame& g, const Pixel& colour) {
  CurveTop top;
  for (int y = static_cast<int>(g.y0) + 2; y < static_cast<int>(g.y1) - 1; ++y)
    for (int x = static_cast<int>(g.x0) + 2; x < static_cast<int>(g.x1) - 1; ++x)
      if (colour_distance(png.at(x, y), colour) < 50 && y < top.y) top = {x, y};
  return top;
}

// Two hours of one file overlaid: each curve peaks at its hour's frequency
// and its 1-D density, each named in the key with its Hs and Tp.
TEST(Spectrum, TwoHoursOverlaid) {
  Scratch dir;
  write_netcdf(dir / "x.nc", netcdf_with_peaks(seconds_since_1970(2019, 2, 8, 18), {{90, 0.1}, {200, 0.2}}));
  const ToolResult r = run_program(
      kPlot, {"--spectrum", "x.nc", "--time", "2019-02-08T18,19020819", "-o", "sp.png", "--verbose"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const SpectrumFrame g = parse_spectrum(r.out);
  EXPECT_EQ(g.curves, 2);
  EXPECT_FALSE(g.log);
  EXPECT_DOUBLE_EQ(g.e0, 0);

  // What the reader gives for the two hours: the curves' peaks and the key.
  auto reader = bp::open_netcdf(dir / "x.nc");
  std::vector<bp::FrequencySpectrum> hours;
  bp::PolarSpectrum set;
  while (reader->next(set)) hours.push_back(bp::frequency_spectrum_of(set));
  ASSERT_EQ(hours.size(), 2u);
  const Png png(dir / "sp.png");
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    double peak = 0, at = 0;
    for (std::size_t j = 0; j < hours[i].freq.size(); ++j)
      if (hours[i].energy[j] > peak) {
        peak = hours[i].energy[j];
        at = hours[i].freq[j];
      }
    EXPECT_NEAR(at, i == 0 ? 0.1 : 0.2, 1e-6);
    EXPECT_GT(g.e1, peak);
    EXPECT_LT(g.e1, 1.3 * peak);  // the top: the peak rounded up
    const CurveTop top = curve_top(png, g, i == 0 ? kFirstCurve : kSecondCurve);
    EXPECT_NEAR(g.f_of(top.x), at, 0.004);
    EXPECT_NEAR(top.y, g.y_of(peak), 4);
  }
  const Drawing d = parse_drawing(r.out);
  EXPECT_EQ(texts_of(d, "title"), (std::vector<std::string>{"x.nc"}));
  char key0[96], key1[96];
  std::snprintf(key0, sizeof key0, "2019-02-08 18 h: Hs %.2f m, Tp %.1f s", hours[0].hs, hours[0].tp);
  std::snprintf(key1, sizeof key1, "2019-02-08 19 h: Hs %.2f m, Tp %.1f s", hours[1].hs, hours[1].tp);
  EXPECT_EQ(texts_of(d, "key"), (std::vector<std::string>{key0, key1}));
  expect_texts_apart(d);
}

// The same hour of the 2-D file and of the NetCDF export: two curves named
// by their files; one file alone: the title names it and the hour, its
// parameters beneath. The log axis spans its decades below a decade top.
TEST(Spectrum, FilesOverlaidOneFileAloneAndTheLogAxis) {
  Scratch dir;
  Set2dFixture s = empty_2d_set(19020818);
  add_2d_peak(s, 90, 0.12, 4);
  dir.write("x.2d", write_2d({s}));
  write_netcdf(dir / "x.nc", netcdf_with_peaks(seconds_since_1970(2019, 2, 8, 18), {{90, 0.2}}));
  const ToolResult both = run_program(kPlot, {"--spectrum", "x.2d", "x.nc", "-o", "sp.png", "--verbose"}, dir, "");
  ASSERT_EQ(both.status, 0) << both.err;
  Drawing d = parse_drawing(both.out);
  EXPECT_EQ(texts_of(d, "title"), (std::vector<std::string>{"x.2d and x.nc   2019-02-08 18 h"}));
  const std::vector<std::string> keys = texts_of(d, "key");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].rfind("x.2d: Hs ", 0), 0u) << keys[0];
  EXPECT_EQ(keys[1].rfind("x.nc: Hs ", 0), 0u) << keys[1];
  const SpectrumFrame g = parse_spectrum(both.out);
  const Png png(dir / "sp.png");
  EXPECT_NEAR(g.f_of(curve_top(png, g, kFirstCurve).x), 0.12, 0.004);
  EXPECT_NEAR(g.f_of(curve_top(png, g, kSecondCurve).x), 0.2, 0.004);

  const ToolResult one = run_program(
      kPlot, {"--spectrum", "x.nc", "-o", "one.png", "--verbose", "--log", "--decades", "2"}, dir, "");
  ASSERT_EQ(one.status, 0) << one.err;
  d = parse_drawing(one.out);
  EXPECT_EQ(texts_of(d, "title"), (std::vector<std::string>{"x.nc   2019-02-08 18 h"}));
  ASSERT_EQ(texts_of(d, "parameters").size(), 1u);
  EXPECT_EQ(texts_of(d, "parameters").front().rfind("Hs ", 0), 0u);
  EXPECT_TRUE(texts_of(d, "key").empty());
  const SpectrumFrame lg = parse_spectrum(one.out);
  EXPECT_TRUE(lg.log);
  EXPECT_NEAR(lg.e0 * 100, lg.e1, 1e-9 * lg.e1);
  EXPECT_NEAR(std::log10(lg.e1), std::round(std::log10(lg.e1)), 1e-9);
  EXPECT_EQ(texts_of(d, "density").size(), 3u);  // the decades, at the top and below it
}

// ---- the command line ------------------------------------------------------------

struct RefusalCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class SpectrumRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SpectrumRefusal, IsRefusedWithoutAPicture) {
  const RefusalCase& c = GetParam();
  Scratch dir;
  write_span(dir, "netcdf", "x.nc");
  dir.write("rows", write_row(RowFixture{}) + "\n");
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"-o", "out.png"});
  const ToolResult r = run_program(kPlot, args, dir, "");
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("out.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumRefusal,
    ::testing::Values(
        RefusalCase{"hour not in the file", {"--spectrum", "x.nc", "--time", "19020804"}, 1,
                    "no set with the time stamp 19020804 in x.nc (its sets run from 19020800 to 19020807)"},
        RefusalCase{"seven curves",
                    {"--spectrum", "x.nc", "--time", "19020800,19020801,19020802,19020803,19020805,"
                                                     "19020806,19020807"},
                    2, "--spectrum overlays at most 6 curves, not 7 (1 file times 7 hours)"},
        RefusalCase{"an hour that does not exist", {"--spectrum", "x.nc", "--time", "19020800,2019-02-30"}, 2,
                    "2019-02-30 does not exist"},
        RefusalCase{"spectrogram with --time", {"--spectrogram", "x.nc", "--time", "19020800"}, 2,
                    "--spectrogram draws a span: --from and --to give it, not --time"},
        RefusalCase{"spectrum with --from", {"--spectrum", "x.nc", "--from", "19020800"}, 2,
                    "--spectrum draws hours: --time gives them, not --from and --to"},
        RefusalCase{"spectrogram with --shore", {"--spectrogram", "x.nc", "--shore", "340"}, 2,
                    "--spectrogram takes none of --all, --shore, --wind-frame"},
        RefusalCase{"two kinds of picture", {"--spectrogram", "--series", "x.nc"}, 2,
                    "--series, --spectrogram and --spectrum exclude each other"},
        RefusalCase{"rows", {"--spectrogram", "rows"}, 1, "a time series: draw it with --series"},
        RefusalCase{"a window without sets", {"--spectrogram", "x.nc", "--from", "19030100"}, 1,
                    "no sets between 19030100 and the end in x.nc"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return case_name(info.param.what); });

// Each picture says at the end which it wrote and how large it is; -q
// says nothing.
TEST(WrittenPictures, EachRunNamesItsPictureUnlessQuiet) {
  Scratch dir;
  write_span(dir, "netcdf", "x.nc");
  dir.write("rows", write_row(RowFixture{}) + "\n");
  const std::vector<std::vector<std::string>> runs{{"x.nc", "-o", "p.png"},
                                                   {"--spectrogram", "x.nc", "-o", "p.png"},
                                                   {"--spectrum", "x.nc", "-o", "p.svg"},
                                                   {"--series", "rows", "-o", "p.pdf"}};
  for (const std::vector<std::string>& args : runs) {
    const std::string picture = args.back();
    SCOPED_TRACE(args.front() + " " + picture);
    const ToolResult r = run_program(kPlot, args, dir, "");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto bytes = static_cast<double>(read_file(dir / picture).size());
    char size[32];
    std::snprintf(size, sizeof size, bytes < 1000 ? "%.0f bytes" : bytes < 1e6 ? "%.0f kB" : "%.1f MB",
                  bytes < 1000 ? bytes : bytes < 1e6 ? bytes / 1e3 : bytes / 1e6);
    EXPECT_EQ(r.err, "buoyspec-plot: wrote " + picture + " (" + size + ")\n");
    std::vector<std::string> quiet = args;
    quiet.push_back("-q");
    const ToolResult q = run_program(kPlot, quiet, dir, "");
    ASSERT_EQ(q.status, 0) << q.err;
    EXPECT_EQ(q.err, "");
  }
}

}  // namespace
}  // namespace buoyspec::testing::plot
