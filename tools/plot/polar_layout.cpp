/*
 * Turns a spectrum and a style into the measurements of a polar picture, without drawing anything.
 * The outer frequency is settled first, since the rings and the radius scale follow from it; then
 * lay_out_polar works down the page, wrapping the header, reserving a band around the rim and
 * sizing the colour bar's column. The disc gets the width left over, and the height comes last,
 * from whichever of disc, legend and column reaches lowest. Later steps read what earlier ones
 * filled in, so their order matters. NaN stands for a missing value in the legend and the header.
 */
#include "polar_layout.hpp"

#include <iterator>

#include "canvas.hpp"
#include "colour_bar.hpp"
#include "plot_style.hpp"

namespace buoyspec::plot {

namespace {

// What the legend names: only what the picture shows.
std::vector<LegendEntry> legend_entries(const PolarSpectrum& s, const PolarStyle& style) {
  // The order of the pushes is the order of the entries in the legend.
  std::vector<LegendEntry> e;
  if (!std::isnan(s.mean_from_compass)) e.push_back({LegendEntry::MeanArrow, "mean wave direction"});
  if (!std::isnan(s.wind_from_compass))
    e.push_back({LegendEntry::WindArrow,
                 style.wind_frame_assumed ? "wind (read as grid angle)" : "wind direction"});
  if (!std::isnan(s.reported_from_compass))
    e.push_back({LegendEntry::Marker, s.source == SpectrumSource::NetCdf
                                          ? "peak direction in the file (dp)"
                                          : "buoy's wave direction"});
  if (!s.undirected.empty())
    e.push_back({LegendEntry::Undirected, "band without direction data, spread evenly"});
  if (style.grid_frame) e.push_back({LegendEntry::Land, "land side of the coast"});
  return e;
}

// The second header line: Hs, Tp, the mean direction and the wind.
std::vector<std::string> parameter_pieces(const PolarSpectrum& s) {
  // The text argument is built before the call even when the value is NaN, so the formatting
  // functions must cope with NaN; their result is then dropped for the dash.
  const auto or_dash = [](double v, const std::string& text) {
    return std::isnan(v) ? std::string("\u2013") : text;
  };
  std::vector<std::string> p{"Hs " + or_dash(s.hs, height_text(s.hs)),
                             "Tp " + or_dash(s.tp, period_text(s.tp)),
                             s.no_direction_data
                                 ? std::string("no direction data")
                                 : "mean direction " + or_dash(s.mean_from_compass,
                                                               degrees_text(s.mean_from_compass))};
  // The speed decides: without it a known wind direction is not printed either.
  if (std::isnan(s.wind_speed))
    p.push_back("no wind data");
  else
    p.push_back("wind " + speed_text(s.wind_speed) +
                (std::isnan(s.wind_from_compass) ? std::string()
                                                 : " from " + degrees_text(s.wind_from_compass)));
  return p;
}

// The notes under the header: what the file is and how to read the disc.
std::vector<std::string> note_pieces(const PolarSpectrum& s, const PolarStyle& style) {
  const std::optional<GridFrame>& frame = style.grid_frame;
  // The orientation as the user typed it, which is what the dialogue asked.
  const std::string typed = frame ? degrees_text(frame->typed_orientation_deg()) : std::string();
  std::vector<std::string> n;
  switch (s.source) {
    case SpectrumSource::HalfPlane:
      n.push_back("Half-plane spectrum (*.eng) turned back to compass directions with the "
                  "shoreline orientation " + typed + ".");
      break;
    case SpectrumSource::NetCdf:
      n.push_back(s.unit == DensityUnit::PerDegree
                      ? "NetCDF spectrum, its density per degree as the file holds it (m2 s degree-1)."
                      : "NetCDF spectrum.");
      break;
    case SpectrumSource::Full2d:
      n.push_back("Full-plane 2-D spectrum.");
      break;
  }
  // The half-plane note already names the orientation, so this one is for the other sources.
  if (s.source != SpectrumSource::HalfPlane && frame)
    n.push_back("Land side shaded for the shoreline orientation " + typed + ".");
  n.push_back("Angle: compass direction the waves come from, north up.");
  n.push_back("Radius: frequency.");
  return n;
}

}  // namespace

// A requested radius is used as it is, without rounding to a ring. Otherwise the last band is
// taken as the highest, so the frequencies must be in ascending order.
double outer_frequency(const PolarSpectrum& s, const std::optional<double>& fmax) {
  if (fmax) return *fmax;
  if (s.freq.empty()) return 0.05;
  return rounded_outer_frequency(s.freq.back());
}

double rounded_outer_frequency(double top) {
  // Up to the next ring of the radius the highest frequency asks for.
  double outer = std::max(0.05, top);
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<double> rings = ring_frequencies(outer);
    const double step = rings.empty() ? 0.05 : rings.front();
    // For a top of 0.47 the step is 0.05, and 9.4 steps round up to 10, giving 0.5. The 1e-6 keeps
    // a top that already lies on a ring from being pushed to the next one by rounding error; the
    // lower limit of one step keeps the result above zero, as radii are divided by it.
    outer = std::max(step, std::ceil(top / step - 1e-6) * step);
  }
  return outer;
}

