#include "archive_writer.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "errors.hpp"
#include "wave_summary.hpp"

namespace buoyspec::import {
namespace {

constexpr int kTailOffset = 16;  // tail column t is line column t + 16
constexpr int kLineWidth = 120;
constexpr int kMaxBands = 99;  // the tool gathers at most 99 bands a set

constexpr std::int64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                   100000, 1000000, 10000000, 100000000, 1000000000};

// The value of a number printed for a message, with `places` decimals.
std::string shown(double v, int places) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

std::string shown(const Decimal& d) { return shown(d.to_double(), d.scale < 0 ? 0 : d.scale); }

std::string freq_text(int freq_e4) { return shown(freq_e4 / 10000.0, 4); }

// v x 10^power rounded to the nearest integer (halves away from zero), or
// nothing when it is not a finite number of sensible size.
std::optional<std::int64_t> rounded(double v, int power) {
  double x = v * static_cast<double>(kPow10[power]);
  if (!std::isfinite(x) || std::fabs(x) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(x));
}

// Where a value came from, for messages.
struct Origin {
  const std::string& path;
  const Clock& time;
};

[[noreturn]] void too_wide(const Origin& o, const std::string& what, const std::string& value,
                           const std::string& field) {
  throw DataError(o.path + ": " + text_of(o.time) + ": " + what + " " + value +
                  " does not fit the archive's " + field);
}

// A value known to the 'B' line, with where it came from.
struct Found {
  std::optional<Decimal> value;
  const MetRow* row = nullptr;
};

Found nearest_value(const Hour& hour, MetField field) {
  for (const MetRow* row : hour.met)
    if ((*row)[field]) return {(*row)[field], row};
  return {};
}

class HourWriter {
 public:
  HourWriter(const Hour& hour, const WriteSettings& settings) : hour_(hour), settings_(settings) {}

  std::string lines() {
    std::string out;
    out += a_line();
    out += b_line();
    if (hour_.has_bands()) {
      out += i_lines();
      out += k_lines();
    }
    return out;
  }

 private:
  ArchiveLine line(char type) const { return ArchiveLine(type, settings_.station, hour_.time); }

  std::string a_line() const {
    ArchiveLine a = line('A');
    a.put(46, 3, band_count(hour_));
    return a.text();
  }

  // A met value scaled to its field; nothing when no met row of the hour
  // has it.
  std::optional<std::int64_t> met_field(MetField field, int power, int width, const char* what,
                                        const char* unit) const {
    Found f = nearest_value(hour_, field);
    if (!f.value) return std::nullopt;
    std::optional<std::int64_t> v = f.value->scaled(power);
    if (!v || !fits(*v, width))
      too_wide({*f.row->path, f.row->time}, what, shown(*f.value) + " " + unit,
               std::string(what) + " field (" + std::to_string(width) + " columns of 1/" +
                   std::to_string(kPow10[power]) + " " + unit + ")");
    return v;
  }

  // A wave value: from the nearest met row that has it, else computed from
  // the hour's energy density; scaled to tenths.
  std::optional<std::int64_t> wave_field(MetField field, std::optional<double> computed,
                                         const char* what, const char* unit) const {
    Found f = nearest_value(hour_, field);
    std::optional<std::int64_t> v;
    std::string value_text;
    const std::string* path = nullptr;
    const Clock* time = &hour_.time;
    if (f.value) {
      v = f.value->scaled(1);
      value_text = shown(*f.value);
      path = f.row->path;
      time = &f.row->time;
    } else if (computed) {
      v = rounded(*computed, 1);
      value_text = shown(*computed, 2) + " (computed from the energy density)";
      path = &hour_.row(Kind::Density)->file->path;
    } else {
      return std::nullopt;
    }
    if (!v || !fits(*v, 3))
      too_wide({*path, *time}, what, value_text + " " + unit,
               std::string(what) + " field (3 columns of 0.1 " + unit + ")");
    return v;
  }

