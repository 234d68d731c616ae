// The series of the tool's NetCDF and CSV exports: the bundled sample run
// with --partitions split and without, the exports read back against the
// files' own values, drawn with the heights of the wind sea and the swell
// beside Hs where the file has them, gaps where an hour has none, and the
// files that are not what their names say refused.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "fields/run_error.hpp"
#include "netcdf_spectra.hpp"
#include "plot_fixtures.hpp"
#include "series.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace bp = buoyspec::plot;
namespace fs = std::filesystem;
const std::string kPlot = BUOYSPEC_PLOT_EXE;

// The colours of the height panel (plot_style.hpp's palette).
const Pixel kHs{31, 102, 191};
const Pixel kSea{230, 158, 0};
const Pixel kSwell{135, 33, 84};

// The sample run through the tool once: 46042.nc and 46042.csv with the
// split (and 46042.out), plain.nc and plain.csv without.
class SeaSwellSeries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new Scratch();
    fs::copy_file(fs::path(BUOYSPEC_SOURCE_DIR) / "examples/46042_95.11", dir->path() / "46042_95.11");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--option", "0", "-o", "46042.out", "--netcdf", "46042.nc", "--csv",
                                   "46042.csv", "--partitions", "split", "46042_95.11"},
          std::vector<std::string>{"--option", "0", "-o", "plain.out", "--netcdf", "plain.nc", "--csv",
                                   "plain.csv", "46042_95.11"}}) {
      const ToolResult r = run_program(BUOYSPEC_EXE, args, *dir, "");
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static fs::path at(const std::string& name) { return dir->path() / name; }
  static Scratch* dir;
};
Scratch* SeaSwellSeries::dir = nullptr;

// A per-time variable of a NetCDF file as the library gives it; NaN for its
// fill value.
std::vector<double> nc_values(const fs::path& path, const char* name) {
  int id = 0, var = 0, dim = 0;
  std::size_t n = 0;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR) << path;
  EXPECT_EQ(nc_inq_varid(id, name, &var), NC_NOERR) << name;
  EXPECT_EQ(nc_inq_vardimid(id, var, &dim), NC_NOERR);
  EXPECT_EQ(nc_inq_dimlen(id, dim, &n), NC_NOERR);
  std::vector<double> v(n);
  EXPECT_EQ(nc_get_var_double(id, var, v.data()), NC_NOERR);
  double fill = 0;
  if (nc_get_att_double(id, var, "_FillValue", &fill) == NC_NOERR)
    for (double& x : v)
      if (static_cast<float>(x) == static_cast<float>(fill)) x = NAN;
  nc_close(id);
  return v;
}

