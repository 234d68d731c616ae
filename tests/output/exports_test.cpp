// The exports' wrapper: rows and sets paired into hours, the option's output
// set fed unchanged, the directions turned, one file per band layout; the
// exporters the table's factories make.
#include "output/exports.hpp"
#include "formats/stamps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fields/run_error.hpp"
#include "formats/angles.hpp"
#include "formats/output_files.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

// The option's output set: counts what reaches it.
struct Inner : OutputSet {
  int rows = 0, sets = 0, starts = 0, finishes = 0;
  bool distributions = false;
  WaveRow dat{1.5f, 9, 7, 250, 6, 240};
  TextSink* file(FileRole) override { return nullptr; }
  bool needs_distributions() const override { return distributions; }
  void start() override { ++starts; }
  void met_row(const MetRowView&) override { ++rows; }
  void spectral_set(const SpectralSetView& set) override {
    ++sets;
    dat.height_m = static_cast<float>(set.stamp % 100);
  }
  void finish() override { ++finishes; }
  const WaveRow* last_boundary_row() const override { return &dat; }
};

// What an exporter was handed, hour by hour.
struct Seen {
  std::int32_t stamp;
  bool row;
  bool set;
  int layout;  // -1: none
  float wind_speed, wind_from;
  float first_density;  // efth of band 1, direction 0; NaN without
  float boundary_height;  // NaN without
};

// The format of the test, with a file per layout.
constexpr ExportFormat kRecorded{.name = "recorded", .per_layout_files = true};

struct Recorder : HourExporter {
  std::vector<Seen>* seen;
  std::vector<ExportHour>* hours;
  Recorder(std::vector<Seen>* s, std::vector<ExportHour>* h)
      : HourExporter({&kRecorded, "run.nc"}), seen(s), hours(h) {}
  void start() override {}
  void hour(const ExportHour& h) override {
    seen->push_back({h.stamp, h.has_row, h.bands != nullptr, h.layout ? h.layout->index : -1,
                     h.wind_speed_ms, h.wind_from_deg, h.efth ? h.efth[0] : NAN,
                     h.boundary_row ? h.boundary_row->height_m : NAN});
    hours->push_back(h);
  }
  void finish() override {}
  void add_to(StagedCommit&) override {}
  void abandon() noexcept override {}
};

// Feeds rows and sets as the engine would: "R5" the row of hour 5, "S5" a
// set of hour 5 (of the 3-band layout unless "S5w", the 4-band one).
class Feed {
 public:
  explicit Feed(bool boundary = false, ExportRun run = {}) {
    auto inner = std::make_unique<Inner>();
    inner_ = inner.get();
    std::vector<std::unique_ptr<HourExporter>> exporters;
    exporters.push_back(std::make_unique<Recorder>(&seen, &hours));
    run.boundary_rows = boundary;
    run.has_position = true;
    outputs = make_export_output(std::move(inner), std::move(exporters), std::move(run));
    for (int b = 1; b <= kDirections; ++b)
      for (auto& d : spectra) d[static_cast<std::size_t>(b)] = static_cast<float>(b);
  }

  void run(const std::vector<std::string>& events) {
    outputs->start();
    for (const std::string& e : events) {
      const std::int32_t stamp = 19020600 + std::stoi(e.substr(1));
      if (e[0] == 'R') {
        const DateFields date{19, 2, 6, stamp % 100, 40};
        outputs->met_row({date, row, 41010, 4.0f, height_adjusted});
      } else {
        const bool wide = e.back() == 'w';
        bands.freq_hz[1] = 0.1f;
        bands.freq_hz[2] = 0.11f;
        bands.freq_hz[3] = 0.12f;
        bands.freq_hz[4] = 0.13f;
        const DateFields date{19, 2, 6, stamp % 100, 40};
        outputs->spectral_set({stamp, wide ? 4 : 3, bands, wind, date, &spectra, 41010, &outcomes});
      }
    }
    outputs->finish();
  }

  std::vector<std::string> summary() const {
    std::vector<std::string> out;
    for (const Seen& s : seen)
      out.push_back(std::to_string(s.stamp % 100) + (s.row ? "r" : "") + (s.set ? "s" : "") +
                    (s.layout >= 0 ? std::to_string(s.layout) : "-"));
    return out;
  }

