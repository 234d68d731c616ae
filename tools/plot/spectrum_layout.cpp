/*
 * Plans the picture of one or more 1-D spectra: header, key, axis ranges, frame and ticks. What
 * the curves share goes into the title and what differs into the key, so the curves are compared
 * before any text is built. The header's height then places the frame, and the width of the
 * density labels sets its left edge, which is why the density ticks come before the frame.
 * Frequency ticks come last, thinned to fit the frame's width.
 */
#include "spectrum_layout.hpp"

#include <algorithm>
#include <cmath>

#include "canvas.hpp"
#include "chart.hpp"
#include "polar_layout.hpp"

namespace buoyspec::plot {

namespace {

// Joins Hs and Tp into one text, with an en dash in place of a NaN. The formatted text is an
// argument, so height_text and period_text run even for a NaN and their result is then dropped.
std::string parameters_text(const FrequencySpectrum& s, const std::string& separator) {
  const auto or_dash = [](double v, const std::string& text) {
    return std::isnan(v) ? std::string("\u2013") : text;
  };
  return "Hs " + or_dash(s.hs, height_text(s.hs)) + separator + "Tp " + or_dash(s.tp, period_text(s.tp));
}

}  // namespace

SpectrumLayout lay_out_spectrum(const std::vector<SpectrumCurve>& curves, const ChartStyle& style) {
  SpectrumLayout l;
  static_cast<ChartBase&>(l) = chart_base(style.width, 1000);
  const TextMeter m;
  const double k = l.frame.k;
  const ChartText& t = l.text;
  l.line_w = std::max(1.6, 2.2 * k);
  l.sample_w = std::max(22.0, 30 * k);

  // The header: one curve names its file and hour in the title; several
  // name what they share there and what sets them apart in the key.
  bool one_file = true, one_hour = true;
  // Everything is compared with the first curve, so `curves` must not be empty. Two files at the
  // same hour leave one_file false and one_hour true: the title names both files and the hour, the
  // key just the file.
  for (const SpectrumCurve& c : curves) {
    one_file = one_file && c.file == curves.front().file;
    one_hour = one_hour && c.set.stamp == curves.front().set.stamp;
  }
  std::vector<std::string> title;
  if (one_file) {
    title.push_back(curves.front().file);
  } else {
    std::vector<std::string> names;
    // Repeated names are dropped and the order of first appearance is kept; three names join as
    // "a, b and c", two as "a and b".
    for (const SpectrumCurve& c : curves)
      if (std::find(names.begin(), names.end(), c.file) == names.end()) names.push_back(c.file);
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i)
      joined += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    title.push_back(joined);
  }
  if (one_hour) title.push_back(stamp_hour_text(curves.front().set.stamp));
  const double text_w = l.w - 2 * t.margin;
  l.title = m.wrap(title, "   ", text_w, t.title_px, true);
  // With several curves `sub` stays empty and Hs and Tp go into each key instead.
  if (curves.size() == 1) l.sub = m.wrap({parameters_text(curves.front().set, "    ")}, "    ", text_w, t.sub_px);
  std::vector<std::string> notes{"The energy density of each frequency, the directions summed."};
  if (style.log)
    notes.push_back("Density axis logarithmic, " + std::to_string(style.decades) +
                    (style.decades == 1 ? " decade." : " decades."));
  l.notes = m.wrap(notes, "  ", text_w, t.note_px);

  double y = t.margin;
  l.title_y = stack_lines(l.title.size(), t.title_px, 0.3, y);
  y += 0.25 * t.sub_px;
  l.sub_y = stack_lines(l.sub.size(), t.sub_px, 0.3, y);
  y += 0.2 * t.note_px;
  l.notes_y = stack_lines(l.notes.size(), t.note_px, 0.35, y);
  if (curves.size() > 1) {
    std::vector<double> widths;
    for (const SpectrumCurve& c : curves) {
      std::string text;
      if (!one_file) text = c.file;
      if (!one_hour) text += (text.empty() ? "" : " ") + stamp_hour_text(c.set.stamp);
      text += ": " + parameters_text(c.set, ", ");
      l.keys.push_back({text});
      // The sample, a gap of 6, the words, and two text sizes of space before the next entry.
      widths.push_back(l.sample_w + 6 + m.width(text, t.key_px) + 2 * t.key_px);
    }
    y += 0.5 * t.key_px + t.key_px;
    const std::vector<Place> at = flow_in_rows(widths, t.margin, l.w - t.margin, y, t.key_px * 1.6);
    for (std::size_t i = 0; i < at.size(); ++i) {
      l.keys[i].x = at[i].x;
      l.keys[i].y = at[i].y;
    }
  }