std::vector<double> ring_frequencies(double fmax) {
  static constexpr double kSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0};
  // Stays at the largest step when fmax is above 20; the limit of ten below then ends the rings
  // short of the rim.
  double step = kSteps[std::size(kSteps) - 1];
  for (double s : kSteps)
    if (fmax / s <= 10 + 1e-9) {
      step = s;
      break;
    }
  std::vector<double> rings;
  // Multiplying instead of adding up keeps errors from accumulating, and the tolerance keeps a
  // ring that falls on the rim. An fmax below 0.01 gives no rings, so callers must accept an empty
  // list.
  for (int i = 1; i * step <= fmax * (1 + 1e-9) && i <= 10; ++i) rings.push_back(i * step);
  return rings;
}

FrequencyRows frequency_rows(const std::vector<double>& freq) {
  const std::size_t nf = freq.size();
  FrequencyRows rows;
  // Neighbouring rows share an edge, so they leave no gap: bands at 0.05, 0.06 and 0.08 get 0.045
  // to 0.055, 0.055 to 0.07 and 0.07 to 0.09. A single band reaches 10% to either side.
  for (std::size_t i = 0; i < nf; ++i) {
    double lo = i == 0 ? (nf > 1 ? freq[0] - 0.5 * (freq[1] - freq[0]) : freq[0] * 0.9)
                       : 0.5 * (freq[i - 1] + freq[i]);
    double hi = i + 1 == nf ? (nf > 1 ? freq[i] + 0.5 * (freq[i] - freq[i - 1]) : freq[0] * 1.1)
                            : 0.5 * (freq[i] + freq[i + 1]);
    // The first row would start below zero if the second frequency were more than three times the
    // first.
    rows.lo.push_back(std::max(lo, 0.0));
    rows.hi.push_back(hi);
  }
  return rows;
}

