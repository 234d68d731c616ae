#include "formats/band_lines.hpp"

#include <algorithm>

#include "formats/archive_line_writer.hpp"

namespace buoyspec {
namespace {

// The lines of one kind: `group.per_line` bands a line after the line's
// band count; `put_fields(line, slot, band)` writes the fields of one band.
template <typename PutFields>
void append_lines(char type, const ArchiveField& band_count, const BandGroup& group,
                  std::int32_t station, const DateFields& date, std::span<const LineBand> bands,
                  std::string& out, PutFields put_fields) {
  // Every line of the hour starts as a copy of one dated line.
  ArchiveLine dated(type, station);
  dated.set_date(date);
  const std::size_t per_line = static_cast<std::size_t>(group.per_line);
  for (std::size_t first = 0; first < bands.size(); first += per_line) {
    const std::size_t count = std::min(per_line, bands.size() - first);
    ArchiveLine line = dated;
    line.put(band_count, static_cast<std::int64_t>(count));
    for (std::size_t slot = 0; slot < count; ++slot)
      put_fields(line, static_cast<int>(slot), bands[first + slot]);
    line.append_to(out);
  }
}

void put_i_band(ArchiveLine& line, int slot, const LineBand& b) {
  const BandGroup& g = ILine::bands;
  line.put_band(g, slot, ILine::freq, b.freq);
  line.put_band(g, slot, ILine::r1, b.r1);
  line.put_band(g, slot, ILine::r2, b.r2);
  line.put_band(g, slot, ILine::alpha1, b.alpha1);
  line.put_band(g, slot, ILine::alpha2, b.alpha2);
  line.put_band(g, slot, ILine::energy, b.energy_i);
}

void put_k_band(ArchiveLine& line, int slot, const LineBand& b) {
  line.put_band(KLine::bands, slot, KLine::freq, b.freq);
  line.put_band(KLine::bands, slot, KLine::energy, b.energy_k);
}

}  // namespace

void append_band_lines(std::int32_t station, const DateFields& date,
                       std::span<const LineBand> bands, BandLineKinds kinds, std::string& out) {
  if (kinds.i_lines)
    append_lines('I', ILine::band_count, ILine::bands, station, date, bands, out, put_i_band);
  if (kinds.k_lines)
    append_lines('K', KLine::band_count, KLine::bands, station, date, bands, out, put_k_band);
}

}  // namespace buoyspec
