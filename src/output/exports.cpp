/*
 * Pairs the rows and spectral sets of an output run into hours, works out each hour's flags,
 * parameters and wave systems, and hands it to the exporters. A row waits in the pending slot
 * until its set, or something of another hour, arrives; rows that come before the first set wait
 * longer, because no band layout is known yet. With watershed partitions, a formatter computes
 * densities and partitions on the workers, and the wrapper reuses them if they fit the hour. The
 * hour given to the exporters points into buffers that the next set overwrites.
 */
#include "output/exports.hpp"

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>

#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"
#include "formats/directional_moments.hpp"
#include "formats/stamps.hpp"

namespace buoyspec {

std::string layout_file_path(const std::string& path, int index) {
  if (index == 0) return path;
  const std::filesystem::path p(path);
  std::filesystem::path named = p.parent_path() / p.stem();
  // Appending with += extends the last path component, where / would start a new one: "out/run.nc"
  // with index 1 becomes "out/run", then "out/run-2", then "out/run-2.nc".
  named += "-" + std::to_string(index + 1);
  named += p.extension();
  return named.string();
}

LayoutFileNames::LayoutFileNames(const std::string& path) {
  // The folder is dropped, so the names tested must be bare file names.
  const std::filesystem::path p(path);
  head_ = p.stem().string() + "-";
  tail_ = p.extension().string();
}

bool LayoutFileNames::contains(std::string_view name) const {
  // The name must be longer than head and tail together. That keeps the two from overlapping and
  // leaves at least one character for number.front() below: "run-.nc" fails here.
  if (name.size() <= head_.size() + tail_.size() || name.substr(0, head_.size()) != head_ ||
      name.substr(name.size() - tail_.size()) != tail_)
    return false;
  const std::string_view number =
      name.substr(head_.size(), name.size() - head_.size() - tail_.size());
  // Layout files are numbered from 2 without leading zeros, so "run-1.nc" and "run-02.nc" are not
  // names that layout_file_path can produce.
  if (number.front() == '0' || number == "1") return false;
  for (char c : number)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_layout_file_name(const std::string& path, std::string_view name) {
  return LayoutFileNames(path).contains(name);
}

std::string HourExporter::file_of_layout(int index) const {
  return format().per_layout_files ? layout_file_path(request_.path, index) : std::string();
}

std::string HourExporter::describe_file(const std::string& path) const {
  return "export file " + printable(path) + " (" + std::string(format().name) + ")";
}

namespace {

constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();
// The archive's missing wind speeds (99, 99.99) lie above this, as the 'B'
// line's handling recognises them.
constexpr float kMissingWindAbove = 90.0f;

// What is kept of a row between its arrival and that of its set, held by value because it has to
// outlast the call that brought it.
struct RowPart {
  std::int32_t stamp = 0;
  std::int32_t station = 0;
  WaveRow row{};
  float anemometer_height_m = 0;
  bool height_adjusted = false;
};

constexpr std::array<int, kDirections> bins_of_directions() {
  std::array<int, kDirections> bins{};
  for (int k = 0; k < kDirections; ++k) bins[static_cast<std::size_t>(k)] = circle_bin_of_direction(k);
  return bins;
}
// Made at compile time, as the lookup is needed for every density. Direction 0 (from north) reads
// bin 108, direction 36 (from east, 90 degrees) bin 72, and direction 108 wraps round to bin 144.
constexpr std::array<int, kDirections> kBinOfDirection = bins_of_directions();

std::vector<double> export_directions() {
  std::vector<double> d(kDirections);
  for (int k = 0; k < kDirections; ++k) d[static_cast<std::size_t>(k)] = export_direction_deg(k);
  return d;
}

// A NaN fails both comparisons and so counts as out of range.
bool ratio_in_range(float r) { return r >= 0.0f && r <= 1.0f; }

// The flag of the hour's source.
QualityFlags source_flag(HourSource source) {
  switch (source) {
    case HourSource::Historical: return kFlagSourceHistorical;
    case HourSource::Realtime: return kFlagSourceRealtime;
    case HourSource::Netcdf: return kFlagSourceNetcdf;
    case HourSource::Cdip: return kFlagSourceCdip;
  }
  // Reached only by a value outside the enumerators, which then adds no flag.
  return 0;
}

// The set's densities per degree, band by band on the export's
// directions.
void fill_efth(const SetSpectra& spectra, int band_count, float* out) {
  // Bands count from 1 in the set but from 0 in the output, so band j starts at (j - 1) *
  // kDirections; `out` must have room for band_count * kDirections values.
  for (int j = 1; j <= band_count; ++j) {
    const CircleValues& d = spectra[static_cast<std::size_t>(j)];
    for (int k = 0; k < kDirections; ++k)
      *out++ = static_cast<float>(
          static_cast<double>(d[static_cast<std::size_t>(kBinOfDirection[static_cast<std::size_t>(k)])]) *
          kPerRadianToPerDegree);
  }
}

// Band j (1..) of the set as the parameters read it, its first moments
// those of its densities `efth` (null: none).
SpectrumBand spectrum_band(const BandSet& b, int j, const CompassDirections& directions,
                           const float* efth) {
  SpectrumBand band;
  band.freq_hz = b.freq_hz[j];
  band.energy = b.energy_m2_hz[j];
  band.directed = band_carries_direction(b.r1[j], b.r2[j]);
  // Without densities the moments stay 0 instead of being left unset.
  band.a1 = band.b1 = 0;
  if (efth != nullptr) directions.first_moments(efth, band.a1, band.b1);
  return band;
}

// The wind of an hour as the exports take it from its *.out row: a missing
// speed or direction is none.
PartitionWind export_wind(float speed_ms, float from_deg) {
  // A speed of 99 becomes NaN, and so does a direction of 999, while 360 is kept. A NaN direction
  // fails the range test and stays NaN.
  return {speed_ms > kMissingWindAbove ? kUndefined : speed_ms,
          (from_deg >= 0.0f && from_deg <= 360.0f) ? from_deg : kUndefined};
}

// A calm of 0 m/s counts as no wind here, just like a missing speed or direction.
bool windy(const PartitionWind& w) {
  return std::isfinite(w.speed_ms) && std::isfinite(w.from_deg) && w.speed_ms > 0.0f;
}

// The watershed partitions of a set, worked out on the worker that
// estimated it, with the wind the set came with; the hour takes them where
// its wind is that one or none (the partitions themselves do not depend on
// the wind, only their classes). The densities per degree and the bands the
// worker made for them are the hour's too: the writer does not make them
// again.
struct SetSystems : SetResults {
  // Lets the wrapper check that the results belong to the set it is handling.
  std::int32_t stamp = 0;
  PartitionWind wind;
  HourPartitions partitions;
  bool has_efth = false;
  // Sized once for the largest layout, so results that are used again for another set need no new
  // allocation.
  std::vector<float> efth = std::vector<float>(static_cast<std::size_t>(kMaxBands) * kDirections);
  std::array<SpectrumBand, kMaxBands> spectrum{};
};

// Adds the partition work to the option's own formatter. It keeps its own partitioner and width
// cache, so formatters share no working state with each other or with the wrapper.
class SystemsFormatter : public SetFormatter {
 public:
  SystemsFormatter(std::unique_ptr<SetFormatter> inner, const ExportRun& run)
      : inner_(std::move(inner)), directions_(export_directions()),
        partitioner_(run.partitions.max_partitions, run.depth_m.value_or(kUndefined)) {}

  void format(const SpectralSetView& set, std::string& text) override {
    // The option may have no formatter of its own; the text is then emptied so that nothing of an
    // earlier set remains.
    if (inner_)
      inner_->format(set, text);
    else
      text.clear();
  }

  void work_out(const SpectralSetView& set, std::unique_ptr<SetResults>& results) override {
    if (!results) results = std::make_unique<SetSystems>();
    // The cast is unchecked: results passed in must be null or an object this class made in an
    // earlier call.
    SetSystems& out = static_cast<SetSystems&>(*results);
    out.stamp = set.stamp;
    out.wind = export_wind(set.wind.speed_ms, set.wind.from_deg);
    out.partitions = HourPartitions{};
    // Clears what a reused object still holds. The NaN total marks that nothing has been
    // partitioned, which a 0 would not tell from a sea without energy.
    out.partitions.total_m0 = NAN;
    out.has_efth = set.spectra != nullptr;
    // The densities and bands of an earlier set may still be in the buffers, so readers have to
    // look at has_efth first.
    if (!out.has_efth) return;
    const std::vector<double>& widths = widths_of(set);
    fill_efth(*set.spectra, set.band_count, out.efth.data());
    for (int j = 1; j <= set.band_count; ++j)
      out.spectrum[static_cast<std::size_t>(j - 1)] = spectrum_band(
          set.bands, j, directions_, out.efth.data() + static_cast<std::size_t>(j - 1) * kDirections);
    partitioner_.partition(out.efth.data(), set.band_count, kDirections,
                           std::span(out.spectrum.data(), static_cast<std::size_t>(set.band_count)),
                           widths, out.wind, out.partitions);
  }

 private:
  // The bands' widths, made again only when the band layout changes.
  const std::vector<double>& widths_of(const SpectralSetView& set) {
    // The cached count starts at -1, so the first set does not match and fills the cache.
    // Frequencies are compared exactly, and the loop ends at the first difference.
    bool same = layout_bands_ == set.band_count;
    for (int j = 1; same && j <= set.band_count; ++j)
      same = layout_freq_hz_[static_cast<std::size_t>(j)] == set.bands.freq_hz[static_cast<std::size_t>(j)];
    if (!same) {
      layout_bands_ = set.band_count;
      for (int j = 1; j <= set.band_count; ++j)
        layout_freq_hz_[static_cast<std::size_t>(j)] = set.bands.freq_hz[static_cast<std::size_t>(j)];
      widths_ = layout_band_widths(set.bands, set.band_count);
    }
    return widths_;
  }

  std::unique_ptr<SetFormatter> inner_;
  const CompassDirections directions_;
  Partitioner partitioner_;
  int layout_bands_ = -1;
  BandSet::Column layout_freq_hz_{};
  std::vector<double> widths_;
};

class ExportingOutput : public OutputSet {
 public:
  ExportingOutput(std::unique_ptr<OutputSet> inner,
                  std::vector<std::unique_ptr<HourExporter>> exporters, ExportRun run)
      : inner_(std::move(inner)), exporters_(std::move(exporters)), run_(std::move(run)),
        directions_(export_directions()),
        partitioner_(run_.partitions.max_partitions, run_.depth_m.value_or(kUndefined)) {
    // Room for the largest layout from the start, so the buffer is not moved while an hour points
    // into it.
    efth_.resize(static_cast<std::size_t>(kMaxBands) * kDirections);
  }

  TextSink* file(FileRole role) override { return inner_->file(role); }
  // The hours' parameters are those of the exported densities, so every
  // set comes with its distributions.
  bool needs_distributions() const override { return true; }

  void start() override {
    inner_->start();
    for (const auto& e : exporters_) e->start();
  }

  void met_row(const MetRowView& met) override {
    inner_->met_row(met);
    const RowPart part{stamp_of(met.date), met.station, met.row, met.anemometer_height_m,
                       met.height_adjusted};
    // The row waiting is replaced, not handed on, so an hour with several rows before its set is
    // exported with the last of them.
    if (pending_ && pending_->stamp == part.stamp) {
      pending_ = part;  // a later row of the same hour
      return;
    }
    // Another hour begins, so the waiting row gets no set any more. It goes out first, which keeps
    // the hours in the order they came.
    flush_pending();
    if (was_handed_on(part.stamp)) return;
    pending_ = part;
  }

  void spectral_set(const SpectralSetView& set) override {
    inner_->spectral_set(set);
    export_set(set);
  }
  // With the watershed partitions, the workers work them out.
  std::unique_ptr<SetFormatter> make_formatter() const override {
    // Without watershed partitions the workers have nothing to add, and the wrapper computes the
    // densities itself in hand_on_set.
    if (!run_.partitions.watershed) return inner_->make_formatter();
    return std::make_unique<SystemsFormatter>(inner_->make_formatter(), run_);
  }
  void formatted_set(const SpectralSetView& set, std::string_view text,
                     const SetResults* results) override {
    // The results were made by this wrapper's formatter, not by the inner one, so the inner output
    // gets none.
    inner_->formatted_set(set, text, nullptr);
    const SetSystems* systems = dynamic_cast<const SetSystems*>(results);
    // Results that are null, of another type or of another stamp are dropped; export_set then
    // works everything out from the set itself.
    export_set(set, systems != nullptr && systems->stamp == set.stamp ? systems : nullptr);
  }

  // The set paired with its row, for the exporters.
  void export_set(const SpectralSetView& set, const SetSystems* systems = nullptr) {
    if (pending_ && pending_->stamp == set.stamp) {
      // Copied out and cleared before the hand-on, so the row cannot be used twice.
      const RowPart part = *pending_;
      pending_.reset();
      hand_on_set(&part, set, systems);
      return;
    }
    flush_pending();
    if (was_handed_on(set.stamp)) return;  // a repeated completion
    hand_on_set(nullptr, set, systems);
  }

  OutputFindings findings() const override {
    OutputFindings f = inner_->findings();
    f.layout_splits = splits_;
    f.layout_changes = layout_changes_;
    f.quality = quality_;
    f.hours_with_undirected_bands = undirected_hours_;
    f.hours_without_mean_direction = without_mean_;
    f.hours_without_peak_direction = without_peak_;
    for (const auto& e : exporters_)
      for (std::string& w : e->warnings()) f.export_warnings.push_back(std::move(w));
    if (!run_.has_position)
      for (const auto& e : exporters_)
        if (e->format().without_position != nullptr)
          f.without_position.push_back(
              {std::string(e->format().title), e->request().path, e->format().without_position});
    return f;
  }
  const WaveRow* last_boundary_row() const override { return inner_->last_boundary_row(); }

  void finish() override {
    // The last row may still be waiting for a set. In a run without any set it joins early_, so
    // the flush has to come before the loop; those hours then go out with a null layout. The
    // exporters are finished last, once they have every hour.
    flush_pending();
    for (const RowPart& part : early_) hand_on_row(part, nullptr);
    early_.clear();
    inner_->finish();
    for (const auto& e : exporters_) e->finish();
  }
  void add_to(StagedCommit& files) override {
    inner_->add_to(files);
    for (const auto& e : exporters_) e->add_to(files);
  }
  void abandon() noexcept override {
    inner_->abandon();
    for (const auto& e : exporters_) e->abandon();
  }

 private:
  // Only the latest stamp is remembered, so a repeat is recognised as long as no other hour has
  // been handed on in between.
  bool was_handed_on(std::int32_t stamp) const { return handed_on_any_ && last_stamp_ == stamp; }

  void flush_pending() {
    if (!pending_) return;
    const RowPart part = *pending_;
    pending_.reset();
    // Noted even if the row only moves to early_, so a set or row of the same stamp that comes
    // later is passed over.
    note_handed_on(part.stamp);
    // Before the run's first set the frequency axis of the files is not
    // known yet: such hours wait for it.
    if (current_ == nullptr)
      early_.push_back(part);
    else
      hand_on_row(part, current_);
  }

  void note_handed_on(std::int32_t stamp) {
    handed_on_any_ = true;
    last_stamp_ = stamp;
  }

  static void fill_row(ExportHour& h, const RowPart& part) {
    h.station = part.station;
    h.has_row = true;
    h.row = part.row;
    h.anemometer_height_m = part.anemometer_height_m;
    const PartitionWind wind = export_wind(part.row.wind_speed_ms, part.row.wind_from_deg);
    h.wind_speed_ms = wind.speed_ms;
    h.wind_from_deg = wind.from_deg;
    // The flag describes a wind value, so it is left out where the speed is missing.
    if (part.height_adjusted && !std::isnan(h.wind_speed_ms)) h.flags |= kFlagWindHeightAdjusted;
  }

  // The wind starts as NaN, not as the struct's 0, so an hour without a row does not read as calm.
  static ExportHour empty_hour(std::int32_t stamp) {
    ExportHour h;
    h.stamp = stamp;
    h.time_s = stamp_epoch_seconds(stamp);
    h.anemometer_height_m = kUndefined;
    h.wind_speed_ms = kUndefined;
    h.wind_from_deg = kUndefined;
    h.params = BuoyParameters{};
    return h;
  }

  void hand_on_row(const RowPart& part, const BandLayout* layout) {
    ExportHour h = empty_hour(part.stamp);
    fill_row(h, part);
    h.layout = layout;
    deliver(h);
  }

  // The hour's own flags, its count, and the exporters.
  void deliver(ExportHour& h) {
    // Every hour, with or without a set, passes through here once. The flags must be complete
    // before they are counted and before the exporters see them.
    const std::int64_t hour = stamp_epoch_hours(h.stamp);
    if (run_.sources) h.source = run_.sources->source_of(hour);
    if (h.source) h.flags |= source_flag(*h.source);
    if (run_.sources) h.source_flags = run_.sources->flags_of(hour);
    if (h.source_flags) h.flags |= source_primary_flag(h.source_flags->primary);
    if (std::isnan(h.wind_speed_ms) || std::isnan(h.wind_from_deg)) h.flags |= kFlagWindUnknown;
    // With an interval of 3, hour 09 is expected after 06, so 12 is flagged as following a gap.
    // The first hour has nothing before it and is not flagged.
    if (delivered_any_ && hour > next_expected(last_hour_)) h.flags |= kFlagGapBefore;
    delivered_any_ = true;
    last_hour_ = hour;
    quality_.add(h.flags);
    if (h.bands_without_direction > 0) ++undirected_hours_;
    if (h.params.mostly_without_direction) ++without_mean_;
    if (h.params.peak_without_direction) ++without_peak_;
    for (const auto& e : exporters_) e->hour(h);
  }

  // The hour the run keeps after `hour` (hours since 1970): the next whose
  // hour of the day the interval divides.
  std::int64_t next_expected(std::int64_t hour) const {
    // An interval of 0 or less is taken as 1.
    const std::int32_t step = run_.interval_hours > 1 ? run_.interval_hours : 1;
    std::int64_t next = hour + 1;
    // Hour 0 is divisible by any step, so the search ends by midnight at the latest. With a step
    // of 5, hour 20 is followed by 00 of the next day, not by 01.
    for (int i = 0; i < 24 && hour_of_epoch_hours(next).hour % step != 0; ++i) ++next;
    return next;
  }

  // The bands' flags, their part of the spectrum and the parameters.
  void describe_bands(ExportHour& h, const SpectralSetView& set, const SetSystems* systems) {
    const BandSet& b = set.bands;
    for (int j = 1; j <= set.band_count; ++j) {
      const std::size_t i = static_cast<std::size_t>(j - 1);
      const bool directed = band_carries_direction(b.r1[j], b.r2[j]);
      QualityFlags f = 0;
      // A band without energy has no direction to miss, so it is neither flagged nor counted.
      if (!directed && b.energy_m2_hz[j] > 0.0f) {
        f |= kFlagNoDirection;
        ++h.bands_without_direction;
      }
      if (!ratio_in_range(b.r1[j]) || !ratio_in_range(b.r2[j])) f |= kFlagRatioOutOfRange;
      if (set.outcomes != nullptr) {
        const BandOutcome& o = (*set.outcomes)[static_cast<std::size_t>(j)];
        if (o.scaled) f |= kFlagMultipliersScaled;
        f |= fallback_flag(o.fallback);
      }
      band_flags_[i] = f;
      // The hour carries the union of its bands' flags.
      h.flags |= f;
      // The worker's band is taken where it made densities; otherwise the moments come from the
      // hour's own, or stay 0 if it has none.
      spectrum_[i] = systems != nullptr && systems->has_efth
                         ? systems->spectrum[i]
                         : spectrum_band(b, j, directions_, h.efth != nullptr ? h.efth + i * kDirections : nullptr);
    }
    // Points into a member that the next set overwrites, so an exporter that needs the flags after
    // its hour() call has to copy them.
    h.band_flags = band_flags_.data();
    const std::span<const SpectrumBand> spectrum(spectrum_.data(), static_cast<std::size_t>(set.band_count));
    h.params = buoy_parameters(spectrum, h.layout->widths);
    describe_systems(h, spectrum, systems);
  }

  // The hour's wind sea and swell, and its partitions, as the run asks.
  void describe_systems(ExportHour& h, std::span<const SpectrumBand> spectrum,
                        const SetSystems* systems) {
    const PartitionRequest& want = run_.partitions;
    if (want.split) {
      Separation s;
      // NDBC's frequency for the hour has precedence; the spectrum and wind give one only where
      // the file has none.
      if (want.ndbc)
        if (const std::optional<float> f = want.ndbc->of(stamp_epoch_hours(h.stamp)))
          s = {*f, SeparationSource::Input};
      if (s.source == SeparationSource::None)
        s = computed_separation(spectrum, h.layout->widths, h.wind_speed_ms);
      sea_swell_ = split_sea_swell(spectrum, h.layout->widths, s);
      h.sea_swell = &sea_swell_;
    }
    if (want.watershed && h.efth != nullptr) {
      const PartitionWind wind{h.wind_speed_ms, h.wind_from_deg};
      // Without a usable wind the systems themselves still hold, so only what depends on the wind
      // is cleared and the costly partitioning is not repeated.
      if (systems != nullptr && !windy(wind)) {
        // The worker's partitions without their classes.
        partitions_ = systems->partitions;
        for (Partition& p : partitions_.parts) {
          p.forced_m0 = 0;
          p.kind = PartitionClass::Unknown;
        }
      } else if (systems != nullptr && std::bit_cast<std::uint32_t>(wind.speed_ms) ==
                                          std::bit_cast<std::uint32_t>(systems->wind.speed_ms) &&
                 std::bit_cast<std::uint32_t>(wind.from_deg) ==
                     std::bit_cast<std::uint32_t>(systems->wind.from_deg)) {
        // The row's wind equals the set's bit for bit, so the worker's classes hold for this hour
        // too.
        partitions_ = systems->partitions;
      } else {
        // Either there are no worker results or the row's wind differs from the set's, which can
        // change the classes, so the partitions are made anew with the hour's wind.
        partitioner_.partition(h.efth, h.band_count, kDirections, spectrum, h.layout->widths, wind,
                               partitions_);
      }
      h.partitions = &partitions_;
    }
  }

  void hand_on_set(const RowPart* part, const SpectralSetView& set, const SetSystems* systems) {
    note_handed_on(set.stamp);
    // Found first, because the waiting early hours need a layout before they can go out.
    const BandLayout* layout = layout_of(set);
    if (!early_.empty()) {
      // These hours precede the set and are delivered before it, in the files of the first layout.
      for (const RowPart& p : early_) hand_on_row(p, layout);
      early_.clear();
    }
    ExportHour h = empty_hour(set.stamp);
    h.station = set.station;
    // The wind must be filled in before describe_bands, which uses it for the separation and the
    // partition classes.
    if (part != nullptr) fill_row(h, *part);
    h.layout = layout;
    h.bands = &set.bands;
    h.band_count = set.band_count;
    if (systems != nullptr && systems->has_efth) {
      // Borrowed from the worker's results without a copy, so valid only while those are.
      h.efth = systems->efth.data();
    } else if (set.spectra != nullptr) {
      fill_efth(*set.spectra, set.band_count, efth_.data());
      h.efth = efth_.data();
    }
    describe_bands(h, set, systems);
    // The inner output has already been given this set, so its last row is the one that belongs to
    // the hour.
    if (run_.boundary_rows) h.boundary_row = inner_->last_boundary_row();
    deliver(h);
  }

  static bool same_layout(const BandLayout& l, const SpectralSetView& set) {
    if (l.band_count != set.band_count) return false;
    // Frequencies must be equal exactly; the layout stores band j at j - 1, the set at j.
    for (int j = 1; j <= set.band_count; ++j)
      if (l.freq_hz[static_cast<std::size_t>(j - 1)] != set.bands.freq_hz[static_cast<std::size_t>(j)])
        return false;
    return true;
  }

  const BandLayout* layout_of(const SpectralSetView& set) {
    // The usual case: the layout has not changed, and nothing is counted.
    if (current_ != nullptr && same_layout(*current_, set)) return current_;
    const BandLayout* before = current_;
    current_ = nullptr;
    // A layout seen before is taken up again with its old index, so its hours return to the same
    // files.
    for (const auto& l : layouts_)
      if (same_layout(*l, set)) current_ = l.get();
    if (current_ == nullptr) {
      // Each layout is allocated on its own, so current_ and the hours' pointers stay valid when
      // the vector grows.
      auto l = std::make_unique<BandLayout>();
      l->index = static_cast<int>(layouts_.size());
      l->band_count = set.band_count;
      for (int j = 1; j <= set.band_count; ++j)
        l->freq_hz[static_cast<std::size_t>(j - 1)] = set.bands.freq_hz[static_cast<std::size_t>(j)];
      l->widths = layout_band_widths(set.bands, set.band_count);
      current_ = l.get();
      layouts_.push_back(std::move(l));
      // The run's first layout is not a split, since no other came before it.
      if (before != nullptr) {
        LayoutSplit split;
        split.stamp = set.stamp;
        split.from_bands = before->band_count;
        split.to_bands = set.band_count;
        for (const auto& e : exporters_) {
          std::string file = e->file_of_layout(current_->index);
          // Formats that keep one file for all layouts return an empty name and are left out of
          // the finding.
          if (!file.empty()) split.files.push_back(std::move(file));
        }
        splits_.push_back(std::move(split));
      }
    }
    // Counts returns as well as new layouts: the sequence A, B, A gives two changes but one split.
    if (before != nullptr) ++layout_changes_;
    return current_;
  }

  std::unique_ptr<OutputSet> inner_;
  std::vector<std::unique_ptr<HourExporter>> exporters_;
  const ExportRun run_;
  const CompassDirections directions_;  // of efth's directions
  // Used for sets that come without a worker's densities.
  std::vector<float> efth_;
  std::array<QualityFlags, kMaxBands> band_flags_{};
  std::array<SpectrumBand, kMaxBands> spectrum_{};
  Partitioner partitioner_;
  SeaSwell sea_swell_;
  HourPartitions partitions_;

  bool delivered_any_ = false;
  std::int64_t last_hour_ = 0;  // of the hour delivered last, since 1970
  QualityCounts quality_;
  long undirected_hours_ = 0, without_mean_ = 0, without_peak_ = 0;

  std::optional<RowPart> pending_;
  std::vector<RowPart> early_;  // hours without a set before the run's first set
  bool handed_on_any_ = false;
  std::int32_t last_stamp_ = 0;  // of the hour handed on last

  std::vector<std::unique_ptr<BandLayout>> layouts_;
  // Points into layouts_; null until the first set arrives, which is how flush_pending knows that
  // a row has to wait.
  const BandLayout* current_ = nullptr;
  std::vector<LayoutSplit> splits_;
  long layout_changes_ = 0;
};

}  // namespace

std::unique_ptr<OutputSet> make_export_output(std::unique_ptr<OutputSet> inner,
                                              std::vector<std::unique_ptr<HourExporter>> exporters,
                                              ExportRun run) {
  return std::make_unique<ExportingOutput>(std::move(inner), std::move(exporters), std::move(run));
}

std::unique_ptr<OutputSet> make_export_output(std::unique_ptr<OutputSet> inner,
                                              const ExportSettings& settings) {
  std::vector<std::unique_ptr<HourExporter>> exporters;
  // Every request must have its format set, as the factory is called through it. The exporters
  // keep the order of the requests.
  for (const ExportRequest& r : settings.requests) exporters.push_back(r.format->make(r, settings));
  // The braces fill ExportRun by position, so their order has to follow the fields of that struct.
  return make_export_output(std::move(inner), std::move(exporters),
                            {settings.boundary_columns, settings.position.has_value(),
                             settings.interval_hours, settings.sources, settings.partitions,
                             settings.depth_m});
}

}  // namespace buoyspec
