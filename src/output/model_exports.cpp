/*
 * Tells which hours a wave-model export leaves out and words the warnings about them.
 * spectral_refusal judges an hour's spectrum and refused_value a parametric line, the latter
 * through prints_nonzero, which tests the printed text rather than the float. LeftOutHours groups
 * the hours by reason, as hours since 1970, so that warnings can find runs by subtraction.
 */
#include "output/model_exports.hpp"

#include <cmath>
#include <cstdio>

#include "fields/field_format.hpp"
#include "fields/layout.hpp"
#include "formats/archive_lines.hpp"
#include "formats/stamps.hpp"

namespace buoyspec {
namespace {

constexpr std::size_t kNamedRuns = 8;

std::string hour_text(std::int64_t hours) {
  const CivilHour t = hour_of_epoch_hours(hours);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d", t.year, t.month, t.day, t.hour);
  return buf;
}

}  // namespace

void LeftOutHours::add(const std::string& reason, std::int32_t stamp) {
  for (Reason& r : reasons_)
    if (r.text == reason) {
      r.hours.push_back(stamp_epoch_hours(stamp));
      return;
    }
  reasons_.push_back({reason, {stamp_epoch_hours(stamp)}});
}

long LeftOutHours::count() const {
  long n = 0;
  for (const Reason& r : reasons_) n += static_cast<long>(r.hours.size());
  return n;
}

std::vector<std::string> LeftOutHours::warnings(const std::string& what) const {
  std::vector<std::string> out;
  for (const Reason& r : reasons_) {
    const std::size_t n = r.hours.size();
    std::string text = what + ": " + std::to_string(n) + (n == 1 ? " hour" : " hours") +
                       " left out, " + r.text + ": ";
    std::size_t runs = 0, i = 0;
    // Each pass names one run, from i to last. With an interval of 1, hours 3, 24, 25, 26 give 3,
    // then 24 to 26; a repeated or earlier hour starts a new run.
    while (i < n && runs < kNamedRuns) {
      std::size_t last = i;
      while (last + 1 < n && r.hours[last + 1] > r.hours[last] &&
             r.hours[last + 1] - r.hours[last] <= interval_)
        ++last;
      text += (runs == 0 ? "" : ", ") + hour_text(r.hours[i]);
      if (last > i) text += " to " + hour_text(r.hours[last]);
      ++runs;
      i = last + 1;
    }
    // i is now the first hour not named, so the remainder counts hours, not runs.
    if (i < n) text += " and " + std::to_string(n - i) + " more";
    out.push_back(std::move(text));
  }
  return out;
}

bool prints_nonzero(float v, int decimals) {
  if (!std::isfinite(v)) return false;
  char field[40];
  format_real(field, 32, decimals, v);
  // One digit from 1 to 9 is enough: 0.004 with two decimals prints as 0.00 and gives false.
  for (int c = 0; c < 32; ++c)
    if (field[c] >= '1' && field[c] <= '9') return true;
  return false;
}

int refused_value(std::span<float> values, std::string_view layout_text, int direction) {
  const Layout layout(layout_text);
  std::size_t v = 0;
  for (const LayoutOp& op : layout.ops()) {
    if (op.kind != ItemKind::Real || v == values.size()) continue;
    float& x = values[v];
    const int index = static_cast<int>(v++);
    if (index == direction) {
      if (!std::isfinite(x)) return index;
      // Written through the span: the caller's value changes, and stays changed even if a later
      // value is refused.
      if (!prints_nonzero(x, op.decimals)) x = 360.0f;
    } else if (!prints_nonzero(x, op.decimals)) {
      return index;
    }
  }
  return -1;
}

std::string spectral_refusal(const ExportHour& h, bool keep_undirected) {
  // Tested before n is formed, since a negative band_count would convert to a huge size_t.
  if (h.bands == nullptr || h.efth == nullptr || h.band_count <= 0) return "without a spectrum";
  const std::size_t n = static_cast<std::size_t>(h.band_count) * kDirections;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(h.efth[i])) return "with densities that are not finite";
  if (!keep_undirected && h.params.mostly_without_direction)
    return "without directional data (the bands without direction hold most of the energy; "
           "--keep-undirected writes them spread evenly)";
  return {};
}

}  // namespace buoyspec
