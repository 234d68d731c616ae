// An hour's spectrum read as wave systems: the split into wind sea and
// swell at a separation frequency, and the watershed partitions of its
// 2-D (frequency x direction) densities. Every system's parameters are
// those of buoy_parameters.hpp on the system's part of the spectrum, so
// they follow the one set of definitions of docs/parameters.md.
//
// The separation frequency is NDBC's where the input carried it (the
// realtime files' Sep_Freq); otherwise it is computed by NDBC's published
// method (Gilhousen and Hervey, 2001): the steepness
//   xi(f) = 8 pi sqrt(m0(f)) / (g Tz(f)^2),  Tz(f) = sqrt(m0(f) / m2(f)),
// of the moments of the bands from f up, fs = 0.75 fx at the band fx of
// the largest xi, and, where the hour has a 10-m wind U10, the floor
// fsu = 0.9 * 1.25 / U10; the higher of the two.
//
// The watershed: the densities quantised into kWatershedLevels levels of
// the hour's largest, each bin joined to its steepest-ascending neighbour
// among the 8 around it (directions wrap at 0/360; frequencies do not), a
// plateau's bins to the nearest of its bins that ascend, and each peak (a
// plateau without ascent) with the bins that reach it one partition.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <span>
#include <vector>

#include "spectrum/buoy_parameters.hpp"

namespace buoyspec {

// How an hour's separation frequency was found.
enum class SeparationSource : std::uint8_t {
  None,       // no frequency: the hour has no spectrum to split
  Input,      // NDBC's own, carried from the input files
  Steepness,  // computed: 0.75 fx of the steepest part of the spectrum
  WindFloor,  // computed: the 10-m wind's floor 0.9 * 1.25 / U10 lay above it
};
// "ndbc", "steepness", "wind_floor" (none: "none").
const char* separation_source_name(SeparationSource source);

struct Separation {
  float freq_hz = NAN;
  SeparationSource source = SeparationSource::None;
};

// The separation frequency computed from the bands and their widths, with
// the wind's floor where `wind_speed_ms` is a positive speed (NaN: no
// wind). None for bands without widths or without energy.
Separation computed_separation(std::span<const SpectrumBand> bands, std::span<const double> widths,
                               float wind_speed_ms);

// Wind sea and swell at a separation frequency: the swell of the bands
// below it, the wind sea of the bands at it and above.
struct SeaSwell {
  Separation separation;
  BuoyParameters sea, swell;
};
SeaSwell split_sea_swell(std::span<const SpectrumBand> bands, std::span<const double> widths,
                         Separation separation);

inline constexpr int kWatershedLevels = 100;
inline constexpr int kDefaultMaxPartitions = 6;
inline constexpr int kMostPartitions = 20;  // the largest --max-partitions

enum class PartitionClass : std::int8_t { Unknown = -1, Swell = 0, WindSea = 1 };

struct Partition {
  BuoyParameters params;  // of the partition's part of every band
  double m0 = 0;          // its energy, m^2
  double forced_m0 = 0;   // of its bins the wind forces
  PartitionClass kind = PartitionClass::Unknown;
};

struct HourPartitions {
  int count = 0;  // partitions kept, at most the run's maximum
  std::array<Partition, kMostPartitions> parts{};  // by descending energy
  int found = 0;             // peaks found
  double rest_m0 = 0;        // of the partitions beyond `count`
  float rest_hs_m = NAN;     // 4 sqrt(rest_m0): 0 when nothing is left over
  double total_m0 = 0;       // of every bin, the sum of all partitions
};

// The wind of an hour for the class of its partitions: the 10-m speed and
// the direction it comes from (compass); NaN where the hour has none.
struct PartitionWind {
  float speed_ms = NAN;
  float from_deg = NAN;
};

// The watershed partitioner of a run: its buffers are made once for the
// largest spectrum and reused for every hour.
class Partitioner {
 public:
  // `max_partitions`: 1..kMostPartitions; `depth_m`: the water depth at
  // the buoy for the phase speeds (NaN or not positive: deep water).
  Partitioner(int max_partitions, float depth_m);

  // The partitions of `band_count` bands of `direction_count` directions,
  // `density` band by band with direction fastest (m^2/Hz/degree, the
  // direction k the compass direction 360 k / direction_count the waves
  // come from), the bands' frequencies, widths and whether each carries a
  // direction in `bands` (their energies and moments are not read).
  void partition(const float* density, int band_count, int direction_count,
                 std::span<const SpectrumBand> bands, std::span<const double> widths,
                 const PartitionWind& wind, HourPartitions& out);
  // After partition(): the kept partition (0 .. count - 1) bin `bin`
  // (band * direction_count + direction) belongs to, or -1 for one of the
  // rest. A picture outlines the partitions by it.
  int partition_of_bin(std::size_t bin) const {
    return slot_[static_cast<std::size_t>(label_[static_cast<std::size_t>(padded_of_bin_[bin])])];
  }

 private:
  // A band's share of one peak: the sums of its bins' densities and of
  // their first moments.
  struct BandSums {
    double energy = 0, c = 0, s = 0;
  };

  void fill_phase_speeds(std::span<const SpectrumBand> bands);
  // The tables of a grid of `nb` bands x `nd` directions, made when the
  // grid changes.
  void set_grid(int nb, int nd);

  int max_partitions_;
  float depth_m_;
  // The grid padded by a row below and above the bands and by a copy of
  // the last and the first direction left and right of them, so that the
  // 8 neighbours of every bin lie at fixed offsets: each bin's level in
  // the high half of its key and its density's bits in the low half (a
  // positive float's bits order as its value; the rows around hold 0),
  // its level, whether it has no ascent (1 in the rows around), and, while
  // the plateaus are worked out, whether it is still to be reached (0
  // around).
  std::vector<std::uint64_t> key_;
  std::vector<std::uint8_t> padded_level_, padded_flat_, open_;
  std::vector<std::uint8_t> ascends_;  // of a band's bins: whether a neighbour lies higher
  std::vector<std::int32_t> bin_of_padded_;  // the bin a padded place holds; -1 around
  std::vector<std::int32_t> padded_of_bin_;
  // Of a bin's padded place: 1 for the first direction, whose copy lies
  // right of the last, 2 for the last, whose copy lies left of the first.
  std::vector<std::uint8_t> edge_;
  // By padded place: the place of the bin each bin ascends to (or -1),
  // and the peak each bin reaches.
  std::vector<std::int32_t> next_;
  std::vector<std::int32_t> label_;
  std::vector<std::int32_t> flat_;   // the padded places of the bins without ascent, in bin order
  std::vector<std::int32_t> queue_;
  std::vector<double> peak_m0_;      // by peak
  std::vector<double> peak_forced_;  // by peak: of its bins the wind forces
  std::vector<BandSums> band_sums_;  // peaks x bands
  std::vector<std::int32_t> order_;  // peaks by descending energy
  std::vector<std::int32_t> slot_;   // a peak's place among the kept ones, or -1
  std::vector<SpectrumBand> part_bands_;
  std::vector<double> cos_, sin_;       // of the directions
  std::vector<double> phase_speed_;     // of each band
  std::vector<double> phase_freq_;      // the frequencies the phase speeds belong to
  std::vector<double> along_;           // the wind's push along each direction, m/s
  int grid_bands_ = 0, grid_dirs_ = 0;  // the grid the tables below are of
};

// The phase speed (m/s) of waves of `freq_hz` in water `depth_m` deep (NaN
// or not positive: deep water), by the linear dispersion relation.
double phase_speed(double freq_hz, double depth_m);

}  // namespace buoyspec
