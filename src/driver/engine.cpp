#include "driver/engine.hpp"

#include <array>
#include <memory>

#include "archive/line_decoder.hpp"
#include "archive/met_record.hpp"
#include "fields/console.hpp"
#include "formats/output_files.hpp"
#include "spectrum/mem_estimate.hpp"

namespace buoyspec {
namespace {

class Engine {
 public:
  Engine(const Window& window, Estimator estimator, OutputSet& outputs, TextSink& console,
         RunDiagnostics& diagnostics, HourProgress* progress)
      : estimator_(estimator),
        progress_(progress),
        outputs_(outputs),
        console_(console),
        seen_(diagnostics),
        assembler_(window, decoder_),
        with_distributions_(outputs.needs_distributions() || estimator != Estimator::ClosedForm),
        spectra_(with_distributions_ ? std::make_unique<SetSpectra>() : nullptr) {}

  RunSummary run(LineInput& archive) {
    RunSummary summary;
    std::string_view line;
    for (std::int32_t irec = 1; irec <= kMaxArchiveLines; ++irec) {
      if (!archive.next(line)) break;
      if (irec == 1) seen_.first_line = std::string(line.substr(0, 80));
      const TextOrigin origin{archive.name(), archive.line_number(), 1};
      const EnvelopeRecord envelope = decoder_.envelope(line, origin);
      summary.station = envelope.station;
      station_ = envelope.station;
      if (!handle(envelope, origin)) break;
    }
    summary.met_stamp = assembler_.met_stamp();
    summary.spectral_stamp = assembler_.k_stamp();
    return summary;
  }

 private:
  // False when the run ends with this line.
  bool handle(const EnvelopeRecord& line, const TextOrigin& origin) {
    switch (line.type) {
      case 'A': {
        const ARecord a = decoder_.a_tail(line.tail, origin);
        if (progress_ != nullptr) progress_->reached(a.stamp);
        return follow(assembler_.on_a_line(a));
      }
      case 'B': {
        const MetRecord met = decoder_.b_tail(line.tail, origin);
        if (seen_.met_lines++ == 0) seen_.first_met_stamp = met.stamp;
        seen_.last_met_stamp = met.stamp;
        const Step step = assembler_.on_b_line(met);
        if (step.kind != Step::Kind::HandleMetLine) return follow(step);
        handle_met(met, line.station);
        return true;
      }
      case 'I':
        return follow(assembler_.on_i_line(decoder_.i_tail(line.tail, origin), origin));
      case 'K':
        return follow(assembler_.on_k_line(decoder_.k_tail(line.tail, origin), origin));
      default:
        return true;  // other letters: only the station number is taken
    }
  }

  bool follow(const Step& step) {
    switch (step.kind) {
      case Step::Kind::SetComplete:
        process_set(step.set);
        return true;
      case Step::Kind::Conflict:
        report(step.conflict);
        return false;
      case Step::Kind::EndOfWindow:
        return false;
      case Step::Kind::Nothing:
      case Step::Kind::HandleMetLine:
        break;
    }
    return true;
  }

  // A data conflict: two console lines, then the normal end of run.
  void report(const Conflict& c) {
    if (c.value_count == 2)
      list_line(console_, {c.text, c.values[0], c.values[1]});
    else
      list_line(console_, {c.text});
    list_line(console_, {"exit to 999 and stop the run"});
  }

  void handle_met(const MetRecord& met, std::int32_t station) {
    const MetDecision d = handle_met_line(met.fields, station, met.stamp);
    if (d.has_height_conflict) {
      list_line(console_, {"ihum, hum (conflict) = ", d.height_conflict.field,
                           d.height_conflict.whole_dm});
      count(seen_.height_conflicts, d.height_conflict.field, d.height_conflict.whole_dm);
    }
    wind_ = d.wind;
    if (!d.handled) return;
    if (d.negative_wind) {
      list_line(console_, {"somthing is wrong; ws<0 !"});
      count(seen_.negative_winds, met.stamp, 0);
    }
    if (d.wind.speed_ms != kMissingValue && d.wind.from_deg <= 360.0f) seen_.wind_seen = true;
    if (d.has_row) {
      outputs_.met_row({met.fields.date, d.row, station, d.anemometer_height_m, d.height_adjusted});
      ++seen_.kept_hours;
    }
    assembler_.open_hour();
  }

