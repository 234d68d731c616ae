// Small files of buoyspec's outputs, written with the tool's own writers,
// and a PNG read back for pixel checks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace buoyspec::testing::plot {

// ---- full-plane 2-D spectral file ----------------------------------------

struct Set2dFixture {
  int stamp = 95110100;
  double wind_speed = 7.2, wind_from_compass = 292, wave_from_compass = 255;
  std::vector<double> freq;                  // band frequencies
  std::vector<std::vector<double>> density;  // per band, 144 values in bearing order
};

// The 38 bands 0.03..0.40 Hz of the sample archive, all densities zero.
Set2dFixture empty_2d_set(int stamp);

// Adds a peak of height `peak` at the band nearest `freq`, for waves coming
// from the compass direction `from_compass` (a multiple of 2.5), falling off
// over a few bands and directions so that the peak cell is the only
// brightest one.
void add_2d_peak(Set2dFixture& set, double from_compass, double freq, double peak);

// The sets as Spectral2dWriter writes them (each needs at least one band).
std::string write_2d(const std::vector<Set2dFixture>& sets);

// ---- half-plane spectrum file (*.eng) --------------------------------------

struct EngBlockFixture {
  int stamp = 95110100;
  // The wind direction as the header carries it: a grid angle when the run
  // had wind data, else the compass angle read.
  double wind_speed = 7.2, wind_written_deg = -42, fpeak = 0.12;
  std::vector<std::vector<double>> density;  // per model frequency, 35 values
};

// The model frequencies of the tool's grids: 0.04..0.45 Hz (42) or
// 0.04..0.33 (30).
std::vector<double> model_frequencies(int nf);
EngBlockFixture empty_eng_block(int stamp, int nf);
// Peak at the direction of grid angle `peak_grid_deg` (-85..85, step 5) and
// the model frequency nearest `f`, with a fall-off around it.
void add_eng_peak(EngBlockFixture& block, const std::vector<double>& freq, double peak_grid_deg,
                  double f, double peak);
// The file EngWriter writes for the grid with the frequencies `freq` (one of
// model_frequencies) and the blocks.
std::string write_eng(const std::vector<double>& freq, const std::vector<EngBlockFixture>& blocks);

// ---- wave rows (*.out, *.dat) and the spectral table (*.txt) ---------------

struct RowFixture {
  int yy = 95, mm = 11, dd = 1, hh = 0;
  double hs = 2.0, tp = 8.3, tm = 6.5, wave_from_compass = 255, wind_speed = 7.0,
         wind_from_compass = 292;
};
// The row WaveRowWriter writes, without its line end.
std::string write_row(const RowFixture& row);

// The values of a row after its date, in the order the tool writes them.
enum class RowValue { Height = 5, PeakPeriod, MeanPeriod, WaveFrom, WindSpeed, WindFrom };
// Replaces the field of `value` in a written row with `text`, right-justified
// in the field's width.
std::string with_value(std::string line, RowValue value, const std::string& text);

// A spectral table with one row per stamp.
std::string write_table(const std::vector<int>& stamps);

// ---- the NetCDF export ------------------------------------------------------

// The export's layout, written through the netCDF C library: dimensions
// time, freq, dir; efth(time, freq, dir) in `efth_units` with _FillValue;
// freq(freq) Hz; dir(dir) degrees (coming from, clockwise from north);
// time(time) seconds since 1970; wspd, wdir, hs, tp, dm, dp, dspr per time
// with _FillValue; lat, lon; band_quality(time, freq) when given.
struct NcFixture {
  std::vector<double> freq;         // Hz
  std::vector<double> dir;          // degrees
  std::vector<double> times;        // seconds since 1970-01-01
  // Per time, freq.size() rows of dir.size() densities; an empty one is an
  // hour without a spectrum (fill values throughout).
  std::vector<std::vector<float>> efth;
  std::vector<double> wspd, wdir, hs, tp, dm, dp;  // per time; NaN is written as the fill value
  // Per time, the flags of its bands (freq.size() of them; an empty one is
  // written as fill values); none at all: the file has no band_quality.
  std::vector<std::vector<int>> band_quality;
  bool parameters = true;  // false: no hs, tp, dm, dp, dspr variables
  std::string efth_units = "m2 s degree-1";
  std::string time_units = "seconds since 1970-01-01 00:00:00";
  bool classic = false;             // the classic format instead of NetCDF-4
};
inline constexpr float kNcFill = 9.96921e36f;
void write_netcdf(const std::filesystem::path& path, const NcFixture& f);

