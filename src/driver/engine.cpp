#include "driver/engine.hpp"

#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/line_decoder.hpp"
#include "archive/met_record.hpp"
#include "fields/console.hpp"
#include "formats/output_files.hpp"
#include "spectrum/mem_estimate.hpp"

namespace buoyspec {
namespace {

// A completed set as the engine hands it to an estimate, and the estimate's
// results: the bands copied out of the assembler, which goes on with the
// next lines while the set is estimated.
struct SetWork {
  CompletedSet set;
  BandSet bands;
  Wind wind;
  std::int32_t station = 0;
  std::array<MemMultipliers, kMaxBands + 1> multipliers{};
  SetOutcomes outcomes{};
  SetSpectra spectra;
  // The set's lines, where a worker made them; its room kept from set to
  // set.
  std::string text;
  std::unique_ptr<SetResults> results;  // what else the formatter worked out
  bool formatted = false;
  bool done = false;  // under the pool's lock
};

// The estimates of a run's sets on worker threads. Each worker has its own
// memo of sines and cosines; the tables are shared and only read.
class EstimatePool {
 public:
  using Estimate = void (*)(const void* engine, SetWork&, DirectionMemo&, SetFormatter*);

  // `formatters`: one per worker, or none.
  EstimatePool(unsigned workers, const void* engine, Estimate estimate,
               std::vector<std::unique_ptr<SetFormatter>> formatters)
      : engine_(engine), estimate_(estimate), formatters_(std::move(formatters)) {
    for (unsigned w = 0; w < workers; ++w)
      threads_.emplace_back([this, w] { work(w < formatters_.size() ? formatters_[w].get() : nullptr); });
  }
  ~EstimatePool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  EstimatePool(const EstimatePool&) = delete;
  EstimatePool& operator=(const EstimatePool&) = delete;

  void submit(SetWork& w) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      w.done = false;
      pending_.push_back(&w);
    }
    ready_.notify_one();
  }
  bool is_done(const SetWork& w) {
    std::lock_guard<std::mutex> lock(mutex_);
    return w.done;
  }
  // Waits for `w`; a failure of its estimate is thrown here.
  void wait(const SetWork& w) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return w.done; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void work(SetFormatter* formatter) {
    DirectionMemo memo;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      ready_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) return;  // stopping, nothing left
      SetWork& w = *pending_.front();
      pending_.pop_front();
      lock.unlock();
      std::exception_ptr failure;
      try {
        estimate_(engine_, w, memo, formatter);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !failure_) failure_ = failure;
      w.done = true;
      done_.notify_all();
    }
  }

  const void* engine_;
  Estimate estimate_;
  std::vector<std::unique_ptr<SetFormatter>> formatters_;
  std::mutex mutex_;
  std::condition_variable ready_, done_;
  std::deque<SetWork*> pending_;
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// What a handled 'B' line does once the sets before it are out: its
// notices, its *.out row.
struct MetEffects {
  MetDecision decision;
  DateFields date;
  std::int32_t station = 0;
  std::int32_t stamp = 0;
};

// An entry of the engine's queue: a set, or a 'B' line's effects.
struct Queued {
  std::unique_ptr<SetWork> set;  // null for a 'B' line's effects
  MetEffects met;
};

class Engine {
 public:
  Engine(const Window& window, Estimator estimator, OutputSet& outputs, TextSink& console,
         RunDiagnostics& diagnostics, HourProgress* progress, unsigned workers)
      : estimator_(estimator),
        progress_(progress),
        outputs_(outputs),
        console_(console),
        seen_(diagnostics),
        assembler_(window, decoder_),
        with_distributions_(outputs.needs_distributions() || estimator != Estimator::ClosedForm) {
    // Sets go to workers only where their estimate is worth a thread: the
    // multipliers alone take less than handing them over.
    if (workers > 0 && with_distributions_) {
      std::vector<std::unique_ptr<SetFormatter>> formatters;
      for (unsigned i = 0; i < workers; ++i)
        if (std::unique_ptr<SetFormatter> f = outputs.make_formatter()) formatters.push_back(std::move(f));
      pool_ = std::make_unique<EstimatePool>(workers, this, &Engine::estimate_on_worker,
                                             std::move(formatters));
      for (unsigned i = 0; i < 4 * workers + 2; ++i) free_.push_back(std::make_unique<SetWork>());
    } else {
      free_.push_back(std::make_unique<SetWork>());
    }
  }

