/*
 * Writes one imported hour as archive text: an 'A' line, a 'B' line and, when the hour has bands,
 * its 'I' and then its 'K' lines. hour_lines() checks the band count and hands the hour to
 * HourWriter, which starts each line with the same station and date and fills in its fields. Met
 * values come from the hour's met rows; wave values missing there are computed from the energy
 * density. Absent values get the archive's fill values, but a value too large for its columns
 * raises a DataError naming the file and time, so nothing is silently cut short.
 */
#include "archive_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "errors.hpp"
#include "fields/run_error.hpp"
#include "formats/archive_line_writer.hpp"
#include "formats/archive_lines.hpp"
#include "formats/records.hpp"
#include "wave_summary.hpp"

namespace buoyspec::import {
namespace {

// The value of a number printed for a message, with `places` decimals.
std::string shown(double v, int places) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

// A negative scale is treated as zero decimals, as printf would read a negative precision as if
// none were given and print six.
std::string shown(const Decimal& d) { return shown(d.to_double(), d.scale < 0 ? 0 : d.scale); }

std::string freq_text(int freq_e4) { return shown(freq_e4 / 10000.0, 4); }

// v in the units of `field` rounded to the nearest integer (halves away from
// zero), or nothing when it is not a finite number of sensible size.
std::optional<std::int64_t> rounded(double v, const ArchiveField& field) {
  const double x = v * scale_of_double(field);
  // The size limit is tested before the conversion to an integer, because an infinite, NaN or huge
  // double has no valid 64-bit result.
  if (!std::isfinite(x) || std::fabs(x) > 1e15) return std::nullopt;
  return field_units(field, v);
}

// "1/10" for a field of one decimal.
std::string unit_of(const ArchiveField& field) {
  return "1/" + std::to_string(static_cast<std::int64_t>(scale_of_double(field)));
}

// Where a value came from, for messages.
struct Origin {
  // Both members are references, so an Origin must not outlive the path and time it was made from;
  // here it is built just for the call that throws.
  const std::string& path;
  const Clock& time;
};

[[noreturn]] void too_wide(const Origin& o, const std::string& what, const std::string& value,
                           const std::string& field) {
  throw DataError(printable(o.path) + ": " + text_of(o.time) + ": " + what + " " + value +
                  " does not fit the archive's " + field);
}

// A value known to the 'B' line, with where it came from.
struct Found {
  std::optional<Decimal> value;
  // Null exactly when there is no value, so callers test the value before using the row for a
  // message.
  const MetRow* row = nullptr;
};

// Takes the first met row that has the field, so the order of hour.met decides which observation
// wins. Each field is searched for separately, and one 'B' line can therefore combine values from
// several rows.
Found nearest_value(const Hour& hour, MetField field) {
  for (const MetRow* row : hour.met)
    if ((*row)[field]) return {(*row)[field], row};
  return {};
}

// Formats a single hour. It keeps references to the hour and the settings, so both must outlive
// the writer; hour_lines() uses it only as a temporary.
class HourWriter {
 public:
  HourWriter(const Hour& hour, const WriteSettings& settings) : hour_(hour), settings_(settings) {}

  std::string lines() {
    std::string out;
    a_line().append_to(out);
    b_line().append_to(out);
    // The 'I' and 'K' writers dereference the spectral rows without testing them, so they must run
    // only behind this check.
    if (hour_.has_bands()) {
      i_lines(out);
      k_lines(out);
    }
    return out;
  }

 private:
  ArchiveLine line(char type) const {
    ArchiveLine l(type, settings_.station);
    const Clock& t = hour_.time;
    // The date is the hour's own time, even when a value on the line was taken from a met row with
    // another time.
    l.set_date({two_digit_year(t.year), t.month, t.day, t.hour, t.minute});
    return l;
  }

  ArchiveLine a_line() const {
    ArchiveLine a = line('A');
    a.put(ALine::band_count, band_count(hour_));
    return a;
  }

