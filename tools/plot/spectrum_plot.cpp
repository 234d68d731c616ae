/*
 * Draws one or more spectra over a shared pair of axes and returns the frame and axis ranges used.
 * The layout supplies every position; grid, curves and border are painted first, then the header,
 * key and axis labels. The tick positions computed for the grid are used again for the labels, so
 * both stay aligned.
 */
#include "spectrum_plot.hpp"

#include <cmath>

#include "chart.hpp"
#include "labeller.hpp"

namespace buoyspec::plot {

SpectrumGeometry draw_spectrum(const std::vector<SpectrumCurve>& curves, const ChartStyle& style,
                               ImageFormat format, const std::string& path) {
  const SpectrumLayout l = lay_out_spectrum(curves, style);
  Canvas canvas(format, path, static_cast<int>(std::lround(l.w)), static_cast<int>(std::lround(l.h)));
  Labeller board(canvas);
  cairo_t* cr = canvas.cr();

  // The grid beneath the curves, the curves (the first widest, so that it
  // shows where later ones lie on it), the border.
  std::vector<double> xs, ys;
  for (double f : l.freq_ticks) xs.push_back(l.x(f));
  for (double e : l.density_ticks) ys.push_back(l.y(e));
  chart_grid(cr, l.frame, xs, ys);
  // Line and key sample both take their look from here, so they agree. Three curves get widths of
  // 1.8, 1.4 and 1 times line_w; a single curve is handled apart because the divisor would be 0.
  const auto look = [&](std::size_t i) {
    const double wider = curves.size() > 1
                             ? 1 + 0.8 * static_cast<double>(curves.size() - 1 - i) /
                                       static_cast<double>(curves.size() - 1)
                             : 1;
    return CurveLook{file_colour(i), l.line_w * wider, false, false};
  };
  for (std::size_t i = 0; i < curves.size(); ++i) {
    std::vector<double> cx, cy;
    // `energy` is read by the index of `freq`, so it must be at least as long. On a log axis a
    // density of 0 becomes NaN here.
    for (std::size_t j = 0; j < curves[i].set.freq.size(); ++j) {
      cx.push_back(l.x(curves[i].set.freq[j]));
      cy.push_back(l.y(curves[i].set.energy[j]));
    }
    gapped_polyline(cr, l.frame, cx, cy, look(i));
  }
  chart_border(cr, l.frame);

  put_header(board, l.text, l.title, l.title_y, l.sub, l.sub_y, l.notes, l.notes_y);
  for (std::size_t i = 0; i < l.keys.size(); ++i)
    put_key(board, l.text, l.keys[i].x, l.keys[i].y, l.sample_w, l.keys[i].text, look(i));

  // The axes: their titles, the density at the left, the frequency and its
  // period beneath.
  put_axis_title(board, l.text, "density (m\u00b2/Hz)", l.text.margin, l.axis_title_y);
  side_labels(board, l.frame, ChartEdge::Left, ys, l.density_labels, "density");
  std::vector<std::string> hertz, periods;
  for (double f : l.freq_ticks) {
    hertz.push_back(hertz_label(f, l.tenths));
    periods.push_back(period_label(f));
  }
  bottom_labels(board, l.frame, xs, hertz, periods, "frequency");

  canvas.finish();
  SpectrumGeometry g;
  // Assigns the base part alone; the axis ranges are copied after it.
  static_cast<PictureRecord&>(g) = record_of(canvas);
  g.frame = l.frame;
  g.fmax = l.fmax;
  g.bottom = l.bottom;
  g.top = l.top;
  g.log = l.log;
  return g;
}

}  // namespace buoyspec::plot
