/*
 * Turns kept hours and completed spectral sets into the files of options 0, 1 and 2. The two
 * larger outputs derive from the *.out one and pass roles they do not answer to its file(), so met
 * rows take the same path in each option. The caller attaches sinks through file(), then calls
 * start(), feeds rows and sets, and ends with finish() or, after a failure, abandon(). Full-plane
 * lines may be made by formatters on other threads and appended as text, while the boundary output
 * carries its energy sums and latest row from set to set.
 */
#include "output/output_set.hpp"

#include <cmath>

#include "formats/angles.hpp"
#include "output/eng_file.hpp"
#include "output/spectral_2d.hpp"
#include "output/spectral_table.hpp"
#include "output/wave_rows.hpp"
#include "spectrum/wave_params.hpp"

namespace buoyspec {

void OutputSet::finish() {
  // A close that throws ends the loop, so the files after it stay open until abandon() closes
  // them.
  for (FileRole role : kFileRoles)
    if (TextSink* f = file(role)) f->close();
}

void OutputSet::abandon() noexcept {
  for (FileRole role : kFileRoles)
    if (TextSink* f = file(role)) f->close_quietly();
}

namespace {

class WaveParameterOutput : public OutputSet {
 public:
  TextSink* file(FileRole role) override {
    return role == FileRole::WaveParameters ? &out_ : nullptr;
  }
  bool needs_distributions() const override { return false; }
  void start() override {}
  void met_row(const MetRowView& met) override { rows_.write(out_, met.date, met.row); }
  void spectral_set(const SpectralSetView&) override {}

 protected:
  TextSink out_;
  WaveRowWriter rows_;
};

class FullPlaneOutput : public WaveParameterOutput {
 public:
  TextSink* file(FileRole role) override {
    if (role == FileRole::Spectrum) return &spectrum_;
    return WaveParameterOutput::file(role);
  }
  bool needs_distributions() const override { return true; }
  void spectral_set(const SpectralSetView& set) override { write_set(writer_, spectrum_, set); }
  std::unique_ptr<SetFormatter> make_formatter() const override {
    return std::make_unique<Formatter>();
  }
  // The text already holds the header and every band's lines, so it goes in whole; nothing here
  // reorders sets, so calls must come in file order.
  void formatted_set(const SpectralSetView&, std::string_view text, const SetResults*) override {
    spectrum_.append(text);
  }

 private:
  static void write_set(Spectral2dWriter& writer, TextSink& file, const SpectralSetView& set) {
    // The set's spectra are dereferenced unchecked, which relies on needs_distributions()
    // answering true.
    for (int j = 1; j <= set.band_count; ++j)
      writer.write_band(file, j, set.stamp, set.band_count, set.wind, set.bands.freq_hz[j],
                        (*set.spectra)[j]);
  }
  // Owns its writer because a Spectral2dWriter refills its value buffer at each band: threads
  // sharing one would mix their values.
  class Formatter : public SetFormatter {
   public:
    void format(const SpectralSetView& set, std::string& text) override {
      text.clear();
      sink_.attach_memory(text);
      write_set(writer_, sink_, set);
      sink_.flush();
    }

   private:
    Spectral2dWriter writer_;
    TextSink sink_;
  };

  TextSink spectrum_;
  Spectral2dWriter writer_;
};

class BoundaryOutput : public WaveParameterOutput {
 public:
  explicit BoundaryOutput(const BoundarySettings& settings)
      : settings_(settings),
        grid_(build_model_grid(settings.frequencies, settings.grid_rotation_deg,
                               settings.depth_exponent)),
        store_(std::make_unique<BandStore>()) {}

  TextSink* file(FileRole role) override {
    switch (role) {
      case FileRole::SpectralTable: return &table_file_;
      case FileRole::Spectrum: return &eng_file_;
      case FileRole::HalfPlaneParameters: return &dat_file_;
      case FileRole::WaveParameters: break;
    }
    return WaveParameterOutput::file(role);
  }
  bool needs_distributions() const override { return true; }

  void start() override {
    table_.write_head(table_file_);
    eng_.write_head(eng_file_, grid_);
  }

