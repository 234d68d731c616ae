// The XBeach export: in its folder DIR, for the spectral boundary
// (wbctype = swan) one SWAN spectral file per hour, yyyymmddhh.sp2 (XBeach
// reads the first time and location of a file only), with increasing
// nautical directions and densities per degree (output/swan_export.hpp),
// and their list filelist.txt; for the parametric boundary (wbctype =
// jonstable) jonstable.txt, a JONSWAP spectrum per hour fitted to the
// buoy's (spectrum/jonswap_fit.hpp); and boundary-params.txt, the lines of
// XBeach's params.txt that read either. Each entry of the lists lasts
// until the next one (the run's interval when none is left out in
// between; the last entry the interval), so that the durations add up to
// the model's stop time and its clock stays on the buoy's hours.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "fields/line_writer.hpp"
#include "fields/run_error.hpp"
#include "fields/run_lock.hpp"
#include "fields/staged_file.hpp"
#include "fields/text_sink.hpp"
#include "formats/model_files.hpp"
#include "formats/stamps.hpp"
#include "output/model_exports.hpp"
#include "output/swan_export.hpp"
#include "spectrum/jonswap_fit.hpp"

namespace buoyspec {
namespace {

// A four-digit year gives 14 characters, such as 2020010203.sp2; start recognises stale hour files
// by that length, so the two must change together.
std::string hour_name(std::int32_t stamp) {
  const CivilHour t = hour_of_stamp(stamp);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d.sp2", t.year, t.month, t.day, t.hour);
  return buf;
}

std::string hour_text(std::int32_t stamp) {
  const CivilHour t = hour_of_stamp(stamp);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d", t.year, t.month, t.day, t.hour);
  return buf;
}

// One staged text file of the folder.
struct FolderFile {
  // The sink writes through the descriptor released by `staged`, which itself is kept for the
  // commit.
  StagedFile staged;
  TextSink sink;
};

// Each hour's spectral file is written and closed within hour, while the two lists and the
// parameter text are filled only in finish, because an entry's duration depends on the entry after
// it. The spectral and the parametric entries are kept apart: an hour may be refused for one and
// accepted for the other, so each list has its own durations and its own stop time.
class XbeachExporter : public HourExporter {
 public:
  XbeachExporter(const ExportRequest& request, const ExportSettings& settings)
      : HourExporter(request),
        settings_(settings),
        dir_(request.path),
        list_line_(kXbeachListLineLayout),
        jonswap_line_(kJonswapLineLayout),
        spectra_left_(settings.interval_hours),
        table_left_(settings.interval_hours) {
    // dir_ is put straight before file names, so it has to end in a slash.
    if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
  }

  void start() override {
    // The folder is made if its parent exists, as a file's folder must.
    std::error_code ec;
    // Makes one level only, so a missing parent is an error, while a folder that already exists is
    // not.
    std::filesystem::create_directory(request().path, ec);
    if (ec || !std::filesystem::is_directory(request().path))
      throw RunError("cannot create " + describe_file(request().path) + ": " +
                     (ec ? ec.message() : std::string("not a directory")));
    // The temporaries of killed runs on the folder's files.
    remove_stale_temporaries(dir_, [](std::string_view stem) {
      // Matches just the names this exporter writes. The length is tested first because substr(10)
      // throws on a stem shorter than that.
      return stem == kXbeachFileList || stem == kXbeachJonswapTable || stem == kXbeachParams ||
             (stem.size() == 14 && stem.substr(10) == ".sp2");
    });
    // Opened after the clean-up above, so that it cannot take the new temporaries for stale ones.
    list_ = open(std::string(kXbeachFileList));
    table_ = open(std::string(kXbeachJonswapTable));
    params_ = open(std::string(kXbeachParams));
  }

  void hour(const ExportHour& h) override {
    // Taken from the first hour even if both boundaries refuse it, so the parameter text can still
    // name the station.
    if (station_ < 0) station_ = h.station;
    spectral_hour(h);
    parametric_hour(h);
  }

  void finish() override {
    // An interval of 0 or 1 counts as one hour, 3600 s; an interval of 3 gives 10800 s.
    const std::int64_t interval_s = 3600LL * (settings_.interval_hours > 1 ? settings_.interval_hours : 1);
    list_->sink.append(kXbeachListFirstLine);
    list_->sink.end_line();
    const std::int64_t spectral_s = write_durations(spectra_, interval_s, [&](const Entry& e, std::int32_t d) {
      list_line_.write(list_->sink, {d, std::int32_t{kXbeachDtbcSeconds}, std::string_view(e.text)});
    });
    const std::int64_t table_s = write_durations(table_entries_, interval_s, [&](const Entry& e, std::int32_t d) {
      jonswap_line_.write(table_->sink, {e.values[0], e.values[1], e.values[2], e.values[3],
                                         e.values[4], d, std::int32_t{kXbeachDtbcSeconds}});
    });
    // Comes after both lists because their summed durations become the stop times.
    write_params(spectral_s, table_s);
    for (FolderFile* f : {list_.get(), table_.get(), params_.get()}) f->sink.close();
  }

