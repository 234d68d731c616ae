/*
 * Paints a spectrogram with cairo and returns where its frame landed. draw_spectrogram computes
 * the layout, opens a canvas of that size and has SpectrogramDrawing paint the cells, the curves,
 * the header and the axes. All of them share one cairo context, so the order of calls is the
 * stacking order: curves drawn before the cells would be covered. Positions come from the layout's
 * x, y and hs_y, which keeps grid, cells, curves and labels aligned.
 */
#include "spectrogram_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "chart.hpp"
#include "labeller.hpp"
#include "polar_layout.hpp"

namespace buoyspec::plot {

namespace {

// Holds references to the sets, the layout and the labeller, which must outlive it. The two looks
// are set once in the constructor, so the samples in the key match the curves.
class SpectrogramDrawing {
 public:
  SpectrogramDrawing(const std::vector<FrequencySpectrum>& sets, const SpectrogramLayout& layout,
                     Labeller& labeller)
      : sets_(sets), l_(layout), f_(layout.frame), board_(labeller), cr_(labeller.canvas().cr()) {
    hs_look_ = {palette::kInk, std::max(1.4, 1.8 * f_.k), false, true};
    // Dots as large as the sets leave room for.
    const double per_set = (f_.x1 - f_.x0) * l_.step / (l_.t1 - l_.t0);
    // With k = 1 and 10 px per set, 3.5 is cut to 2.6; at 0.9 px per set the size rises to 1. The
    // 0.7 keeps the upper bound at 1.82 or more, above the lower one as std::clamp requires.
    tp_look_ = {palette::kWave, std::clamp(per_set * 0.35, 1.0, 2.6 * std::max(0.7, f_.k)), true, true};
  }

  // The frame's background, the grid beneath the cells, the cells.
  void cells();
  // Hs and Tp over the cells, then the border.
  void curves();
  void header();
  void axes();

