/*
 * Turns the exported hours into NetCDF files, keeping spectra and per-hour values on separate
 * paths. NetcdfExporter hands an hour to the NetcdfFile of its layout, whose first hour creates
 * the file and settles its header and band count. Spectra then go out as compressed chunks in
 * blocks, while the other values pile up in vectors that share one index, the running hour count.
 * finish() has to follow the last hour: it flushes the remaining chunks, writes the vectors in one
 * go and adds the attributes that depend on totals.
 */
#include "output/netcdf_export.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>

#include "formats/netcdf_export_names.hpp"
#include "output/netcdf_dataset.hpp"
#include "output/per_layout_files.hpp"
#include "output/shuffled_chunks.hpp"
#include "spectrum/quality_flags.hpp"

namespace buoyspec {
namespace {

namespace names = netcdf_export;

// The time series are chunked this many hours a chunk.
constexpr std::size_t kBlockHours = 1024;

// Infinities become the fill value as well as NaN, so a reader has a single mark for a missing
// number.
float or_fill(float v) { return std::isfinite(v) ? v : kNetcdfFloatFill; }

// The per-hour series besides time, in the order of their definitions.
enum Series { Wspd, Wdir, Hs, Tp, Tm01, Tm02, Dm, Dp, Dspr, kSeriesCount };

// Indexed by Series, so the order here has to follow the enum: hour() files values by enumerator
// and define() names the variables by position. An entry left out would be a null pointer, which
// define() dereferences.
constexpr std::array<const NetcdfVariableName*, kSeriesCount> kSeries = {
    &names::kWspd, &names::kWdir, &names::kHs, &names::kTp,  &names::kTm01,
    &names::kTm02, &names::kDm,   &names::kDp, &names::kDspr};

constexpr NetcdfText kTimeTexts[] = {{"calendar", "standard"}, {"axis", "T"}};
// CF's link from a data variable to the scalar lat and lon variables. The text has to spell their
// names as they are defined in the file.
constexpr NetcdfText kOnTheBuoy[] = {{"coordinates", "lat lon"}};

// The split's series, with --partitions split or both.
enum SplitSeries {
  // This order is used three times: here, in kSplitSeries and in the list of values in
  // split_hour(). A new series has to go into the same place in each, or values land under another
  // variable's name.
  Fsep, HsSea, TpSea, Tm01Sea, DmSea, DsprSea, HsSwell, TpSwell, Tm01Swell, DmSwell, DsprSwell,
  kSplitCount
};
constexpr std::array<const NetcdfVariableName*, kSplitCount> kSplitSeries = {
    &names::kFsep,   &names::kHsSea,    &names::kTpSea,   &names::kTm01Sea,
    &names::kDmSea,  &names::kDsprSea,  &names::kHsSwell, &names::kTpSwell,
    &names::kTm01Swell, &names::kDmSwell, &names::kDsprSwell};
// The partitions' values on (time, part), with --partitions watershed or both.
enum PartSeries { PartHs, PartTp, PartDp, PartDm, PartDspr, kPartCount };
// Same order as PartSeries; partition_hour() writes by enumerator and define_partitions() names by
// position.
constexpr std::array<const NetcdfVariableName*, kPartCount> kPartSeries = {
    &names::kPartHs, &names::kPartTp, &names::kPartDp, &names::kPartDm, &names::kPartDspr};

// The flags of `band_only` rows or all, as CF's flag_masks, flag_meanings
// and a comment of "word: meaning" sentences; CDIP's rows only `with_cdip`.
struct FlagTexts {
  std::vector<QualityFlags> masks;
  std::string meanings, comment;
};
// One pass over the flag table fills the masks and the words together, since CF pairs flag_masks
// with flag_meanings by position. Filtering a row out of one list alone would shift the meaning of
// those after it.
FlagTexts flag_texts(bool band_only, bool with_cdip) {
  FlagTexts t;
  for (const QualityFlag& f : kQualityFlags) {
    if (band_only && !f.band) continue;
    // Compares the masks as numbers, so CDIP's flags have to be the highest bits of the table: a
    // flag of another origin at or above kFirstCdipFlag would be dropped too.
    if (!with_cdip && f.mask >= kFirstCdipFlag) continue;
    t.masks.push_back(f.mask);
    // The words are separated by blanks, as CF wants them, so a flag's name must not contain one.
    t.meanings += (t.meanings.empty() ? "" : " ") + std::string(f.name);
    t.comment += (t.comment.empty() ? "" : "; ") + std::string(f.name) + ": " + std::string(f.meaning);
  }
  return t;
}

// The realtime files' rounding, for the history of a file that has such
// hours.
constexpr const char* kRealtimeRounding =
    " came from NDBC's realtime files, which round each hour's densities to 1/100 of its peak and "
    "its directions to 4 degrees: against NDBC's own summary their Hs and Tm02 come out low, by "
    "about 0.02 m and 0.13 s";

// One output file. hour() may be called any number of times, then finish() once. The per-hour
// vectors grow by the same number of hours on each call, because write_series() writes them with
// the shared count hours_.
class NetcdfFile {
 public:
  // Keeps a reference to the settings, which therefore have to outlive the file. Nothing is
  // created yet: that waits for the first hour, or for finish().
  NetcdfFile(const std::string& path, std::string what, const ExportSettings& settings)
      : data_(path, std::move(what)), settings_(settings) {}