  void add_to(StagedCommit& files) override {
    for (auto& f : hour_files_) files.add(*f);
    // The pointers are null until start has opened the files, so an early call has to pass over
    // them.
    for (FolderFile* f : {list_.get(), table_.get(), params_.get()})
      if (f) files.add(f->staged);
  }
  void abandon() noexcept override {
    // An exception while an hour was being written can leave this sink open, so it is closed
    // before the staged files are dropped.
    sink_.close_quietly();
    for (auto& f : hour_files_) f->abandon();
    for (FolderFile* f : {list_.get(), table_.get(), params_.get()})
      if (f) {
        f->sink.close_quietly();
        f->staged.abandon();
      }
  }
  std::vector<std::string> warnings() const override {
    // The two lists of left-out hours are reported separately, since an hour can be in one, in
    // both or in neither.
    std::vector<std::string> out = spectra_left_.warnings(
        describe_file(dir_ + std::string(kXbeachFileList)) + " (its spectral files)");
    for (std::string& w : table_left_.warnings(describe_file(dir_ + std::string(kXbeachJonswapTable))))
      out.push_back(std::move(w));
    return out;
  }

 private:
  struct Entry {
    std::int64_t hour = 0;  // since 1970
    std::int32_t stamp = 0;
    std::string text;       // the spectral file's name
    // kWhat in parametric_hour names these by index, so the order has to match there and in the
    // table's line.
    std::array<float, 5> values{};  // Hm0, Tp, mainang, gamma, s
  };

  std::unique_ptr<FolderFile> open(const std::string& name) {
    auto f = std::make_unique<FolderFile>();
    const std::string path = dir_ + name;
    // The staged file must be created before its descriptor can be released to the sink.
    f->staged.create(path, describe_file(path));
    f->sink.attach(f->staged.release_fd(), path);
    return f;
  }

  void spectral_hour(const ExportHour& h) {
    std::string refusal = spectral_refusal(h, settings_.models.keep_undirected);
    // Written as a negated comparison so that a NaN height is refused along with zero.
    if (refusal.empty() && !(h.params.hs_m > 0)) refusal = "without energy";
    if (!refusal.empty()) return spectra_left_.add(refusal, h.stamp);
    const std::string name = hour_name(h.stamp);
    const std::string path = dir_ + name;
    auto staged = std::make_unique<StagedFile>();
    staged->create(path, describe_file(path));
    // One sink serves all the hour files in turn; the close below ends this hour's use before the
    // next attach.
    sink_.attach(staged->release_fd(), path);
    // Each hour file has to stand on its own, so the full head is repeated in every one.
    SwanHead head;
    head.position = settings_.position;
    head.layout = h.layout;
    head.tool_version = settings_.tool_version;
    head.station = h.station;
    head.archive_path = settings_.archive_path;
    head.estimator = settings_.estimator;
    writer_.write_head(sink_, head);
    writer_.write_hour(sink_, h.stamp, h.efth, h.band_count, h.bands_without_direction);
    sink_.close();
    // The staged file and its list entry are stored only after the close, so an hour whose writing
    // throws adds no name to the list.
    hour_files_.push_back(std::move(staged));
    Entry e;
    e.hour = stamp_epoch_hours(h.stamp);
    e.stamp = h.stamp;
    e.text = name;
    spectra_.push_back(std::move(e));
  }

  void parametric_hour(const ExportHour& h) {
    if (h.bands == nullptr) return table_left_.add("without a spectrum", h.stamp);
    const BuoyParameters& p = h.params;
    if (p.mostly_without_direction)
      return table_left_.add("without directional data (the bands without direction hold most "
                             "of the energy): no mean direction",
                             h.stamp);
    std::vector<SpectrumBand> bands(static_cast<std::size_t>(h.band_count));
    // The band arrays of h.bands are read from index 1, the vector from 0, so band j goes to place
    // j - 1.
    for (int j = 1; j <= h.band_count; ++j) {
      SpectrumBand& b = bands[static_cast<std::size_t>(j - 1)];
      b.freq_hz = h.bands->freq_hz[static_cast<std::size_t>(j)];
      b.energy = h.bands->energy_m2_hz[static_cast<std::size_t>(j)];
    }
    // Without a layout the span is empty, and peakedness gets the bands without widths.
    const std::span<const double> widths =
        h.layout ? std::span<const double>(h.layout->widths) : std::span<const double>();
    const float gamma = static_cast<float>(jonswap_gamma(peakedness(bands, widths)));
    const float s = static_cast<float>(spreading_power(p.spread_deg));
    Entry e;
    e.hour = stamp_epoch_hours(h.stamp);
    e.stamp = h.stamp;
    e.values = {p.hs_m, p.peak_period_s, p.mean_from_deg, gamma, s};
    static const char* const kWhat[5] = {"Hm0", "Tp", "mainang", "gammajsp", "s"};
    // A negative result means that all five values can be written; otherwise it is the index of
    // the one at fault, so 1 reports Tp. The 2 passed in is the place of the direction, which gets
    // its own message below.
    const int refused = refused_value(e.values, kJonswapLineLayout, 2);
    if (refused == 2) return table_left_.add("without a mean direction", h.stamp);
    if (refused >= 0)
      return table_left_.add(std::string("with a missing or zero ") + kWhat[refused], h.stamp);
    table_entries_.push_back(e);
  }

