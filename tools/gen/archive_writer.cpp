#include "archive_writer.hpp"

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

}  // namespace

ArchiveWriter::ArchiveWriter(std::FILE* out, const WriterConfig& config)
    : out_(out), config_(config) {
  // Room for a full buffer and the longest hour after it (99 bands: 33 'I'
  // and 20 'K' lines besides 'A' and 'B').
  buffer_.reserve(kFlushSize + 55 * (kArchiveLineColumns + 1));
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
  write_band_lines(date, bands);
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

// 'I' and 'K' lines: the bands with every value clamped to its field.
void ArchiveWriter::write_band_lines(const DateFields& date, const std::vector<Band>& bands) {
  line_bands_.resize(bands.size());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const Band& b = bands[i];
    LineBand& l = line_bands_[i];
    l.freq = static_cast<std::int32_t>(ArchiveLine::clamp(ILine::freq, b.freq_e4));
    l.r1 = static_cast<std::int32_t>(ArchiveLine::clamp(ILine::r1, b.r1));
    l.r2 = static_cast<std::int32_t>(ArchiveLine::clamp(ILine::r2, b.r2));
    l.alpha1 = static_cast<std::int32_t>(ArchiveLine::clamp(ILine::alpha1, b.alpha1));
    l.alpha2 = static_cast<std::int32_t>(ArchiveLine::clamp(ILine::alpha2, b.alpha2));
    l.energy_i = static_cast<std::int32_t>(ArchiveLine::clamp(ILine::energy, b.energy_i));
    l.energy_k = static_cast<std::int32_t>(ArchiveLine::clamp(KLine::energy, b.energy_k));
  }
  append_band_lines(config_.station, date, line_bands_, {config_.write_i, config_.write_k},
                    buffer_);
  if (buffer_.size() >= kFlushSize) flush();
}

}  // namespace buoyspec::gen
