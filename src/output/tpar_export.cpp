// The SWAN TPAR export: "TPAR", then per hour yyyymmdd.hhmm, Hs, the period
// (peak, or Tm01 with --tpar-period mean), the mean direction (nautical,
// where the waves come from) and the directional spread (degrees), the
// hour's parameters at the buoy (spectrum/buoy_parameters.hpp). SWAN reads
// no comment lines in the file and stops on a missing, zero or non-finite
// value: an hour with such a value, as printed, is left out and named in
// the warnings. A direction printed 0.00 is written 360.00, the same
// direction, which SWAN takes.
#include <cmath>
#include <cstring>

#include "fields/line_writer.hpp"
#include "fields/text_sink.hpp"
#include "formats/model_files.hpp"
#include "formats/stamps.hpp"
#include "output/model_exports.hpp"

namespace buoyspec {
namespace {

class TparExporter : public TextFileExporter {
 public:
  TparExporter(const ExportRequest& request, const ExportSettings& settings)
      : TextFileExporter(request),
        mean_period_(settings.models.tpar_mean_period),
        line_(kTparLineLayout),
        left_out_(settings.interval_hours) {}


  void hour(const ExportHour& h) override {
    if (h.bands == nullptr) return left_out_.add("without a spectrum", h.stamp);
    const BuoyParameters& p = h.params;
    if (std::isnan(p.mean_from_deg) && p.mostly_without_direction)
      return left_out_.add("without directional data (the bands without direction hold most of "
                           "the energy): no mean direction",
                           h.stamp);
    float values[4] = {p.hs_m, mean_period_ ? p.tm01_s : p.peak_period_s, p.mean_from_deg,
                       p.spread_deg};
    static const char* const kWhat[4] = {"Hs", "period", "direction", "spread"};
    const int refused = refused_value(values, kTparLineLayout, 2);
    if (refused == 2) return left_out_.add("without a mean direction", h.stamp);
    if (refused >= 0) return left_out_.add(std::string("with a missing or zero ") + kWhat[refused], h.stamp);
    const CivilHour t = hour_of_stamp(h.stamp);
    line_.write(sink(), {t.year, t.month, t.day, t.hour, std::int32_t{0}, values[0], values[1],
                        values[2], values[3]});
  }

  std::vector<std::string> warnings() const override {
    return left_out_.warnings(describe_file(request().path));
  }

 private:
  void write_head(TextSink& file) override {
    file.append(kTparFirstLine);
    file.end_line();
  }

  bool mean_period_;
  LineWriter line_;
  LeftOutHours left_out_;
};

}  // namespace

std::unique_ptr<HourExporter> make_tpar_exporter(const ExportRequest& request,
                                                 const ExportSettings& settings) {
  return std::make_unique<TparExporter>(request, settings);
}

}  // namespace buoyspec
