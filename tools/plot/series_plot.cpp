/*
 * Draws the rows of one or more files as a stack of panels over a shared time axis: heights,
 * periods, wind speed and directions. SeriesPainter works in two stages. Its constructor plans the
 * curves and measures the text, which settles the picture's height and the place of each panel;
 * draw() then opens a canvas of that size and paints the header and the panels from the stored
 * positions. A quantity is read through a function that gives NaN for a missing value, and the
 * panels, notes and gaps all follow from that. A panel without a single value is left out and
 * reported in the result.
 */
#include "series_plot.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "fields/run_error.hpp"
#include "formats/angles.hpp"
#include "labeller.hpp"
#include "plot_style.hpp"

namespace buoyspec::plot {

namespace {

// Maps time and value linearly onto the frame. The spans t1 - t0 and v1 - v0 are divisors and must
// not be zero; lay_out widens the time span by half a step at each end, so even a single row has a
// width.
struct Panel {
  PanelGeometry g;
  std::size_t plan = 0;  // which of the four panels
  double x(double t) const { return g.x0 + (t - g.t0) / (g.t1 - g.t0) * (g.x1 - g.x0); }
  // Pixels grow downwards, so values are measured up from y1. With y0 = 50, y1 = 250 and values 0
  // to 4, the value 1 lands at 250 - 0.25 * 200 = 200.
  double y(double v) const { return g.y1 - (v - g.v0) / (g.v1 - g.v0) * (g.y1 - g.y0); }
};

using Value = std::function<double(const SeriesRow&)>;

// One quantity of one file as drawn.
struct Curve {
  // Points into the painter's vector of files; draw_panel subtracts the vector's start from it to
  // get the file's index.
  const SeriesFile* file;
  Value value;
  Rgb colour;
  bool dashed = false;  // a line (else dots)
  // This flag alone picks dots over a line; dashed and dotted style a line, hollow styles dots.
  // Curves are built by position, so the order of these fields matters.
  bool dots = false;
  bool hollow = false;  // hollow dots
  bool dotted = false;  // a line of short dashes
  double weight = 1;    // the line's width over the panel's
  // What the curve shows, for the note of a file without any value:
  // "wave height", "sea height", ...
  const char* what = "";
};

// Gives 0 when there is no valid value, and never less than 0.
double max_of(const Series& s, const Value& value) {
  double top = 0;
  for (const SeriesRow& r : s.rows)
    if (!std::isnan(value(r))) top = std::max(top, value(r));
  return top;
}

bool has_any(const Series& s, const Value& value) {
  return std::any_of(s.rows.begin(), s.rows.end(),
                     [&](const SeriesRow& r) { return !std::isnan(value(r)); });
}

// Typical step between a file's rows; a step longer than 1.5 of it is a gap.
double typical_step(const Series& s) {
  // The median of the forward steps, so a few long gaps do not stretch it: steps of 1, 1, 1 and 6
  // hours give 1. With an even number of steps the upper of the two middle ones is taken.
  std::vector<double> steps;
  for (std::size_t i = 1; i < s.rows.size(); ++i)
    if (s.rows[i].hours > s.rows[i - 1].hours) steps.push_back(s.rows[i].hours - s.rows[i - 1].hours);
  // One row, or rows that never move forward in time, count as hourly.
  if (steps.empty()) return 1;
  std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
  return steps[steps.size() / 2];
}

// The panels in their order: Hs, periods, wind speed, directions.
constexpr std::size_t kDirectionPanel = 3;

// Keeps the state shared by layout and drawing. The layout runs once, in the constructor, because
// the canvas cannot be opened before the height is known.
class SeriesPainter {
 public:
  // The width, its scale against 1200 pixels and the one-or-many flag must be set before lay_out,
  // which reads them.
  SeriesPainter(const std::vector<SeriesFile>& files, int width) : files_(files) {
    many_ = files.size() > 1;
    w_ = width;
    k_ = w_ / 1200.0;
    lay_out();
  }

