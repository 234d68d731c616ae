// --series takes any number of files: the files of one station and kind are
// one series, their rows joined in time order (a year of monthly *.out
// files); up to six series share the time axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plot_fixtures.hpp"
#include "series.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace bp = buoyspec::plot;
const std::string kPlot = BUOYSPEC_PLOT_EXE;

const Pixel kHs{31, 102, 191};

TEST(SeriesKey, StationAndKindFromTheName) {
  struct Case {
    const char* name;
    const char* station;
    const char* kind;
  } cases[] = {
      {"41010_19.02.out", "41010", "*.out"}, {"41010_19.02.dat", "41010", "*.dat"},
      {"out/46042.DAT", "46042", "*.dat"},   {"buoy.out", "buoy", "*.out"},
      {"41010_19.02", "41010", "*.out"},     {"41010.dat.out", "41010", "*.out"},
      {"_odd.out", "_odd.out", "*.out"},     {"rows", "rows", "*.out"},
      {"41010_19.02.nc", "41010", "*.nc"},   {"out/41010.CSV", "41010", "*.csv"},
      {"41010.nc.out", "41010", "*.out"},    {".nc", ".nc", "*.out"},
  };
  for (const Case& c : cases) {
    const bp::SeriesKey key = bp::series_key(c.name);
    EXPECT_EQ(key.station, c.station) << c.name;
    EXPECT_EQ(key.kind, c.kind) << c.name;
  }
  const auto groups = bp::group_series(
      {"41010_19.02.out", "41010_19.01.out", "41010_19.01.dat", "46042.out", "41010_19.03.out"});
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].paths,
            (std::vector<std::string>{"41010_19.02.out", "41010_19.01.out", "41010_19.03.out"}));
  EXPECT_EQ(groups[1].key, (bp::SeriesKey{"41010", "*.dat"}));
  EXPECT_EQ(groups[2].key, (bp::SeriesKey{"46042", "*.out"}));
}

// Hs through the year, `day` days after 2019-01-01 00 h: 3 m in winter,
// 1 m in summer.
double hs_on(double day) { return 2 + std::cos(day / 365 * 2 * std::numbers::pi); }

// The rows of one month of 2019, every six hours, and with `and_next` the
// first row of the next month too (a month's files may share that hour).
std::string month_of_rows(int month, bool and_next) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string text;
  auto row = [&](int mm, int dd, int hh) {
    RowFixture r;
    r.yy = 19;
    r.mm = mm;
    r.dd = dd;
    r.hh = hh;
    int day = dd - 1;
    for (int m = 1; m < mm; ++m) day += kDays[m - 1];
    r.hs = hs_on(day + hh / 24.0);
    text += write_row(r) + "\n";
  };
  for (int d = 1; d <= kDays[month - 1]; ++d)
    for (int h = 0; h < 24; h += 6) row(month, d, h);
  if (and_next && month < 12) row(month + 1, 1, 0);
  return text;
}

std::string month_name(int month, const char* kind) {
  char name[32];
  std::snprintf(name, sizeof name, "41010_19.%02d.%s", month, kind);
  return name;
}

