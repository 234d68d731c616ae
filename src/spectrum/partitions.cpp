#include "spectrum/partitions.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace buoyspec {
namespace {

constexpr double kGravity = 9.81;  // m/s^2
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180.0;
// Gilhousen and Hervey: the separation lies at this fraction of the
// frequency of the steepest part, and the wind's floor at 0.9 of the
// frequency 1.25 / U10.
constexpr double kSteepnessFraction = 0.75;
constexpr double kWindFloor = 0.9 * 1.25;
// A bin is forced by the wind when this multiple of the wind's component
// along the waves exceeds their phase speed; a partition with more than
// this part of its energy forced is wind sea.
constexpr double kWaveAgeFactor = 1.7;
constexpr double kForcedPart = 1.0 / 3.0;

}  // namespace

const char* separation_source_name(SeparationSource source) {
  switch (source) {
    case SeparationSource::Input: return "ndbc";
    case SeparationSource::Steepness: return "steepness";
    case SeparationSource::WindFloor: return "wind_floor";
    case SeparationSource::None: break;
  }
  return "none";
}

Separation computed_separation(std::span<const SpectrumBand> bands, std::span<const double> widths,
                               float wind_speed_ms) {
  Separation s;
  if (bands.empty() || widths.size() != bands.size()) return s;
  // The moments of the bands from band i up, formed from the top down.
  double m0 = 0, m2 = 0, steepest = 0;
  double fx = NAN;
  for (std::size_t i = bands.size(); i-- > 0;) {
    const SpectrumBand& b = bands[i];
    if (b.energy < 0) return s;
    const double de = b.energy * widths[i];
    m0 += de;
    m2 += de * b.freq_hz * b.freq_hz;
    if (!(m0 > 0)) continue;
    // 8 pi sqrt(m0) / (g Tz^2) with Tz^2 = m0 / m2.
    const double xi = 8.0 * std::numbers::pi * m2 / (kGravity * std::sqrt(m0));
    if (xi >= steepest) {  // of equal steepness the lower frequency
      steepest = xi;
      fx = b.freq_hz;
    }
  }
  if (std::isnan(fx)) return s;
  s.freq_hz = static_cast<float>(kSteepnessFraction * fx);
  s.source = SeparationSource::Steepness;
  if (std::isfinite(wind_speed_ms) && wind_speed_ms > 0.0f) {
    const float floor = static_cast<float>(kWindFloor / static_cast<double>(wind_speed_ms));
    if (floor > s.freq_hz) {
      s.freq_hz = floor;
      s.source = SeparationSource::WindFloor;
    }
  }
  return s;
}

SeaSwell split_sea_swell(std::span<const SpectrumBand> bands, std::span<const double> widths,
                         Separation separation) {
  SeaSwell out;
  out.separation = separation;
  if (std::isnan(separation.freq_hz) || widths.size() != bands.size()) return out;
  const double fs = separation.freq_hz;
  std::size_t first_sea = 0;
  while (first_sea < bands.size() && bands[first_sea].freq_hz < fs) ++first_sea;
  out.swell = buoy_parameters(bands.first(first_sea), widths.first(first_sea));
  out.sea = buoy_parameters(bands.subspan(first_sea), widths.subspan(first_sea));
  // A part without bands holds no energy: a height of 0, as an hour
  // without energy has.
  if (first_sea == 0) out.swell.hs_m = 0.0f;
  if (first_sea == bands.size()) out.sea.hs_m = 0.0f;
  return out;
}

double phase_speed(double freq_hz, double depth_m) {
  const double omega = kTwoPi * freq_hz;
  if (!(omega > 0)) return NAN;
  const double deep_k = omega * omega / kGravity;
  if (!(depth_m > 0) || !std::isfinite(depth_m)) return omega / deep_k;
  // omega^2 = g k tanh(k d), by Newton's steps from above the root.
  double k = std::max(deep_k, omega / std::sqrt(kGravity * depth_m));
  for (int i = 0; i < 50; ++i) {
    const double t = std::tanh(k * depth_m);
    const double f = kGravity * k * t - omega * omega;
    const double df = kGravity * (t + k * depth_m * (1.0 - t * t));
    const double step = f / df;
    k -= step;
    if (std::fabs(step) <= 1e-12 * k) break;
  }
  return omega / k;
}