  SeriesDrawing draw(ImageFormat format, const std::string& path) {
    Canvas canvas(format, path, static_cast<int>(w_), static_cast<int>(std::lround(h_)));
    Labeller labeller(canvas);
    // Both point at locals of this call and are cleared before it returns; the drawing methods
    // below work only in between.
    c_ = &canvas;
    board_ = &labeller;
    draw_header();
    // Panels are drawn from the top down, and the last one also carries the time labels.
    for (std::size_t i = 0; i < panels_.size(); ++i) draw_panel(i);
    canvas.finish();
    SeriesDrawing d;
    static_cast<PictureRecord&>(d) = record_of(canvas);
    for (const Panel& p : panels_) d.panels.push_back(p.g);
    d.left_out = left_out_;
    c_ = nullptr;
    board_ = nullptr;
    return d;
  }

 private:
  struct PanelPlan {
    const char* name;
    std::string title;
    std::vector<Curve> curves;
    // The key above the panel: text and the curve it shows.
    std::vector<std::pair<std::string, Curve>> keys;
    std::string empty_note;  // when no curve has a value: why it is left out
    std::vector<std::string> missing;  // curves without any value, for the key row
  };

  static bool single_line(const Curve& c) { return !c.dots; }

  // Fills the four plans with their curves, their keys and the notes on what has no value. A later
  // curve is painted over an earlier one, so the order of the push_backs decides what stays on
  // top.
  void build_panels() {
    auto hs = [](const SeriesRow& r) { return r.hs; };
    auto tp = [](const SeriesRow& r) { return r.tp; };
    auto tm = [](const SeriesRow& r) { return r.tm; };
    auto ws = [](const SeriesRow& r) { return r.wind_speed; };
    auto wave = [](const SeriesRow& r) { return r.wave_from_compass; };
    auto wind = [](const SeriesRow& r) { return r.wind_from_compass; };
    plans_.resize(4);
    plans_[0] = {"hs", "Hs (m)", {}, {}, {}, {}};
    plans_[1] = {"period", "period (s)", {}, {}, {}, {}};
    plans_[2] = {"wind", "wind 10 m (m/s)", {}, {}, {}, {}};
    plans_[3] = {"direction", "from (\u00b0)", {}, {}, {}, {}};
    // The heights of the wind sea and the swell where a file carries them,
    // drawn over Hs, which is then drawn wider so that it still shows where
    // one of them is all of it.
    auto sea = [](const SeriesRow& r) { return r.hs_sea; };
    auto swell = [](const SeriesRow& r) { return r.hs_swell; };
    const bool any_split = std::any_of(files_.begin(), files_.end(),
                                       [](const SeriesFile& f) { return f.series.sea_swell; });
    // One split file is enough to widen Hs for every file, which keeps the Hs lines of all files
    // on the same footing.
    const double hs_weight = any_split ? 1.6 : 1;
    const auto named = [](Curve curve, const char* what) {
      curve.what = what;
      return curve;
    };
    for (std::size_t f = 0; f < files_.size(); ++f) {
      const SeriesFile* file = &files_[f];
      const bool split = file->series.sea_swell;
      // One series: each quantity its colour; several: each series its
      // colour, the quantities of a panel told apart by the line.
      const Rgb c = file_colour(f);
      // With several files the colour tells the file, so quantities sharing a panel must differ in
      // line or dot style instead.
      const auto colour = [&](Rgb own) { return many_ ? c : own; };
      plans_[0].curves.push_back(
          named({file, hs, colour(palette::kHeight), false, false, false, false, hs_weight}, "wave height"));
      if (split) {
        // Dashed only with several files; with one, the colour already sets the sea apart. The
        // swell is dotted in both cases.
        plans_[0].curves.push_back(named({file, sea, colour(palette::kSeaHeight), many_}, "sea height"));
        plans_[0].curves.push_back(
            named({file, swell, colour(palette::kSwellHeight), false, false, false, true}, "swell height"));
      }
      plans_[1].curves.push_back(named({file, tp, colour(palette::kPeakPeriod)}, "peak period"));
      plans_[1].curves.push_back(named({file, tm, colour(palette::kMeanPeriod), many_}, "mean period"));
      plans_[2].curves.push_back(named({file, ws, colour(palette::kWindSpeed)}, "wind speed"));
      // Wind goes in before waves, so wave dots cover wind dots of the same file where they meet.
      plans_[3].curves.push_back(
          named({file, wind, colour(palette::kWindDots), false, true, many_}, "wind direction"));
      plans_[3].curves.push_back(named({file, wave, colour(palette::kWave), false, true}, "wave direction"));
    }
    // The keys: the quantities of a panel that draws more than one.
    const SeriesFile* first = &files_.front();
    // The file and value of a key's curve are not read by key_sample, so the first file merely
    // fills the place. Keep the styles here in step with the curves above, or the key will show a
    // line the panel does not draw.
    if (!many_) {
      if (any_split)
        plans_[0].keys = {{"Hs", {first, hs, palette::kHeight}},
                          {"wind sea", {first, sea, palette::kSeaHeight}},
                          {"swell", {first, swell, palette::kSwellHeight, false, false, false, true}}};
      plans_[1].keys = {{"peak period", {first, tp, palette::kPeakPeriod}}, {"mean period", {first, tm, palette::kMeanPeriod}}};
      plans_[3].keys = {{"waves", {first, wave, palette::kWave, false, true}},
                        {"wind", {first, wind, palette::kWindDots, false, true}}};
    } else {
      // Ink stands for no file in particular: the key explains line styles here, and the files'
      // colours have their own key in the header.
      if (any_split)
        plans_[0].keys = {{"Hs", {first, hs, palette::kInk}},
                          {"wind sea", {first, sea, palette::kInk, true}},
                          {"swell", {first, swell, palette::kInk, false, false, false, true}}};
      plans_[1].keys = {{"peak", {first, tp, palette::kInk}}, {"mean", {first, tm, palette::kInk, true}}};
      plans_[3].keys = {{"waves", {first, wave, palette::kInk, false, true}},
                        {"wind", {first, wind, palette::kInk, false, true, true}}};
    }
    // What has no value at all: a note in the panel when nothing has, the
    // files named in the key row when some do not.
    for (std::size_t p = 0; p < plans_.size(); ++p) {
      PanelPlan& plan = plans_[p];
      // The files without any value of each quantity, in the order drawn.
      std::vector<std::pair<std::string, std::vector<std::string>>> lacking;
      bool any = false;
      for (std::size_t i = 0; i < plan.curves.size(); ++i) {
        const Curve& c = plan.curves[i];
        // Only files that carry a sea and swell split have such curves, so a file without one is
        // not reported as lacking them.
        if (has_any(c.file->series, c.value)) {
          any = true;
          continue;
        }
        const std::string what = c.what;
        auto at = std::find_if(lacking.begin(), lacking.end(), [&](const auto& q) { return q.first == what; });
        // A list rather than a map, so the notes come out in the order the quantities are drawn.
        if (at == lacking.end()) at = lacking.insert(lacking.end(), {what, {}});
        at->second.push_back(c.file->name);
      }
      if (!any) {
        const std::string what = p == 0 ? "wave height" : p == 1 ? "period" : p == 2 ? "wind" : "direction";
        // A filled note is also the mark by which lay_out leaves the panel out.
        plan.empty_note = "no " + what + " in " +
                          (many_ ? std::string("any of the files") : files_.front().name);
        // The panel will not be drawn, so notes for its key row would have no place.
        continue;
      }
      for (const auto& [what, names] : lacking) {
        std::string note = "no " + what;
        // Of four files, three lacking a peak period give "no peak period in A, B or C"; all four
        // give "no peak period in any file". With a single file the quantity alone is named.
        if (many_ && names.size() == files_.size()) {
          note += " in any file";
        } else if (many_) {
          note += " in ";
          for (std::size_t n = 0; n < names.size(); ++n)
            note += (n == 0 ? "" : n + 1 == names.size() ? " or " : ", ") + names[n];
        }
        plan.missing.push_back(note);
      }
    }
  }