  // Each entry's duration, up to the next entry (the interval for the
  // last); returns their sum in seconds.
  template <class Write>
  static std::int64_t write_durations(const std::vector<Entry>& entries, std::int64_t interval_s,
                                      Write&& write) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Entries at hours 10, 11 and 14 with an interval of 3600 s last 3600, 10800 and 3600 s, in
      // total 18000. The entry before a gap is thus stretched across it. Entries have to be in
      // rising time order, or a duration would turn negative.
      const std::int64_t d =
          i + 1 < entries.size() ? 3600 * (entries[i + 1].hour - entries[i].hour) : interval_s;
      // Narrowed to 32 bits, which holds gaps of up to about 68 years; the total stays in 64 bits.
      write(entries[i], static_cast<std::int32_t>(d));
      total += d;
    }
    return total;
  }

  void line(const std::string& text) {
    params_->sink.append(text);
    params_->sink.end_line();
  }

  void write_params(std::int64_t spectral_s, std::int64_t table_s) {
    // The question mark remains when no hour came at all.
    char station[16] = "?";
    if (station_ >= 0) std::snprintf(station, sizeof station, "%05d", static_cast<int>(station_));
    line("% XBeach boundary from buoyspec " + settings_.tool_version + ": NDBC station " +
         station + ", archive " + printable(settings_.archive_path));
    line("% Directions are nautical (where the waves come from); set the model's own");
    line("% directional grid (thetamin, thetamax, dtheta) to take them.");
    line("%");
    // The test also guards front and back below, which need at least one entry.
    if (spectra_.empty()) {
      line("% No hour has a spectrum the spectral boundary could take.");
    } else {
      line("% Spectral boundary: a SWAN spectral file per hour (densities per degree),");
      line("% model time 0 at " + hour_text(spectra_.front().stamp) + " UTC, to " +
           hour_text(spectra_.back().stamp) + " and its duration");
      // These three lines are active, while their parametric counterparts further down begin with
      // %, so the two boundaries do not both set wbctype, bcfile and tstop. The parametric lines
      // stay comments even when no spectral boundary is written.
      line("wbctype  = swan");
      line("bcfile   = " + std::string(kXbeachFileList));
      line("tstop    = " + std::to_string(spectral_s));
    }
    line("%");
    if (table_entries_.empty()) {
      line("% No hour has the parameters the JONSWAP table needs.");
    } else {
      line("% Or the parametric boundary: a JONSWAP spectrum per hour, gammajsp fitted to");
      line("% the buoy's peakedness Qp, s to its directional spread (cos^2s), model time 0");
      // The table may begin at a later or earlier hour than the spectral list, so it states its
      // own model time 0.
      line("% at " + hour_text(table_entries_.front().stamp) + " UTC:");
      line("% wbctype  = jonstable");
      line("% bcfile   = " + std::string(kXbeachJonswapTable));
      line("% tstop    = " + std::to_string(table_s));
    }
  }

  ExportSettings settings_;
  std::string dir_;  // with its '/'
  SwanWriter writer_;
  LineWriter list_line_, jonswap_line_;
  TextSink sink_;  // of the hour being written
  // Held until the commit, one for each entry of spectra_ and in the same order.
  std::vector<std::unique_ptr<StagedFile>> hour_files_;
  std::unique_ptr<FolderFile> list_, table_, params_;
  std::vector<Entry> spectra_, table_entries_;
  LeftOutHours spectra_left_, table_left_;
  // Negative until the first hour has been seen.
  std::int32_t station_ = -1;
};

}  // namespace

std::unique_ptr<HourExporter> make_xbeach_exporter(const ExportRequest& request,
                                                   const ExportSettings& settings) {
  return std::make_unique<XbeachExporter>(request, settings);
}

}  // namespace buoyspec
