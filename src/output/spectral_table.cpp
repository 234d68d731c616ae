#include "output/spectral_table.hpp"

namespace buoyspec {

void SpectralTableWriter::write_head(TextSink& file) const {
  title_.write(file, {});
  heading_.write(file, {kTableHeading});
}

void SpectralTableWriter::write_row(TextSink& file, std::int32_t istamp, const WaveParams& p,
                                    float wind, float hgrid) const {
  const float none = 999.0f;
  row_.write(file, {0, -1, none, istamp, p.thm, static_cast<float>(p.hs),
                    static_cast<float>(p.tp), p.gam, none, none, none, none, wind, none, 20, 0,
                    none, none, hgrid});
}

}  // namespace buoyspec