  // Works from the top down, each step using the ones before it: text sizes, plans, time span,
  // header, then the panels in the height that remains. All text is measured here with a
  // TextMeter, before there is a canvas.
  void lay_out() {
    const TextMeter m;
    const double scale = w_ / 1200.0;
    margin_ = std::max(8.0, 16 * scale);
    title_px_ = std::max(13.0, text_px(20, scale));
    note_px_ = text_px(13, scale);
    tick_px_ = text_px(11, scale);
    panel_title_px_ = std::max(10.0, text_px(13, scale));
    key_px_ = text_px(11.5, scale);
    build_panels();

    // Time span over every file.
    t0_ = 1e300;
    t1_ = -1e300;
    double step = 1e300;
    for (const SeriesFile& f : files_) {
      if (f.series.rows.empty()) continue;
      // The smallest typical step among the files sets the margin at both ends of the axis.
      step = std::min(step, typical_step(f.series));
      for (const SeriesRow& r : f.series.rows) {
        t0_ = std::min(t0_, r.hours);
        t1_ = std::max(t1_, r.hours);
      }
    }
    if (step > 1e299) step = 1;
    // Half a step of room keeps the first and last values off the frame: hourly rows from 0 to 24
    // give an axis from -0.5 to 24.5. The title takes this margin off again to name the true
    // hours.
    t0_ -= 0.5 * step;
    t1_ += 0.5 * step;

    // Header: title, one note per file, the common note, the files' key.
    const double text_w = w_ - 2 * margin_;
    std::string names;
    for (std::size_t f = 0; f < files_.size(); ++f)
      names += (f == 0 ? "" : f + 1 == files_.size() ? " and " : ", ") + files_[f].name;
    title_ = m.wrap({names, hour_text(hour_at(t0_ + 0.5 * step)) + " to " + hour_text(hour_at(t1_ - 0.5 * step))},
                    "   ", text_w, title_px_, true);
    std::vector<std::string> pieces;
    for (const SeriesFile& f : files_) {
      const Series& s = f.series;
      const double st = typical_step(s);
      std::string piece = (many_ ? f.name + ": " : std::string()) +
                          (f.files > 1 ? std::to_string(f.files) + " files, " : std::string()) +
                          std::to_string(s.rows.size()) + (s.rows.size() == 1 ? " row" : " rows");
      // A step is stated only where there are two rows or more to measure it from.
      if (s.rows.size() > 1)
        piece += st >= 1 ? format_value(", every %.0f h", st) : std::string(", sub-hourly");
      piece += ", " + std::to_string(s.missing) +
               (s.missing == 1 ? " missing value;" : " missing values;");
      pieces.push_back(piece);
    }
    pieces.push_back(missing_note());
    pieces.push_back("directions: where waves and wind come from");
    notes_ = m.wrap(pieces, "  ", text_w, note_px_);

    // y walks down the page and the baselines are stored for draw_header. With a margin of 16 and
    // a title of 20 pixels, the first baseline is 36 and the second 36 + 6 + 20 = 62.
    double y = margin_;
    for (std::size_t i = 0; i < title_.size(); ++i) {
      y += title_px_;
      title_y_.push_back(y);
      y += title_px_ * 0.3;
    }
    y += 0.3 * note_px_;
    for (std::size_t i = 0; i < notes_.size(); ++i) {
      y += note_px_;
      notes_y_.push_back(y);
      y += note_px_ * 0.35;
    }
    // The files' key, in rows as wide as the picture.
    sample_w_ = std::max(22.0, 30 * scale);
    if (many_) {
      y += 0.5 * key_px_;
      double x = margin_;
      y += key_px_;
      for (std::size_t f = 0; f < files_.size(); ++f) {
        const double w = sample_w_ + 6 + m.width(files_[f].name, key_px_) + 2 * key_px_;
        // The first test keeps a name wider than the picture from leaving an empty row behind: an
        // entry already at the margin stays where it is.
        if (x > margin_ && x + w > w_ - margin_) {
          x = margin_;
          y += key_px_ * 1.6;
        }
        file_keys_.push_back({x, y});
        x += w;
      }
    }
    const double header_bottom = y + std::max(6.0, 10 * scale);

    // Left of the panels: the rotated titles and the value labels.
    double label_w = m.width("360\u00b0 N", tick_px_);
    // Sample texts stand in for the real labels, because the value ticks are not chosen until the
    // panels are drawn.
    for (const char* t : {"0.75", "1000", "20"}) label_w = std::max(label_w, m.width(t, tick_px_));
    const double x0 = margin_ + label_w + 8;
    const double x1 = w_ - margin_;
    // The strip above each panel, where draw_panel writes the title, the notes and the key.
    const double key_row = std::max(key_px_, panel_title_px_) * 1.9;
    // Room for two lines of labels below the last panel, as draw_frame may put a second line under
    // the first.
    const double time_labels = 2 * tick_px_ * 1.4 + 8;
    const double least_panel = std::max(70.0, 7 * tick_px_);
    // The panels with data; each keeps the height it has among all four, and
    // the picture loses the height of those left out.
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < plans_.size(); ++i) {
      if (plans_[i].empty_note.empty())
        shown.push_back(i);
      else
        left_out_.push_back(plans_[i].empty_note);
    }
    // With no panel left there is nothing to paint. This is thrown from the constructor, before a
    // canvas is opened.
    if (shown.empty())
      throw RunError("nothing to draw: every height, period, wind speed and direction is missing in " +
                     (many_ ? std::string("the files") : files_.front().name));
    // The height is first worked out as if all four panels were drawn: three quarters of the
    // width, or more where the header and the least panels need it.
    h_ = std::max(0.75 * w_, header_bottom + 4 * (key_row + least_panel) + time_labels + margin_);
    h_ = std::ceil(h_);
    // Must come before h_ shrinks. With a height of 900, a header ending at 100, 40 for time
    // labels, a margin of 16 and key rows of 25, a panel gets (900 - 100 - 40 - 16 - 100) / 4 =
    // 161.
    const double panel_h = (h_ - header_bottom - time_labels - margin_ - 4 * key_row) / 4;
    // Continuing those numbers, two panels left out take away 2 * (25 + 161) = 372, and the
    // picture is 528 high.
    h_ -= std::floor(static_cast<double>(plans_.size() - shown.size()) * (key_row + panel_h));