  // Once per set: the bands into the store, then transformation, *.eng
  // block, parameters, *.txt and *.dat rows, in this order.
  void spectral_set(const SpectralSetView& set) override {
    for (int j = 1; j <= set.band_count; ++j) store_->density[j] = (*set.spectra)[j];
    weigh_sides(set);
    // Brought up to date with this set's frequencies and band count before transform_spectrum
    // reads it.
    update_frequency_mapping(mapping_, grid_, set.bands.freq_hz, set.band_count);
    transform_spectrum(grid_, mapping_, *store_, set.bands.freq_hz, half_);
    eng_.write_block(eng_file_, set.stamp, set.wind, settings_.include_wind,
                     settings_.grid_rotation_deg, grid_, half_);
    const WaveParams p = wave_params(grid_, half_, settings_.grid_rotation_deg);
    // Without include_wind the table shows a wind of 0, while the *.dat row below carries the
    // set's wind either way.
    const float table_wind = settings_.include_wind ? set.wind.speed_ms : 0.0f;
    table_.write_row(table_file_, set.stamp, p, table_wind, settings_.grid_depth_m);
    dat_row_ = {static_cast<float>(p.hs_m), static_cast<float>(p.peak_period_s),
                static_cast<float>(p.mean_period_s), p.mean_from_deg, set.wind.speed_ms,
                set.wind.from_deg};
    has_dat_row_ = true;
    rows_.write(dat_file_, set.date, dat_row_);
  }

  // Points at the member the next set overwrites, so a caller that needs the row longer must copy
  // it.
  const WaveRow* last_boundary_row() const override { return has_dat_row_ ? &dat_row_ : nullptr; }

 private:
  BoundarySettings settings_;
  ModelGrid grid_;
  FrequencyMapping mapping_;
  std::unique_ptr<BandStore> store_;
  HalfPlaneSpectrum half_;
  // Each band's energy goes to the coast's side or the land's by the
  // direction it comes from (alpha1): a band whose waves travel away from
  // the coast comes from the land side.
  void weigh_sides(const SpectralSetView& set) {
    const BandSet& b = set.bands;
    const int n = set.band_count;
    for (int j = 1; j <= n; ++j) {
      // The band's width: half the distance between its neighbours, the
      // distance to its one neighbour at the ends.
      const double lower = j > 1 ? b.freq_hz[j - 1] : b.freq_hz[j];
      const double upper = j < n ? b.freq_hz[j + 1] : b.freq_hz[j];
      // Bands at 0.10, 0.11 and 0.13 Hz get widths 0.01, 0.015 and 0.02. A lone band has width 0
      // and so no energy to weigh.
      const double width = std::fabs(upper - lower) / (j > 1 && j < n ? 2.0 : 1.0);
      const double energy = static_cast<double>(b.energy_m2_hz[j]) * width;
      // Written as a negation so that a NaN energy is skipped too and cannot spoil the running
      // sums.
      if (!(energy > 0)) continue;
      total_energy_ += energy;
      const float grid = compass_to_grid_wind(b.alpha1_from_deg[j], settings_.grid_rotation_deg);
      // Exactly -90 counts as the land side; a NaN angle fails the test and leaves the band in the
      // total alone.
      if (grid <= -90.0f) land_energy_ += energy;
    }
  }

 public:
  OutputFindings findings() const override {
    OutputFindings f;
    // Land energy 0.3 of a total 1.2 gives 0.25, summed over the whole run; with no energy the
    // default of -1 stands and nothing is divided by zero.
    if (total_energy_ > 0) f.land_side_share = land_energy_ / total_energy_;
    return f;
  }

 private:
  double total_energy_ = 0, land_energy_ = 0;
  WaveRow dat_row_{};
  bool has_dat_row_ = false;
  TextSink table_file_, eng_file_, dat_file_;
  EngWriter eng_;
  SpectralTableWriter table_;
};

}  // namespace

std::unique_ptr<OutputSet> make_wave_parameter_output() {
  return std::make_unique<WaveParameterOutput>();
}

std::unique_ptr<OutputSet> make_full_plane_output() { return std::make_unique<FullPlaneOutput>(); }

std::unique_ptr<OutputSet> make_boundary_output(const BoundarySettings& settings) {
  return std::make_unique<BoundaryOutput>(settings);
}

}  // namespace buoyspec