  // The axes: the frequencies up to the highest rounded up to a round step,
  // the density from 0 (or `decades` below the top) to the peak rounded up.
  double highest = 0, peak = 0;
  for (const SpectrumCurve& c : curves) {
    // Takes the last frequency as the highest, so a set's frequencies must ascend.
    if (!c.set.freq.empty()) highest = std::max(highest, c.set.freq.back());
    for (double e : c.set.energy) peak = std::max(peak, e);
  }
  l.fmax = style.fmax ? *style.fmax : rounded_outer_frequency(std::max(highest, 0.05));
  l.log = style.log;
  if (l.log) {
    // Rounds up to a whole power of ten: a peak of 3.2 gives 10. Subtracting 1e-9 keeps a peak of
    // 10 at 10 should its logarithm come out slightly above 1. Without a positive peak, 1 is used,
    // as the logarithm of 0 has no finite value.
    l.top = style.top ? *style.top : std::pow(10.0, std::ceil(std::log10(peak > 0 ? peak : 1.0) - 1e-9));
    l.bottom = l.top * std::pow(10.0, -style.decades);
    // A top of 10 with 3 decades gives a bottom of 0.01 and ticks at 0.01, 0.1, 1 and 10. A given
    // top of 5 with 2 decades starts at 0.05 and is ticked at 0.1 and 1 only.
    for (int e = static_cast<int>(std::ceil(std::log10(l.bottom) - 1e-9));
         std::pow(10.0, e) <= l.top * (1 + 1e-9); ++e) {
      l.density_ticks.push_back(std::pow(10.0, e));
      l.density_labels.push_back(scale_label(std::pow(10.0, e)));
    }
  } else {
    l.top = style.top ? *style.top : nice_ceiling(peak * 1.05);
    const double st = nice_step(l.top, 5);
    for (int i = 0; i * st <= l.top * (1 + 1e-9); ++i) {
      l.density_ticks.push_back(i * st);
      l.density_labels.push_back(axis_label(i * st));
    }
  }
  // The axis title sits above the frame and may reach over it, so just half its width is reserved
  // on the left.
  double labels_w = m.width("density (m\u00b2/Hz)", t.axis_px, true) * 0.5;
  for (const std::string& label : l.density_labels) labels_w = std::max(labels_w, m.width(label, t.tick_px));
  l.axis_title_y = y + std::max(8.0, 14 * k) + t.axis_px;
  l.frame.x0 = t.margin + labels_w + 8;
  // Half a label's width stays free on the right for a tick at fmax.
  l.frame.x1 = l.w - t.margin - m.width("0.00 Hz", t.tick_px) / 2;
  l.frame.y0 = l.axis_title_y + 0.6 * t.axis_px + 4;
  l.frame.y1 = l.frame.y0 + std::max(160.0, 0.5 * l.w);
  l.h = std::ceil(l.frame.y1 + 2 * t.tick_px * 1.4 + 8 + t.margin);

  // Frequency ticks no closer than their labels allow.
  const std::vector<double> rings = ring_frequencies(l.fmax);
  l.tenths = !rings.empty() && rings.front() >= 0.1 - 1e-9;
  const double across = l.frame.x1 - l.frame.x0;
  const double spacing = rings.empty() ? across : across * rings.front() / l.fmax;
  const double label_w = m.width(l.tenths ? "0.0 Hz" : "0.00 Hz", t.tick_px) * 1.3;
  // Rings 88 px apart with labels needing 100 px give a stride of 2, so every second ring is
  // ticked, beginning with the second. The lower limit of 1 on the spacing keeps the quotient
  // bounded.
  const auto stride = static_cast<std::size_t>(std::max(1.0, std::ceil(label_w / std::max(spacing, 1.0))));
  for (std::size_t i = stride - 1; i < rings.size(); i += stride) l.freq_ticks.push_back(rings[i]);
  return l;
}

}  // namespace buoyspec::plot