    // Time ticks as many as their labels leave room for.
    const double tick_label_w = m.width("Sep 30", tick_px_) * 1.7;
    // Each label is allowed 1.7 times its width, and the number asked for stays within 2 to 12: at
    // 68 pixels a label, an axis of 1000 has room for 14 and asks for 12.
    ticks_ = time_ticks(t0_, t1_, std::max(2, std::min(12, static_cast<int>((x1 - x0) / tick_label_w))));

    // The first three scales leave 5 percent above the largest value before rounding; directions
    // always run to 360.
    const double tops[] = {top_of(0, 1.05), top_of(1, 1.05), top_of(2, 1.05), 360.0};
    double top = header_bottom;
    for (std::size_t i : shown) {
      top += key_row;
      Panel p;
      // Each panel gets the same left and right edges and time span, so an hour stands at the same
      // x in all of them.
      p.g = {plans_[i].name, x0, top, x1, top + panel_h, t0_, t1_, 0.0, tops[i]};
      p.plan = i;
      panels_.push_back(p);
      top += panel_h;
    }
  }

  // What a missing value is in the files drawn: the markers of the rows,
  // the NetCDF fill values, the CSV's empty fields.
  std::string missing_note() const {
    // The conditional picks one of the three flags itself, not its value, so the assignment sets
    // the flag of that file's source. An *.out file drawn with a CSV export gives "99, 999,
    // asterisks, NaN, empty fields".
    bool rows = false, netcdf = false, csv = false;
    for (const SeriesFile& f : files_)
      (f.series.source == SeriesSource::WaveRows       ? rows
       : f.series.source == SeriesSource::NetcdfExport ? netcdf
                                                       : csv) = true;
    std::string markers;
    for (const auto& [drawn, what] : {std::pair{rows, "99, 999, asterisks, NaN"},
                                      {netcdf, "fill values"}, {csv, "empty fields"}})
      if (drawn) markers += (markers.empty() ? "" : ", ") + std::string(what);
    return "missing values (" + markers + ") are gaps;";
  }

