/*
 * Writes one wave-parameter row: a leading 0, the date fields, then the values in the layout's
 * column order.
 */
#include "output/wave_rows.hpp"

namespace buoyspec {

void WaveRowWriter::write(TextSink& file, const DateFields& date, const WaveRow& row) const {
  row_.write(file, {0, date.yy, date.mm, date.dd, date.hh, row.height_m, row.peak_period_s,
                    row.mean_period_s, row.wave_from_deg, row.wind_speed_ms, row.wind_from_deg});
}

}  // namespace buoyspec
