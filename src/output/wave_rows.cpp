#include "output/wave_rows.hpp"

namespace buoyspec {

void WaveRowWriter::write(TextSink& file, const DateFields& date, const WaveRow& row) const {
  row_.write(file, {0, date.yy, date.mm, date.dd, date.hh, row.height, row.tpeak, row.tmean,
                    row.direction, row.ws, row.wdir});
}

}  // namespace buoyspec
