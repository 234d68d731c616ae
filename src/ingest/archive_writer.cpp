/*
 * Turns one hour of buoy data into the text of its archive lines. hour_lines checks the band count
 * and hands the hour to a HourWriter, which builds the 'A' line, the 'B' line and, for an hour
 * with band lines, the 'I' and 'K' lines, in that order. Met, wave and band values are scaled to
 * the integer units of their field; a value that does not fit throws RunError, so no partial hour
 * is returned. The remaining functions check a user's anemometer height and tally bands written
 * without direction for a closing note.
 */
#include "ingest/archive_writer.hpp"

#include <cmath>
#include <cstdio>

#include "fields/run_error.hpp"
#include "formats/archive_line_writer.hpp"
#include "formats/archive_lines.hpp"
#include "formats/band_lines.hpp"
#include "formats/records.hpp"
#include "ingest/wave_summary.hpp"

namespace buoyspec::import {
namespace {

// The value of a number printed for a message, with `places` decimals.
std::string shown(double v, int places) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

// Prints as many decimals as the value itself carries: digits 385 at scale 1 give "38.5". A
// negative scale is raised to 0, because printf treats a negative precision as none given and
// would print six decimals.
std::string shown(const Decimal& d) { return shown(d.to_double(), d.scale < 0 ? 0 : d.scale); }

std::string freq_text(int freq_e4) { return shown(freq_e4 / 10000.0, 4); }

// v in the units of `field` rounded to the nearest integer (halves away from
// zero), or nothing when it is not a finite number of sensible size.
std::optional<std::int64_t> rounded(double v, const ArchiveField& field) {
  const double x = v * scale_of_double(field);
  // Tested before the conversion to an integer, which is undefined for NaN, infinity or a value
  // beyond 64 bits. Up to 1e15 a double still holds every integer exactly.
  if (!std::isfinite(x) || std::fabs(x) > 1e15) return std::nullopt;
  return field_units(field, v);
}

// "1/10" for a field of one decimal.
std::string unit_of(const ArchiveField& field) {
  return "1/" + std::to_string(static_cast<std::int64_t>(scale_of_double(field)));
}

// Where a value came from, for messages.
struct Origin {
  // Both members are references, so an Origin must not outlive the value or hour it points into;
  // the callers build it inside the call to too_wide.
  const std::string& path;
  const Clock& time;
};

// Never returns, so code after a failed check may count on having a value that fits.
[[noreturn]] void too_wide(const Origin& o, const std::string& what, const std::string& value,
                           const std::string& field) {
  throw RunError(printable(o.path) + ": " + text_of(o.time) + ": " + what + " " + value +
                  " does not fit the archive's " + field);
}

// Composes the lines of one hour. It keeps references to the hour and the settings, so both must
// outlive it; its methods are const and pass their results by return value or through `out`.
class HourWriter {
 public:
  HourWriter(const ArchiveHour& hour, const WriteSettings& settings)
      : hour_(hour), settings_(settings) {}

  std::string lines() const {
    std::string out;
    a_line().append_to(out);
    b_line().append_to(out);
    // The same flag decides band_count, so the number on the 'A' line agrees with the bands
    // written here.
    if (hour_.lines) band_lines(out);
    return out;
  }

 private:
  DateFields date() const {
    const Clock& t = hour_.time;
    return {two_digit_year(t.year), t.month, t.day, t.hour, t.minute};
  }

  ArchiveLine line(char type) const {
    ArchiveLine l(type, settings_.station);
    l.set_date(date());
    return l;
  }

  ArchiveLine a_line() const {
    ArchiveLine a = line('A');
    a.put(ALine::band_count, band_count(hour_));
    return a;
  }

  // A met value scaled to its field; nothing when the hour has none.
  std::optional<std::int64_t> met_field(MetField field, const ArchiveField& column,
                                        const char* what, const char* unit) const {
    const std::optional<MetValue>& f = hour_[field];
    if (!f) return std::nullopt;
    // 12.3 degC in a column of one decimal becomes 123. If scaling gives nothing, the value is
    // reported as not fitting, not as missing.
    std::optional<std::int64_t> v = f->value.scaled(column.decimals);
    if (!v || !ArchiveLine::fits(column, *v))
      too_wide({*f->path, f->time}, what, shown(f->value) + " " + unit,
               std::string(what) + " field (" + std::to_string(column.width) + " columns of " +
                   unit_of(column) + " " + unit + ")");
    return v;
  }

