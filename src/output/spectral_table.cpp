/*
 * Formats the spectral table as text, the head once and then a row per call, each through a
 * LineWriter whose layout fixes the columns.
 */
#include "output/spectral_table.hpp"

namespace buoyspec {
namespace {

constexpr std::int32_t kMethod = 0;
constexpr std::int32_t kOption = -1;
constexpr std::int32_t kFirstSystemCount = 20;  // NN(1)
constexpr std::int32_t kSecondSystemCount = 0;  // NN(2)
constexpr float kNotComputed = 999.0f;

}  // namespace

void SpectralTableWriter::write_head(TextSink& file) const {
  title_.write(file, {});
  heading_.write(file, {kTableHeading});
}

void SpectralTableWriter::write_row(TextSink& file, std::int32_t stamp, const WaveParams& p,
                                    float wind_speed_ms, float grid_depth_m) const {
  const float none = kNotComputed;
  // These are 19 values in the order of the heading's titles, so a value moved here lands under
  // another title.
  row_.write(file, {kMethod, kOption, none, stamp, p.mean_grid_deg, static_cast<float>(p.hs_m),
                    static_cast<float>(p.peak_period_s), p.peak_shape, none, none, none, none,
                    wind_speed_ms, none, kFirstSystemCount, kSecondSystemCount, none, none,
                    grid_depth_m});
}

}  // namespace buoyspec
