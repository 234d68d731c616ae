#include "archive_writer.hpp"

#include <algorithm>
#include <cmath>

namespace buoyspec::gen {

namespace {

constexpr std::size_t kFlushSize = 1 << 20;

// The columns between an 'A' line's date and its band count are not read;
// the generator writes a few station-like digits there, as archive lines
// have.
constexpr int kADecorationColumn = 28;
constexpr std::string_view kADecoration = "3674 12240 2098 1200";
static_assert(kADecorationColumn > DateColumns::mn.last_column() &&
              kADecorationColumn + static_cast<int>(kADecoration.size()) <=
                  ALine::band_count.column);

// Missing markers: the field's largest value.
constexpr std::int64_t kMissingTemperature = 9999;  // 999.9 degrees
constexpr std::int64_t kMissingPressure = 99999;    // 9999.9 hPa
constexpr std::int64_t kMissingWindDir = 9999;      // 999.9 degrees

// A value that does not fit its field is clamped to the field's range.
void put(ArchiveLine& line, const ArchiveField& field, std::int64_t value) {
  line.put(field, ArchiveLine::clamp(field, value));
}
void put_band(ArchiveLine& line, const BandGroup& group, int slot, const ArchiveField& field,
              std::int64_t value) {
  line.put_band(group, slot, field, ArchiveLine::clamp(field, value));
}

}  // namespace

ArchiveWriter::ArchiveWriter(std::FILE* out, const WriterConfig& config)
    : out_(out), config_(config) {
  buffer_.reserve(kFlushSize + 4 * kArchiveLineColumns);
}

void ArchiveWriter::end_line(const ArchiveLine& line) {
  line.append_to(buffer_);
  if (buffer_.size() >= kFlushSize) flush();
}

bool ArchiveWriter::flush() {
  if (!buffer_.empty()) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) ok_ = false;
    buffer_.clear();
  }
  if (std::fflush(out_) != 0) ok_ = false;
  return ok_;
}

void ArchiveWriter::write_hour(const HourRecord& hour, const std::vector<Band>& bands) {
  const DateFields date{two_digit_year(hour.when.year), hour.when.month, hour.when.day,
                        hour.when.hour, config_.minute};
  write_a(date, static_cast<int>(bands.size()));
  write_b(date, hour);
  if (config_.write_i) write_i(date, bands);
  if (config_.write_k) write_k(date, bands);
}

// 'A': the number of bands.
void ArchiveWriter::write_a(const DateFields& date, int nbands) {
  ArchiveLine a('A', config_.station);
  a.set_date(date);
  a.put_text(kADecorationColumn, kADecoration);
  put(a, ALine::band_count, nbands);
  end_line(a);
}

// 'B': meteorology and the wave summary.
void ArchiveWriter::write_b(const DateFields& date, const HourRecord& hour) {
  const SeaState& sea = hour.sea;
  ArchiveLine b('B', config_.station);
  b.set_date(date);
  put(b, BLine::anemometer_height, config_.anemometer);
  put(b, BLine::air_temp,
      hour.missing == Missing::AirTemp ? kMissingTemperature
                                       : field_units(BLine::air_temp, sea.air_temp));
  put(b, BLine::dew_point,
      hour.missing == Missing::DewPoint ? kMissingTemperature
                                        : field_units(BLine::dew_point, sea.dew_point));
  put(b, BLine::pressure,
      hour.missing == Missing::Pressure ? kMissingPressure
                                        : field_units(BLine::pressure, sea.pressure));
  put(b, BLine::wind_speed, field_units(BLine::wind_speed, sea.wind_speed));
  put(b, BLine::wind_dir,
      hour.missing == Missing::WindDir ? kMissingWindDir
                                       : field_units(BLine::wind_dir, sea.wind_dir) % 3600);
  put(b, BLine::wave_height, hour.waves.hs);
  put(b, BLine::average_period, hour.waves.mean_period);
  put(b, BLine::wave_dir, hour.waves.direction);
  put(b, BLine::gust, field_units(BLine::gust, sea.gust));
  put(b, BLine::sea_temp,
      hour.missing == Missing::SeaTemp ? kMissingSeaTempField
                                       : field_units(BLine::sea_temp, sea.sea_temp));
  put(b, BLine::dominant_period, hour.waves.dominant_period);
  put(b, BLine::visibility, field_units(BLine::visibility, sea.visibility));
  end_line(b);
}

// 'I' or 'K' lines: `group.per_line` bands a line after the line's band
// count; `put_fields(line, slot, band)` writes the fields of one band.
template <typename PutFields>
void ArchiveWriter::write_bands(char type, const ArchiveField& band_count, const BandGroup& group,
                                const DateFields& date, const std::vector<Band>& bands,
                                PutFields put_fields) {
  // Every line of the hour starts as a copy of one dated line.
  ArchiveLine dated(type, config_.station);
  dated.set_date(date);
  const int nbands = static_cast<int>(bands.size());
  for (int first = 0; first < nbands; first += group.per_line) {
    const int count = std::min(group.per_line, nbands - first);
    ArchiveLine line = dated;
    put(line, band_count, count);
    for (int slot = 0; slot < count; ++slot)
      put_fields(line, slot, bands[static_cast<std::size_t>(first + slot)]);
    end_line(line);
  }
}

// 'I': frequency, ratios, directions and energy, three bands a line.
void ArchiveWriter::write_i(const DateFields& date, const std::vector<Band>& bands) {
  write_bands('I', ILine::band_count, ILine::bands, date, bands,
              [](ArchiveLine& line, int slot, const Band& b) {
                const BandGroup& g = ILine::bands;
                put_band(line, g, slot, ILine::freq, b.freq_e4);
                put_band(line, g, slot, ILine::r1, b.r1);
                put_band(line, g, slot, ILine::r2, b.r2);
                put_band(line, g, slot, ILine::alpha1, b.alpha1);
                put_band(line, g, slot, ILine::alpha2, b.alpha2);
                put_band(line, g, slot, ILine::energy, b.energy_i);
              });
}

// 'K': frequency and energy, five bands a line.
void ArchiveWriter::write_k(const DateFields& date, const std::vector<Band>& bands) {
  write_bands('K', KLine::band_count, KLine::bands, date, bands,
              [](ArchiveLine& line, int slot, const Band& b) {
                put_band(line, KLine::bands, slot, KLine::freq, b.freq_e4);
                put_band(line, KLine::bands, slot, KLine::energy, b.energy_k);
              });
}

}  // namespace buoyspec::gen