  // A wave value: the hour's met value, else computed from the hour's
  // energy density; scaled to tenths.
  std::optional<std::int64_t> wave_field(MetField field, const ArchiveField& column,
                                         std::optional<double> computed, const char* what,
                                         const char* unit) const {
    static_assert(BLine::wave_height.decimals == 1 && BLine::average_period.decimals == 1 &&
                  BLine::dominant_period.decimals == 1);  // the "0.1" of the message
    // The met value wins even when the bands give one too. Path and time follow the source chosen,
    // since a met value may come from another file and minute than the bands.
    const std::optional<MetValue>& f = hour_[field];
    std::optional<std::int64_t> v;
    std::string value_text;
    const std::string* path = nullptr;
    const Clock* time = &hour_.time;
    if (f) {
      v = f->value.scaled(column.decimals);
      value_text = shown(f->value);
      path = f->path;
      time = &f->time;
    } else if (computed) {
      // A computed height of 1.26 m becomes 13 tenths. A result that is not finite gives nothing
      // here and so ends in too_wide below.
      v = rounded(*computed, column);
      value_text = shown(*computed, 2) + " (computed from the energy density)";
      path = hour_.bands_from;
    } else {
      return std::nullopt;
    }
    if (!v || !ArchiveLine::fits(column, *v))
      too_wide({*path, *time}, what, value_text + " " + unit,
               std::string(what) + " field (" + std::to_string(column.width) + " columns of 0.1 " +
                   unit + ")");
    return v;
  }

  // Takes the met direction first, then alpha1 of the peak band, and otherwise the missing marker.
  // A peak band without alpha1 counts as missing; no neighbouring band is tried.
  std::int64_t wave_direction(const std::optional<WaveSummary>& summary) const {
    const std::optional<MetValue>& f = hour_[MetField::WaveDir];
    std::optional<std::int64_t> v;
    if (f) {
      v = f->value.scaled(BLine::wave_dir.decimals);
    } else if (summary) {
      // The peak index is valid for hour_.bands because b_line passes the frequencies and
      // densities to summarise in the order of the bands.
      const std::optional<Decimal>& alpha1 = hour_.bands[summary->peak].alpha1;
      if (!alpha1) return kMissingWaveDir;
      v = alpha1->scaled(BLine::wave_dir.decimals);
    } else {
      return kMissingWaveDir;
    }
    // Directions were checked to lie within 0..360; 0 would read as missing.
    return *v == 0 ? 360 : *v;
  }

