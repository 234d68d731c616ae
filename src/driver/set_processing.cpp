#include "driver/set_processing.hpp"

#include "driver/run.hpp"

namespace buoyspec {
namespace {

// The multipliers of one band, with the console notice when they exceeded
// their bound (once per stamp).
MemMultipliers estimate_multipliers(Run& run, int j) {
  const BandSet& b = run.bands;
  MemMultipliers m = mem_multipliers(b.r1[j], b.r2[j], b.alpha1[j], b.alpha2[j]);
  if (m.exceeded) {
    if (run.mem.inomem != run.loop.istamp)
      list_line(run.console, {"no MEM soluation at", run.loop.istamp});
    run.mem.inomem = run.loop.istamp;
  }
  return m;
}

}  // namespace

void process_set(Run& run) {
  LoopState& s = run.loop;
  even_out_bands(run.bands, s.icount2, s.icount4);
  const int iopt = run.settings.iopt;
  for (int j = 1; j <= s.icount4; ++j) {
    MemMultipliers m = estimate_multipliers(run, j);
    // Options that write no spectrum need only the bound test above: the
    // distribution itself would change nothing that is printed.
    if (iopt != 1 && iopt != 2) continue;
    mem_distribution(run.mem.tables, m, run.bands.eband[j], run.mem.dspec);
    if (iopt == 1)
      run.writers.spectral_2d.write_band(run.units.eng, j, s.istamp, s.icount4, run.wind,
                                         run.bands.fband[j], run.mem.dspec);
  }
  s.iflag = 0;
}

}  // namespace buoyspec