 private:
  const std::vector<FrequencySpectrum>& sets_;
  const SpectrogramLayout& l_;
  const ChartFrame& f_;
  Labeller& board_;
  cairo_t* cr_;
  CurveLook hs_look_, tp_look_;
};

// Resamples each set to one density per pixel row, merges that into the pixel columns the set
// covers, and colours the merged grid in a second pass. The merge happens on densities, not
// colours, so the larger value wins whatever the order of the sets.
void SpectrogramDrawing::cells() {
  cairo_save(cr_);
  set_colour(cr_, map_background());
  cairo_rectangle(cr_, f_.x0, f_.y0, f_.x1 - f_.x0, f_.y1 - f_.y0);
  cairo_fill(cr_);
  std::vector<double> ys, xs;
  for (double f : l_.freq_ticks) ys.push_back(l_.y(f));
  for (double t : l_.time.at) xs.push_back(l_.x(t));
  chart_grid(cr_, f_, xs, ys);

  // The cells as an image of whole pixels over the frame: each pixel the
  // largest density of the sets whose columns hold its centre (a set
  // narrower than a pixel gives the pixel its middle falls in), blank where
  // no set reaches or the density is below the scale.
  const double ox = std::floor(f_.x0), oy = std::floor(f_.y0);
  // Whole pixels that enclose the frame: x0 = 80.4 and x1 = 980.2 give ox = 80 and pw = 901. The
  // overhang is clipped when the image is painted.
  const int pw = static_cast<int>(std::ceil(f_.x1) - ox), ph = static_cast<int>(std::ceil(f_.y1) - oy);
  // -1 means no density here; any density from 0 up replaces it in the max below.
  std::vector<double> most(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph), -1.0);
  std::vector<double> column(static_cast<std::size_t>(ph));
  for (const FrequencySpectrum& s : sets_) {
    if (!s.has_spectrum || s.freq.empty()) continue;
    const FrequencyRows rows = frequency_rows(s.freq);
    std::size_t j = 0;
    // Rows run from the bottom up, so f rises and j never has to step back; this relies on the
    // set's frequencies ascending. A band includes its lower edge but not its upper one, so a
    // pixel centre on a shared edge takes the higher band.
    for (int r = ph - 1; r >= 0; --r) {
      const double f = (f_.y1 - (oy + r + 0.5)) / (f_.y1 - f_.y0) * l_.fmax;
      while (j < s.freq.size() && rows.hi[j] <= f) ++j;
      column[static_cast<std::size_t>(r)] = j < s.freq.size() && rows.lo[j] <= f ? s.energy[j] : -1.0;
    }
    const double a = l_.x(s.hours - 0.5 * l_.step) - ox, b = l_.x(s.hours + 0.5 * l_.step) - ox;
    // From the first pixel centre at or after a up to, but not including, the first at or after b.
    // a = 10.2 and b = 12.7 give c0 = 10 and c1 = 13, and a neighbour starting at 12.7 begins at
    // 13, with no gap or overlap.
    int c0 = static_cast<int>(std::ceil(a - 0.5)), c1 = static_cast<int>(std::ceil(b - 0.5));
    if (c1 <= c0) {
      // No centre falls inside: a = 10.6 and b = 11.3 give 11 for both, so the middle, 10.95,
      // picks column 10.
      c0 = static_cast<int>(std::floor(l_.x(s.hours) - ox));
      c1 = c0 + 1;
    }
    for (int c = std::max(c0, 0); c < std::min(c1, pw); ++c)
      for (int r = 0; r < ph; ++r) {
        double& v = most[static_cast<std::size_t>(r) * static_cast<std::size_t>(pw) + static_cast<std::size_t>(c)];
        v = std::max(v, column[static_cast<std::size_t>(r)]);
      }
  }
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  // Cairo wants a flush before its pixels are written directly and mark_dirty afterwards, or it
  // may use stale contents.
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (int r = 0; r < ph; ++r) {
    // The stride is in bytes and may exceed 4 * pw, so rows are found through it.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(r) * stride);
    for (int c = 0; c < pw; ++c) {
      const double t = l_.bar.scale.position(most[static_cast<std::size_t>(r) * static_cast<std::size_t>(pw) + static_cast<std::size_t>(c)]);
      if (t < 0) {
        row[c] = 0;  // blank: the background and the grid show
        continue;
      }
      const Rgb rgb = colour_at(t);
      // ARGB32 holds alpha in the top byte and premultiplied colours; at full alpha the colours go
      // in unchanged.
      row[c] = 0xff000000u | byte(rgb.r) << 16 | byte(rgb.g) << 8 | byte(rgb.b);
    }
  }
  cairo_surface_mark_dirty(image);
  cairo_rectangle(cr_, f_.x0, f_.y0, f_.x1 - f_.x0, f_.y1 - f_.y0);
  cairo_clip(cr_);
  cairo_set_source_surface(cr_, image, ox, oy);
  // Nearest keeps cell edges sharp where the image is resampled, instead of blending neighbouring
  // densities.
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_paint(cr_);
  // Drops this function's reference; the context keeps its own while the image is its source.
  cairo_surface_destroy(image);
  cairo_restore(cr_);
}

void SpectrogramDrawing::curves() {
  std::vector<double> xs, hs, tp_x, tp_y;
  const FrequencySpectrum* before = nullptr;
  for (const FrequencySpectrum& s : sets_) {
    // A step in time longer than 1.5 usual steps breaks the line.
    if (before && s.hours - before->hours > 1.5 * l_.step) {
      // A missing point halfway makes the break: with a step of 1, sets at 10 and 13 get one at
      // 11.5, while sets at 10 and 11 stay joined.
      xs.push_back(l_.x(0.5 * (s.hours + before->hours)));
      hs.push_back(kMissing);
    }
    xs.push_back(l_.x(s.hours));
    hs.push_back(std::isnan(s.hs) ? kMissing : l_.hs_y(s.hs));
    // Excludes a Tp of 0 before the division. Unlike Hs, a missing Tp adds no point, as dots need
    // no gap marker.
    if (!std::isnan(s.tp) && s.tp > 0) {
      tp_x.push_back(l_.x(s.hours));
      tp_y.push_back(l_.y(1 / s.tp));
    }
    before = &s;
  }
  // Dots first, so the Hs line runs over them, and the border last, over both.
  if (l_.has_tp) dot_points(cr_, f_, tp_x, tp_y, tp_look_);
  if (l_.has_hs) gapped_polyline(cr_, f_, xs, hs, hs_look_);
  chart_border(cr_, f_);
}

void SpectrogramDrawing::header() {
  const ChartText& t = l_.text;
  put_header(board_, t, l_.title, l_.title_y, {}, {}, l_.notes, l_.notes_y);
  for (const SpectrogramLayout::Key& key : l_.keys)
    put_key(board_, t, key.x, key.y, l_.sample_w, key.text,
            key.kind == SpectrogramLayout::Key::HsLine ? hs_look_ : tp_look_);
  draw_colour_bar(board_, l_.bar);
}

// Label positions use the same tick lists and conversions as the grid in cells(), so the two line
// up.
void SpectrogramDrawing::axes() {
  put_axis_title(board_, l_.text, "frequency", l_.text.margin, l_.axis_title_y);
  std::vector<double> ys;
  std::vector<std::string> texts;
  for (double f : l_.freq_ticks) {
    ys.push_back(l_.y(f));
    texts.push_back(frequency_label(f, l_.tenths));
  }
  side_labels(board_, f_, ChartEdge::Left, ys, texts, "frequency");
  if (l_.has_hs) {
    put_axis_title(board_, l_.text, "Hs (m)", f_.x1 + 6, l_.axis_title_y);
    ys.clear();
    texts.clear();
    for (double v : l_.hs_ticks) {
      ys.push_back(l_.hs_y(v));
      texts.push_back(axis_label(v));
    }
    side_labels(board_, f_, ChartEdge::Right, ys, texts, "hs");
  }
  std::vector<double> xs;
  for (double t : l_.time.at) xs.push_back(l_.x(t));
  bottom_labels(board_, f_, xs, l_.time.top, l_.time.bottom, "time");
}

}  // namespace

SpectrogramGeometry draw_spectrogram(const std::vector<FrequencySpectrum>& sets,
                                     const std::string& source, std::size_t files,
                                     const ChartStyle& style, ImageFormat format,
                                     const std::string& path) {
  const SpectrogramLayout layout = lay_out_spectrogram(sets, source, files, style);
  Canvas canvas(format, path, static_cast<int>(std::lround(layout.w)),
                static_cast<int>(std::lround(layout.h)));
  Labeller labeller(canvas);
  SpectrogramDrawing drawing(sets, layout, labeller);
  drawing.cells();
  drawing.curves();
  drawing.header();
  drawing.axes();
  canvas.finish();
  SpectrogramGeometry g;
  // Fills just the PictureRecord part, after the canvas is finished; the frame and axis ranges
  // follow from the layout.
  static_cast<PictureRecord&>(g) = record_of(canvas);
  g.frame = layout.frame;
  g.t0 = layout.t0;
  g.t1 = layout.t1;
  g.fmax = layout.fmax;
  g.hs_top = layout.has_hs ? layout.hs_top : 0;
  g.sets = sets.size();
  return g;
}

}  // namespace buoyspec::plot