  void stage() { data_.stage(); }

  void hour(const ExportHour& h) {
    // The first hour alone decides the band layout and the station in the title; later hours are
    // taken to belong to the same ones.
    if (!data_.is_created()) define(h.layout, &h.station);
    times_.push_back(static_cast<double>(h.time_s));
    series_[Wspd].push_back(or_fill(h.wind_speed_ms));
    series_[Wdir].push_back(or_fill(h.wind_from_deg));
    series_[Hs].push_back(or_fill(h.params.hs_m));
    series_[Tp].push_back(or_fill(h.params.peak_period_s));
    series_[Tm01].push_back(or_fill(h.params.tm01_s));
    series_[Tm02].push_back(or_fill(h.params.tm02_s));
    series_[Dm].push_back(or_fill(h.params.mean_from_deg));
    series_[Dp].push_back(or_fill(h.params.peak_from_deg));
    series_[Dspr].push_back(or_fill(h.params.spread_deg));
    quality_.push_back(static_cast<std::int32_t>(h.flags));
    // Filled even when the file has no source flag variables, which keeps the vectors in step with
    // the hours; write_series() decides whether they are written.
    source_flags_[0].push_back(h.source_flags ? static_cast<std::int16_t>(h.source_flags->primary)
                                              : kNetcdfShortFill);
    // A negative secondary flag means there is none, so it becomes the fill value while the
    // primary flag is still kept.
    source_flags_[1].push_back(h.source_flags && h.source_flags->secondary >= 0
                                   ? static_cast<std::int16_t>(h.source_flags->secondary)
                                   : kNetcdfShortFill);
    // Both calls use hours_ as the index of the current hour, or append beside it, so they have to
    // come before hours_ goes up at the end.
    if (settings_.partitions.split) split_hour(h.sea_swell);
    if (settings_.partitions.watershed) partition_hour(h.partitions);
    // A height is known only where it carried a wind: a 'B' line without
    // wind holds the default height the importer writes.
    if (h.has_row && !std::isnan(h.wind_speed_ms)) note_anemometer(h.anemometer_height_m);
    if (h.source == HourSource::Realtime) ++realtime_hours_;
    // Every hour of a file has its layout's bands: an hour without flags
    // keeps the fill value, as one never written.
    band_flags_.resize(band_flags_.size() + bands_, kNetcdfShortFill);
    if (h.band_flags != nullptr && h.band_count > 0) {
      // Taken after the resize, which may move the storage. With 47 bands and hours_ at 2, the row
      // starts at element 94 of the 141 now there. The loop relies on band_count being no larger
      // than bands_.
      std::int16_t* row = band_flags_.data() + hours_ * bands_;
      for (int j = 0; j < h.band_count; ++j)
        row[j] = static_cast<std::int16_t>(h.band_flags[static_cast<std::size_t>(j)]);
      any_band_flags_ = true;
    }
    // An hour without a spectrum adds no chunk, but still uses up its index, so the spectra after
    // it stay in line with time. chunks_ exists only if the first hour's layout had bands, which
    // an hour with a spectrum therefore requires.
    if (h.efth != nullptr && h.band_count > 0)
      chunks_->add(hours_, h.efth, [this](std::span<const CompressedChunk> c) { write_chunks(c); });
    ++hours_;
  }