  std::unique_ptr<OutputSet> outputs;
  Inner* inner_;
  std::vector<Seen> seen;
  std::vector<ExportHour> hours;  // their pointers only good during the run
  WaveRow row{1.9f, 9.1f, 7.1f, 29, 7.2f, 292};
  bool height_adjusted = false;
  Wind wind{7.2f, 292, 29};
  BandSet bands;
  SetSpectra spectra{};
  SetOutcomes outcomes{};
};

TEST(Exports, RowsAndSetsArePairedIntoHours) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    std::vector<std::string> hours;  // stamp, r: row, s: set, then the layout
  } cases[] = {
      {"row then set", {"R1", "S1", "R2", "S2"}, {"1rs0", "2rs0"}},
      {"a row without its set", {"R1", "S1", "R2", "R3", "S3"}, {"1rs0", "2r0", "3rs0"}},
      {"a set without its row", {"R1", "S1", "S2", "R3", "S3"}, {"1rs0", "2s0", "3rs0"}},
      {"a repeated completion", {"R1", "S1", "S1", "R2", "S2"}, {"1rs0", "2rs0"}},
      {"a row of an hour handed on", {"R1", "S1", "R1", "R2", "S2"}, {"1rs0", "2rs0"}},
      {"two rows of one hour", {"R1", "R1", "S1"}, {"1rs0"}},
      {"the last row, at the end", {"R1", "S1", "R2"}, {"1rs0", "2r0"}},
      // Hours before the first set wait for its frequency axis.
      {"rows before the first set", {"R1", "R2", "S3"}, {"1r0", "2r0", "3s0"}},
      {"no set at all", {"R1", "R2"}, {"1r-", "2r-"}},
      // A new layout gets the next index; an hour without a set goes with
      // the latest; a layout seen before gets its index back.
      {"layouts", {"R1", "S1", "R2", "S2w", "R3", "R4", "S4", "S5w"},
       {"1rs0", "2rs1", "3r1", "4rs0", "5s1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed feed;
    feed.run(c.events);
    EXPECT_EQ(feed.summary(), c.hours);
    // The option's set saw every call.
    int rows = 0, sets = 0;
    for (const std::string& e : c.events) (e[0] == 'R' ? rows : sets)++;
    EXPECT_EQ(feed.inner_->rows, rows);
    EXPECT_EQ(feed.inner_->sets, sets);
    EXPECT_EQ(feed.inner_->starts, 1);
    EXPECT_EQ(feed.inner_->finishes, 1);
  }
}

TEST(Exports, ALayoutChangeIsFoundOnce) {
  Feed feed;
  feed.run({"R1", "S1", "R2", "S2w", "R3", "S3", "R4", "S4w"});
  const OutputFindings f = feed.outputs->findings();
  ASSERT_EQ(f.layout_splits.size(), 1u);
  EXPECT_EQ(f.layout_splits[0].stamp, 19020602);
  EXPECT_EQ(f.layout_splits[0].from_bands, 3);
  EXPECT_EQ(f.layout_splits[0].to_bands, 4);
  EXPECT_EQ(f.layout_splits[0].files, std::vector<std::string>{"run-2.nc"});
  EXPECT_EQ(f.layout_changes, 3);
}

TEST(Exports, WhatAnHourCarries) {
  Feed present(/*boundary=*/true);
  present.row.wind_from_deg = 360;
  present.run({"R4", "S4"});
  ASSERT_EQ(present.seen.size(), 1u);
  // The directions turned: k = 0 (from the north) is circle bin 108, whose
  // value the fixture makes 108; per degree it is pi/180 of that.
  EXPECT_EQ(present.seen[0].first_density,
            static_cast<float>(108 * 3.14159265358979323846 / 180));
  EXPECT_EQ(present.seen[0].wind_speed, 7.2f);
  EXPECT_EQ(present.seen[0].wind_from, 360.0f);
  EXPECT_EQ(present.seen[0].boundary_height, 4.0f);  // the *.dat row of the set of hour 4

  Feed missing(/*boundary=*/true);
  missing.row.wind_speed_ms = kMissingValue;
  missing.row.wind_from_deg = kMissingDirection;
  missing.run({"R2", "S2", "S3", "R5"});
  ASSERT_EQ(missing.seen.size(), 3u);
  for (const Seen& s : missing.seen) {
    EXPECT_TRUE(std::isnan(s.wind_speed)) << s.stamp;  // never 99
    EXPECT_TRUE(std::isnan(s.wind_from)) << s.stamp;   // never 999
  }
  // A set without a row has its own boundary row; an hour without a set
  // has none, and no densities.
  EXPECT_EQ(missing.seen[1].boundary_height, 3.0f);
  EXPECT_TRUE(std::isnan(missing.seen[2].boundary_height));
  EXPECT_TRUE(std::isnan(missing.seen[2].first_density));
}

// The parameters are those of the exported spectrum, so every export asks
// for the distributions, whatever the option's set needs.
TEST(Exports, EveryHourWithASetCarriesItsDensities) {
  Feed feed;
  EXPECT_FALSE(feed.inner_->needs_distributions());
  EXPECT_TRUE(feed.outputs->needs_distributions());
  feed.run({"R1", "S1", "R2"});
  ASSERT_EQ(feed.seen.size(), 2u);
  EXPECT_FALSE(std::isnan(feed.seen[0].first_density));
  EXPECT_TRUE(std::isnan(feed.seen[1].first_density));
}

// Each hour's flags: its bands' (no direction with energy, a ratio outside
// 0..1, what the estimate did), a gap before it at the run's interval, its
// wind and where the station file says its spectrum came from.
TEST(Exports, TheFlagsOfEachHour) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    std::function<void(Feed&)> setup;
    ExportRun run;
    std::vector<QualityFlags> flags;  // of each hour handed on
    std::vector<QualityFlags> band_flags;  // of the last hour's three bands
  };
  const auto energetic = [](Feed& f) {
    for (int j = 1; j <= 3; ++j) {
      f.bands.energy_m2_hz[static_cast<std::size_t>(j)] = 1.0f;
      f.bands.r1[static_cast<std::size_t>(j)] = 0.5f;
      f.bands.r2[static_cast<std::size_t>(j)] = 0.3f;
    }
  };
  ExportRun sixth, sourced;
  sixth.interval_hours = 6;
  sourced.sources = ArchiveSources{};
  sourced.sources->spans = {
      {HourSource::Historical, stamp_epoch_hours(19020601), stamp_epoch_hours(19020602)},
      {HourSource::Realtime, stamp_epoch_hours(19020603), stamp_epoch_hours(19020603)}};
  const Case cases[] = {
      {"every band with its direction", {"R1", "S1"}, energetic, {}, {0}, {0, 0, 0}},
      {"a band without direction: r1 = r2 = 0, with energy",
       {"R1", "S1"},
       [&](Feed& f) {
         energetic(f);
         f.bands.r1[2] = f.bands.r2[2] = 0;
       },
       {},
       {kFlagNoDirection},
       {0, kFlagNoDirection, 0}},
      {"without energy it has nothing to direct",
       {"R1", "S1"},
       [&](Feed& f) {
         energetic(f);
         f.bands.r1[2] = f.bands.r2[2] = 0;
         f.bands.energy_m2_hz[2] = 0;
       },
       {},
       {0},
       {0, 0, 0}},
      {"one ratio of 0 is a direction",
       {"R1", "S1"},
       [&](Feed& f) {
         energetic(f);
         f.bands.r2[2] = 0;
       },
       {},
       {0},
       {0, 0, 0}},
      {"a ratio above 1, multipliers scaled, a fallback",
       {"R1", "S1"},
       [&](Feed& f) {
         energetic(f);
         f.bands.r1[1] = 1.2f;
         f.outcomes[1] = {Fallback::RatioOutOfRange, false};
         f.outcomes[3] = {Fallback::NotRealisable, true};
       },
       {},
       {kFlagRatioOutOfRange | kFlagFallbackRatio | kFlagFallbackNotRealisable |
        kFlagMultipliersScaled},
       {kFlagRatioOutOfRange | kFlagFallbackRatio, 0,
        kFlagFallbackNotRealisable | kFlagMultipliersScaled}},
      {"a gap of an hour", {"R1", "S1", "R2", "S2", "R4", "S4"}, energetic, {},
       {0, 0, kFlagGapBefore}, {0, 0, 0}},
      {"every sixth hour: 0, 6 and 18",
       {"R0", "S0", "R6", "S6", "R18", "S18"},
       energetic,
       sixth,
       {0, 0, kFlagGapBefore},
       {0, 0, 0}},
      {"an hour without a set is no gap", {"R1", "S1", "R2", "R3", "S3"}, energetic, {}, {0, 0, 0},
       {0, 0, 0}},
      {"the wind missing, or reduced from an adjusted height",
       {"R1", "S1"},
       [&](Feed& f) {
         energetic(f);
         f.height_adjusted = true;
       },
       {},
       {kFlagWindHeightAdjusted},
       {0, 0, 0}},
      {"no wind: its height means nothing",
       {"R1", "S1", "S2"},
       [&](Feed& f) {
         energetic(f);
         f.height_adjusted = true;
         f.row.wind_speed_ms = kMissingValue;
       },
       {},
       {kFlagWindUnknown, kFlagWindUnknown},
       {0, 0, 0}},
      {"the sources of the station file",
       {"R1", "S1", "R3", "S3", "R4", "S4"},
       energetic,
       sourced,
       {kFlagSourceHistorical, kFlagSourceRealtime | kFlagGapBefore, 0},
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed feed(false, c.run);
    c.setup(feed);
    feed.run(c.events);
    std::vector<QualityFlags> flags;
    for (const ExportHour& h : feed.hours) flags.push_back(h.flags);
    EXPECT_EQ(flags, c.flags);
    ASSERT_NE(feed.hours.back().band_flags, nullptr);  // the last hour's, still held
    EXPECT_EQ(std::vector<QualityFlags>(feed.hours.back().band_flags,
                                        feed.hours.back().band_flags + 3),
              c.band_flags);
    const OutputFindings f = feed.outputs->findings();
    EXPECT_EQ(f.quality.hours(), static_cast<long>(c.flags.size()));
    for (const QualityFlag& q : kQualityFlags) {
      long n = 0;
      for (QualityFlags h : c.flags) n += (h & q.mask) != 0;
      EXPECT_EQ(f.quality.count(q.mask), n) << q.name;
    }
  }
}