  // A met value scaled to its field; nothing when no met row of the hour
  // has it.
  std::optional<std::int64_t> met_field(MetField field, const ArchiveField& column,
                                        const char* what, const char* unit) const {
    Found f = nearest_value(hour_, field);
    if (!f.value) return std::nullopt;
    std::optional<std::int64_t> v = f.value->scaled(column.decimals);
    // An empty result from scaled() is treated like a value too wide for the column: both stop the
    // import. Only a value absent from every row returns nothing and leads to a fill value.
    if (!v || !ArchiveLine::fits(column, *v))
      too_wide({*f.row->path, f.row->time}, what, shown(*f.value) + " " + unit,
               std::string(what) + " field (" + std::to_string(column.width) + " columns of " +
                   unit_of(column) + " " + unit + ")");
    return v;
  }

  // A wave value: from the nearest met row that has it, else computed from
  // the hour's energy density; scaled to tenths.
  std::optional<std::int64_t> wave_field(MetField field, const ArchiveField& column,
                                         std::optional<double> computed, const char* what,
                                         const char* unit) const {
    static_assert(BLine::wave_height.decimals == 1 && BLine::average_period.decimals == 1 &&
                  BLine::dominant_period.decimals == 1);  // the "0.1" of the message
    // A reported value takes precedence even when a summary could be computed. The value, its
    // text, its path and its time are set together, so that an error names the true source.
    Found f = nearest_value(hour_, field);
    std::optional<std::int64_t> v;
    std::string value_text;
    const std::string* path = nullptr;
    const Clock* time = &hour_.time;
    if (f.value) {
      v = f.value->scaled(column.decimals);
      value_text = shown(*f.value);
      path = f.row->path;
      time = &f.row->time;
    } else if (computed) {
      v = rounded(*computed, column);
      value_text = shown(*computed, 2) + " (computed from the energy density)";
      // The density row can be dereferenced here because a computed value exists only when
      // b_line() found a complete one.
      path = &hour_.row(Kind::Density)->file->path;
    } else {
      return std::nullopt;
    }
    if (!v || !ArchiveLine::fits(column, *v))
      too_wide({*path, *time}, what, value_text + " " + unit,
               std::string(what) + " field (" + std::to_string(column.width) + " columns of 0.1 " +
                   unit + ")");
    return v;
  }

  std::int64_t wave_direction(const std::optional<WaveSummary>& summary) const {
    Found f = nearest_value(hour_, MetField::WaveDir);
    std::optional<std::int64_t> v;
    if (f.value) {
      v = f.value->scaled(BLine::wave_dir.decimals);
    } else if (summary) {
      const SpectralRow* d = hour_.row(Kind::Alpha1);
      // Without a reported direction, the wave direction is alpha1 at the spectrum's peak band. If
      // just that band lacks it, the direction is missing; no neighbouring band is used.
      if (d == nullptr || !d->values[summary->peak].present) return kMissingWaveDir;
      v = d->values[summary->peak].value().scaled(BLine::wave_dir.decimals);
    } else {
      return kMissingWaveDir;
    }
    // Directions were checked to lie within 0..360; 0 would read as missing.
    return *v == 0 ? 360 : *v;
  }