  ArchiveLine b_line() const {
    std::optional<WaveSummary> summary;
    // Depends on the bands themselves and not on hour_.lines, so bands that get no 'I' and 'K'
    // lines still supply wave values.
    if (!hour_.bands.empty()) {
      std::vector<int> freq_e4;
      std::vector<double> density;
      freq_e4.reserve(hour_.bands.size());
      density.reserve(hour_.bands.size());
      for (const HourBand& band : hour_.bands) {
        freq_e4.push_back(band.freq_e4);
        density.push_back(band.energy.to_double());
      }
      summary = summarise(freq_e4, density);
    }
    // Gives one member of the summary, or nothing for an hour without bands, so that wave_field
    // has no computed value to fall back on.
    auto from_summary = [&](double WaveSummary::*member) -> std::optional<double> {
      if (!summary) return std::nullopt;
      return (*summary).*member;
    };

    ArchiveLine b = line('B');
    b.put(BLine::anemometer_height, settings_.anemometer_tenths);
    b.put(BLine::air_temp, met_field(MetField::AirTemp, BLine::air_temp, "air temperature", "degC")
                               .value_or(kMissingTemperature));
    b.put(BLine::dew_point, met_field(MetField::DewPoint, BLine::dew_point, "dew point", "degC")
                                .value_or(kMissingTemperature));
    b.put(BLine::pressure, met_field(MetField::Pressure, BLine::pressure, "pressure", "hPa")
                               .value_or(kMissingPressure));
    b.put(BLine::wind_speed, met_field(MetField::WindSpeed, BLine::wind_speed, "wind speed", "m/s")
                                 .value_or(kMissingWindSpeed));
    b.put(BLine::wind_dir,
          met_field(MetField::WindDir, BLine::wind_dir, "wind direction", "degrees")
              .value_or(kMissingWindDir));

    std::optional<std::int64_t> hs = wave_field(MetField::WaveHeight, BLine::wave_height,
                                                from_summary(&WaveSummary::hs), "wave height", "m");
    std::optional<std::int64_t> tavg =
        wave_field(MetField::AveragePeriod, BLine::average_period,
                   from_summary(&WaveSummary::tavg), "average period", "s");
    std::optional<std::int64_t> tdom =
        wave_field(MetField::DominantPeriod, BLine::dominant_period,
                   from_summary(&WaveSummary::tdom), "dominant period", "s");
    // Must come before the value_or calls below. With a height of 1.5 m and no periods the line
    // gets 15, 990 and 990; with all three absent it gets 0, 0 and 0.
    if (!hs && !tavg && !tdom) {
      // No wave data: zeros, which the tool reads as "no wave data".
      hs = tavg = tdom = 0;
    }
    b.put(BLine::wave_height, hs.value_or(kMissingWaveValue));
    b.put(BLine::average_period, tavg.value_or(kMissingWaveValue));
    b.put(BLine::wave_dir, wave_direction(summary));
    // A missing gust is written as 0; unlike the other met values it has no marker constant.
    b.put(BLine::gust, met_field(MetField::Gust, BLine::gust, "gust", "m/s").value_or(0));
    b.put(BLine::sea_temp,
          met_field(MetField::SeaTemp, BLine::sea_temp, "sea temperature", "degC")
              .value_or(kMissingSeaTemp));
    b.put(BLine::dominant_period, tdom.value_or(kMissingWaveValue));
    b.put(BLine::visibility, 0);
    return b;
  }

  // A band value scaled to its field's decimals and checked against it.
  std::int32_t band_value(const HourBand& band, const Decimal& d, const ArchiveField& field,
                          const char* what, const char* unit, char type) const {
    // Energy passes through here twice, once for each line type, so the field and the type letter
    // in the message tell which of the two it did not fit.
    std::optional<std::int64_t> v = d.scaled(field.decimals);
    if (!v || !ArchiveLine::fits(field, *v))
      throw RunError(printable(*hour_.bands_from) + ": " + text_of(hour_.time) + ": band " +
                      freq_text(band.freq_e4) + " Hz: " + what + " " + shown(d) +
                      (*unit ? " " : "") + unit + " does not fit the '" + type +
                      "' line's field (" + std::to_string(field.width) + " columns)");
    return static_cast<std::int32_t>(*v);
  }

  // The bands as the 'I' and 'K' lines hold them. A band without direction
  // (any of the four missing) is written with r1 = r2 = 0, which spreads
  // its energy over all directions; a direction not known is written as 0.
  void band_lines(std::string& out) const {
    std::vector<LineBand> bands(hour_.bands.size());
    for (std::size_t b = 0; b < bands.size(); ++b) {
      const HourBand& band = hour_.bands[b];
      LineBand& l = bands[b];
      // Guards the dereferences of r1 and r2 below: both are written as 0 unless the band has all
      // four direction values.
      const bool directed = band.directed();
      l.freq = band.freq_e4;
      l.r1 = directed ? band_value(band, *band.r1, ILine::r1, "r1", "", 'I') : 0;
      l.r2 = directed ? band_value(band, *band.r2, ILine::r2, "r2", "", 'I') : 0;
      // Tested by itself and not through `directed`: a band lacking only r2 keeps its alpha1
      // although r1 and r2 are written as 0.
      l.alpha1 =
          band.alpha1 ? band_value(band, *band.alpha1, ILine::alpha1, "alpha1", "degrees", 'I') : 0;
      l.alpha2 =
          band.alpha2 ? band_value(band, *band.alpha2, ILine::alpha2, "alpha2", "degrees", 'I') : 0;
      // The same density is scaled separately for the 'I' and the 'K' field, and either one can
      // fail the hour.
      l.energy_i = band_value(band, band.energy, ILine::energy, "energy density", "m^2/Hz", 'I');
      l.energy_k = band_value(band, band.energy, KLine::energy, "energy density", "m^2/Hz", 'K');
    }
    append_band_lines(settings_.station, date(), bands, {}, out);
  }

