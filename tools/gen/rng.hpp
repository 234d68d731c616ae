// The generator's random numbers. Everything it writes must be a pure function
// of the command line on every platform and library version, so the generator
// and the transforms are our own (the standard distributions are not
// specified bit for bit).
#pragma once

#include <cstdint>

namespace buoyspec::gen {

// splitmix64: a 64-bit counter passed through a strong mixing function.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // Uniform in [0, 1), 53 random bits.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

  // Approximately standard normal: the sum of twelve uniforms minus six. Only
  // additions are involved, so the bits are the same everywhere, and the
  // values are bounded by +-6, which keeps the noise of the sea state tame.
  double normal() {
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    return sum - 6.0;
  }

 private:
  std::uint64_t state_;
};

// The generator draws from separate streams (sea state, spectral noise,
// missing values), so that e.g. the band layout or the missing-value rate does
// not change the sea state of a given seed.
enum class Stream : std::uint64_t { SeaState = 1, Spectrum = 2, Missing = 3 };

inline Rng make_stream(std::uint64_t seed, Stream stream) {
  Rng mixer(seed ^ (0xD1B54A32D192ED03ULL * static_cast<std::uint64_t>(stream)));
  mixer.next();
  return Rng(mixer.next());
}

}  // namespace buoyspec::gen
