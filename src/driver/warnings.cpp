/*
 * Turns the settings, what the run saw and what the output step found into a list of sentences for
 * the user; nothing is printed here. run_warnings tests one condition after another and appends to
 * the list, so the order of its blocks is the order of the warnings. Tests that need only the
 * settings or the archive's first line come first, because a run that broke off returns before the
 * rest. With nothing to tell, the list comes back empty.
 */
#include "driver/warnings.hpp"

#include <cmath>
#include <cstdio>
#include <math.h>

#include "fields/run_error.hpp"
#include "formats/angles.hpp"
#include "formats/stamps.hpp"

namespace buoyspec {
namespace {

// The format must take exactly one double. The default %g keeps six significant digits and drops
// trailing zeros, so 10.0 reads "10".
std::string number(double v, const char* format = "%g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A stamp answered with a four-digit year (2019020800) can never match the
// archive's yymmddhh stamps.
std::string four_digit_hint(std::int32_t stamp) {
  // Dividing 2019020800 by 1000000 gives the year 2019, and the remainder by 100000000 is
  // 19020800, the stamp in the expected form. Smaller numbers and years outside 1950 to 2049 give
  // an empty hint, so callers append the result without a test.
  if (stamp < 1000000000) return "";
  const int year = stamp / 1000000;
  if (year < 1950 || year > 2049) return "";
  return " (stamps are yymmddhh: " + std::to_string(stamp) + " is " +
         stamp_text(stamp % 100000000) + ")";
}

// Lines of NDBC's own text files begin with their column header ("#YY",
// "YYYY", "YY") or a date; archive lines with a tag and a type letter in
// column 10.
bool looks_like_ndbc_text(std::string_view line) {
  // Each rfind at position 0 is a prefix test. "YY " needs its blank, so a longer word that merely
  // begins with YY does not match by it.
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  line.remove_prefix(first);
  return line.rfind("#YY", 0) == 0 || line.rfind("YYYY", 0) == 0 || line.rfind("YY ", 0) == 0;
}

void notice(std::vector<std::string>& out, const NoticeCount& n, const std::string& text,
            const std::string& first, const std::string& why) {
  if (n.count < 2) return;
  out.push_back("the notice \"" + text + "\" was printed " + std::to_string(n.count) +
                " times, first " + first + " (" + why + ")");
}

}  // namespace

std::vector<std::string> run_warnings(const Settings& s, const RunDiagnostics& seen,
                                      const OutputFindings& findings, bool completed) {
  std::vector<std::string> out;
  const Window& w = s.window;
  // Equal stamps make a window of one stamp, not an empty one. The flag also silences the later
  // tests on kept hours, which would tell the same cause again.
  const bool empty_window = w.first_stamp > w.last_stamp;
  if (empty_window)
    out.push_back("the time window is empty: its start " + std::to_string(w.first_stamp) +
                  four_digit_hint(w.first_stamp) + " comes after its end " +
                  std::to_string(w.last_stamp) + four_digit_hint(w.last_stamp));
  if (s.option == OutputOption::Boundary && s.grid_depth_m > s.buoy_depth_m) {
    // The cosine of 85 degrees is about 0.087, so a negative exponent lifts the factor above 1:
    // with an exponent of -0.5 it would be 0.087 to the power -0.5, told as "3.39 times".
    const double factor = std::pow(static_cast<double>(cosf(85.0f * kDegToRad)),
                                   depth_exponent(s.buoy_depth_m, s.grid_depth_m));
    out.push_back("the grid boundary depth " + number(s.grid_depth_m) +
                  " m is deeper than the buoy depth " + number(s.buoy_depth_m) +
                  " m: the depth factor amplifies the spectrum, up to " +
                  number(factor, "%.3g") + " times at 85 degrees off the shore normal");
  }
  if (looks_like_ndbc_text(seen.first_line))
    out.push_back(printable(s.archive_path) +
                  " looks like one of NDBC's own text files (it begins \"" +
                  printable(seen.first_line.substr(0, 24)) +
                  "\"): turn NDBC's files into an archive station file with buoyspec-import "
                  "first");
  if (!s.position_note.empty()) out.push_back(s.position_note);
  if (!s.partitions_note.empty()) out.push_back(s.partitions_note);
  // A run that stopped early has partial counts; judged by them, the tests below could call an
  // hour or a spectrum missing that was merely not reached.
  if (!completed) return out;

  // The first and last 'B' stamps are compared only once such a line was seen. A window from
  // 19020100 to 19020200 lies outside an archive that runs from 19020600 to 19021000, because
  // 19020200 is below 19020600; sharing a single stamp is enough to be inside.
  const bool outside = !empty_window && seen.met_lines > 0 &&
                       (w.last_stamp < seen.first_met_stamp || w.first_stamp > seen.last_met_stamp);
  if (outside)
    out.push_back("no hour of the archive lies in the time window " + std::to_string(w.first_stamp) +
                  four_digit_hint(w.first_stamp) + " to " + std::to_string(w.last_stamp) +
                  four_digit_hint(w.last_stamp) + ": its 'B' lines run from " +
                  stamp_text(seen.first_met_stamp) + " to " + stamp_text(seen.last_met_stamp));
  if (!empty_window && !outside) {
    // At most one of these two is told: without a kept hour the missing spectral sets need no
    // warning of their own.
    if (seen.kept_hours == 0)
      out.push_back("the run kept no hour: " + printable(s.wave_path) + " holds no row");
    else if ((s.option == OutputOption::FullPlane || s.option == OutputOption::Boundary) &&
             seen.spectral_sets == 0)
      out.push_back("the run made no spectral set: " + printable(s.spectrum_path) +
                    " holds no spectrum");
  }
  if (s.option == OutputOption::Boundary) {
    // The test uses the exact share but the text a rounded one, so 0.504 warns and reads "50 %".
    if (findings.land_side_share > 0.5)
      out.push_back(number(100.0 * findings.land_side_share, "%.0f") +
                    " % of the wave energy comes from the land side of the shoreline "
                    "orientation " + number(s.shoreline_orientation_deg) +
                    " (the half-plane files keep only the waves travelling toward the coast): "
                    "is the orientation the compass bearing of the grid's y-axis, with the land "
                    "on its right?");
    if (s.wind_answer != 0 && seen.spectral_sets > 0 && !seen.wind_seen)
      out.push_back("wind data are included in the model files, but the archive has no wind: "
                    "they carry the speed 99 and the rotated direction 999");
  }
  for (const UnplacedExport& file : findings.without_position)
    out.push_back("the " + file.title + " file " + printable(file.path) + " has no position and " +
                  file.instead +
                  ": give --lat and --lon, or put a station file STATION.station beside the "
                  "archive");
  for (const LayoutSplit& split : findings.layout_splits) {
    std::string files;
    // Joins the names as in a sentence: one file stands alone, two read "a and b", three read "a,
    // b and c".
    for (std::size_t i = 0; i < split.files.size(); ++i)
      files += (i == 0 ? "" : i + 1 == split.files.size() ? " and " : ", ") +
               printable(split.files[i]);
    out.push_back("the band layout changes at " + stamp_text(split.stamp) + " from " +
                  std::to_string(split.from_bands) + " to " + std::to_string(split.to_bands) +
                  " bands: the hours of the new layout go to " + files +
                  ", so that every file has one frequency axis");
  }
  // The loop above words one warning for each recorded split; this total is added only when there
  // were more changes than splits. The cast keeps the comparison between signed numbers.
  if (findings.layout_changes > static_cast<long>(findings.layout_splits.size()))
    out.push_back("the band layout changed " + std::to_string(findings.layout_changes) +
                  " times in all; the hours of each layout go to that layout's files");
  const auto hours = [](long n) { return std::to_string(n) + (n == 1 ? " hour" : " hours"); };
  if (findings.hours_with_undirected_bands > 0) {
    std::string text = "bands with energy but no direction (r1 = r2 = 0), spread evenly and "
                       "flagged no_direction, in " +
                       hours(findings.hours_with_undirected_bands) + " of the exports";
    if (findings.hours_without_mean_direction > 0)
      text += "; in " + std::to_string(findings.hours_without_mean_direction) +
              " of them they hold most of the energy: no mean direction and spread";
    if (findings.hours_without_peak_direction > 0)
      text += "; in " + std::to_string(findings.hours_without_peak_direction) +
              " the peak band is one: no peak direction";
    out.push_back(text);
  }
  for (const std::string& w : findings.export_warnings) out.push_back(w);
  if (findings.quality.hours() > 0) {
    std::string counts;
    findings.quality.for_each_counted([&counts](const QualityFlag& f, long n) {
      counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + std::string(f.name);
    });
    // An hour count above zero does not mean that a flag was counted; without one the list stays
    // empty and no warning is made.
    if (!counts.empty())
      out.push_back("the quality flags of the " + hours(findings.quality.hours()) +
                    " exported: " + counts);
  }
  const long fallbacks = seen.fallbacks.total();
  if (fallbacks > 0) {
    std::string reasons;
    seen.fallbacks.for_each_counted([&reasons](Fallback why, long n) {
      reasons += (reasons.empty() ? "" : ", ") + std::to_string(n) + " " +
                 std::string(fallback_reason(why));
    });
    out.push_back("the " + std::string(estimator_name(s.estimator)) +
                  " estimate fell back to the closed form for " + std::to_string(fallbacks) +
                  (fallbacks == 1 ? " band" : " bands") + " (" + reasons + "), first for " +
                  stamp_text(seen.fallbacks.first_stamp()));
  }
  // For this notice, first holds the two heights that disagreed; for the two below, first[0] is
  // the stamp of the first occurrence. The quoted text is presented to the user as what was
  // printed, so it has to follow the wording of that notice.
  notice(out, seen.height_conflicts, "ihum, hum (conflict) = ",
         "with " + std::to_string(seen.height_conflicts.first[0]) + " and " +
             std::to_string(seen.height_conflicts.first[1]),
         "the anemometer height field, in tenths of a metre, is no whole number of metres, or "
         "the station's sensors stand at fixed heights");
  notice(out, seen.negative_winds, "somthing is wrong; ws<0 !",
         "for " + stamp_text(seen.negative_winds.first[0]),
         "the 10-m wind came out negative and is written as it is");
  notice(out, seen.unbounded_estimates, "no MEM soluation at",
         "for " + stamp_text(seen.unbounded_estimates.first[0]),
         "the directional estimate's multipliers exceeded their bound and were scaled down");
  return out;
}

}  // namespace buoyspec