  ArchiveLine b_line() const {
    std::optional<WaveSummary> summary;
    const SpectralRow* w = hour_.row(Kind::Density);
    // The summary needs every band: the loop below reads each value without testing it, and a gap
    // would leave the moments short of energy.
    if (w != nullptr && w->complete()) {
      std::vector<double> density;
      density.reserve(w->values.size());
      for (std::size_t b = 0; b < w->values.size(); ++b)
        density.push_back(w->values[b].value().to_double());
      summary = summarise(w->bands->freq_e4, density);
    }
    // Picks one member of the summary, or nothing when there is none, so that wave_field() needs
    // no knowledge of the spectrum.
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
    // This applies only when all three are absent. If at least one is known, the others get
    // kMissingWaveValue below, which keeps a partly known sea state apart from no wave data at
    // all.
    if (!hs && !tavg && !tdom) {
      // No wave data: zeros, which the tool reads as "no wave data".
      hs = tavg = tdom = 0;
    }
    b.put(BLine::wave_height, hs.value_or(kMissingWaveValue));
    b.put(BLine::average_period, tavg.value_or(kMissingWaveValue));
    b.put(BLine::wave_dir, wave_direction(summary));
    // A missing gust is written as 0, unlike the fields above that have a kMissing constant.
    b.put(BLine::gust, met_field(MetField::Gust, BLine::gust, "gust", "m/s").value_or(0));
    b.put(BLine::sea_temp,
          met_field(MetField::SeaTemp, BLine::sea_temp, "sea temperature", "degC")
              .value_or(kMissingSeaTemp));
    b.put(BLine::dominant_period, tdom.value_or(kMissingWaveValue));
    // Visibility is not taken from the hour; the field is always written as 0.
    b.put(BLine::visibility, 0);
    return b;
  }

  // A band value scaled by 10^power (the field's decimals, or what takes
  // the file's values to the field's units) and checked against its field.
  std::int64_t band_value(const SpectralRow& row, std::size_t band, int power,
                          const ArchiveField& field, const char* what, const char* unit,
                          char type) const {
    // The caller must know that the band is present, as the cell is read without a test.
    const Decimal d = row.values[band].value();
    std::optional<std::int64_t> v = d.scaled(power);
    if (!v || !ArchiveLine::fits(field, *v))
      throw DataError(printable(row.file->path) + ": " + text_of(row.time) + ": band " +
                      freq_text(row.bands->freq_e4[band]) + " Hz: " + what + " " + shown(d) +
                      (*unit ? " " : "") + unit + " does not fit the '" + type +
                      "' line's field (" + std::to_string(field.width) + " columns)");
    return *v;
  }

  // 'I' or 'K' lines of the hour's bands: `group.per_line` bands a line
  // after the line's band count; `put_fields(line, slot, band)` writes the
  // fields of one band.
  template <typename PutFields>
  void band_lines(char type, const ArchiveField& band_count, const BandGroup& group,
                  std::string& out, PutFields put_fields) const {
    // The density row's frequencies set the number of bands for both line types, and the other
    // rows are read at the same indices.
    const std::size_t nbands = hour_.row(Kind::Density)->bands->freq_e4.size();
    const auto per_line = static_cast<std::size_t>(group.per_line);
    for (std::size_t first = 0; first < nbands; first += per_line) {
      // The last line may be short: at 6 bands a line, 47 bands would give seven full lines and
      // one of 5. The count written is that of the line, not of the hour.
      const std::size_t count = std::min(per_line, nbands - first);
      ArchiveLine l = line(type);
      l.put(band_count, static_cast<std::int64_t>(count));
      for (std::size_t slot = 0; slot < count; ++slot)
        put_fields(l, static_cast<int>(slot), first + slot);
      l.append_to(out);
    }
  }

