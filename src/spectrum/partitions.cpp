#include "spectrum/partitions.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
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

// 16 bytes of the padded grid at once (SSE2 on x86-64, the like elsewhere).
using Lanes = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes);
Lanes load_lanes(const std::uint8_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
Lanes most(Lanes a, Lanes b) { return a > b ? a : b; }

// The bytes (0 or 1) of the 8 neighbours of `at`, in the order of the
// steps (the band below: left, same, right; the band: left, right; the
// band above), as the bits 0..7.
unsigned neighbour_bits(const std::uint8_t* grid, std::size_t at, std::size_t width) {
  const std::uint8_t* below = grid + at - width;
  const std::uint8_t* same = grid + at;
  const std::uint8_t* above = grid + at + width;
  return static_cast<unsigned>(below[-1] | below[0] << 1 | below[1] << 2 | same[-1] << 3 |
                               same[1] << 4 | above[-1] << 5 | above[0] << 6 | above[1] << 7);
}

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

void Partitioner::set_grid(int nb, int nd) {
  grid_bands_ = nb;
  grid_dirs_ = nd;
  const std::size_t ub = static_cast<std::size_t>(nb), ud = static_cast<std::size_t>(nd);
  const std::size_t n = ub * ud, width = ud + 2, padded = (ub + 2) * width;
  // The rows around stay as set here: keys and levels of 0, to which no
  // bin ascends, taken for bins without ascent that are never reached.
  key_.assign(padded, 0);
  padded_level_.assign(padded + kLanes, 0);
  padded_flat_.assign(padded + kLanes, 1);
  open_.assign(padded + kLanes, 0);
  ascends_.resize(ud);
  edge_.assign(padded, 0);
  bin_of_padded_.assign(padded, -1);
  padded_of_bin_.resize(n);
  next_.resize(padded);
  label_.resize(padded);
  queue_.resize(n);
  flat_.resize(n);
  for (std::size_t j = 0; j < ub; ++j)
    for (std::size_t k = 0; k < ud; ++k) {
      const std::size_t b = j * ud + k, at = (j + 1) * width + k + 1;
      padded_of_bin_[b] = static_cast<std::int32_t>(at);
      bin_of_padded_[at] = static_cast<std::int32_t>(b);
      edge_[at] = static_cast<std::uint8_t>((k == 0 ? 1 : 0) | (k == ud - 1 ? 2 : 0));
    }
  for (std::size_t j = 1; j <= ub; ++j) {
    bin_of_padded_[j * width] = bin_of_padded_[j * width + ud];
    bin_of_padded_[j * width + ud + 1] = bin_of_padded_[j * width + 1];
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
  if (grid_bands_ != nb || grid_dirs_ != nd) set_grid(nb, nd);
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
  const std::size_t ub = static_cast<std::size_t>(nb), ud = static_cast<std::size_t>(nd);
  const std::size_t width = ud + 2;

  float top = 0.0f;
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, density[i]);
  if (!(top > 0.0f)) {
    out.rest_hs_m = 0.0f;
    return;  // no energy: no partition
  }
  // The levels and keys, the copies of the last and the first direction
  // beside each band's row included.
  for (std::size_t j = 0; j < ub; ++j) {
    const float* row = density + j * ud;
    std::uint64_t* keys = key_.data() + (j + 1) * width;
    std::uint8_t* levels = padded_level_.data() + (j + 1) * width;
    for (std::size_t k = 0; k < ud; ++k) {
      const double v = std::max(0.0f, row[k]);
      const int q = static_cast<int>(v / top * kWatershedLevels);
      const int level = static_cast<std::int16_t>(std::min(q, kWatershedLevels - 1));
      levels[k + 1] = static_cast<std::uint8_t>(level);
      keys[k + 1] = static_cast<std::uint64_t>(static_cast<std::uint16_t>(level)) << 32 |
                    std::bit_cast<std::uint32_t>(row[k]);
    }
    keys[0] = keys[ud];
    keys[ud + 1] = keys[1];
    levels[0] = levels[ud];
    levels[ud + 1] = levels[1];
  }

  // Each bin's steepest ascent: the neighbour of the highest level above
  // its own, of equal levels the larger density, then the first. A
  // neighbour's key beats the bin's own key with its low half all ones
  // only where its level is higher; the densities of bins above level 0
  // are positive, so of equal levels the larger key is the larger density.
  // (Raw pointers: the stores of bytes could alias the vectors' own.)
  const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(width);
  const std::ptrdiff_t step[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
  const std::uint64_t* const keys = key_.data();
  const std::uint8_t* const levels = padded_level_.data();
  std::uint8_t* const flats = padded_flat_.data();
  std::uint8_t* const open = open_.data();
  const std::int32_t* const bin_of = bin_of_padded_.data();
  const std::int32_t* const place_of = padded_of_bin_.data();
  const std::uint8_t* const edges = edge_.data();
  std::int32_t* const next = next_.data();
  std::int32_t* const label = label_.data();
  std::int32_t* const flat = flat_.data();
  std::int32_t* const queue = queue_.data();
  std::uint8_t* const ascends = ascends_.data();
  std::size_t flat_count = 0;
  for (std::size_t j = 0; j < ub; ++j) {
    const std::size_t row = (j + 1) * width;
    // Which bins have a neighbour of a higher level, 16 at a time; only
    // those look for the steepest.
    std::size_t k = 0;
    for (; k + kLanes <= ud; k += kLanes) {
      const std::uint8_t* c = levels + row + k + 1;
      const Lanes higher =
          most(most(most(load_lanes(c - width - 1), load_lanes(c - width)),
                    most(load_lanes(c - width + 1), load_lanes(c - 1))),
               most(most(load_lanes(c + 1), load_lanes(c + width - 1)),
                    most(load_lanes(c + width), load_lanes(c + width + 1))));
      const Lanes up = higher > load_lanes(c);
      std::memcpy(ascends + k, &up, kLanes);
    }
    for (; k < ud; ++k) {
      const std::size_t at = row + k + 1;
      std::uint8_t higher = 0;
      for (const std::ptrdiff_t d : step) higher = std::max(higher, levels[static_cast<std::ptrdiff_t>(at) + d]);
      ascends[k] = higher > levels[at];
    }
    for (k = 0; k < ud; ++k) {
      const std::size_t at = row + k + 1;
      label[at] = -1;
      const bool none = ascends[k] == 0;
      flats[at] = none;
      open[at] = none;
      if (none) {
        next[at] = -1;
        flat[flat_count++] = static_cast<std::int32_t>(at);
        continue;
      }
      const std::uint64_t* key = keys + at;
      std::uint64_t best = *key | 0xFFFFFFFFu;
      std::ptrdiff_t to = 0;
      for (const std::ptrdiff_t d : step) {
        const std::uint64_t c = key[d];
        const bool beats = c > best;
        best = beats ? c : best;
        to = beats ? d : to;
      }
      next[at] = place_of[bin_of[static_cast<std::ptrdiff_t>(at) + to]];
    }
    flats[row] = flats[row + ud];
    flats[row + ud + 1] = flats[row + 1];
    open[row] = open[row + ud];
    open[row + ud + 1] = open[row + 1];
  }
  // A bin reached: closed at its place and at its copy; its place (not the
  // copy's, whose neighbours are not its own) for the queue.
  const auto close = [&](std::size_t at) {
    const std::size_t own = static_cast<std::size_t>(place_of[bin_of[at]]);
    open[own] = 0;
    if (edges[own] & 1) open[own + ud] = 0;
    if (edges[own] & 2) open[own - ud] = 0;
    return static_cast<std::int32_t>(own);
  };

  // Plateaus: a bin without ascent next to a bin of its level that has one
  // goes there; the plateau's other bins go to the nearest such bin, and so
  // to the bin it goes to. Two neighbours without ascent have one level (a
  // lower one would ascend to the higher), so the plateau is the bins
  // without ascent joined to it.
  // Which bins without ascent have a neighbour of their level with one,
  // 16 at a time; of those the first such neighbour, in bin order.
  std::size_t tail = 0;
  for (std::size_t j = 0; j < ub; ++j) {
    const std::size_t row = (j + 1) * width;
    std::size_t k = 0;
    for (; k + kLanes <= ud; k += kLanes) {
      const std::size_t at = row + k + 1;
      const Lanes own = load_lanes(levels + at);
      Lanes way = {};
      for (const std::ptrdiff_t d : step) {
        const std::size_t c = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + d);
        way |= (load_lanes(levels + c) == own) & (load_lanes(flats + c) == 0);
      }
      way &= load_lanes(flats + at) != 0;
      std::memcpy(ascends + k, &way, kLanes);
    }
    for (; k < ud; ++k) ascends[k] = 1;  // looked at one by one below
    for (k = 0; k < ud; ++k) {
      if (!ascends[k]) continue;
      const std::size_t at = row + k + 1;
      if (!flats[at]) continue;
      const std::uint8_t level = levels[at];
      unsigned ways = 0;
      for (int d = 0; d < 8; ++d) {
        const std::size_t c = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + step[d]);
        ways |= static_cast<unsigned>(levels[c] == level && !flats[c]) << d;
      }
      if (ways == 0) continue;
      next[at] = place_of[bin_of[static_cast<std::ptrdiff_t>(at) + step[std::countr_zero(ways)]]];
      queue[tail++] = close(at);
    }
  }
  for (std::size_t head = 0; head < tail; ++head) {
    const std::size_t at = static_cast<std::size_t>(queue[head]);
    const std::int32_t to = next[at];
    for (unsigned ways = neighbour_bits(open, at, width); ways != 0; ways &= ways - 1) {
      const std::size_t c = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + step[std::countr_zero(ways)]);
      if (!open[c]) continue;  // closed as the copy of a bin before it
      const std::int32_t own = close(c);
      next[own] = to;
      queue[tail++] = own;
    }
  }

  // The peaks: the plateaus left without a way up, each one partition,
  // numbered in the order of their first bins.
  // (Their queues follow the plateaus' queue, which is kept.)
  const std::size_t reached = tail;
  int peaks = 0;
  for (std::size_t f = 0; f < flat_count; ++f) {
    const std::size_t first = static_cast<std::size_t>(flat[f]);
    if (!open[first]) continue;
    const std::int32_t p = peaks++;
    std::size_t head = reached;
    tail = reached;
    label[first] = p;
    queue[tail++] = close(first);
    while (head < tail) {
      const std::size_t at = static_cast<std::size_t>(queue[head++]);
      for (unsigned ways = neighbour_bits(open, at, width); ways != 0; ways &= ways - 1) {
        const std::size_t c = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + step[std::countr_zero(ways)]);
        if (!open[c]) continue;
        const std::int32_t own = close(c);
        label[own] = p;
        queue[tail++] = own;
      }
    }
  }

  // Each bin with ascent takes the peak its ascent reaches (every bin of
  // the way with it); then each bin of a plateau the peak of the bin with
  // ascent it goes to.
  for (std::size_t b = 0; b < n; ++b) {
    const std::size_t at = static_cast<std::size_t>(place_of[b]);
    if (label[at] >= 0 || flats[at]) continue;
    tail = 0;
    std::int32_t up = static_cast<std::int32_t>(at);
    while (label[up] < 0) {
      queue[reached + tail++] = up;
      up = next[up];
    }
    for (std::size_t q = 0; q < tail; ++q) label[queue[reached + q]] = label[up];
  }
  for (std::size_t q = 0; q < reached; ++q) {
    const std::int32_t at = queue[q];
    label[at] = label[next[at]];
  }

  // In one pass over the bins, each bin adds its energy to its peak's, its
  // density and first moments to its peak's share of its band, and what
  // the wind forces of it to its peak's. Each sum runs in bin order; a run
  // of bins of one peak adds to the sums held in registers.
  const std::size_t np = static_cast<std::size_t>(peaks);
  if (peak_m0_.size() < np) {
    peak_m0_.resize(np);
    peak_forced_.resize(np);
    order_.resize(np);
    slot_.resize(np);
  }
  if (band_sums_.size() < np * ub) band_sums_.resize(np * ub);
  std::fill_n(peak_m0_.begin(), np, 0.0);
  std::fill_n(peak_forced_.begin(), np, 0.0);
  std::fill_n(band_sums_.begin(), np * ub, BandSums{});
  const bool windy = std::isfinite(wind.speed_ms) && std::isfinite(wind.from_deg) && wind.speed_ms > 0.0f;
  if (windy) {
    fill_phase_speeds(bands);
    // The wind's push along each direction: 1.7 U10 cos(theta - theta wind).
    along_.resize(ud);
    for (int k = 0; k < nd; ++k)
      along_[static_cast<std::size_t>(k)] =
          kWaveAgeFactor * wind.speed_ms * std::cos((step_deg * k - wind.from_deg) * kDegToRad);
  }
  double total = 0;
  for (std::size_t j = 0; j < ub; ++j) {
    const double band_width = widths[j];
    const double cell = band_width * step_deg;
    const double speed = windy ? phase_speed_[j] : 0.0;
    std::size_t p = 0;
    BandSums sums;
    double m0 = 0, forced = 0;
    bool held = false;
    for (std::size_t k = 0; k < ud; ++k) {
      const std::size_t b = j * ud + k;
      const std::size_t peak = static_cast<std::size_t>(label[(j + 1) * width + k + 1]);
      if (!held || peak != p) {
        if (held) {
          band_sums_[p * ub + j] = sums;
          peak_m0_[p] = m0;
          peak_forced_[p] = forced;
        }
        p = peak;
        held = true;
        sums = band_sums_[p * ub + j];
        m0 = peak_m0_[p];
        forced = peak_forced_[p];
      }
      const double v = static_cast<double>(std::max(0.0f, density[b]));
      const double e = v * cell;
      m0 += e;
      total += e;
      sums.energy += v;
      sums.c += v * cos_[k];
      sums.s += v * sin_[k];
      if (windy && along_[k] > speed) forced += v * band_width * step_deg;
    }
    if (held) {
      band_sums_[p * ub + j] = sums;
      peak_m0_[p] = m0;
      peak_forced_[p] = forced;
    }
  }

  // The largest partitions kept.
  for (std::size_t q = 0; q < np; ++q) order_[q] = static_cast<std::int32_t>(q);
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

  // Each kept partition's part of every band: its energy density and
  // first moments.
  if (part_bands_.size() < bands.size()) part_bands_.resize(bands.size());
  for (int s = 0; s < kept; ++s) {
    Partition& part = out.parts[static_cast<std::size_t>(s)];
    const std::size_t q = static_cast<std::size_t>(order_[static_cast<std::size_t>(s)]);
    for (std::size_t j = 0; j < ub; ++j) {
      const BandSums& sums = band_sums_[q * ub + j];
      SpectrumBand& pb = part_bands_[j];
      pb.freq_hz = bands[j].freq_hz;
      pb.energy = sums.energy * step_deg;
      pb.directed = bands[j].directed;
      pb.a1 = sums.energy > 0 ? sums.c / sums.energy : 0;
      pb.b1 = sums.energy > 0 ? sums.s / sums.energy : 0;
    }
    part.params = buoy_parameters(std::span(part_bands_.data(), bands.size()), widths);
    part.m0 = peak_m0_[q];
    if (windy) {
      part.forced_m0 = peak_forced_[q];
      part.kind = part.forced_m0 > kForcedPart * part.m0 ? PartitionClass::WindSea : PartitionClass::Swell;
    }
  }
}

}  // namespace buoyspec
