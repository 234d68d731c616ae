#include "driver/set_processing.hpp"

#include "driver/run.hpp"

namespace buoyspec {

void process_set(Run& run) {
  LoopState& s = run.loop;
  even_out_bands(run.bands, s.icount2, s.icount4);
  s.iflag = 0;
}

}  // namespace buoyspec