  std::int64_t wave_direction(const std::optional<WaveSummary>& summary) const {
    Found f = nearest_value(hour_, MetField::WaveDir);
    std::optional<std::int64_t> v;
    if (f.value) {
      v = f.value->scaled(0);
    } else if (summary) {
      const SpectralRow* d = hour_.row(Kind::Alpha1);
      if (d == nullptr || !d->complete) return kMissingWaveDir;
      v = d->values[summary->peak].scaled(0);
    } else {
      return kMissingWaveDir;
    }
    // Directions were checked to lie within 0..360; 0 would read as missing.
    return *v == 0 ? 360 : *v;
  }

  std::string b_line() const {
    std::optional<WaveSummary> summary;
    const SpectralRow* w = hour_.row(Kind::Density);
    if (w != nullptr && w->complete) {
      std::vector<double> density;
      density.reserve(w->values.size());
      for (const Decimal& d : w->values) density.push_back(d.to_double());
      summary = summarise(w->file->freq_e4, density);
    }
    auto from_summary = [&](double WaveSummary::*member) -> std::optional<double> {
      if (!summary) return std::nullopt;
      return (*summary).*member;
    };

    ArchiveLine b = line('B');
    b.put(11, 3, settings_.anemometer_tenths);
    b.put(14, 4,
          met_field(MetField::AirTemp, 1, 4, "air temperature", "degC")
              .value_or(kMissingTemperature));
    b.put(18, 4,
          met_field(MetField::DewPoint, 1, 4, "dew point", "degC").value_or(kMissingTemperature));
    b.put(22, 5, met_field(MetField::Pressure, 1, 5, "pressure", "hPa").value_or(kMissingPressure));
    b.put(27, 4,
          met_field(MetField::WindSpeed, 2, 4, "wind speed", "m/s").value_or(kMissingWindSpeed));
    b.put(
        31, 4,
        met_field(MetField::WindDir, 1, 4, "wind direction", "degrees").value_or(kMissingWindDir));

    std::optional<std::int64_t> hs =
        wave_field(MetField::WaveHeight, from_summary(&WaveSummary::hs), "wave height", "m");
    std::optional<std::int64_t> tavg = wave_field(
        MetField::AveragePeriod, from_summary(&WaveSummary::tavg), "average period", "s");
    std::optional<std::int64_t> tdom = wave_field(
        MetField::DominantPeriod, from_summary(&WaveSummary::tdom), "dominant period", "s");
    if (!hs && !tavg && !tdom) {
      // No wave data: zeros, which the tool reads as "no wave data".
      hs = tavg = tdom = 0;
    }
    b.put(49, 3, hs.value_or(kMissingWaveValue));
    b.put(52, 3, tavg.value_or(kMissingWaveValue));
    b.put(55, 3, wave_direction(summary));
    b.put(58, 4, met_field(MetField::Gust, 2, 4, "gust", "m/s").value_or(0));
    b.put(64, 4,
          met_field(MetField::SeaTemp, 2, 4, "sea temperature", "degC").value_or(kMissingSeaTemp));
    b.put(78, 3, tdom.value_or(kMissingWaveValue));
    b.put(87, 4, 0);
    return b.text();
  }

  // A band value scaled to its field.
  std::int64_t band_value(const SpectralRow& row, std::size_t band, int power, int width,
                          const char* what, const char* unit, char type) const {
    const Decimal& d = row.values[band];
    std::optional<std::int64_t> v = d.scaled(power);
    if (!v || !fits(*v, width))
      throw DataError(row.file->path + ": " + text_of(row.time) + ": band " +
                      freq_text(row.file->freq_e4[band]) + " Hz: " + what + " " + shown(d) +
                      (*unit ? " " : "") + unit + " does not fit the '" + type +
                      "' line's field (" + std::to_string(width) + " columns)");
    return *v;
  }

