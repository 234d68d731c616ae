#include "output/eng_file.hpp"

#include <span>

#include "spectrum/angles.hpp"

namespace buoyspec {

void EngWriter::write_head(TextSink& file, const Grids& g) const {
  grid_.write(file, {g.nfreq, g.ndir});
  frequencies_.write_reals(file, std::span<const float>(g.fmodel.data() + 1,
                                                        static_cast<std::size_t>(g.nfreq)));
}

void EngWriter::write_block(TextSink& file, std::int32_t istamp, const Wind& wind,
                            std::int32_t iwind, float shore, const Grids& g) const {
  float direction = iwind == 0 ? wind.wdir : compass_to_grid_wind(wind.wdir, shore);
  head_.write(file, {istamp, wind.ws, direction, g.fpeak, 0.0f});
  for (int i = 1; i <= g.nfreq; ++i)
    spectrum_.write_reals(file, std::span<const float>(g.shalf[i].data() + 1, kHalfPlaneDirections));
}

}  // namespace buoyspec