// Twelve monthly files, given out of order and sharing their boundary
// hours: one series over the year, drawn as one file would be.
TEST(SeriesJoin, AYearOfMonthlyFilesIsOneSeries) {
  Scratch dir;
  std::vector<std::string> args{"--series"};
  for (int m : {7, 1, 2, 12, 3, 4, 5, 6, 8, 9, 10, 11}) {
    dir.write(month_name(m, "out"), month_of_rows(m, true));
    args.push_back(month_name(m, "out"));
  }
  args.insert(args.end(), {"-o", "year.png", "--verbose"});
  const ToolResult r = run_program(kPlot, args, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto panels = parse_panels(r.out);
  const PanelFrame* hs = find_panel(panels, "hs");
  ASSERT_NE(hs, nullptr) << r.out;
  // From 2019-01-01 00 h to 2019-12-31 18 h, half a step either side.
  const double jan1 = 17897 * 24.0;  // days from 1970 to 2019-01-01
  EXPECT_DOUBLE_EQ(hs->t0, jan1 - 3);
  EXPECT_DOUBLE_EQ(hs->t1, jan1 + 364 * 24 + 18 + 3);
  const Drawing d = parse_drawing(r.out);
  ASSERT_FALSE(d.with_role("title").empty());
  EXPECT_EQ(d.with_role("title").front()->text.rfind("41010*.out", 0), 0u)
      << d.with_role("title").front()->text;
  EXPECT_TRUE(d.with_role("file").empty()) << "one series has no key of files";
  ASSERT_FALSE(d.with_role("note").empty());
  EXPECT_EQ(d.with_role("note").front()->text.rfind("12 files, 1460 rows, every 6 h, 0 missing values;", 0), 0u)
      << d.with_role("note").front()->text;
  // The curve runs through every month, 3 m in January and 1 m in July.
  const Png png(dir / "year.png");
  double v1 = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("panel hs"),
                        "panel hs %*s %*s %*s %*s %*s %*s v0=%*s v1=%lf", &v1), 1);
  auto y_of = [&](double v) { return hs->y1 - v / v1 * (hs->y1 - hs->y0); };
  for (int day = 15; day < 365; day += 30) {
    SCOPED_TRACE(day);
    const double t = jan1 + day * 24, want = hs_on(day);
    int near = 0;
    for (int dy = -6; dy <= 6; ++dy)
      near += colour_distance(png.at(static_cast<int>(std::lround(hs->x_of(t))),
                                     static_cast<int>(std::lround(y_of(want))) + dy),
                              kHs) < 60;
    EXPECT_GT(near, 0);
  }
}

TEST(SeriesJoin, FilesOfOneSeriesMayShareOnlyIdenticalHours) {
  Scratch dir;
  dir.write("41010_a.out", month_of_rows(2, true));
  std::string march = month_of_rows(3, false);
  // Its first row, 2019-03-01 00 h, with another Hs than February's file.
  RowFixture other;
  other.yy = 19;
  other.mm = 3;
  other.dd = 1;
  other.hh = 0;
  other.hs = 0.5;
  march = write_row(other) + "\n" + march.substr(march.find('\n') + 1);
  dir.write("41010_b.out", march);
  const ToolResult r = run_program(kPlot, {"--series", "41010_b.out", "41010_a.out", "-o", "s.png"}, dir, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "buoyspec-plot: 41010_a.out and 41010_b.out differ at 2019-03-01 00 h: the files of one "
            "station and kind (41010, *.out) are one series, joined in time order, and may share "
            "only identical hours\n");
  EXPECT_FALSE(dir.exists("s.png"));
}

// The files of two kinds of one station are two series, each of two
// files, in the key; seven series are more than a picture compares.
TEST(SeriesJoin, SeriesByStationAndKind) {
  Scratch dir;
  for (int m : {1, 2})
    for (const char* kind : {"out", "dat"}) dir.write(month_name(m, kind), month_of_rows(m, false));
  const ToolResult r = run_program(kPlot,
                                   {"--series", "41010_19.01.out", "41010_19.01.dat", "41010_19.02.out",
                                    "41010_19.02.dat", "-o", "s.png", "--verbose"},
                                   dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const Drawing d = parse_drawing(r.out);
  std::vector<std::string> keys;
  for (const DrawnText* t : d.with_role("file")) keys.push_back(t->text);
  EXPECT_EQ(keys, (std::vector<std::string>{"41010*.out", "41010*.dat"}));
  std::string notes;
  for (const DrawnText* t : d.with_role("note")) notes += t->text + " ";
  EXPECT_NE(notes.find("41010*.out: 2 files, 236 rows, every 6 h"), std::string::npos) << notes;

  std::vector<std::string> seven{"--series"};
  for (int s = 0; s < 7; ++s) {
    const std::string name = "4100" + std::to_string(s) + ".out";
    dir.write(name, month_of_rows(1, false));
    seven.push_back(name);
  }
  seven.insert(seven.end(), {"-o", "t.png"});
  const ToolResult many = run_program(kPlot, seven, dir, "");
  EXPECT_EQ(many.status, 2);
  EXPECT_NE(many.err.find("--series draws at most 6 series at once, not 7 (the files of one "
                          "station and kind, *.out, *.dat, *.nc or *.csv, are one series)"),
            std::string::npos)
      << many.err;
  EXPECT_FALSE(dir.exists("t.png"));
}

}  // namespace
}  // namespace buoyspec::testing::plot