Partitioner::Partitioner(int max_partitions, float depth_m)
    : max_partitions_(std::clamp(max_partitions, 1, kMostPartitions)), depth_m_(depth_m) {}

void Partitioner::fill_phase_speeds(std::span<const SpectrumBand> bands) {
  bool same = phase_freq_.size() == bands.size();
  for (std::size_t j = 0; same && j < bands.size(); ++j) same = phase_freq_[j] == bands[j].freq_hz;
  if (same) return;
  phase_freq_.resize(bands.size());
  phase_speed_.resize(bands.size());
  for (std::size_t j = 0; j < bands.size(); ++j) {
    phase_freq_[j] = bands[j].freq_hz;
    phase_speed_[j] = phase_speed(bands[j].freq_hz, depth_m_);
  }
}

void Partitioner::partition(const float* density, int band_count, int direction_count,
                            std::span<const SpectrumBand> bands, std::span<const double> widths,
                            const PartitionWind& wind, HourPartitions& out) {
  out = HourPartitions{};
  const int nb = band_count, nd = direction_count;
  if (nb <= 0 || nd <= 0 || bands.size() != static_cast<std::size_t>(nb) ||
      widths.size() != bands.size()) {
    out.total_m0 = NAN;
    return;
  }
  const std::size_t n = static_cast<std::size_t>(nb) * static_cast<std::size_t>(nd);
  if (level_.size() < n) {
    level_.resize(n);
    next_.resize(n);
    label_.resize(n);
    queue_.resize(n);
  }
  if (grid_bands_ != nb || grid_dirs_ != nd) {
    // Each bin's band and direction, and each direction's neighbours
    // around the circle, so that no step divides.
    grid_bands_ = nb;
    grid_dirs_ = nd;
    band_of_.resize(n);
    dir_of_.resize(n);
    for (std::size_t b = 0; b < n; ++b) {
      band_of_[b] = static_cast<std::int16_t>(b / static_cast<std::size_t>(nd));
      dir_of_[b] = static_cast<std::int16_t>(b % static_cast<std::size_t>(nd));
    }
    left_.resize(static_cast<std::size_t>(nd));
    right_.resize(static_cast<std::size_t>(nd));
    for (int k = 0; k < nd; ++k) {
      left_[static_cast<std::size_t>(k)] = k == 0 ? nd - 1 : k - 1;
      right_[static_cast<std::size_t>(k)] = k == nd - 1 ? 0 : k + 1;
    }
  }
  if (cos_.size() != static_cast<std::size_t>(nd)) {
    cos_.resize(static_cast<std::size_t>(nd));
    sin_.resize(static_cast<std::size_t>(nd));
    for (int k = 0; k < nd; ++k) {
      const double rad = 360.0 * k / nd * kDegToRad;
      cos_[static_cast<std::size_t>(k)] = std::cos(rad);
      sin_[static_cast<std::size_t>(k)] = std::sin(rad);
    }
  }
  const double step_deg = 360.0 / nd;

  float top = 0.0f;
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, density[i]);
  if (!(top > 0.0f)) {
    out.rest_hs_m = 0.0f;
    return;  // no energy: no partition
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double v = std::max(0.0f, density[i]);
    const int q = static_cast<int>(v / top * kWatershedLevels);
    level_[i] = static_cast<std::int16_t>(std::min(q, kWatershedLevels - 1));
  }

  // Calls `visit(neighbour)` for the 8 bins around bin (j, k).
  const auto around = [&](int j, int k, auto&& visit) {
    const int kl = left_[static_cast<std::size_t>(k)], kr = right_[static_cast<std::size_t>(k)];
    for (int jj = j - 1; jj <= j + 1; ++jj) {
      if (jj < 0 || jj >= nb) continue;
      const std::int32_t row = jj * nd;
      visit(row + kl);
      if (jj != j) visit(row + k);
      visit(row + kr);
    }
  };
  const auto around_bin = [&](std::int32_t b, auto&& visit) {
    around(band_of_[static_cast<std::size_t>(b)], dir_of_[static_cast<std::size_t>(b)], visit);
  };

  // Each bin's steepest ascent: the neighbour of the highest level above
  // its own (of equal levels the larger density, then the first).
  for (int j = 0; j < nb; ++j)
    for (int k = 0; k < nd; ++k) {
      const std::int32_t b = j * nd + k;
      std::int32_t best = -1;
      around(j, k, [&](std::int32_t c) {
        if (level_[c] <= level_[b]) return;
        if (best < 0 || level_[c] > level_[best] ||
            (level_[c] == level_[best] && density[c] > density[best]))
          best = c;
      });
      next_[b] = best;
      label_[b] = -1;
    }

  // Plateaus: a bin without ascent next to a bin of its level that has one
  // goes there; the plateau's other bins go to the nearest such bin.
  std::size_t tail = 0;
  for (int j = 0; j < nb; ++j)
    for (int k = 0; k < nd; ++k) {
      const std::int32_t b = j * nd + k;
      if (next_[b] >= 0) continue;
      around(j, k, [&](std::int32_t c) {
        if (label_[b] < 0 && level_[c] == level_[b] && next_[c] >= 0) label_[b] = c;
      });
      if (label_[b] >= 0) queue_[tail++] = b;
    }
  for (std::size_t q = 0; q < tail; ++q) {
    const std::int32_t b = queue_[q];
    next_[b] = label_[b];
    label_[b] = -1;
  }
  for (std::size_t head = 0; head < tail; ++head) {
    const std::int32_t b = queue_[head];
    around_bin(b, [&](std::int32_t c) {
      if (next_[c] < 0 && level_[c] == level_[b]) {
        next_[c] = b;
        queue_[tail++] = c;
      }
    });
  }

  // The peaks: the plateaus left without a way up, each one partition.
  int peaks = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (next_[i] >= 0 || label_[i] >= 0) continue;
    const std::int32_t p = peaks++;
    std::size_t head = 0;
    tail = 0;
    label_[i] = p;
    queue_[tail++] = static_cast<std::int32_t>(i);
    while (head < tail) {
      const std::int32_t b = queue_[head++];
      around_bin(b, [&](std::int32_t c) {
        if (next_[c] < 0 && label_[c] < 0 && level_[c] == level_[b]) {
          label_[c] = p;
          queue_[tail++] = c;
        }
      });
    }
  }
  // Every other bin takes the peak its ascent reaches.
  for (std::size_t i = 0; i < n; ++i) {
    if (label_[i] >= 0) continue;
    tail = 0;
    std::int32_t b = static_cast<std::int32_t>(i);
    while (label_[b] < 0) {
      queue_[tail++] = b;
      b = next_[b];
    }
    for (std::size_t q = 0; q < tail; ++q) label_[queue_[q]] = label_[b];
  }

  // The partitions' energies, and the largest kept.
  const std::size_t np = static_cast<std::size_t>(peaks);
  if (peak_m0_.size() < np) {
    peak_m0_.resize(np);
    order_.resize(np);
    slot_.resize(np);
  }
  std::fill_n(peak_m0_.begin(), np, 0.0);
  double total = 0;
  for (int j = 0; j < nb; ++j) {
    const double cell = widths[static_cast<std::size_t>(j)] * step_deg;
    for (int k = 0; k < nd; ++k) {
      const std::size_t b = static_cast<std::size_t>(j * nd + k);
      const double e = static_cast<double>(std::max(0.0f, density[b])) * cell;
      peak_m0_[static_cast<std::size_t>(label_[b])] += e;
      total += e;
    }
  }
  for (std::size_t p = 0; p < np; ++p) order_[p] = static_cast<std::int32_t>(p);
  // Of equal energies the peak found first (std::sort takes no buffer).
  std::sort(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(np),
            [&](std::int32_t a, std::int32_t b) {
              return peak_m0_[a] != peak_m0_[b] ? peak_m0_[a] > peak_m0_[b] : a < b;
            });
  const int kept = std::min(peaks, max_partitions_);
  std::fill_n(slot_.begin(), np, -1);
  for (int s = 0; s < kept; ++s) slot_[order_[static_cast<std::size_t>(s)]] = s;
  out.found = peaks;
  out.count = kept;
  out.total_m0 = total;
  for (std::size_t s = static_cast<std::size_t>(kept); s < np; ++s) out.rest_m0 += peak_m0_[order_[s]];
  out.rest_hs_m = static_cast<float>(4.0 * std::sqrt(out.rest_m0));

  // Each kept partition's part of every band: its energy density and the
  // sums of its first moments; and the energy of its forced bins.
  const std::size_t cells = static_cast<std::size_t>(kept) * static_cast<std::size_t>(nb);
  if (band_energy_.size() < cells) {
    band_energy_.resize(cells);
    band_c_.resize(cells);
    band_s_.resize(cells);
  }
  if (part_bands_.size() < bands.size()) part_bands_.resize(bands.size());
  std::fill_n(band_energy_.begin(), cells, 0.0);
  std::fill_n(band_c_.begin(), cells, 0.0);
  std::fill_n(band_s_.begin(), cells, 0.0);
  const bool windy = std::isfinite(wind.speed_ms) && std::isfinite(wind.from_deg) && wind.speed_ms > 0.0f;
  if (windy) {
    fill_phase_speeds(bands);
    // The wind's push along each direction: 1.7 U10 cos(theta - theta wind).
    along_.resize(static_cast<std::size_t>(nd));
    for (int k = 0; k < nd; ++k)
      along_[static_cast<std::size_t>(k)] =
          kWaveAgeFactor * wind.speed_ms * std::cos((step_deg * k - wind.from_deg) * kDegToRad);
  }
  for (int j = 0; j < nb; ++j) {
    const double width = widths[static_cast<std::size_t>(j)];
    for (int k = 0; k < nd; ++k) {
      const std::size_t b = static_cast<std::size_t>(j * nd + k);
      const int s = slot_[static_cast<std::size_t>(label_[b])];
      if (s < 0) continue;
      const double v = static_cast<double>(std::max(0.0f, density[b]));
      const std::size_t at = static_cast<std::size_t>(s) * static_cast<std::size_t>(nb) +
                             static_cast<std::size_t>(j);
      band_energy_[at] += v;
      band_c_[at] += v * cos_[static_cast<std::size_t>(k)];
      band_s_[at] += v * sin_[static_cast<std::size_t>(k)];
      if (windy) {
        if (along_[static_cast<std::size_t>(k)] > phase_speed_[static_cast<std::size_t>(j)])
          out.parts[static_cast<std::size_t>(s)].forced_m0 += v * width * step_deg;
      }
    }
  }
  for (int s = 0; s < kept; ++s) {
    Partition& part = out.parts[static_cast<std::size_t>(s)];
    for (int j = 0; j < nb; ++j) {
      const std::size_t at = static_cast<std::size_t>(s) * static_cast<std::size_t>(nb) +
                             static_cast<std::size_t>(j);
      SpectrumBand& pb = part_bands_[static_cast<std::size_t>(j)];
      const double sum = band_energy_[at];
      pb.freq_hz = bands[static_cast<std::size_t>(j)].freq_hz;
      pb.energy = sum * step_deg;
      pb.directed = bands[static_cast<std::size_t>(j)].directed;
      pb.a1 = sum > 0 ? band_c_[at] / sum : 0;
      pb.b1 = sum > 0 ? band_s_[at] / sum : 0;
    }
    part.params = buoy_parameters(std::span(part_bands_.data(), bands.size()), widths);
    part.m0 = peak_m0_[order_[static_cast<std::size_t>(s)]];
    if (windy)
      part.kind = part.forced_m0 > kForcedPart * part.m0 ? PartitionClass::WindSea : PartitionClass::Swell;
  }
}

}  // namespace buoyspec