TEST(Exports, DirectionsAgreeWithTheTwoDimensionalFile) {
  // Value m of a 2-D band is the bearing 2.5 m the waves travel to; they
  // come from 180 degrees further round.
  for (int k = 0; k < kDirections; ++k) {
    const int m = bearing_index(circle_bin_of_direction(k));
    const float from = std::fmod(full_plane_bearing_deg(m) + 180.0f, 360.0f);
    EXPECT_EQ(from, export_direction_deg(k)) << k;
  }
  struct Case {
    int k, bin;
  } cases[] = {{0, 108}, {36, 72}, {72, 36}, {107, 1}, {108, 144}, {143, 109}};
  for (const Case& c : cases) EXPECT_EQ(circle_bin_of_direction(c.k), c.bin) << c.k;
}

TEST(Exports, FileNamesAndTimes) {
  struct Name {
    const char* path;
    int index;
    const char* file;
  } names[] = {
      {"run.nc", 0, "run.nc"},          {"run.nc", 1, "run-2.nc"},
      {"run.nc", 2, "run-3.nc"},        {"out/a.b.sp2", 1, "out/a.b-2.sp2"},
      {"dir.x/noext", 1, "dir.x/noext-2"}, {"/abs/41010_19.02.nc", 1, "/abs/41010_19.02-2.nc"},
  };
  for (const Name& n : names) EXPECT_EQ(layout_file_path(n.path, n.index), n.file) << n.path;

  struct Time {
    std::int32_t stamp;
    std::int64_t seconds;
  } times[] = {
      {70010100, 0},
      {19020601, 1549414800},
      {22923, 951865200},       // 2000-02-29 23:00
      {49123123, 2524604400},   // 2049-12-31 23:00
      {50010100, -631152000},   // 1950-01-01
  };
  for (const Time& t : times) EXPECT_EQ(stamp_epoch_seconds(t.stamp), t.seconds) << t.stamp;
}

