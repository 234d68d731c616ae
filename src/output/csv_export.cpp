/*
 * Writes hours as CSV rows under one heading line. CsvExporter hands the export settings to a
 * CsvWriter, whose switches turn groups of columns on; write_head and write_hour test the same
 * switches in the same order, so a column changed in one must change in the other. A row is built
 * in a stack buffer by the put_ helpers, each taking the write position and returning the new one,
 * and then goes to the sink in one piece. Absent values leave an empty cell, so the columns stay
 * in step.
 */
#include "output/csv_export.hpp"

#include "formats/stamps.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"

namespace buoyspec {
namespace {

constexpr float kMissingWindAbove = 90.0f;  // as the 'B' line's handling has it

// ",value" with `decimals` decimals, or "," alone for a value the hour lacks.
char* put_value(char* p, char* end, double v, int decimals) {
  *p++ = ',';
  if (!std::isfinite(v)) return p;
  const int n = std::snprintf(p, static_cast<std::size_t>(end - p), "%.*f", decimals, v);
  // snprintf returns the length it needed, so a number that does not fit is seen here and its cell
  // stays empty after the comma.
  return n > 0 && p + n < end ? p + n : p;
}

// ",flags,words": the flags as an integer, then their words separated by
// blanks (the table's names hold no comma).
char* put_flags(char* p, char* end, QualityFlags flags) {
  const int n = std::snprintf(p, static_cast<std::size_t>(end - p), ",%u,", static_cast<unsigned>(flags));
  if (n <= 0 || p + n >= end) return p;
  p += n;
  bool first = true;
  for (const QualityFlag& f : kQualityFlags) {
    if ((flags & f.mask) == 0) continue;
    // Counts the separating blank along with the name. Stopping early shortens only the words; the
    // integer before them already holds every flag.
    if (p + f.name.size() + 1 >= end) break;
    if (!first) *p++ = ' ';
    std::memcpy(p, f.name.data(), f.name.size());
    p += f.name.size();
    first = false;
  }
  return p;
}

// ",word" (the words hold no comma).
char* put_word(char* p, char* end, const char* word) {
  const std::size_t n = std::strlen(word);
  if (p + n + 1 >= end) return p;
  *p++ = ',';
  std::memcpy(p, word, n);
  return p + n;
}

// A NaN compares false and passes through as NaN, which put_value writes as an empty cell.
double wind_speed_or_none(float v) { return v > kMissingWindAbove ? NAN : v; }
// Both 0 and 360 are kept; a NaN fails the comparisons and comes out as NaN.
double direction_or_none(float v) { return v >= 0.0f && v <= 360.0f ? v : NAN; }

}  // namespace

void CsvWriter::write_head(TextSink& file) const {
  file.append(
      "time [UTC],station,hs [m],tp [s],tm01 [s],tm02 [s],dm [degree],dp [degree],"
      "dspr [degree],wspd [m/s],wdir [degree],quality,quality flags");
  if (boundary_columns_)
    file.append(
        ",boundary hs [m],boundary tp [s],boundary tm [s],boundary dir [degree],"
        "boundary wspd [m/s],boundary wdir [degree]");
  if (split_)
    file.append(
        ",fsep [Hz],fsep source,hs sea [m],tp sea [s],tm01 sea [s],dm sea [degree],"
        "dspr sea [degree],hs swell [m],tp swell [s],tm01 swell [s],dm swell [degree],"
        "dspr swell [degree]");
  // The number of partition blocks is fixed, not taken from the data, since the heading is written
  // without looking at any hour.
  for (int i = 1; partitions_ && i <= kCsvPartitions; ++i) {
    const std::string n = "part" + std::to_string(i);
    file.append("," + n + " hs [m]," + n + " tp [s]," + n + " dp [degree]," + n + " dm [degree]," +
                n + " dspr [degree]," + n + " class");
  }
  if (source_flags_) file.append(",source_flag_primary,source_flag_secondary");
  file.end_line();
}

void CsvWriter::write_hour(TextSink& file, const ExportHour& h) const {
  char buf[1024];
  char* const end = buf + sizeof buf;
  const CivilHour t = hour_of_stamp(h.stamp);
  // The station is padded to five digits, so 123 is written as 00123; minutes and seconds are
  // literal zeros.
  char* p = buf + std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:00:00Z,%05d", t.year,
                                t.month, t.day, t.hour, static_cast<int>(h.station));
  const BuoyParameters& q = h.params;
  p = put_value(p, end, q.hs_m, 4);
  p = put_value(p, end, q.peak_period_s, 3);
  p = put_value(p, end, q.tm01_s, 3);
  p = put_value(p, end, q.tm02_s, 3);
  p = put_value(p, end, q.mean_from_deg, 2);
  p = put_value(p, end, q.peak_from_deg, 2);
  p = put_value(p, end, q.spread_deg, 2);
  p = put_value(p, end, h.wind_speed_ms, 2);
  p = put_value(p, end, h.wind_from_deg, 1);
  p = put_flags(p, end, h.flags);
  if (boundary_columns_) {
    // Null when the hour has no boundary row; each of the six cells is then written from NAN and
    // stays empty.
    const WaveRow* b = h.boundary_row;
    p = put_value(p, end, b ? b->height_m : NAN, 4);
    p = put_value(p, end, b ? b->peak_period_s : NAN, 3);
    p = put_value(p, end, b ? b->mean_period_s : NAN, 3);
    p = put_value(p, end, b ? direction_or_none(b->wave_from_deg) : NAN, 2);
    p = put_value(p, end, b ? wind_speed_or_none(b->wind_speed_ms) : NAN, 2);
    p = put_value(p, end, b ? direction_or_none(b->wind_from_deg) : NAN, 1);
  }
  if (split_) {
    // A default-made SeaSwell stands in when the hour has none, so the same twelve columns are
    // written either way.
    const SeaSwell none;
    const SeaSwell& s = h.sea_swell != nullptr ? *h.sea_swell : none;
    p = put_value(p, end, s.separation.freq_hz, 4);
    // An empty word still writes its comma, which holds the source column's place.
    p = put_word(p, end, s.separation.source == SeparationSource::None
                             ? ""
                             : separation_source_name(s.separation.source));
    // Sea before swell, as in the heading. This q hides the outer one, which holds the whole
    // hour's values.
    for (const BuoyParameters* q : {&s.sea, &s.swell}) {
      p = put_value(p, end, q->hs_m, 4);
      p = put_value(p, end, q->peak_period_s, 3);
      p = put_value(p, end, q->tm01_s, 3);
      p = put_value(p, end, q->mean_from_deg, 2);
      p = put_value(p, end, q->spread_deg, 2);
    }
  }
  for (int i = 0; partitions_ && i < kCsvPartitions; ++i) {
    // Slots from the hour's count up to kCsvPartitions are written from default parameters and an
    // empty class. With a count of 2, the third block is the first such one.
    const bool kept = h.partitions != nullptr && i < h.partitions->count;
    const BuoyParameters none;
    // Null for an unused slot, so part may be followed only where kept is true.
    const Partition* part = kept ? &h.partitions->parts[static_cast<std::size_t>(i)] : nullptr;
    const BuoyParameters& q = kept ? part->params : none;
    p = put_value(p, end, q.hs_m, 4);
    p = put_value(p, end, q.peak_period_s, 3);
    // Peak direction comes before mean direction here, matching the heading's dp, dm for
    // partitions; the hour's own columns have them the other way round.
    p = put_value(p, end, q.peak_from_deg, 2);
    p = put_value(p, end, q.mean_from_deg, 2);
    p = put_value(p, end, q.spread_deg, 2);
    p = put_word(p, end, !kept ? ""
                         : part->kind == PartitionClass::WindSea ? "wind_sea"
                         : part->kind == PartitionClass::Swell   ? "swell"
                                                                 : "");
  }
  if (source_flags_) {
    // Empty where the hour was not flagged, or the secondary flag not given.
    p = put_value(p, end, h.source_flags ? h.source_flags->primary : NAN, 0);
    // A negative secondary flag means it was not given. NAN turns the choice into a double, and 0
    // decimals print the flag as a whole number.
    p = put_value(p, end, h.source_flags && h.source_flags->secondary >= 0 ? h.source_flags->secondary : NAN, 0);
  }
  // The helpers that use memcpy leave no closing zero, so the length comes from p and not from the
  // text.
  file.append(std::string_view(buf, static_cast<std::size_t>(p - buf)));
  file.end_line();
}

namespace {

// Ties the writer to the sink of TextFileExporter. The column switches are fixed at construction,
// so the heading and all rows of an export agree; the source flag columns appear only when the
// settings list at least one flagged entry.
class CsvExporter : public TextFileExporter {
 public:
  CsvExporter(const ExportRequest& request, const ExportSettings& settings)
      : TextFileExporter(request),
        writer_(settings.boundary_columns, settings.partitions.split, settings.partitions.watershed,
                settings.sources && !settings.sources->flagged.empty()) {}

  void hour(const ExportHour& h) override { writer_.write_hour(sink(), h); }

 private:
  void write_head(TextSink& file) override { writer_.write_head(file); }

  CsvWriter writer_;
};

}  // namespace

std::unique_ptr<HourExporter> make_csv_exporter(const ExportRequest& request,
                                                const ExportSettings& settings) {
  return std::make_unique<CsvExporter>(request, settings);
}

}  // namespace buoyspec