  // The order matters: the chunks are flushed and closed before the library writes the series, and
  // the attributes that need the final counts come last, in a second round of definitions.
  void finish() {
    // A file that had no hour still gets a complete header, with no bands and a general title.
    if (!data_.is_created()) define(nullptr, nullptr);
    if (chunks_) {
      // Hands over the spectra still waiting in the last block; without it the final hours of efth
      // would be missing from the file.
      chunks_->flush([this](std::span<const CompressedChunk> c) { write_chunks(c); });
      data_.close_chunks();
    }
    write_series();
    // Goes back to defining, because these attributes sum up the whole run and were unknown when
    // define() wrote the header.
    data_.redefine();
    if (!anemometer_heights_.empty())
      data_.float_attribute(NetcdfDataset::kGlobal, "anemometer_height_m", anemometer_heights_);
    if (settings_.partitions.split) {
      std::string how;
      // Starts at 1 to leave out the hours counted under value 0. A source that found no hour is
      // listed too, with \"0 hours\".
      for (std::size_t s = 1; s < found_by_.size(); ++s)
        how += (how.empty() ? "" : ", ") +
               std::string(separation_source_name(static_cast<SeparationSource>(s))) + ": " +
               std::to_string(found_by_[s]) + " hours";
      data_.text_attribute(split_vars_[Fsep], "how_found",
                           how + " (ndbc: NDBC's own, from the input; steepness: 0.75 of the "
                                 "frequency of the steepest part of the spectrum; wind_floor: "
                                 "0.9 * 1.25 / wspd above that)");
    }
    // The count is the start of the sentence in kRealtimeRounding, which is why that text begins
    // with a blank: 1 gives \"1 hour came from\", 12 gives \"12 hours came from\". Without such
    // hours there is no history attribute.
    if (realtime_hours_ > 0)
      data_.text_attribute(NetcdfDataset::kGlobal, "history",
                           std::to_string(realtime_hours_) +
                               (realtime_hours_ == 1 ? " hour" : " hours") + kRealtimeRounding);
    data_.end_definitions();
    data_.finish();
  }

  void add_to(StagedCommit& files) { data_.add_to(files); }
  void abandon() noexcept { data_.abandon(); }