  // Taken over the curves of every file, so that they share one scale.
  double top_of(std::size_t panel, double headroom) const {
    double top = 0;
    for (const Curve& c : plans_[panel].curves) top = std::max(top, max_of(c.file->series, c.value));
    return nice_ceiling(top * headroom);
  }

  void draw_header() {
    cairo_t* cr = c_->cr();
    for (std::size_t i = 0; i < title_.size(); ++i)
      board_->put({.role = "title", .text = title_[i], .x = margin_, .y = title_y_[i],
                   .px = title_px_, .bold = true, .colour = palette::kInk});
    for (std::size_t i = 0; i < notes_.size(); ++i)
      board_->put({.role = "note", .text = notes_[i], .x = margin_, .y = notes_y_[i],
                   .px = note_px_, .colour = palette::kNote});
    for (std::size_t f = 0; f < file_keys_.size(); ++f) {
      // The sample runs a little above the baseline, about the middle of the letters. With one
      // file there are no stored positions and the loop does nothing.
      const auto [x, y] = file_keys_[f];
      cairo_save(cr);
      set_colour(cr, file_colour(f));
      cairo_set_line_width(cr, std::max(2.0, 2.6 * k_));
      cairo_move_to(cr, x, y - 0.35 * key_px_);
      cairo_line_to(cr, x + sample_w_, y - 0.35 * key_px_);
      cairo_stroke(cr);
      cairo_restore(cr);
      board_->put({.role = "file", .text = files_[f].name, .x = x + sample_w_ + 6, .y = y,
                   .px = key_px_, .colour = palette::kInk});
    }
  }

