/*
 * Fixes the sizes and positions of a spectrogram before any drawing. It first scans the sets for
 * the time span, density scale, frequency limit and Hs range, then works across: label widths from
 * the left margin and the colour bar's column from the right leave the frame's x0 and x1. The
 * header is stacked downwards next, and where it ends sets the frame's y0, y1 and the picture
 * height. Ticks and the bar's vertical extent come last, since they read the finished frame.
 */
#include "spectrogram_layout.hpp"

#include <algorithm>
#include <cmath>

#include "canvas.hpp"
#include "polar_layout.hpp"

namespace buoyspec::plot {

// The first and last sets give the time span, so `sets` must be non-empty and in time order.
// Values present in `style` replace the top of the density scale and the highest frequency found
// in the data.
SpectrogramLayout lay_out_spectrogram(const std::vector<FrequencySpectrum>& sets,
                                      const std::string& source, std::size_t files,
                                      const ChartStyle& style) {
  SpectrogramLayout l;
  static_cast<ChartBase&>(l) = chart_base(style.width, 1200);
  const TextMeter m;
  const double k = l.frame.k;
  const ChartText& t = l.text;
  l.bar_title_px = std::max(10.5, text_px(13, k));
  l.bar_px = text_px(11, k);

  // What the sets hold: the span, the peak, the highest frequency, Hs, Tp.
  l.step = typical_step_hours(sets);
  // Half a step on either side gives the first and last sets whole columns: hourly sets at 100,
  // 101 and 102 span 99.5 to 102.5.
  l.t0 = sets.front().hours - 0.5 * l.step;
  l.t1 = sets.back().hours + 0.5 * l.step;
  l.peak = peak_energy(sets);
  ColourBar& bar = l.bar;
  bar.scale.log = style.log;
  bar.scale.decades = style.decades;
  // A peak of 0 falls back to a top of 1, which keeps the scale's top positive.
  bar.scale.top = style.top ? *style.top : (l.peak > 0 ? l.peak : 1.0);
  l.fmax = style.fmax ? *style.fmax : rounded_outer_frequency(std::max(highest_frequency(sets), 0.05));
  double hs_most = 0;
  long without = 0;
  for (const FrequencySpectrum& s : sets) {
    if (!s.has_spectrum) ++without;
    if (!std::isnan(s.hs)) {
      l.has_hs = true;
      hs_most = std::max(hs_most, s.hs);
    }
    // Tp earns its key only if a dot can fall inside the axis: 10 s lies at 0.1 Hz, while 1 s
    // needs an fmax of at least 1 Hz.
    if (!std::isnan(s.tp) && s.tp > 0 && 1 / s.tp <= l.fmax) l.has_tp = true;
  }

  // Across: the frequency labels, the frame, the Hs labels, the colour bar.
  const std::vector<double> rings = ring_frequencies(l.fmax);
  l.tenths = !rings.empty() && rings.front() >= 0.1 - 1e-9;
  double freq_w = m.width("frequency", t.axis_px, true);
  for (double f : rings) freq_w = std::max(freq_w, m.width(frequency_label(f, l.tenths), t.tick_px));
  l.hs_top = nice_ceiling(hs_most * 1.05);
  bar.w = std::max(10.0, 18 * k);
  bar.title_px = l.bar_title_px;
  bar.px = l.bar_px;
  bar.k = k;
  const ColourBarTexts texts = colour_bar_texts(m, bar.scale, kFrequencyDensityUnit,
                                                style.top.has_value(), bar.w, bar.title_px, bar.px);
  bar.unit = texts.unit;
  bar.top_label = texts.top_label;
  bar.ticks = texts.ticks;
  // The column at the right margin: the title and the unit centred on the
  // bar, the labels right of it.
  const double half_title = std::max(m.width("density", bar.title_px, true), m.width(bar.unit, bar.px)) / 2;
  // How far a title wider than the bar sticks out to its left. With half_title 30 and a bar 18
  // wide the offset is 21; with labels_w 25 the right part takes max(39, 49), so the column is 70
  // wide.
  const double bar_offset = std::max(0.0, half_title - bar.w / 2);
  const double column_w = bar_offset + std::max(bar.w / 2 + half_title, bar.w + 6 + texts.labels_w);
  const double column_x = l.w - t.margin - column_w;
  bar.x = column_x + bar_offset;
  bar.note_left = column_x;
  bar.note_right = l.w - t.margin / 2;
  // The Hs labels need the ticks, and the ticks the frame's height: both
  // follow from the width alone.
  const double plot_h = std::max(140.0, 0.38 * l.w);
  double hs_w = l.has_hs ? m.width("Hs (m)", t.axis_px, true) : 0;
  if (l.has_hs) {
    // One step per 3.2 label heights, held between 2 and 6: a 456 px frame with 12 px labels asks
    // for 11 and gets 6.
    const double st = nice_step(l.hs_top, std::clamp(static_cast<int>(plot_h / (3.2 * t.tick_px)), 2, 6));
    // Multiplying by i keeps rounding errors from adding up, and the tolerance keeps a tick that
    // lands on hs_top.
    for (int i = 0; i * st <= l.hs_top * (1 + 1e-9); ++i) l.hs_ticks.push_back(i * st);
    for (double v : l.hs_ticks) hs_w = std::max(hs_w, m.width(axis_label(v), t.tick_px));
  }
  l.frame.x0 = t.margin + freq_w + 8;
  l.frame.x1 = column_x - std::max(10.0, 18 * k) - (l.has_hs ? hs_w + 8 : 0);

  // The header: the title, the notes, the key of the curves.
  const double text_w = l.w - 2 * t.margin;
  l.title = m.wrap({source, hour_text(hour_at(sets.front().hours)) + " to " +
                                hour_text(hour_at(sets.back().hours))},
                   "   ", text_w, t.title_px, true);
  const std::size_t n = sets.size();
  std::string count = std::to_string(n) + (n == 1 ? " set" : " sets");
  if (files > 1) count += " from " + std::to_string(files) + " files";
  if (n > 1) count += l.step >= 1 ? format_value(", every %.0f h", l.step) : std::string(", sub-hourly");
  if (without > 0)
    count += ", " + std::to_string(without) + (without == 1 ? " hour" : " hours") + " without a spectrum";
  std::vector<std::string> pieces{count + ";",
                                  "colour: the energy density of each frequency, its directions summed;"};
  // Pixels per set: 1000 hourly sets in a 900 px frame get 0.9 each, so some must share a column.
  if ((l.frame.x1 - l.frame.x0) * l.step / (l.t1 - l.t0) < 1)
    pieces.push_back("a pixel column spanning several sets shows their largest density;");
  pieces.push_back("hours without a set are blank");
  l.notes = m.wrap(pieces, "  ", text_w, t.note_px);

  double y = t.margin;
  l.title_y = stack_lines(l.title.size(), t.title_px, 0.3, y);
  y += 0.3 * t.note_px;
  l.notes_y = stack_lines(l.notes.size(), t.note_px, 0.35, y);
  l.sample_w = std::max(22.0, 30 * k);
  if (l.has_hs) l.keys.push_back({SpectrogramLayout::Key::HsLine, "Hs (right axis)"});
  if (l.has_tp) l.keys.push_back({SpectrogramLayout::Key::TpDots, "Tp, at its frequency 1/Tp"});
  if (!l.keys.empty()) {
    y += 0.5 * t.key_px + t.key_px;
    std::vector<double> widths;
    for (const SpectrogramLayout::Key& key : l.keys)
      widths.push_back(l.sample_w + 6 + m.width(key.text, t.key_px) + 2 * t.key_px);
    const std::vector<Place> at = flow_in_rows(widths, t.margin, l.w - t.margin, y, t.key_px * 1.6);
    for (std::size_t i = 0; i < at.size(); ++i) {
      l.keys[i].x = at[i].x;
      l.keys[i].y = at[i].y;
    }
  }
  l.axis_title_y = y + std::max(6.0, 10 * k) + t.axis_px;
  l.frame.y0 = l.axis_title_y + 0.6 * t.axis_px + 4;
  l.frame.y1 = l.frame.y0 + plot_h;
  // Leaves two rows of time labels beneath the frame. Rounding up makes the height whole, so the
  // canvas size rounds to the same value.
  l.h = std::ceil(l.frame.y1 + 2 * t.tick_px * 1.4 + 8 + t.margin);

  // The ticks: frequencies no closer than their labels allow, times as many
  // as their labels leave room for.
  const double spacing = rings.empty() ? plot_h : plot_h * rings.front() / l.fmax;
  const auto stride =
      static_cast<std::size_t>(std::max(1.0, std::ceil(1.5 * t.tick_px / std::max(spacing, 1.0))));
  // Starting at stride - 1 keeps the labels on multiples of the stride: with rings at 0.05, 0.10,
  // 0.15 and 0.20 and a stride of 2, the ticks are 0.10 and 0.20.
  for (std::size_t i = stride - 1; i < rings.size(); i += stride) l.freq_ticks.push_back(rings[i]);
  const double tick_label_w = m.width("Sep 30", t.tick_px) * 1.7;
  l.time = time_ticks(l.t0, l.t1,
                      std::max(2, std::min(12, static_cast<int>((l.frame.x1 - l.frame.x0) / tick_label_w))));

  // The colour bar beside the frame, its title in the row of the axis titles.
  bar.title_y = l.axis_title_y;
  bar.unit_y = l.frame.y0 + bar.px;
  bar.top = bar.unit_y + 1.0 * bar.px;
  bar.blank = m.wrap({blank_note(bar.scale)}, " ", column_w, bar.px);
  // The wrapped note decides where the bar ends, so it is wrapped first: two lines keep 4.2 text
  // heights free above the frame's bottom. The bar stays at least 40 high even if that room is
  // then cut.
  bar.bottom = std::max(bar.top + 40, l.frame.y1 - (1.6 + 1.3 * static_cast<double>(bar.blank.size())) * bar.px);
  return l;
}

}  // namespace buoyspec::plot