  void i_lines(std::string& out) const {
    const SpectralRow& w = *hour_.row(Kind::Density);
    const SpectralRow& d = *hour_.row(Kind::Alpha1);
    const SpectralRow& i = *hour_.row(Kind::Alpha2);
    const SpectralRow& j = *hour_.row(Kind::R1);
    const SpectralRow& k = *hour_.row(Kind::R2);
    const std::vector<int>& freq = w.bands->freq_e4;
    const BandGroup& g = ILine::bands;
    band_lines('I', ILine::band_count, g, out, [&](ArchiveLine& l, int s, std::size_t band) {
      l.put_band(g, s, ILine::freq, freq[band]);
      // A band without direction (any of the four missing) is written with
      // r1 = r2 = 0, which spreads its energy over all directions; a
      // direction the files do not give is written as 0.
      const bool directed = has_direction(hour_, band);
      // The power comes from the row's own file, so r1 and r2 files in different units both end up
      // in hundredths: a power of 2 turns 0.95 into 95.
      l.put_band(g, s, ILine::r1,
                 directed ? band_value(j, band, j.file->to_hundredths, ILine::r1, "r1", "", 'I')
                          : 0);
      l.put_band(g, s, ILine::r2,
                 directed ? band_value(k, band, k.file->to_hundredths, ILine::r2, "r2", "", 'I')
                          : 0);
      // Each angle depends on its own cell, not on the combined test above, so a known alpha1 is
      // still written when r1 or r2 is missing.
      l.put_band(g, s, ILine::alpha1,
                 d.values[band].present ? band_value(d, band, ILine::alpha1.decimals, ILine::alpha1,
                                                     "alpha1", "degrees", 'I')
                                        : 0);
      l.put_band(g, s, ILine::alpha2,
                 i.values[band].present ? band_value(i, band, ILine::alpha2.decimals, ILine::alpha2,
                                                     "alpha2", "degrees", 'I')
                                        : 0);
      l.put_band(g, s, ILine::energy,
                 band_value(w, band, ILine::energy.decimals, ILine::energy, "energy density",
                            "m^2/Hz", 'I'));
    });
  }

  void k_lines(std::string& out) const {
    const SpectralRow& w = *hour_.row(Kind::Density);
    const std::vector<int>& freq = w.bands->freq_e4;
    const BandGroup& g = KLine::bands;
    band_lines('K', KLine::band_count, g, out, [&](ArchiveLine& l, int s, std::size_t band) {
      l.put_band(g, s, KLine::freq, freq[band]);
      // These are the same energies as on the 'I' lines, scaled afresh from the file's decimal
      // with this field's own decimals, not from the rounded 'I' value.
      l.put_band(g, s, KLine::energy,
                 band_value(w, band, KLine::energy.decimals, KLine::energy, "energy density",
                            "m^2/Hz", 'K'));
    });
  }

  const Hour& hour_;
  const WriteSettings& settings_;
};

}  // namespace

// A band counts as directed only when all four directional cells are present. The rows are
// dereferenced untested, so the hour must have bands and the index must lie below band_count().
bool has_direction(const Hour& hour, std::size_t band) {
  for (Kind kind : {Kind::Alpha1, Kind::Alpha2, Kind::R1, Kind::R2})
    if (!hour.row(kind)->values[band].present) return false;
  return true;
}

int band_count(const Hour& hour) {
  if (!hour.has_bands()) return 0;
  return static_cast<int>(hour.row(Kind::Density)->bands->freq_e4.size());
}

// Counts the bands that i_lines() writes without direction, using the same test, so the two cannot
// disagree. An hour without bands gives zero counts, since the loop never runs.
BandsWithoutDirection bands_without_direction(const Hour& hour) {
  BandsWithoutDirection n;
  const int count = band_count(hour);
  for (int b = 0; b < count; ++b) {
    const auto band = static_cast<std::size_t>(b);
    if (has_direction(hour, band)) continue;
    ++n.bands;
    const Cell e = hour.row(Kind::Density)->values[band];
    // Bands with zero energy are left out of this second count, as spreading them over all
    // directions changes nothing.
    if (e.digits != 0) ++n.with_energy;
  }
  return n;
}

std::string hour_lines(const Hour& hour, const WriteSettings& settings) {
  // This runs before any line is built. The density row is dereferenced only for the message, when
  // the count is above the limit and the row must therefore exist.
  if (band_count(hour) > kMaxBands)
    throw DataError(printable(hour.row(Kind::Density)->file->path) + ": " + std::to_string(band_count(hour)) +
                    " bands, but the archive holds at most 99 bands an hour");
  return HourWriter(hour, settings).lines();
}

}  // namespace buoyspec::import