  RunSummary run(LineInput& archive) {
    RunSummary summary;
    std::string_view line;
    try {
      for (std::int32_t irec = 1; irec <= kMaxArchiveLines; ++irec) {
        if (!archive.next(line)) break;
        if (irec == 1) seen_.first_line = std::string(line.substr(0, 80));
        const TextOrigin origin{archive.name(), archive.line_number(), 1};
        const EnvelopeRecord envelope = decoder_.envelope(line, origin);
        summary.station = envelope.station;
        station_ = envelope.station;
        if (!handle(envelope, origin)) break;
      }
    } catch (...) {
      // A fault of the lines: what came before it is written out first, as
      // it would have been one set at a time. A fault of the outputs
      // writes nothing more.
      if (outputs_failed_) throw;
      const std::exception_ptr fault = std::current_exception();
      emit_all();
      std::rethrow_exception(fault);
    }
    emit_all();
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
        emit_all();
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

  // The line's decision takes effect at once for the sets to come (the
  // wind, the open hour); its notices and row wait for the sets before it.
  void handle_met(const MetRecord& met, std::int32_t station) {
    const MetDecision d = handle_met_line(met.fields, station, met.stamp);
    wind_ = d.wind;
    if (d.handled) assembler_.open_hour();
    if (queue_.empty()) {
      met_effects(d, met.fields.date, station, met.stamp);
      return;
    }
    queue_.push_back({nullptr, MetEffects{d, met.fields.date, station, met.stamp}});
  }

  void met_effects(const MetDecision& d, const DateFields& date, std::int32_t station,
                   std::int32_t stamp) {
    if (d.has_height_conflict) {
      list_line(console_, {"ihum, hum (conflict) = ", d.height_conflict.field,
                           d.height_conflict.whole_dm});
      count(seen_.height_conflicts, d.height_conflict.field, d.height_conflict.whole_dm);
    }
    if (!d.handled) return;
    if (d.negative_wind) {
      list_line(console_, {"somthing is wrong; ws<0 !"});
      count(seen_.negative_winds, stamp, 0);
    }
    if (d.wind.speed_ms != kMissingValue && d.wind.from_deg <= 360.0f) seen_.wind_seen = true;
    if (d.has_row) {
      outputs_.met_row({date, d.row, station, d.anemometer_height_m, d.height_adjusted});
      ++seen_.kept_hours;
    }
  }

  // A completed set: its bands copied into a free slot and estimated, on a
  // worker when the run has them; the sets and the lines' effects behind
  // them go out in the archive's order.
  void process_set(const CompletedSet& set) {
    if (free_.empty()) emit_front();  // the oldest set frees its slot
    std::unique_ptr<SetWork> w = std::move(free_.back());
    free_.pop_back();
    w->set = set;
    w->formatted = false;
    w->bands = assembler_.bands();
    w->wind = wind_;
    w->station = station_;
    SetWork& work = *w;
    queue_.push_back({std::move(w), {}});
    if (!pool_) {
      estimate(work, *memo_);
      emit_front();
      return;
    }
    pool_->submit(work);
    // The sets already estimated go out now, the others when they are.
    while (!queue_.empty() && (!queue_.front().set || pool_->is_done(*queue_.front().set)))
      emit_front();
  }

  static void estimate_on_worker(const void* engine, SetWork& w, DirectionMemo& memo,
                                 SetFormatter* formatter) {
    const Engine& e = *static_cast<const Engine*>(engine);
    e.estimate(w, memo);
    w.formatted = formatter != nullptr;
    if (formatter != nullptr) {
      formatter->format(e.view_of(w), w.text);
      formatter->work_out(e.view_of(w), w.results);
    }
  }

  SpectralSetView view_of(const SetWork& w) const {
    return {w.set.stamp, w.set.band_count, w.bands, w.wind, w.set.date,
            with_distributions_ ? &w.spectra : nullptr, w.station, &w.outcomes};
  }

  // Every band's multipliers and what became of each; the distributions
  // when the outputs use them (otherwise they would change nothing that is
  // printed). Reads only the set and the tables.
  void estimate(SetWork& w, DirectionMemo& memo) const {
    const BandSet& b = w.bands;
    const int n = w.set.band_count;
    if (estimator_ == Estimator::ClosedForm) {
      // The multipliers of all bands, then their distributions, several
      // bands at a time.
      mem_multipliers(memo, &b.r1[1], &b.r2[1], &b.alpha1_from_deg[1], &b.alpha2_from_deg[1], n,
                      &w.multipliers[1]);
      for (int j = 1; j <= n; ++j) w.outcomes[j] = {Fallback::None, w.multipliers[j].exceeded};
      if (with_distributions_)
        mem_distributions(tables_, &w.multipliers[1], &b.energy_m2_hz[1], n, &w.spectra[1]);
      return;
    }
    for (int j = 1; j <= n; ++j) {
      const EstimateStatus status = estimate_band(estimator_, tables_, b.r1[j], b.r2[j],
                                                  b.alpha1_from_deg[j], b.alpha2_from_deg[j],
                                                  b.energy_m2_hz[j], w.spectra[j]);
      w.outcomes[j] = {status.fallback, status.closed_form_exceeded};
    }
  }

  // The oldest entry of the queue: a set's notices and outputs (once its
  // estimate is done), or a 'B' line's effects.
  void emit_front() {
    Queued q = std::move(queue_.front());
    queue_.pop_front();
    outputs_failed_ = true;  // until the entry is out
    emit(q);
    outputs_failed_ = false;
  }

  void emit(Queued& q) {
    if (!q.set) {
      met_effects(q.met.decision, q.met.date, q.met.station, q.met.stamp);
      return;
    }
    if (pool_) pool_->wait(*q.set);
    const SetWork& w = *q.set;
    const std::int32_t stamp = w.set.stamp;
    for (int j = 1; j <= w.set.band_count; ++j) {
      if (w.outcomes[j].scaled) unbounded(stamp);
      if (estimator_ != Estimator::ClosedForm) seen_.fallbacks.add(w.outcomes[j].fallback, stamp);
    }
    if (w.formatted)
      outputs_.formatted_set(view_of(w), w.text, w.results.get());
    else
      outputs_.spectral_set(view_of(w));
    ++seen_.spectral_sets;
    free_.push_back(std::move(q.set));
  }

  void emit_all() {
    while (!queue_.empty()) emit_front();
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
  std::unique_ptr<DirectionMemo> memo_ = std::make_unique<DirectionMemo>();
  // Sets being estimated and the 'B' lines' effects behind them, in the
  // archive's order; the slots not in use.
  std::deque<Queued> queue_;
  std::vector<std::unique_ptr<SetWork>> free_;
  std::unique_ptr<EstimatePool> pool_;  // last: its workers stop before the slots go
  std::int32_t last_notice_stamp_ = 0;  // inomem
  std::int32_t station_ = 0;            // idsta of the latest line
  bool outputs_failed_ = false;         // an entry's outputs threw
};

}  // namespace

RunSummary run_engine(LineInput& archive, const Window& window, Estimator estimator,
                      OutputSet& outputs, TextSink& console, RunDiagnostics& diagnostics,
                      HourProgress* progress, unsigned workers) {
  auto engine =
      std::make_unique<Engine>(window, estimator, outputs, console, diagnostics, progress, workers);
  return engine->run(archive);
}

}  // namespace buoyspec