 private:
  // The file's header, from its first hour (`station` null: the file has no
  // hour).
  void define(const BandLayout* layout, const std::int32_t* station) {
    // Runs once per file. Dimensions have to exist before the variables that use them, and values
    // can be put only after the definitions have ended, so the method goes in that order.
    data_.create();
    const std::size_t bands = layout ? static_cast<std::size_t>(layout->band_count) : 0;
    const int time_dim = data_.define_dimension(names::kTimeDimension, NetcdfDataset::kUnlimited);
    // A length of 0 would make a fixed dimension unlimited: a run without
    // sets says so by an unlimited, empty freq.
    const int freq_dim = data_.define_dimension(names::kFreqDimension, bands);
    const int dir_dim = data_.define_dimension(names::kDirDimension, kDirections);
    const std::span<const int> over_time(&time_dim, 1);

    // 2500 hours, for example, take three chunks of 1024 in each such series, the last partly
    // used.
    const std::size_t series_chunk[1] = {kBlockHours};
    const int level = settings_.netcdf_deflate_level;
    time_ = data_.define_variable({.names = names::kTime,
                                   .type = NetcdfType::Double,
                                   .dims = over_time,
                                   .texts = kTimeTexts,
                                   .chunks = series_chunk,
                                   .deflate_level = level});
    freq_ = data_.define_variable({.names = names::kFreq, .dims = std::span(&freq_dim, 1)});
    dir_ = data_.define_variable({.names = names::kDir, .dims = std::span(&dir_dim, 1)});

    const int efth_dims[3] = {time_dim, freq_dim, dir_dim};
    // One hour per chunk lets a compressed spectrum be written by itself: with 47 bands a chunk
    // holds 47 * 144 = 6768 values. Without bands the length is 1, since the library accepts no
    // chunk length of 0.
    const std::size_t efth_chunk[3] = {1, bands > 0 ? bands : 1, kDirections};
    efth_ = data_.define_variable({.names = names::kEfth,
                                   .dims = efth_dims,
                                   .filled = true,
                                   .texts = kOnTheBuoy,
                                   .chunks = efth_chunk,
                                   .deflate_level = level});

    // No dimensions are given, so these three are scalars. They keep the fill value unless the
    // settings have a position or a depth.
    lat_ = data_.define_variable({.names = names::kLat, .filled = true});
    lon_ = data_.define_variable({.names = names::kLon, .filled = true});
    dpt_ = data_.define_variable({.names = names::kDpt, .filled = true});

    for (int s = 0; s < kSeriesCount; ++s)
      series_vars_[static_cast<std::size_t>(s)] =
          data_.define_variable({.names = *kSeries[static_cast<std::size_t>(s)],
                                 .dims = over_time,
                                 .filled = true,
                                 .texts = kOnTheBuoy,
                                 .chunks = series_chunk,
                                 .deflate_level = level});

    // CDIP's flags are described only in files that can contain them, by what the station file
    // says of the archive's origin.
    const bool cdip = from_cdip();
    const FlagTexts hour_flags = flag_texts(false, cdip), band_flags = flag_texts(true, cdip);
    quality_var_ = data_.define_variable({.names = names::kQuality,
                                          .type = NetcdfType::Int,
                                          .dims = over_time,
                                          .texts = kOnTheBuoy,
                                          .chunks = series_chunk,
                                          .deflate_level = level});
    // Widened to the type of the quality variable, as CF asks that flag_masks have the type of the
    // variable they describe.
    std::vector<std::int32_t> masks(hour_flags.masks.begin(), hour_flags.masks.end());
    data_.int_attribute(quality_var_, "flag_masks", masks);
    data_.text_attribute(quality_var_, "flag_meanings", hour_flags.meanings);
    data_.text_attribute(quality_var_, "comment", hour_flags.comment);
    const int band_dims[2] = {time_dim, freq_dim};
    const std::size_t band_chunk[2] = {kBlockHours, bands > 0 ? bands : 1};
    band_quality_ = data_.define_variable({.names = names::kBandQuality,
                                           .type = NetcdfType::Short,
                                           .dims = band_dims,
                                           .filled = true,
                                           .texts = kOnTheBuoy,
                                           .chunks = band_chunk,
                                           .deflate_level = level});
    std::vector<std::int16_t> band_masks;
    // band_quality is a short, so the masks of the band flags have to fit into 16 bits; hour()
    // narrows the stored flags in the same way.
    for (QualityFlags m : band_flags.masks) band_masks.push_back(static_cast<std::int16_t>(m));
    data_.short_attribute(band_quality_, "flag_masks", band_masks);
    data_.text_attribute(band_quality_, "flag_meanings", band_flags.meanings);
    data_.text_attribute(band_quality_, "comment", band_flags.comment);
    // Without flagged hours the two variables are not defined and their ids stay -1, which
    // write_series() tests.
    if (settings_.sources && !settings_.sources->flagged.empty()) {
      for (int k = 0; k < 2; ++k)
        source_flag_vars_[static_cast<std::size_t>(k)] = data_.define_variable(
            {.names = k == 0 ? names::kSourceFlagPrimary : names::kSourceFlagSecondary,
             .type = NetcdfType::Short,
             .dims = over_time,
             .filled = true,
             .texts = kOnTheBuoy,
             .chunks = series_chunk});
      data_.text_attribute(source_flag_vars_[0], "comment",
                           "CDIP's primary flag (3 questionable, 4 bad, 9 missing) of the hours "
                           "the importer kept with --keep-flagged");
      data_.text_attribute(source_flag_vars_[1], "comment",
                           "CDIP's secondary flag, the reason for the primary one");
    }

    if (settings_.partitions.split) define_split(over_time, series_chunk);
    if (settings_.partitions.watershed) define_partitions(time_dim, over_time, series_chunk);

    const int global = NetcdfDataset::kGlobal;
    data_.text_attribute(global, "Conventions", "CF-1.8");
    if (station != nullptr) {
      char station_text[16];
      // Pads with zeros to five digits, so 42 becomes 00042. The buffer has room for the longest
      // 32-bit number with its sign.
      std::snprintf(station_text, sizeof station_text, "%05d", static_cast<int>(*station));
      data_.text_attribute(global, "title",
                           "Directional wave spectra at NDBC station " + std::string(station_text));
      data_.text_attribute(global, "station", station_text);
    } else {
      data_.text_attribute(global, "title", "Directional wave spectra at an NDBC station");
    }
    data_.text_attribute(global, "source", "buoyspec " + settings_.tool_version);
    data_.text_attribute(global, "archive_file", settings_.archive_path);
    if (settings_.sources && !settings_.sources->inputs.empty()) {
      std::string files;
      for (const SourceFile& f : settings_.sources->inputs)
        files += (files.empty() ? "" : ", ") + f.name + " (" + std::string(hour_source_name(f.source)) + ")";
      data_.text_attribute(global, "source_files", files);
    }
    data_.text_attribute(global, "estimator", settings_.estimator);
    data_.text_attribute(global, "command_line", settings_.command_line);
    data_.text_attribute(global, "directions",
                         "dir is where the waves come from, clockwise from north; efth(dir) is the "
                         "estimate's density at the circle angle 270 - dir (where the waves travel, "
                         "counter-clockwise from east), divided by 180/pi");
    // Ends the header; the coordinate values below are data and can be put only from here on.
    data_.end_definitions();

    // Without bands freq stays empty, and layout may be null, so it must not be read.
    if (bands > 0) {
      const std::size_t start = 0, count = bands;
      data_.put(freq_, std::span(&start, 1), std::span(&count, 1), layout->freq_hz.data());
    }
    std::array<float, kDirections> dirs{};
    for (int k = 0; k < kDirections; ++k) dirs[static_cast<std::size_t>(k)] = export_direction_deg(k);
    data_.put(dir_, dirs.data());
    if (settings_.position) {
      const float lat = static_cast<float>(settings_.position->latitude_deg);
      const float lon = static_cast<float>(settings_.position->longitude_deg);
      data_.put(lat_, &lat);
      data_.put(lon_, &lon);
    }
    if (settings_.depth_m) data_.put(dpt_, &*settings_.depth_m);
    // From here on hour() sizes its rows of band flags by this count and write_chunks() its
    // extent.
    bands_ = bands;
    if (bands > 0) {
      // The spectra are compressed here, off the library's lock, and go
      // into the file as the chunks of efth.
      data_.open_chunks(efth_);
      // The size of one chunk in values. It has to equal the product of efth_chunk above, because
      // the bytes are written as they are, past the library's own compression.
      chunks_.emplace(bands * kDirections, level, settings_.worker_threads);
    }
  }