  void value_ticks(std::size_t i, std::vector<double>& at, std::vector<std::string>& text) const {
    const Panel& p = panels_[i];
    if (p.plan == kDirectionPanel) {
      at = {0, 90, 180, 270, 360};
      text = {"0\u00b0 N", "90\u00b0 E", "180\u00b0 S", "270\u00b0 W", "360\u00b0 N"};
      return;
    }
    // One tick for each 3.2 text heights, held to 2 to 4: a panel of 161 pixels with 11 pixel
    // labels gives 4.
    const int wanted = std::clamp(static_cast<int>((p.g.y1 - p.g.y0) / (3.2 * tick_px_)), 2, 4);
    const double st = nice_step(p.g.v1, wanted);
    // The small allowance keeps a tick that belongs on the top edge when n * st comes out just
    // above it: in doubles 3 * 0.1 is slightly more than 0.3.
    for (int n = 0; n * st <= p.g.v1 * (1 + 1e-9); ++n) {
      at.push_back(n * st);
      text.push_back(axis_label(n * st));
    }
  }

  // The grid is stroked before the frame so that the frame's ink lies over the line ends.
  void draw_frame(std::size_t i) {
    cairo_t* cr = c_->cr();
    const Panel& p = panels_[i];
    std::vector<double> vticks;
    std::vector<std::string> vlabels;
    value_ticks(i, vticks, vlabels);
    cairo_save(cr);
    set_colour(cr, palette::kPanelGrid);
    cairo_set_line_width(cr, std::max(0.6, 0.8 * k_));
    for (double t : ticks_.at) {
      cairo_move_to(cr, p.x(t), p.g.y0);
      cairo_line_to(cr, p.x(t), p.g.y1);
    }
    for (double v : vticks) {
      cairo_move_to(cr, p.g.x0, p.y(v));
      cairo_line_to(cr, p.g.x1, p.y(v));
    }
    if (p.plan == kDirectionPanel)
      for (double v : {45.0, 135.0, 225.0, 315.0}) {
        cairo_move_to(cr, p.g.x0, p.y(v));
        cairo_line_to(cr, p.g.x1, p.y(v));
      }
    cairo_stroke(cr);
    set_colour(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.0, 1.2 * k_));
    cairo_rectangle(cr, p.g.x0, p.g.y0, p.g.x1 - p.g.x0, p.g.y1 - p.g.y0);
    cairo_stroke(cr);
    for (std::size_t n = 0; n < vticks.size(); ++n)
      board_->put_if_clear({.role = "value", .text = vlabels[n], .x = p.g.x0 - 6, .y = p.y(vticks[n]),
                            .px = tick_px_, .colour = palette::kInk, .align = Align::Right,
                            .middle = true});
    // The time axis is shared, so only the lowest panel is labelled.
    if (i + 1 == panels_.size()) {
      const Box picture = board_->picture();
      auto time_label = [&](const std::string& text, double x, double y) {
        return Label{.role = "time", .text = text, .x = x, .y = y, .px = tick_px_,
                     .colour = palette::kInk, .align = Align::Centre};
      };
      const double tick = std::max(3.0, 5 * k_);
      for (std::size_t n = 0; n < ticks_.at.size(); ++n) {
        const double x = p.x(ticks_.at[n]);
        cairo_move_to(cr, x, p.g.y1);
        cairo_line_to(cr, x, p.g.y1 + tick);
        cairo_stroke(cr);
        const double y1 = p.g.y1 + tick + 1.15 * tick_px_, y2 = y1 + 1.3 * tick_px_;
        // When the upper label finds no room, the lower one is skipped as well; its tick mark is
        // drawn already.
        if (!board_->put_if_clear(time_label(ticks_.top[n], x, y1), 0, &picture)) continue;
        if (!ticks_.bottom[n].empty())
          board_->put_if_clear(time_label(ticks_.bottom[n], x, y2), 0, &picture);
      }
    }
    cairo_restore(cr);
  }

