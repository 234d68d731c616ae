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

// Option 2, once per set: transformation, *.eng block, parameters, *.txt
// and *.dat rows, in this order.
void output_stage(Run& run) {
  LoopState& s = run.loop;
  const Settings& settings = run.settings;
  Grids& g = run.grids;
  s.nset += 1;
  update_frequency_mapping(g, run.bands.fband, s.icount4);
  transform_spectrum(g, run.bands.fband);
  run.writers.eng.write_block(run.units.eng, s.istamp, run.wind, settings.iwind, settings.shore, g);
  WaveParams p = wave_params(g, settings.shore);
  float wind = settings.iwind != 0 ? run.wind.ws : 0.0f;
  run.writers.table.write_row(run.units.txt, s.istamp, p, wind, settings.hgrid);
  run.writers.rows.write(run.units.dat, s.date,
                         {static_cast<float>(p.hs), static_cast<float>(p.tp),
                          static_cast<float>(p.tm), p.dirm, run.wind.ws, run.wind.wdir});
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
    else
      store_band(run.grids, j, run.mem.dspec);
  }
  if (iopt == 2) output_stage(run);
  s.iflag = 0;
}

}  // namespace buoyspec