  // A block of efth's chunks, one hour each; efth reaches to the last.
  void write_chunks(std::span<const CompressedChunk> compressed) {
    // The two vectors are members so that clearing them keeps their storage for the next block.
    chunk_offsets_.clear();
    // A chunk is found by the position of its first value: the hour's index in time, then 0 in
    // freq and dir, as a chunk spans both completely.
    for (const CompressedChunk& c : compressed) chunk_offsets_.push_back({c.index, 0, 0});
    written_chunks_.clear();
    for (std::size_t i = 0; i < compressed.size(); ++i)
      written_chunks_.push_back({chunk_offsets_[i], compressed[i].bytes});
    // Takes the last chunk to have the highest index and the block not to be empty. Chunks for
    // hours 5 and 7 give a time length of 8, with hour 6 left without a chunk.
    const std::size_t extent[3] = {compressed.back().index + 1, bands_, kDirections};
    data_.write_chunks(extent, written_chunks_);
  }

  void define_split(std::span<const int> over_time, std::span<const std::size_t> chunk) {
    for (int s = 0; s < kSplitCount; ++s)
      split_vars_[static_cast<std::size_t>(s)] =
          data_.define_variable({.names = *kSplitSeries[static_cast<std::size_t>(s)],
                                 .dims = over_time,
                                 .filled = true,
                                 .texts = kOnTheBuoy,
                                 .chunks = chunk});
    // Only the name is stored, so the variable it refers to can be defined afterwards.
    data_.text_attribute(split_vars_[Fsep], "ancillary_variables", names::kFsepSource.name);
    fsep_source_var_ = data_.define_variable({.names = names::kFsepSource,
                                              .type = NetcdfType::Short,
                                              .dims = over_time,
                                              .filled = true,
                                              .texts = kOnTheBuoy,
                                              .chunks = chunk});
    // In the order of the words in flag_meanings: Input goes with ndbc. The numbers come from the
    // enum, as do those split_hour() stores, so the two agree if the enum is renumbered.
    const std::int16_t values[] = {static_cast<std::int16_t>(SeparationSource::Input),
                                   static_cast<std::int16_t>(SeparationSource::Steepness),
                                   static_cast<std::int16_t>(SeparationSource::WindFloor)};
    data_.short_attribute(fsep_source_var_, "flag_values", values);
    data_.text_attribute(fsep_source_var_, "flag_meanings", "ndbc steepness wind_floor");
  }