  std::string i_lines() const {
    const SpectralRow& w = *hour_.row(Kind::Density);
    const SpectralRow& d = *hour_.row(Kind::Alpha1);
    const SpectralRow& i = *hour_.row(Kind::Alpha2);
    const SpectralRow& j = *hour_.row(Kind::R1);
    const SpectralRow& k = *hour_.row(Kind::R2);
    const std::vector<int>& freq = w.file->freq_e4;
    std::string out;
    for (std::size_t first = 0; first < freq.size(); first += 3) {
      const std::size_t count = std::min<std::size_t>(3, freq.size() - first);
      ArchiveLine line_i = line('I');
      line_i.put(11, 1, static_cast<std::int64_t>(count));
      for (std::size_t g = 0; g < count; ++g) {
        const std::size_t band = first + g;
        const int col = 12 + 30 * static_cast<int>(g);
        line_i.put(col, 4, freq[band]);
        line_i.put(col + 8, 4, band_value(j, band, j.file->to_hundredths, 4, "r1", "", 'I'));
        line_i.put(col + 12, 4, band_value(k, band, k.file->to_hundredths, 4, "r2", "", 'I'));
        line_i.put(col + 16, 4, band_value(d, band, 1, 4, "alpha1", "degrees", 'I'));
        line_i.put(col + 20, 4, band_value(i, band, 1, 4, "alpha2", "degrees", 'I'));
        line_i.put(col + 24, 6, band_value(w, band, 3, 6, "energy density", "m^2/Hz", 'I'));
      }
      out += line_i.text();
    }
    return out;
  }

  std::string k_lines() const {
    const SpectralRow& w = *hour_.row(Kind::Density);
    const std::vector<int>& freq = w.file->freq_e4;
    std::string out;
    for (std::size_t first = 0; first < freq.size(); first += 5) {
      const std::size_t count = std::min<std::size_t>(5, freq.size() - first);
      ArchiveLine line_k = line('K');
      line_k.put(18, 1, static_cast<std::int64_t>(count));
      for (std::size_t g = 0; g < count; ++g) {
        const std::size_t band = first + g;
        const int col = 19 + 17 * static_cast<int>(g);
        line_k.put(col, 4, freq[band]);
        line_k.put(col + 9, 8, band_value(w, band, 5, 8, "energy density", "m^2/Hz", 'K'));
      }
      out += line_k.text();
    }
    return out;
  }

  const Hour& hour_;
  const WriteSettings& settings_;
};

}  // namespace

bool fits(std::int64_t value, int width) {
  if (width < 1 || width > 9) return false;
  return value <= kPow10[width] - 1 && value >= -(kPow10[width - 1] - 1);
}

ArchiveLine::ArchiveLine(char type, int station, const Clock& time)
    : line_(static_cast<std::size_t>(kLineWidth), ' ') {
  line_.replace(0, 4, "NDBC");
  line_[9] = type;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d", station % 100000);
  line_.replace(10, 5, buf);
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d", time.year % 100, time.month, time.day,
                time.hour, time.minute);
  line_.replace(16, 10, buf);
}

void ArchiveLine::put(int tail_col, int width, std::int64_t value) {
  // Every caller has checked the value against its field.
  if (!fits(value, width))
    throw std::logic_error("value " + std::to_string(value) + " written to a field of " +
                           std::to_string(width) + " columns");
  char buf[24];
  std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(value));
  line_.replace(static_cast<std::size_t>(tail_col + kTailOffset - 1),
                static_cast<std::size_t>(width), buf);
}

std::string ArchiveLine::text() const {
  std::size_t end = line_.find_last_not_of(' ');
  return line_.substr(0, end == std::string::npos ? 0 : end + 1) + "\n";
}

int band_count(const Hour& hour) {
  if (!hour.has_bands()) return 0;
  return static_cast<int>(hour.row(Kind::Density)->file->freq_e4.size());
}

std::string hour_lines(const Hour& hour, const WriteSettings& settings) {
  if (band_count(hour) > kMaxBands)
    throw DataError(hour.row(Kind::Density)->file->path + ": " + std::to_string(band_count(hour)) +
                    " bands, but the archive holds at most 99 bands an hour");
  return HourWriter(hour, settings).lines();
}

}  // namespace buoyspec::import