  // A line through the valid values, broken at every missing value and at
  // every step in time longer than `longest`; a valid value with no valid
  // neighbour becomes a dot.
  void gapped_line(const Panel& p, const Curve& c, double width) {
    cairo_t* cr = c_->cr();
    const Series& s = c.file->series;
    // Hourly rows are joined across 1.5 hours and broken at 2; three-hourly rows are joined up to
    // 4.5.
    const double longest = 1.5 * typical_step(s);
    cairo_save(cr);
    // A wide line would otherwise spill over the frame.
    cairo_rectangle(cr, p.g.x0, p.g.y0, p.g.x1 - p.g.x0, p.g.y1 - p.g.y0);
    cairo_clip(cr);
    set_colour(cr, c.colour);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (c.dashed) {
      const double dash[] = {4 * width, 2.5 * width};
      cairo_set_dash(cr, dash, 2, 0);
    }
    if (c.dotted) {
      // The round caps add half a width at each end, so a dash shows 2.2 widths long with a gap of
      // 0.6.
      const double dash[] = {1.2 * width, 1.6 * width};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    }
    const auto& rows = s.rows;
    std::size_t i = 0;
    while (i < rows.size()) {
      if (std::isnan(c.value(rows[i]))) {
        ++i;
        continue;
      }
      // j ends on the last row of the unbroken run from i. Rows at hours 0, 1, 2, 5 and 6 give the
      // runs 0 to 2 and 5 to 6.
      std::size_t j = i;
      while (j + 1 < rows.size() && !std::isnan(c.value(rows[j + 1])) &&
             rows[j + 1].hours - rows[j].hours <= longest)
        ++j;
      cairo_new_path(cr);
      // A path of one point strokes nothing, so a lone value needs its own shape to be seen.
      if (j == i) {
        cairo_arc(cr, p.x(rows[i].hours), p.y(c.value(rows[i])), width * 1.3, 0,
                  2 * std::numbers::pi);
        cairo_fill(cr);
      } else {
        cairo_move_to(cr, p.x(rows[i].hours), p.y(c.value(rows[i])));
        for (std::size_t n = i + 1; n <= j; ++n)
          cairo_line_to(cr, p.x(rows[n].hours), p.y(c.value(rows[n])));
        cairo_stroke(cr);
      }
      i = j + 1;
    }
    cairo_restore(cr);
  }

  // Directions as dots, so that the turn through north draws no line
  // across the panel.
  void dots(const Panel& p, const Curve& c, double radius) {
    cairo_t* cr = c_->cr();
    cairo_save(cr);
    // The clip reaches past the top and bottom by a dot's radius, so dots at 0 and 360 are not cut
    // in half.
    cairo_rectangle(cr, p.g.x0, p.g.y0 - radius - 1, p.g.x1 - p.g.x0, p.g.y1 - p.g.y0 + 2 * radius + 2);
    cairo_clip(cr);
    set_colour(cr, c.colour);
    cairo_set_line_width(cr, std::max(1.0, radius * 0.55));
    for (const SeriesRow& r : c.file->series.rows) {
      const double v = c.value(r);
      if (std::isnan(v)) continue;
      // Without a new path the arc would be joined by a line to whatever point came before.
      cairo_new_path(cr);
      cairo_arc(cr, p.x(r.hours), p.y(wrap_degrees(v)),
                c.hollow ? radius * 1.1 : radius, 0, 2 * std::numbers::pi);
      if (c.hollow)
        cairo_stroke(cr);
      else
        cairo_fill(cr);
    }
    cairo_restore(cr);
  }