  void define_partitions(int time_dim, std::span<const int> over_time,
                         std::span<const std::size_t> chunk) {
    // Fixed for the whole file and used as the row length in partition_hour(). It has to be above
    // 0, as a length of 0 would make the dimension unlimited.
    parts_ = static_cast<std::size_t>(settings_.partitions.max_partitions);
    const int part_dim = data_.define_dimension(names::kPartDimension, parts_);
    const int dims[2] = {time_dim, part_dim};
    const std::size_t chunks[2] = {kBlockHours, parts_};
    for (int s = 0; s < kPartCount; ++s) {
      part_vars_[static_cast<std::size_t>(s)] =
          data_.define_variable({.names = *kPartSeries[static_cast<std::size_t>(s)],
                                 .dims = dims,
                                 .filled = true,
                                 .texts = kOnTheBuoy,
                                 .chunks = chunks});
    }
    part_class_var_ = data_.define_variable({.names = names::kPartClass,
                                             .type = NetcdfType::Short,
                                             .dims = dims,
                                             .filled = true,
                                             .texts = kOnTheBuoy,
                                             .chunks = chunks});
    // Unknown is not listed, since partition_hour() stores it as the fill value.
    const std::int16_t values[] = {static_cast<std::int16_t>(PartitionClass::Swell),
                                   static_cast<std::int16_t>(PartitionClass::WindSea)};
    data_.short_attribute(part_class_var_, "flag_values", values);
    data_.text_attribute(part_class_var_, "flag_meanings", "swell wind_sea");
    rest_var_ = data_.define_variable({.names = names::kPartRestHs,
                                       .dims = over_time,
                                       .filled = true,
                                       .texts = kOnTheBuoy,
                                       .chunks = chunk});
  }

  // Adds one entry to each split series even if the hour has no split: a null pointer is replaced
  // by a default SeaSwell, so the series stay as long as time.
  void split_hour(const SeaSwell* s) {
    const SeaSwell none;
    const SeaSwell& v = s != nullptr ? *s : none;
    // Listed in the order of SplitSeries, which the loop below relies on.
    const std::array<float, kSplitCount> values = {
        v.separation.freq_hz, v.sea.hs_m,        v.sea.peak_period_s, v.sea.tm01_s,
        v.sea.mean_from_deg,  v.sea.spread_deg,  v.swell.hs_m,        v.swell.peak_period_s,
        v.swell.tm01_s,       v.swell.mean_from_deg, v.swell.spread_deg};
    for (int i = 0; i < kSplitCount; ++i)
      split_[static_cast<std::size_t>(i)].push_back(or_fill(values[static_cast<std::size_t>(i)]));
    fsep_source_.push_back(v.separation.source == SeparationSource::None
                               ? kNetcdfShortFill
                               : static_cast<std::int16_t>(v.separation.source));
    // Hours without a separation are counted as well, under None. The value of the source is the
    // index, so a new source needs a larger found_by_.
    ++found_by_[static_cast<std::size_t>(v.separation.source)];
  }