PolarLayout lay_out_polar(const PolarSpectrum& s, const std::string& source,
                          const PolarStyle& style) {
  PolarLayout l;
  l.fmax = outer_frequency(s, style.fmax);
  l.rings = ring_frequencies(l.fmax);
  l.scale.log = style.log;
  l.scale.decades = style.decades;
  l.peak = s.has_spectrum ? s.peak_density() : 0;
  // With neither a fixed top nor a peak, 1.0 gives the scale a top above zero.
  l.scale.top = style.top ? *style.top : (l.peak > 0 ? l.peak : 1.0);
  l.legend = legend_entries(s, style);
  if (style.grid_frame) {
    // The coast runs along the grid's y-axis: waves travelling toward -y
    // (grid angle -90) come from the compass bearing of +y, the shoreline
    // orientation. Every compass direction from the coast's one clockwise
    // through the land's middle (grid 180) to the opposite end of the coast
    // comes off the land.
    l.land = true;
    l.coast_from_compass = style.grid_frame->compass_from_grid(-90);
    l.land_from_compass = style.grid_frame->compass_from_grid(180);
  }

  const TextMeter m;
  l.w = style.width;
  l.k = l.w / 1000.0;
  const double k = l.k;
  // The lower limits here and below take over in narrow pictures: at a width of 300 the scaled
  // margin would be 8.4, so 10 is used.
  l.margin = std::max(10.0, 28 * k);
  l.title_px = std::max(13.0, text_px(20, k));
  l.sub_px = std::max(11.0, text_px(15, k));
  l.note_px = text_px(12.5, k);
  l.compass_px = std::max(12.0, text_px(17, k));
  l.compass_minor_px = std::max(10.0, text_px(13, k));
  l.degree_px = text_px(10, k);
  l.ring_px = text_px(10.5, k);
  l.bar_title_px = std::max(10.5, text_px(13, k));
  l.bar_px = text_px(11, k);
  l.legend_px = std::max(10.0, text_px(12, k));

  // Header: title, parameters, notes, each wrapped to the width.
  const double text_w = l.w - 2 * l.margin;
  l.title = m.wrap({source, stamp_hour_text(s.stamp)}, "   ", text_w, l.title_px, true);
  l.sub = m.wrap(parameter_pieces(s), "    ", text_w, l.sub_px);
  l.notes = m.wrap(note_pieces(s, style), "  ", text_w, l.note_px);
  double y = l.margin;
  // Moves y down past each line and records its baseline, at a pitch of 1.3 text sizes: from y =
  // 28, two lines of 20 px get baselines 48 and 74. The calls must run from top to bottom, since
  // they share y.
  auto lines = [&](const std::vector<std::string>& text, double px, std::vector<double>& at,
                   double before) {
    y += before;
    for (std::size_t i = 0; i < text.size(); ++i) {
      y += px * 1.0;
      at.push_back(y);
      y += px * 0.3;
    }
  };
  lines(l.title, l.title_px, l.title_y, 0);
  lines(l.sub, l.sub_px, l.sub_y, 0.25 * l.sub_px);
  lines(l.notes, l.note_px, l.notes_y, 0.2 * l.note_px);
  const double header_bottom = y + std::max(6.0, 14 * k);

  // The rim: ticks, the labels beyond them and the arrows across both.
  l.tick_long = std::max(5.0, 9 * k);
  l.tick_short = std::max(3.0, 5 * k);
  l.label_gap = std::max(3.0, 5 * k);
  l.arrow_inner = std::max(3.0, 4 * k);
  l.arrow_outer = std::max(34.0, 62 * k);
  l.wave_arrow_w = std::max(3.0, 4.5 * k);
  l.wind_arrow_w = std::max(1.8, 2.5 * k);
  // The room kept on every side of the disc: whichever reaches further, the arrows or the compass
  // names. The names' centres go out to 1.6 text sizes past the gap, which leaves 0.8 for the rest
  // of the text.
  const double band = std::max(l.arrow_outer + 4, l.tick_long + l.label_gap + 2.4 * l.compass_px);

  // The colour bar column: its titles, the bar and its labels.
  l.bar_w = std::max(12.0, 24 * k);
  // Needed before the radius, because the width of these texts sets how much the column takes from
  // the disc.
  const ColourBarTexts bar = colour_bar_texts(m, l.scale, density_unit_text(s.unit == DensityUnit::PerDegree),
                                              style.top.has_value(), l.bar_w, l.bar_title_px, l.bar_px);
  l.bar_unit = bar.unit;
  l.top_label = bar.top_label;
  l.bar_ticks = bar.ticks;
  const double labels_w = bar.labels_w;
  double column_w = bar.column_w;
  // The legend beside the disc when it leaves the disc room enough, else
  // beneath it.
  l.sample_w = std::max(30.0, 46 * k);
  double legend_w = 0;
  for (const LegendEntry& e : l.legend)
    legend_w = std::max(legend_w, l.sample_w + m.width(e.text, l.legend_px));
  l.legend_dy = l.legend_px * 1.9;
  const double gap = std::max(10.0, 24 * k);
  const double beside = std::max(column_w, legend_w);
  // The radius if the column also had to hold the legend. With width 1000, margin 28, gap 24 and
  // band 66, a column of 200 gives 294, above the limit of 260, so the legend goes beside; a
  // column of 280 gives 254, so it goes beneath and the column shrinks back to the bar's own
  // width.
  const double r_beside = (l.w - 2 * l.margin - gap - beside - 2 * band) / 2;
  const bool legend_beside = l.legend.empty() || r_beside >= 0.26 * l.w;
  if (legend_beside) column_w = beside;
  l.r = (l.w - 2 * l.margin - gap - column_w - 2 * band) / 2;
  l.cx = l.margin + band + l.r;
  l.cy = header_bottom + band + l.r;
  double bottom = l.cy + l.r + band;

  // The column from the level of the disc's top.
  const double column_x = l.w - l.margin - column_w;
  // Centres the bar together with its labels in the column, never starting left of it.
  l.bar_x = column_x + std::max(0.0, (column_w - (l.bar_w + 6 + labels_w)) / 2);
  l.bar_title_y = l.cy - l.r - band * 0.3;
  l.bar_unit_y = l.bar_title_y + l.bar_px * 1.4;
  l.bar_top = l.bar_unit_y + l.bar_px * 1.6;
  const double legend_h = legend_beside ? l.legend.size() * l.legend_dy + l.legend_dy : 0;
  // The bar fills what the legend leaves of the column but gets at least 100 pixels; the cap of
  // 1.6 radii is applied afterwards, so it wins on a small disc.
  l.bar_bottom = std::max(l.bar_top + 100, l.cy + l.r + band * 0.5 - legend_h - 2 * l.bar_px);
  l.bar_bottom = std::min(l.bar_bottom, l.bar_top + 1.6 * l.r);
  double column_bottom = l.bar_bottom + 3.6 * l.bar_px;
  if (legend_beside) {
    l.legend_x = column_x;
    l.legend_y = column_bottom + l.legend_dy * 0.8;
    l.legend_columns = 1;
    column_bottom = l.legend_y + l.legend.size() * l.legend_dy;
  } else {
    l.legend_columns = legend_w * 2 + gap <= text_w ? 2 : 1;
    l.legend_column_w = legend_w + gap;
    l.legend_x = l.margin;
    l.legend_y = bottom + l.legend_dy * 0.2;
    // Rounds up: five entries in two columns take three rows.
    const auto rows = (l.legend.size() + static_cast<std::size_t>(l.legend_columns) - 1) /
                      static_cast<std::size_t>(l.legend_columns);
    bottom = l.legend_y + static_cast<double>(rows) * l.legend_dy;
  }
  // Disc and column end independently, so the lower of the two sets the height.
  l.h = std::ceil(std::max(bottom, column_bottom) + l.margin * 0.6);
  l.blank = m.wrap({blank_note(l.scale)}, " ", std::max(column_w, 60.0), l.bar_px);
  return l;
}

}  // namespace buoyspec::plot