  // x is the left end of the sample and y its middle. The dash lengths are fixed and do not follow
  // the line width as they do in the panel.
  void key_sample(double x, double y, const Curve& c) {
    cairo_t* cr = c_->cr();
    cairo_save(cr);
    set_colour(cr, c.colour);
    cairo_new_path(cr);
    if (c.dots) {
      cairo_set_line_width(cr, 1.6);
      cairo_arc(cr, x + sample_w_ / 2, y, std::max(3.0, 3.5 * k_), 0, 2 * std::numbers::pi);
      if (c.hollow)
        cairo_stroke(cr);
      else
        cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, std::max(1.8, 2.2 * k_));
      if (c.dashed) {
        const double dash[] = {5, 3};
        cairo_set_dash(cr, dash, 2, 0);
      }
      if (c.dotted) {
        const double dash[] = {2.5, 3.5};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      }
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + sample_w_, y);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }

  void draw_panel(std::size_t i) {
    // i counts the panels drawn; p.plan leads back to the four plans, which may include some left
    // out.
    const Panel& p = panels_[i];
    const PanelPlan& plan = plans_[p.plan];
    draw_frame(i);
    // Counted over all the files: beyond 3000 rows lines and dots go down to 1, and beyond 500 the
    // dots alone shrink to 1.6.
    std::size_t rows = 0;
    for (const SeriesFile& f : files_) rows += f.series.rows.size();
    const double line = rows > 3000 ? 1.0 : std::max(1.3, 1.8 * k_);
    const double dot = rows > 3000 ? 1.0 : rows > 500 ? 1.6 : std::max(1.8, 2.6 * k_);
    // Where files agree their curves coincide: each file is drawn wider
    // than the ones after it, so that it still shows beneath them.
    for (const Curve& c : plan.curves) {
      const auto index = static_cast<double>(c.file - files_.data());
      // From 1.9 for the first file down to 1 for the last: three files get 1.9, 1.45 and 1. A
      // single file takes the other branch, as the divisor would be 0.
      const double wider = many_ ? 1 + 0.9 * (static_cast<double>(files_.size()) - 1 - index) /
                                           (static_cast<double>(files_.size()) - 1)
                                 : 1;
      // Dots take only 0.6 of the extra: the first file's grow by 1.54 where its lines grow by
      // 1.9.
      if (c.dots)
        dots(p, c, dot * (1 + 0.6 * (wider - 1)));
      else
        gapped_line(p, c, line * wider * c.weight);
    }

    // Above the panel: its title and the quantities without data at the
    // left, the key at the right.
    const double y = p.g.y0 - 0.75 * key_px_;
    const Box title = board_->put({.role = "panel", .text = plan.title, .x = p.g.x0, .y = y,
                                   .px = panel_title_px_, .bold = true, .colour = palette::kInk,
                                   .middle = true});
    double x = p.g.x1;
    // Placed from the right edge inwards, hence the reverse order, which leaves the key reading
    // left to right as planned. x ends as the limit for the notes on the left.
    for (auto it = plan.keys.rbegin(); it != plan.keys.rend(); ++it) {
      Label key{.role = "key", .text = it->first, .px = key_px_, .colour = palette::kInk};
      x -= board_->measure(key).width() + sample_w_ + 6;
      key_sample(x, y, it->second);
      key.x = x + sample_w_ + 6;
      key.y = y;
      key.middle = true;
      board_->put(key);
      x -= key_px_ * 1.5;
    }
    double left = title.x1 + key_px_ * 1.5;
    for (const std::string& m : plan.missing) {
      const Label missing{.role = "missing", .text = m, .x = left, .y = y, .px = key_px_,
                          .colour = palette::kNote, .middle = true};
      const Box b = board_->measure(missing);
      // The first note that would reach the key or cover something ends the row, and the ones
      // after it are dropped too.
      if (b.x1 > x || !board_->free(b)) break;
      board_->put(missing);
      left = b.x1 + key_px_ * 1.5;
    }
  }

  // The caller's vector, not a copy: it must outlive the painter and stay unchanged, since the
  // curves point into it.
  const std::vector<SeriesFile>& files_;
  bool many_ = false;
  double w_ = 1200, h_ = 900, k_ = 1;
  double margin_ = 16, title_px_ = 20, note_px_ = 13, tick_px_ = 11, panel_title_px_ = 13,
         key_px_ = 11.5, sample_w_ = 30;
  double t0_ = 0, t1_ = 1;
  std::vector<std::string> title_, notes_;
  std::vector<double> title_y_, notes_y_;
  // The left end and text baseline of each file's entry in the header key.
  std::vector<std::pair<double, double>> file_keys_;
  std::vector<PanelPlan> plans_;
  std::vector<Panel> panels_;
  std::vector<std::string> left_out_;
  TimeTicks ticks_;
  Canvas* c_ = nullptr;
  Labeller* board_ = nullptr;
};

}  // namespace

// Needs at least one file, as the planning reads the first.
SeriesDrawing draw_series(const std::vector<SeriesFile>& files, int width, ImageFormat format,
                          const std::string& path) {
  SeriesPainter painter(files, width);
  return painter.draw(format, path);
}

}  // namespace buoyspec::plot