// Sets the value of a per-time variable at one time to its fill value.
void fill_at(const fs::path& path, const char* name, std::size_t t) {
  int id = 0, var = 0;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, name, &var), NC_NOERR);
  double fill = 0;
  ASSERT_EQ(nc_get_att_double(id, var, "_FillValue", &fill), NC_NOERR);
  ASSERT_EQ(nc_put_var1_double(id, var, &t, &fill), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// The CSV file as a table: its header's names and every row's fields.
struct Csv {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  std::size_t column(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  std::string text() const {
    std::string t;
    for (std::size_t r = 0; r <= rows.size(); ++r) {
      const std::vector<std::string>& f = r == 0 ? names : rows[r - 1];
      for (std::size_t i = 0; i < f.size(); ++i) t += (i ? "," : "") + f[i];
      t += "\n";
    }
    return t;
  }
};
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream in(line);
  std::string x;
  while (std::getline(in, x, ',')) f.push_back(x);
  if (!line.empty() && line.back() == ',') f.push_back("");
  return f;
}
Csv read_csv(const fs::path& path) {
  Csv c;
  for (const std::string& line : split_lines(read_file(path))) {
    if (line.empty()) continue;
    if (c.names.empty())
      c.names = fields_of(line);
    else
      c.rows.push_back(fields_of(line));
  }
  return c;
}

struct Quantity {
  const char* nc;   // the NetCDF variable
  const char* csv;  // the CSV column
  double bp::SeriesRow::*member;
  double csv_step;  // the CSV's rounding
};
const Quantity kQuantities[] = {
    {"hs", "hs [m]", &bp::SeriesRow::hs, 1e-4},
    {"tp", "tp [s]", &bp::SeriesRow::tp, 1e-3},
    {"tm01", "tm01 [s]", &bp::SeriesRow::tm, 1e-3},
    {"dm", "dm [degree]", &bp::SeriesRow::wave_from_compass, 1e-2},
    {"wspd", "wspd [m/s]", &bp::SeriesRow::wind_speed, 1e-2},
    {"wdir", "wdir [degree]", &bp::SeriesRow::wind_from_compass, 1e-1},
    {"hs_sea", "hs sea [m]", &bp::SeriesRow::hs_sea, 1e-4},
    {"hs_swell", "hs swell [m]", &bp::SeriesRow::hs_swell, 1e-4},
};

// Each hour of the NetCDF series holds the file's value, a fill value as
// NaN; the CSV series holds the same to the CSV's rounding, an empty field
// as NaN.
TEST_F(SeaSwellSeries, TheReadersGiveTheExportsOwnValues) {
  const bp::Series nc = bp::read_netcdf_series(at("46042.nc"));
  EXPECT_EQ(nc.source, bp::SeriesSource::NetcdfExport);
  EXPECT_TRUE(nc.sea_swell);
  const std::vector<double> seconds = nc_values(at("46042.nc"), "time");
  ASSERT_EQ(nc.rows.size(), seconds.size());
  ASSERT_GT(nc.rows.size(), 48u);
  for (std::size_t t = 0; t < seconds.size(); ++t) EXPECT_EQ(nc.rows[t].hours, seconds[t] / 3600) << t;
  int sea_hours = 0;
  for (const Quantity& q : kQuantities) {
    SCOPED_TRACE(q.nc);
    const std::vector<double> file = nc_values(at("46042.nc"), q.nc);
    ASSERT_EQ(file.size(), nc.rows.size());
    for (std::size_t t = 0; t < file.size(); ++t) {
      const double got = nc.rows[t].*q.member;
      if (std::isnan(file[t])) {
        EXPECT_TRUE(std::isnan(got)) << t;
      } else {
        EXPECT_EQ(got, file[t]) << t;
      }
      if (q.member == &bp::SeriesRow::hs_sea && got > 0.1) ++sea_hours;
    }
  }
  EXPECT_GT(sea_hours, 24);  // the split gives the sample a wind sea

  const bp::Series csv = bp::read_csv_series(at("46042.csv"));
  EXPECT_EQ(csv.source, bp::SeriesSource::CsvExport);
  EXPECT_TRUE(csv.sea_swell);
  ASSERT_EQ(csv.rows.size(), nc.rows.size());
  for (std::size_t t = 0; t < csv.rows.size(); ++t) {
    EXPECT_EQ(csv.rows[t].hours, nc.rows[t].hours) << t;
    for (const Quantity& q : kQuantities) {
      const double a = csv.rows[t].*q.member, b = nc.rows[t].*q.member;
      EXPECT_EQ(std::isnan(a), std::isnan(b)) << q.csv << " at " << t;
      if (!std::isnan(b)) {
        EXPECT_NEAR(a, b, 0.51 * q.csv_step) << q.csv << " at " << t;
      }
    }
  }

  // Without the split: no sea or swell heights at all.
  for (const bp::Series& plain :
       {bp::read_netcdf_series(at("plain.nc")), bp::read_csv_series(at("plain.csv"))}) {
    EXPECT_FALSE(plain.sea_swell);
    ASSERT_EQ(plain.rows.size(), nc.rows.size());
    for (std::size_t t = 0; t < plain.rows.size(); ++t) {
      EXPECT_TRUE(std::isnan(plain.rows[t].hs_sea) && std::isnan(plain.rows[t].hs_swell)) << t;
      EXPECT_NEAR(plain.rows[t].hs, nc.rows[t].hs, 5.1e-5) << t;
    }
  }
}

// Pixels of `colour` in the panel; in the columns about x alone when x is
// given.
int pixels_in(const Png& png, const PanelFrame& p, const Pixel& colour, double x = -1) {
  int n = 0;
  const int from = x < 0 ? static_cast<int>(p.x0) + 2 : static_cast<int>(std::lround(x)) - 1;
  const int to = x < 0 ? static_cast<int>(p.x1) - 2 : static_cast<int>(std::lround(x)) + 1;
  for (int px = from; px <= to; ++px)
    for (int y = static_cast<int>(p.y0) + 2; y < static_cast<int>(p.y1) - 1; ++y)
      if (colour_distance(png.at(px, y), colour) < 60) ++n;
  return n;
}

struct PictureCase {
  const char* file;
  bool sea_swell;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.file; }

class SeaSwellPicture : public SeaSwellSeries, public ::testing::WithParamInterface<PictureCase> {};

// The height panel draws the wind sea and the swell in their colours, with
// their key, where the file has them, and neither where it has not.
TEST_P(SeaSwellPicture, SeaAndSwellLinesOnlyWhereTheFileHasThem) {
  const PictureCase c = GetParam();
  const std::string out = std::string(c.file) + ".png";
  const ToolResult r = run_program(kPlot, {"--series", c.file, "-o", out, "--verbose"}, *dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("wrote " + out), std::string::npos) << r.err;
  const auto panels = parse_panels(r.out);
  EXPECT_EQ(panels.size(), 4u) << r.out;
  const PanelFrame* p = find_panel(panels, "hs");
  ASSERT_NE(p, nullptr) << r.out;
  const Png png(at(out));
  EXPECT_GT(pixels_in(png, *p, kHs), 500);
  if (c.sea_swell) {
    EXPECT_GT(pixels_in(png, *p, kSea), 300);
    EXPECT_GT(pixels_in(png, *p, kSwell), 100);
  } else {
    EXPECT_EQ(pixels_in(png, *p, kSea), 0);
    EXPECT_EQ(pixels_in(png, *p, kSwell), 0);
  }
  const Drawing d = parse_drawing(r.out);
  std::vector<std::string> keys;
  for (const DrawnText* t : d.with_role("key")) keys.push_back(t->text);
  const bool keyed = std::find(keys.begin(), keys.end(), "wind sea") != keys.end() &&
                     std::find(keys.begin(), keys.end(), "swell") != keys.end() &&
                     std::find(keys.begin(), keys.end(), "Hs") != keys.end();
  EXPECT_EQ(keyed, c.sea_swell);
  expect_texts_apart(d);
}

INSTANTIATE_TEST_SUITE_P(Exports, SeaSwellPicture,
                         ::testing::Values(PictureCase{"46042.nc", true}, PictureCase{"46042.csv", true},
                                           PictureCase{"plain.nc", false},
                                           PictureCase{"plain.csv", false},
                                           PictureCase{"46042.out", false}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                           return case_name(info.param.file);
                         });

// Beside another series the sea and swell lines take their series' colour
// (the key tells them apart by the line), and a series without them is no
// series that lacks them.
TEST_F(SeaSwellSeries, BesideAnotherSeriesTheKeyTellsTheLinesApart) {
  const ToolResult r =
      run_program(kPlot, {"--series", "46042.nc", "46042.out", "-o", "two.png", "--verbose"}, *dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const Drawing d = parse_drawing(r.out);
  std::vector<std::string> keys, files;
  for (const DrawnText* t : d.with_role("key")) keys.push_back(t->text);
  for (const DrawnText* t : d.with_role("file")) files.push_back(t->text);
  for (const char* k : {"Hs", "wind sea", "swell"})
    EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
  EXPECT_EQ(files, (std::vector<std::string>{"46042.nc", "46042.out"}));
  for (const DrawnText* t : d.with_role("missing")) ADD_FAILURE() << t->text;
  const auto panels = parse_panels(r.out);
  const PanelFrame* p = find_panel(panels, "hs");
  ASSERT_NE(p, nullptr);
  const Png png(at("two.png"));
  EXPECT_EQ(pixels_in(png, *p, kSea), 0);
  EXPECT_EQ(pixels_in(png, *p, kSwell), 0);
  EXPECT_GT(pixels_in(png, *p, Pixel{217, 84, 13}), 300);  // the second series' colour
  expect_texts_apart(d);
}

// An hour whose sea height is a fill value (NetCDF) or an empty field (CSV)
// is read as missing, not as 0, and leaves a gap in the sea line, while the
// swell of that hour is drawn.
TEST_F(SeaSwellSeries, AnHourWithoutASeaHeightIsAGap) {
  const bp::Series whole = bp::read_netcdf_series(at("46042.nc"));
  const std::size_t hole = 40;
  Scratch work;
  fs::copy_file(at("46042.nc"), work / "gap.nc");
  fill_at(work / "gap.nc", "hs_sea", hole);
  Csv csv = read_csv(at("46042.csv"));
  csv.rows[hole][csv.column("hs sea [m]")] = "";
  work.write("gap.csv", csv.text());

  // Hours where the sea line lies clear of the others.
  std::vector<std::size_t> clear;
  for (std::size_t t = 4; t + 4 < whole.rows.size(); ++t) {
    const bp::SeriesRow& r = whole.rows[t];
    if (t + 3 < hole || t > hole + 3)
      if (r.hs_sea > 0.4 && r.hs_swell - r.hs_sea > 0.4 && r.hs - r.hs_sea > 0.4) clear.push_back(t);
  }
  ASSERT_GE(clear.size(), 3u);

  for (const char* name : {"gap.nc", "gap.csv"}) {
    SCOPED_TRACE(name);
    const bp::Series s = std::string(name).ends_with(".nc") ? bp::read_netcdf_series(work / name)
                                                            : bp::read_csv_series(work / name);
    ASSERT_EQ(s.rows.size(), whole.rows.size());
    EXPECT_TRUE(std::isnan(s.rows[hole].hs_sea));
    EXPECT_NEAR(s.rows[hole].hs_swell, whole.rows[hole].hs_swell, 1e-4);
    EXPECT_NEAR(s.rows[hole + 1].hs_sea, whole.rows[hole + 1].hs_sea, 1e-4);
    EXPECT_EQ(s.missing, whole.missing + 1);

    const std::string out = std::string(name) + ".png";
    const ToolResult r = run_program(kPlot, {"--series", name, "-o", out, "--verbose"}, work, "");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto panels = parse_panels(r.out);
    const PanelFrame* p = find_panel(panels, "hs");
    ASSERT_NE(p, nullptr);
    const Png png(work / out);
    EXPECT_EQ(pixels_in(png, *p, kSea, p->x_of(s.rows[hole].hours)), 0);
    EXPECT_GT(pixels_in(png, *p, kSwell, p->x_of(s.rows[hole].hours)) +
                  pixels_in(png, *p, kSwell, p->x_of(s.rows[hole].hours + 0.3)),
              0);
    for (std::size_t t : clear)
      EXPECT_GT(pixels_in(png, *p, kSea, p->x_of(s.rows[t].hours)), 0) << "no sea line at " << t;
  }
}

// The files of one station and export join in time order into one series,
// the sea and swell heights with the rest; files that differ at a shared
// hour in the sea height alone are refused; an export without the split
// joined with one with it leaves its hours without sea and swell.
TEST_F(SeaSwellSeries, ExportFilesJoinInTimeOrder) {
  const Csv csv = read_csv(at("46042.csv"));
  const Csv plain = read_csv(at("plain.csv"));
  const std::size_t half = csv.rows.size() / 2;
  Csv first = csv, second = csv, before = plain;
  first.rows.resize(half + 1);  // shares hour `half` with the second
  second.rows.erase(second.rows.begin(), second.rows.begin() + static_cast<long>(half));
  before.rows.resize(half);
  Scratch work;
  work.write("a.csv", first.text());
  work.write("b.csv", second.text());
  work.write("p.csv", before.text());
  const bp::Series whole = bp::read_csv_series(at("46042.csv"));
  const bp::SeriesKey key{"46042", "*.csv"};

  const bp::Series joined = bp::join_series(
      {{"b.csv", bp::read_csv_series(work / "b.csv")}, {"a.csv", bp::read_csv_series(work / "a.csv")}}, key);
  ASSERT_EQ(joined.rows.size(), whole.rows.size());
  EXPECT_TRUE(joined.sea_swell);
  for (std::size_t t = 0; t < whole.rows.size(); ++t) {
    EXPECT_EQ(joined.rows[t].hours, whole.rows[t].hours);
    EXPECT_EQ(joined.rows[t].hs_sea, whole.rows[t].hs_sea);
    EXPECT_EQ(joined.rows[t].hs_swell, whole.rows[t].hs_swell);
  }

  second.rows[0][csv.column("hs sea [m]")] = "0.0001";
  work.write("b.csv", second.text());
  try {
    bp::join_series({{"a.csv", bp::read_csv_series(work / "a.csv")},
                     {"b.csv", bp::read_csv_series(work / "b.csv")}},
                    key);
    ADD_FAILURE() << "files that differ at a shared hour were joined";
  } catch (const RunError& e) {
    EXPECT_NE(std::string(e.what()).find("a.csv and b.csv differ at 1995-11-"), std::string::npos)
        << e.what();
  }

  second = csv;
  second.rows.erase(second.rows.begin(), second.rows.begin() + static_cast<long>(half));
  work.write("b.csv", second.text());
  const bp::Series mixed = bp::join_series(
      {{"p.csv", bp::read_csv_series(work / "p.csv")}, {"b.csv", bp::read_csv_series(work / "b.csv")}}, key);
  ASSERT_EQ(mixed.rows.size(), whole.rows.size());
  EXPECT_TRUE(mixed.sea_swell);
  EXPECT_TRUE(std::isnan(mixed.rows[half - 1].hs_sea));
  EXPECT_EQ(mixed.rows[half].hs_sea, whole.rows[half].hs_sea);
}

struct Refusal {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // name, and a file of the run or text
  std::vector<std::string> args;
  const char* message;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class SeaSwellRefusal : public SeaSwellSeries, public ::testing::WithParamInterface<Refusal> {};

// A file a series cannot take is refused in words, and no picture is
// written.
TEST_P(SeaSwellRefusal, SaysWhatIsWrong) {
  const Refusal& c = GetParam();
  Scratch work;
  for (const auto& [name, from] : c.files) {
    if (from == "peaks") {
      write_netcdf(work / name, netcdf_with_peaks(seconds_since_1970(1995, 11, 1, 0), {{255, 0.1}}));
    } else if (from == "many times") {
      // A classic header of a few bytes declaring more times than a
      // century has hours.
      int id = 0, dim = 0;
      ASSERT_EQ(nc_create((work / name).c_str(), NC_CLOBBER, &id), NC_NOERR);
      ASSERT_EQ(nc_def_dim(id, "time", 900000, &dim), NC_NOERR);
      ASSERT_EQ(nc_close(id), NC_NOERR);
    } else if (from.find('\n') == std::string::npos)
      fs::copy_file(at(from), work / name);
    else
      work.write(name, from);
  }
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"-o", "p.png"});
  const ToolResult r = run_program(kPlot, args, work, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_FALSE(work.exists("p.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SeaSwellRefusal,
    ::testing::Values(
        Refusal{"NetCDF not the export",
                {{"peaks.nc", "peaks"}},
                {"--series", "peaks.nc"},
                "peaks.nc is a NetCDF file, but not the tool's export: it has no variable 'hs'"},
        Refusal{"NetCDF of more times than hours",
                {{"many.nc", "many times"}},
                {"--series", "many.nc"},
                "many.nc: its 900000 times are more hours than the years 1950-2049 hold"},
        Refusal{"CSV without heights",
                {{"x.csv", "time [UTC],station,tp [s]\n1995-11-01T00:00:00Z,46042,8.0\n"}},
                {"--series", "x.csv"},
                "x.csv is a CSV file, but not the tool's CSV export: it has no column 'hs [m]'"},
        Refusal{"CSV of another program", {{"y.csv", "a,b\n1,2\n"}}, {"--series", "y.csv"},
                "y.csv is not the tool's CSV export: its first line does not begin with the "
                "column 'time [UTC]'"},
        Refusal{"sea without swell",
                {{"s.csv", "time [UTC],hs [m],hs sea [m]\n1995-11-01T00:00:00Z,2.0,1.0\n"}},
                {"--series", "s.csv"},
                "s.csv: it has the column 'hs sea [m]' but not 'hs swell [m]'"},
        Refusal{"CSV value not a number",
                {{"z.csv",
                  "time [UTC],hs [m],hs sea [m],hs swell [m]\n1995-11-01T00:00:00Z,2.0,1.0,1.7\n"
                  "1995-11-01T01:00:00Z,2.0,one,1.7\n"}},
                {"--series", "z.csv"},
                "z.csv line 3: column 'hs sea [m]' holds 'one', not a number"},
        Refusal{"CSV hour of no date",
                {{"d.csv", "time [UTC],hs [m]\n1995-11-31T00:00:00Z,2.0\n"}},
                {"--series", "d.csv"},
                "d.csv line 2: '1995-11-31T00:00:00Z' is not an hour of the export"},
        Refusal{"NetCDF export among *.out files",
                {{"46042_a.out", "46042.out"}, {"46042_b.out", "46042.nc"}},
                {"--series", "46042_a.out", "46042_b.out"},
                "46042_b.out is a NetCDF file, but its name makes it one of the series 46042 "
                "*.out (wave-parameter files, with 46042_a.out): the files of one series are of "
                "one kind"},
        Refusal{"CSV export named .nc",
                {{"46042_a.nc", "46042.nc"}, {"46042_b.nc", "46042.csv"}},
                {"--series", "46042_a.nc", "46042_b.nc"},
                "46042_b.nc is the tool's CSV export, but its name makes it one of the series "
                "46042 *.nc (the tool's NetCDF exports, with 46042_a.nc)"},
        Refusal{"wave rows named .csv", {{"46042.csv", "46042.out"}}, {"--series", "46042.csv"},
                "46042.csv is a wave-parameter file (*.out or *.dat), but its name makes it one of "
                "the series 46042 *.csv (the tool's CSV exports)"},
        Refusal{"CSV export without --series", {{"46042.csv", "46042.csv"}}, {"46042.csv"},
                "46042.csv is the tool's CSV export, a time series: draw it with --series"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return case_name(info.param.what); });

}  // namespace
}  // namespace buoyspec::testing::plot