// Seconds since 1970 of an hour.
double seconds_since_1970(int year, int month, int day, int hour);

// Hours from `first` (seconds since 1970) on the 38 frequencies 0.03-0.40 Hz
// and 144 directions of 2.5 degrees, each with a peak of 1 m2 s degree-1
// coming from `peaks[i].first` at the frequency `peaks[i].second`, falling
// off over a few cells; no wind, and no parameter variables (the reader
// works them out of efth).
NcFixture netcdf_with_peaks(double first, const std::vector<std::pair<double, double>>& peaks);

// ---- the 41010 samples ---------------------------------------------------------

// The 41010 files of February 2019 bundled for the import tests, imported
// (anemometer height 4 m) and run through the tool once per test program:
// 41010.2d (option 1) with 41010.out, and 41010.eng with 41010.dat
// (option 2: orientation 140, depths 50 and 20 m, no wind, 42 frequencies)
// in the returned directory.
const std::filesystem::path& buoy_41010();

// ---- pictures ----------------------------------------------------------------

struct Pixel {
  int r = 0, g = 0, b = 0;
};

class Png {
 public:
  explicit Png(const std::filesystem::path& path);  // fails the test when unreadable
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel at(int x, int y) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

int colour_distance(const Pixel& a, const Pixel& b);

// The geometry line --verbose prints for a polar plot.
struct PolarFrame {
  double cx = 0, cy = 0, radius = 0, fmax = 0;
  bool ok = false;
};
PolarFrame parse_polar_frame(const std::string& out);

// The colour of the map at a position 0..1, as a PNG pixel holds it.
Pixel map_pixel(double position);

// Where the pixels of the top colour of the map lie, as a compass direction
// and a frequency, from their centroid; `count` 0 when there are none.
struct Brightest {
  int count = 0;
  double from_compass = 0, freq = 0;
};
Brightest brightest(const Png& png, const PolarFrame& frame);

// Pixel of a polar plot at a compass direction and frequency.
Pixel polar_pixel(const Png& png, const PolarFrame& frame, double from_compass, double freq);

// The texts and marks of a picture, as --verbose prints them.
struct DrawnText {
  std::string role, text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, px = 0;
};
struct DrawnMark {
  std::string role;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, half = 0;  // a line of width 2 * half
};
struct Drawing {
  int width = 0, height = 0;
  std::vector<DrawnText> texts;
  std::vector<DrawnMark> marks;
  std::vector<const DrawnText*> with_role(const std::string& role) const;
  bool has_text(const std::string& text) const;
};
Drawing parse_drawing(const std::string& out);

// Whether two boxes share interior; whether a mark comes within its width
// of a box (sampled along the mark every quarter pixel).
bool boxes_overlap(const DrawnText& a, const DrawnText& b);
// Every text of the picture at least 9 pixels, inside the picture and over
// no other (a failure of the test for each that is not).
void expect_texts_apart(const Drawing& d);
bool mark_touches(const DrawnMark& m, const DrawnText& t);

// One panel of a series plot, as --verbose prints it.
struct PanelFrame {
  std::string name;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, t0 = 0, t1 = 0;
  double x_of(double hours) const { return x0 + (hours - t0) / (t1 - t0) * (x1 - x0); }
};
std::vector<PanelFrame> parse_panels(const std::string& out);
const PanelFrame* find_panel(const std::vector<PanelFrame>& panels, const std::string& name);

// The numbers of the --verbose line that begins with `start` ("spectrum"),
// by their names: "x0=12.5" gives {"x0", 12.5}; empty without the line.
std::map<std::string, double> verbose_numbers(const std::string& out, const std::string& start);

// A parameterised case's name from its words: every character other than
// a letter or a digit becomes '_'.
std::string case_name(std::string what);

// Hours since 1970 of a 1995 November date, as the series plot counts them.
double november_1995(int day, int hour);

}  // namespace buoyspec::testing::plot
