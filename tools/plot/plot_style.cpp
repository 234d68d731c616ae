/*
 * Turns numbers into the texts, colours and tick positions that pictures share. The text functions
 * mostly pick a printf format by magnitude and hand it to format_value, while the tick functions
 * pick a round step and walk it across the range. Small tolerances run through the tick code, so
 * that a value a rounding error away from a round one is treated as that round one.
 */
#include "plot_style.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>


namespace buoyspec::plot {

double text_px(double size_at_reference, double scale) {
  return std::max(kSmallestTextPx, size_at_reference * scale);
}

Rgb file_colour(std::size_t index) {
  static constexpr Rgb kFiles[kFileColours] = {{0.12, 0.40, 0.75}, {0.85, 0.33, 0.05},
                                               {0.10, 0.55, 0.45}, {0.42, 0.28, 0.68},
                                               {0.84, 0.15, 0.16}, {0.35, 0.35, 0.35}};
  return kFiles[index % kFileColours];
}

std::string format_value(const char* format, double value) {
  char buf[64];
  // The format must take exactly one double. Text beyond 63 bytes is cut, not overrun.
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

std::string degrees_text(double deg) {
  // The test is on the rounded value: 359.6 would print as 360 and so becomes 0.
  return format_value("%.0f\u00b0", std::round(deg) == 360 ? 0 : deg);
}

std::string height_text(double metres) { return format_value("%.2f m", metres); }
std::string period_text(double seconds) { return format_value("%.1f s", seconds); }
std::string speed_text(double metres_per_second) {
  return format_value("%.1f m/s", metres_per_second);
}

std::string density_unit_text(bool per_degree) {
  return per_degree ? "m\u00b2/Hz/degree" : "m\u00b2/Hz/rad";
}

std::string scale_label(double value) {
  // Zero goes first, since the branch for small values would print it as "0e+00".
  if (value == 0) return "0";
  const double a = std::fabs(value);
  if (a >= 1000 || a < 0.001) return format_value("%.0e", value);
  if (a >= 10) return format_value("%.0f", value);
  if (a >= 1) return format_value("%.3g", value);
  return format_value("%.2g", value);
}

std::string axis_label(double value) {
  // Rounding first turns a residue such as 1e-17 at the origin into 0, which %g alone would print
  // in full.
  return format_value("%g", std::round(value * 1000) / 1000);
}

std::string frequency_label(double hz, bool tenths) {
  return hertz_label(hz, tenths) + " " + period_label(hz);
}

std::string hertz_label(double hz, bool tenths) {
  return format_value(tenths ? "%.1f Hz" : "%.2f Hz", hz);
}

std::string period_label(double hz) {
  const double period = 1 / hz;
  // The limits sit where rounding would add a digit: 9.96 s prints as "10 s", not "10.0 s", and
  // 0.996 s as "1.0 s", not "1.00 s". A frequency of 0.12 Hz gives "8.3 s".
  return format_value(period >= 9.95 ? "%.0f s" : period >= 0.995 ? "%.1f s" : "%.2f s", period);
}

std::string hour_text(const CivilHour& hour) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d h", hour.year, hour.month, hour.day,
                hour.hour);
  return buf;
}

std::string stamp_hour_text(std::int32_t stamp) { return hour_text(hour_of_stamp(stamp)); }

CivilHour hour_at(double hours_since_1970) {
  // Floor, not a cast, so that hours before 1970 also fall back to the start of their hour.
  return hour_of_epoch_hours(static_cast<std::int64_t>(std::floor(hours_since_1970 + 1e-6)));
}

double nice_step(double range, int wanted) {
  // Both arguments must be above 0 for the logarithm. A range of 0.9 in 5 parts gives raw 0.18 and
  // p 0.1, and the first multiple to reach it is 0.2.
  const double raw = range / wanted;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

double nice_ceiling(double value) {
  // Written as a negation so that NaN also gives 1.
  if (!(value > 0)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(value)));
  for (double m : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 8.0, 10.0})
    if (m * p >= value * (1 - 1e-9)) return m * p;
  return 10 * p;
}

std::vector<double> scale_ticks(const ColourScale& scale) {
  std::vector<double> ticks;
  if (scale.log) {
    // The first decade at or above the bottom: 0.002 starts at 0.01, while 0.001 keeps its own
    // tick.
    for (int e = static_cast<int>(std::ceil(std::log10(scale.bottom()) - 1e-9));
         std::pow(10.0, e) <= scale.top * (1 + 1e-9); ++e)
      ticks.push_back(std::pow(10.0, e));
  } else {
    const double step = nice_step(scale.top, 5);
    // Multiplying by i, not adding up steps, keeps rounding errors from building up toward the
    // top.
    for (int i = 0; i * step <= scale.top * (1 + 1e-9); ++i) ticks.push_back(i * step);
  }
  return ticks;
}

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string month_day(int month, int day) {
  return std::string(kMonths[month - 1]) + " " + std::to_string(day);
}

}  // namespace

TimeTicks time_ticks(double t0, double t1, int most) {
  TimeTicks ticks;
  const double span = t1 - t0;
  const double steps[] = {1, 2, 3, 6, 12, 24, 48, 72, 120, 240};
  double step = 0;
  for (double s : steps)
    if (span / s <= most) {
      step = s;
      break;
    }
  if (step > 0) {
    // Ticks are multiples of the step since 1970, not offsets from t0, so they fall on round clock
    // hours and stay put when t0 shifts.
    for (double t = std::ceil(t0 / step - 1e-9) * step; t <= t1 + 1e-9; t += step) {
      const CivilHour c = hour_at(t);
      ticks.at.push_back(t);
      if (step < 24) {
        ticks.top.push_back(format_value("%02.0f h", c.hour));
        // The first tick carries the date too, so an axis starting at midday still says which day
        // it is.
        ticks.bottom.push_back(c.hour == 0 || ticks.at.size() == 1 ? month_day(c.month, c.day)
                                                                   : std::string());
      } else {
        ticks.top.push_back(month_day(c.month, c.day));
        // With steps of several days a tick may miss 1 January; the first one within a step of it
        // takes the year. For 48 hours that is day 1 or 2.
        ticks.bottom.push_back(ticks.at.size() == 1 || (c.month == 1 && c.day <= step / 24)
                                   ? std::to_string(c.year)
                                   : std::string());
      }
    }
    return ticks;
  }
  // Longer spans: ticks on the first of every 1, 2, 3, 6 or 12 months.
  int months = 12;
  for (int m : {1, 2, 3, 6})
    if (span / (730.0 * m) <= most) {
      months = m;
      break;
    }
  const CivilHour start = hour_at(t0);
  int y = start.year;
  // Back to the start of the block of months counted from January: May with a step of 3 gives
  // April. That can lie before t0, which the loop then skips.
  int m = (start.month - 1) / months * months + 1;
  for (int guard = 0; guard < 2000; ++guard) {
    const auto t = static_cast<double>(epoch_hours_of({y, m, 1, 0}));
    if (t > t1 + 1e-9) break;
    if (t >= t0 - 1e-9) {
      ticks.at.push_back(t);
      // Yearly ticks name the year here and leave the second line empty.
      ticks.top.push_back(months == 12 ? std::to_string(y) : kMonths[m - 1]);
      ticks.bottom.push_back(months != 12 && (ticks.at.size() == 1 || m <= months)
                                 ? std::to_string(y)
                                 : std::string());
    }
    m += months;
    if (m > 12) {
      m -= 12;
      ++y;
    }
  }
  return ticks;
}

}  // namespace buoyspec::plot