  const ArchiveHour& hour_;
  const WriteSettings& settings_;
};

// Heights the tool takes as given: it reads anything else as 5 m.
constexpr int kLowestHeight = 21;  // tenths of a metre
constexpr int kHighestHeight = 199;

}  // namespace

int anemometer_tenths_value(const std::string& flag, const std::string& text) {
  std::optional<Decimal> d = parse_decimal(text);
  // "3.8" gives 38 and "4" gives 40. Text that does not parse and a number that cannot be scaled
  // share the error below.
  std::optional<std::int64_t> tenths = d ? d->scaled(1) : std::nullopt;
  if (!tenths)
    throw UsageError(flag + ": \"" + printable(text) + "\" is not a number of metres");
  // Both bounds are allowed: 2.1 m (21) passes, while 20 m (200) is refused.
  if (*tenths < kLowestHeight || *tenths > kHighestHeight)
    throw UsageError(flag + ": " + printable(text) +
                     " m is outside 2.1 to 19.9 m, the heights the tool takes as given");
  return static_cast<int>(*tenths);
}

int band_count(const ArchiveHour& hour) {
  // An hour may hold bands and still announce 0, when they serve only the wave summary of the 'B'
  // line.
  return hour.lines ? static_cast<int>(hour.bands.size()) : 0;
}

BandsWithoutDirection bands_without_direction(const ArchiveHour& hour) {
  BandsWithoutDirection n;
  // Without band lines nothing is written with r1 = r2 = 0, so there is nothing to count.
  if (!hour.lines) return n;
  for (const HourBand& band : hour.bands) {
    if (band.directed()) continue;
    ++n.bands;
    // Zero digits mean zero energy at any scale, so 0.00 is not counted as energy.
    if (band.energy.digits != 0) ++n.with_energy;
  }
  return n;
}

void DirectionlessHours::add(const ArchiveHour& hour) {
  const BandsWithoutDirection n = bands_without_direction(hour);
  if (n.bands == 0) return;
  ++hours_;
  bands_ += n.bands;
  with_energy_ += n.with_energy;
  // Keeps the hours in the order they are added; later ones still raise the totals above.
  if (first_.size() < kShown)
    first_.push_back(text_of(hour.time) + " (" + std::to_string(n.bands) + ")");
}

std::string DirectionlessHours::note(const std::string& where) const {
  if (bands_ == 0) return "";
  std::string text = where + ": " + std::to_string(bands_) + " band(s) without direction, " +
                     std::to_string(with_energy_) +
                     " of them with energy, written with r1 = r2 = 0, in " +
                     std::to_string(hours_) + (hours_ == 1 ? " hour: " : " hours: ");
  for (std::size_t i = 0; i < first_.size(); ++i) text += (i == 0 ? "" : ", ") + first_[i];
  // first_ never holds more entries than hours_, so the unsigned subtraction cannot wrap. With 7
  // hours, 5 are named and "and 2 more" follows.
  if (hours_ > first_.size()) text += " and " + std::to_string(hours_ - first_.size()) + " more";
  return text;
}

std::string hour_lines(const ArchiveHour& hour, const WriteSettings& settings) {
  // Checked before any line is composed, and on the announced count, so an hour without band lines
  // passes however many bands it holds.
  if (band_count(hour) > kMaxBands)
    throw RunError(printable(*hour.bands_from) + ": " + std::to_string(band_count(hour)) +
                    " bands, but the archive holds at most 99 bands an hour");
  return HourWriter(hour, settings).lines();
}

}  // namespace buoyspec::import