  // Every band's multipliers, with the console notice when they exceeded
  // their bound (once per stamp); the distributions when the outputs use
  // them (otherwise they would change nothing that is printed).
  void process_set(const CompletedSet& set) {
    const BandSet& b = assembler_.bands();
    if (estimator_ == Estimator::ClosedForm) {
      // The multipliers of all bands, then their distributions, several
      // bands at a time.
      mem_multipliers(*memo_, &b.r1[1], &b.r2[1], &b.alpha1_from_deg[1], &b.alpha2_from_deg[1],
                      set.band_count, &multipliers_[1]);
      for (int j = 1; j <= set.band_count; ++j) {
        outcomes_[j] = {Fallback::None, multipliers_[j].exceeded};
        if (multipliers_[j].exceeded) unbounded(set.stamp);
      }
      if (with_distributions_)
        mem_distributions(tables_, &multipliers_[1], &b.energy_m2_hz[1], set.band_count,
                          &(*spectra_)[1]);
    }
    for (int j = 1; estimator_ != Estimator::ClosedForm && j <= set.band_count; ++j) {
      const EstimateStatus status =
          estimate_band(estimator_, tables_, b.r1[j], b.r2[j], b.alpha1_from_deg[j],
                        b.alpha2_from_deg[j], b.energy_m2_hz[j], (*spectra_)[j]);
      outcomes_[j] = {status.fallback, status.closed_form_exceeded};
      if (status.closed_form_exceeded) unbounded(set.stamp);
      seen_.fallbacks.add(status.fallback, set.stamp);
    }
    outputs_.spectral_set({set.stamp, set.band_count, b, wind_, set.date, spectra_.get(), station_,
                           &outcomes_});
    ++seen_.spectral_sets;
  }

  // The closed form's multipliers exceeded their bound: the notice, once per
  // stamp.
  void unbounded(std::int32_t stamp) {
    if (last_notice_stamp_ != stamp) {
      list_line(console_, {"no MEM soluation at", stamp});
      count(seen_.unbounded_estimates, stamp, 0);
    }
    last_notice_stamp_ = stamp;
  }

  static void count(NoticeCount& n, std::int32_t first, std::int32_t second) {
    if (n.count++ == 0) {
      n.first[0] = first;
      n.first[1] = second;
    }
  }

  const Estimator estimator_;
  HourProgress* const progress_;
  OutputSet& outputs_;
  TextSink& console_;
  RunDiagnostics& seen_;
  LineDecoder decoder_;
  SetAssembler assembler_;
  Wind wind_;
  const bool with_distributions_;
  const DirectionTables tables_ = make_direction_tables();
  std::unique_ptr<SetSpectra> spectra_;
  std::array<MemMultipliers, kMaxBands + 1> multipliers_{};
  SetOutcomes outcomes_{};
  std::unique_ptr<DirectionMemo> memo_ = std::make_unique<DirectionMemo>();
  std::int32_t last_notice_stamp_ = 0;  // inomem
  std::int32_t station_ = 0;            // idsta of the latest line
};

}  // namespace

RunSummary run_engine(LineInput& archive, const Window& window, Estimator estimator,
                      OutputSet& outputs, TextSink& console, RunDiagnostics& diagnostics,
                      HourProgress* progress) {
  auto engine = std::make_unique<Engine>(window, estimator, outputs, console, diagnostics, progress);
  return engine->run(archive);
}

}  // namespace buoyspec