  void partition_hour(const HourPartitions* p) {
    // Partitions beyond the part dimension are not written: with count 7 and parts_ 5, the first
    // five are kept. A null pointer gives 0, and the whole row becomes fill.
    const int count = p != nullptr ? std::min(p->count, static_cast<int>(parts_)) : 0;
    // Makes room for this hour's row first; the loop then writes by index instead of appending.
    for (auto& v : part_values_) v.resize(v.size() + parts_, kNetcdfFloatFill);
    part_class_.resize(part_class_.size() + parts_, kNetcdfShortFill);
    for (std::size_t i = 0; i < parts_; ++i) {
      // The part varies fastest, as the dimensions (time, part) demand: hour 3, part 2 with parts_
      // 5 is element 17.
      const std::size_t at = hours_ * parts_ + i;
      const bool kept = static_cast<int>(i) < count;
      const BuoyParameters none;
      // The pointer is read only for kept parts, so p may be null here.
      const BuoyParameters& q = kept ? p->parts[i].params : none;
      part_values_[PartHs][at] = or_fill(q.hs_m);
      part_values_[PartTp][at] = or_fill(q.peak_period_s);
      part_values_[PartDp][at] = or_fill(q.peak_from_deg);
      part_values_[PartDm][at] = or_fill(q.mean_from_deg);
      part_values_[PartDspr][at] = or_fill(q.spread_deg);
      part_class_[at] = kept && p->parts[i].kind != PartitionClass::Unknown
                            ? static_cast<std::int16_t>(p->parts[i].kind)
                            : kNetcdfShortFill;
    }
    rest_.push_back(or_fill(p != nullptr ? p->rest_hs_m : NAN));
  }

  // Whether the archive's hours came from CDIP's files, by the station file.
  bool from_cdip() const {
    // Without the station file's data the origin is unknown and counts as not CDIP.
    if (!settings_.sources) return false;
    for (const SourceFile& f : settings_.sources->inputs)
      if (f.source == HourSource::Cdip) return true;
    for (const SourceSpan& s : settings_.sources->spans)
      if (s.source == HourSource::Cdip) return true;
    // Flagged hours alone are enough, as the flags kept there are CDIP's.
    return !settings_.sources->flagged.empty();
  }

  // The series of every hour, and the bands' flags where an hour had them.
  void write_series() {
    // With no hours the vectors are empty and time keeps its length of 0.
    if (hours_ == 0) return;
    const std::size_t start = 0;
    // One start and count serve all the series over time, which is right only as long as each
    // vector has hours_ entries.
    const std::span<const std::size_t> at(&start, 1), count(&hours_, 1);
    data_.put(time_, at, count, times_.data());
    for (int s = 0; s < kSeriesCount; ++s)
      data_.put(series_vars_[static_cast<std::size_t>(s)], at, count,
                series_[static_cast<std::size_t>(s)].data());
    data_.put(quality_var_, at, count, quality_.data());
    if (settings_.partitions.split) {
      for (int s = 0; s < kSplitCount; ++s)
        data_.put(split_vars_[static_cast<std::size_t>(s)], at, count,
                  split_[static_cast<std::size_t>(s)].data());
      data_.put(fsep_source_var_, at, count, fsep_source_.data());
    }
    if (settings_.partitions.watershed) {
      const std::size_t start2[2] = {0, 0}, count2[2] = {hours_, parts_};
      for (int s = 0; s < kPartCount; ++s)
        data_.put(part_vars_[static_cast<std::size_t>(s)], start2, count2,
                  part_values_[static_cast<std::size_t>(s)].data());
      data_.put(part_class_var_, start2, count2, part_class_.data());
      data_.put(rest_var_, at, count, rest_.data());
    }
    // An id of -1 means define() left the variable out, and the values gathered for it are
    // dropped.
    for (std::size_t k = 0; k < 2; ++k)
      if (source_flag_vars_[k] >= 0) data_.put(source_flag_vars_[k], at, count, source_flags_[k].data());
    // If no hour brought band flags, the rows would be nothing but fill, so band_quality is left
    // unwritten and reads the same.
    if (any_band_flags_) {
      const std::size_t band_start[2] = {0, 0}, band_count[2] = {hours_, bands_};
      data_.put(band_quality_, band_start, band_count, band_flags_.data());
    }
  }