// Two hours of two band layouts (3 bands, then 4) through the exports of
// `settings`.
OutputFindings run_two_layouts(OutputSet& outputs) {
  BandSet bands;
  for (int j = 1; j <= 4; ++j) {
    bands.freq_hz[static_cast<std::size_t>(j)] = 0.05f + 0.01f * static_cast<float>(j);
    bands.energy_m2_hz[static_cast<std::size_t>(j)] = 1.0f;
  }
  SetSpectra spectra{};
  for (auto& band : spectra) band.fill(0.5f);
  const WaveRow row{1.9f, 9.1f, 7.1f, 29, 7.2f, 292};
  const Wind wind{7.2f, 292, 29};
  outputs.start();
  for (int hour = 1; hour <= 2; ++hour) {
    const DateFields date{19, 2, 6, hour, 0};
    outputs.met_row({date, row, 41010, 4.0f});
    outputs.spectral_set({stamp_of(date), hour == 1 ? 3 : 4, bands, wind, date, &spectra, 41010});
  }
  outputs.finish();
  outputs.commit();
  return outputs.findings();
}

std::set<std::string> files_in(const std::filesystem::path& dir) {
  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files.insert(e.path().filename().string());
  return files;
}

// The table's factories, each through the wrapper: an exporter that writes the file of its request (and
// FILE-2 for the second layout where its row says so), asks for the
// densities, and is named in the findings as its row says.
TEST(ExportFormats, EachFactoryWritesTheFilesOfItsRequest) {
  for (const ExportFormat& f : export_formats()) {
    SCOPED_TRACE(std::string(f.name));
    const testing::Scratch dir;
    const std::string path = (dir / ("x" + std::string(f.extension))).string();
    ExportSettings settings;
    settings.requests = {{&f, path}};
    settings.tool_version = "test";
    const std::unique_ptr<OutputSet> outputs =
        make_export_output(std::make_unique<Inner>(), settings);
    EXPECT_TRUE(outputs->needs_distributions());
    const OutputFindings findings = run_two_layouts(*outputs);

    std::set<std::string> expected = {"x" + std::string(f.extension)};
    std::vector<std::string> split_files;
    if (f.per_layout_files) {
      expected.insert("x-2" + std::string(f.extension));
      split_files.push_back(layout_file_path(path, 1));
    }
    EXPECT_EQ(files_in(dir.path()), expected);  // and no temporary file left
    ASSERT_EQ(findings.layout_splits.size(), 1u);
    EXPECT_EQ(findings.layout_splits[0].files, split_files);
    // The run has no position.
    if (f.without_position == nullptr) {
      EXPECT_TRUE(findings.without_position.empty());
    } else {
      ASSERT_EQ(findings.without_position.size(), 1u);
      EXPECT_EQ(findings.without_position[0].title, f.title);
      EXPECT_EQ(findings.without_position[0].path, path);
      EXPECT_EQ(findings.without_position[0].instead, f.without_position);
    }
  }
}

// A file the exporter cannot create is named with its format in the message.
TEST(ExportFormats, AFailureNamesTheFileAndItsFormat) {
  for (const ExportFormat& f : export_formats()) {
    SCOPED_TRACE(std::string(f.name));
    const testing::Scratch dir;
    const std::string path = (dir / "missing" / ("x" + std::string(f.extension))).string();
    ExportSettings settings;
    settings.requests = {{&f, path}};
    const std::unique_ptr<OutputSet> outputs =
        make_export_output(std::make_unique<Inner>(), settings);
    try {
      outputs->start();
      ADD_FAILURE() << "started";
    } catch (const RunError& e) {
      EXPECT_NE(std::string(e.what()).find("export file " + path + " (" + std::string(f.name) + ")"),
                std::string::npos)
          << e.what();
    }
    outputs->abandon();
  }
}

}  // namespace
}  // namespace buoyspec