  // Compares the heights exactly, so 4.0 and 4.1 count as two. The search is linear, which suits
  // the few heights a station has.
  void note_anemometer(float height) {
    for (float h : anemometer_heights_)
      if (h == height) return;
    anemometer_heights_.push_back(height);
  }

  NetcdfDataset data_;
  const ExportSettings& settings_;
  int time_ = -1, freq_ = -1, dir_ = -1, efth_ = -1, lat_ = -1, lon_ = -1, dpt_ = -1;
  std::array<int, kSeriesCount> series_vars_{};
  int quality_var_ = -1, band_quality_ = -1;
  std::size_t hours_ = 0;  // the hours of the time dimension
  // 0 until define() has run, and for a file without bands.
  std::size_t bands_ = 0;
  // The series and the bands' flags of every hour (hour after hour, bands_
  // each), written when the spectra are.
  std::vector<double> times_;
  std::array<std::vector<float>, kSeriesCount> series_{};
  std::vector<std::int32_t> quality_;
  // Grows by bands_ with each hour, flagged or not, so that row h starts at h * bands_.
  std::vector<std::int16_t> band_flags_;
  bool any_band_flags_ = false;
  std::optional<ShuffledChunks> chunks_;  // efth's, from the first hour of a file with bands
  std::vector<std::array<std::size_t, 3>> chunk_offsets_;
  std::vector<NetcdfChunk> written_chunks_;
  std::vector<float> anemometer_heights_;  // the distinct heights with a wind, in the order seen
  std::array<int, 2> source_flag_vars_{-1, -1};  // primary, secondary; -1: not in the file
  std::array<std::vector<std::int16_t>, 2> source_flags_{};
  // The wave systems' variables and their values of every hour.
  std::array<int, kSplitCount> split_vars_{};
  int fsep_source_var_ = -1;
  std::array<std::vector<float>, kSplitCount> split_{};
  std::vector<std::int16_t> fsep_source_;
  std::array<long, 4> found_by_{};  // hours by SeparationSource
  std::size_t parts_ = 0;           // the part dimension's length
  std::array<int, kPartCount> part_vars_{};
  int part_class_var_ = -1, rest_var_ = -1;
  std::array<std::vector<float>, kPartCount> part_values_;  // hour by hour, part fastest
  std::vector<std::int16_t> part_class_;
  std::vector<float> rest_;
  long realtime_hours_ = 0;
};

// Has no output logic of its own: it picks the file for an hour and passes the other calls on to
// the files there are.
class NetcdfExporter : public HourExporter {
 public:
  NetcdfExporter(const ExportRequest& request, const ExportSettings& settings)
      : HourExporter(request),
        settings_(settings),
        files_(request.path, [this](const std::string& path) {
          // Runs when a file is needed, and gives it a reference to the exporter's own settings_.
          // The function captures this, so the exporter must stay at one address.
          return std::make_unique<NetcdfFile>(path, describe_file(path), settings_);
        }) {}

  // Asks for a file before any hour has come, so that a run without hours still has one for
  // finish() to give a header.
  void start() override { files_.of(0); }
  void hour(const ExportHour& h) override { files_.of(h.layout).hour(h); }
  void finish() override {
    files_.each([](NetcdfFile& f) { f.finish(); });
  }
  void add_to(StagedCommit& files) override {
    files_.each([&](NetcdfFile& f) { f.add_to(files); });
  }
  void abandon() noexcept override {
    files_.each([](NetcdfFile& f) { f.abandon(); });
  }

 private:
  // A copy, which the files refer to. It is declared before files_ and so destroyed after it,
  // which keeps those references valid to the end.
  ExportSettings settings_;
  PerLayoutFiles<NetcdfFile> files_;
};

}  // namespace

// The exporter copies the settings, so the files do not depend on the caller's object staying
// alive.
std::unique_ptr<HourExporter> make_netcdf_exporter(const ExportRequest& request,
                                                   const ExportSettings& settings) {
  return std::make_unique<NetcdfExporter>(request, settings);
}

}  // namespace buoyspec
