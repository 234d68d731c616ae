/*
 * Carries an import from its arguments to its exit status. The Importer settles what it can from
 * the file names, reads the remaining files into the Intake, has the rows matched into hours, and
 * writes one archive file per calendar month plus a station file that records position and
 * sources. The outputs are staged and committed together, with the report printed as part of the
 * commit. Failures travel as exceptions up to run_import, which turns them into a message and an
 * exit status.
 */
#include "import.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "fields/progress.hpp"
#include "fields/run_error.hpp"
#include "fields/run_lock.hpp"
#include "fields/staged_commit.hpp"
#include "fields/staged_file.hpp"
#include "fields/text_sink.hpp"
#include "formats/archive_lines.hpp"
#include "formats/station_file.hpp"
#include "ingest/archive_writer.hpp"
#include "ingest/hour_sources.hpp"
#include "ingest/hours.hpp"
#include "ingest/input_kinds.hpp"
#include "ingest/station_data.hpp"
#include "options.hpp"

#ifndef BUOYSPEC_IMPORT_VERSION
#define BUOYSPEC_IMPORT_VERSION "unknown"
#endif

namespace buoyspec::import {
namespace {

constexpr const char* kProgram = "buoyspec-import";

// The 'B' line's anemometer height when no meteorological file is given:
// the tool's own default height, 5 m (the line carries no wind then).
constexpr int kNoWindAnemometerTenths = 50;

// The name is built from station, two-digit year and month: station 42099 with year 21 and month 3
// gives 42099_21.03. Both claim and write_outputs go through here, so the names locked and cleaned
// up for are the ones written.
std::string output_name(const std::string& station, const Clock& month) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s_%02d.%02d", station.c_str(), two_digit_year(month.year),
                month.month);
  return buf;
}

// Tallies of one archive file, filled hour by hour in write_outputs and turned into a report line
// by summary_of. The band counts are a set, so a month whose layout changes lists each count once,
// in ascending order.
struct MonthReport {
  std::string shown;
  std::size_t hours = 0;
  std::size_t without_met = 0;
  std::size_t without_bands = 0;
  std::set<int> band_counts;  // of the hours with bands
  DirectionlessHours directionless;
};

std::string summary_of(const MonthReport& f) {
  std::string bands;
  // Counts 38 and 47 read "38 and 47"; a month in which no hour has bands reads "0".
  if (f.band_counts.empty()) {
    bands = "0";
  } else {
    for (int n : f.band_counts) bands += (bands.empty() ? "" : " and ") + std::to_string(n);
  }
  std::string line = f.shown + ": " + std::to_string(f.hours) + " hours, " + bands + " bands, " +
                     std::to_string(f.without_met) + " hours without meteorology, " +
                     std::to_string(f.without_bands) + " hours without spectral lines";
  if (f.directionless.bands() > 0)
    line += ", " + std::to_string(f.directionless.bands()) + " bands without direction in " +
            std::to_string(f.directionless.hours()) + " hours";
  return line;
}

// One object serves one run, since the intake and the report lines only accumulate. It keeps
// references to the options and both streams, which must outlive it.
class Importer {
 public:
  Importer(const Options& options, std::ostream& out, std::ostream& err, int progress_fd)
      : options_(options),
        out_(out),
        err_(err),
        progress_fd_(progress_fd),
        intake_(options.anemometer_tenths.has_value()) {}

  int run() {
    // What the names alone tell, before any file is opened: a station the
    // archive cannot hold, two stations, files the importer does not read.
    if (options_.station) intake_.take_station(*options_.station, "--station");
    std::vector<FileNotRead> left_out = check_names(options_.files, intake_);
    std::vector<const std::string*> to_read;
    for (const std::string& path : options_.files)
      if (std::none_of(left_out.begin(), left_out.end(),
                       [&path](const FileNotRead& f) { return f.path() == path; }))
        to_read.push_back(&path);
    {
      // The meter lives only in this block, so it is gone before the notes below go to the error
      // stream.
      ProgressMeter progress(progress_fd_, progress_fd_ >= 0 && progress_wanted(progress_fd_, false),
                             kProgram, "files", progress_delay_s());
      progress.set_total(static_cast<std::int64_t>(to_read.size()));
      std::size_t read = 0;
      for (const std::string* path : to_read) {
        // Only FileNotRead sets a file aside and lets the run go on; any other exception ends the
        // run before an output is begun.
        try {
          read_input(*path, intake_);
          ++read;
        } catch (const FileNotRead& e) {
          left_out.push_back(e);
        }
        progress.advance();
      }
      // Nothing to read is the first file's error, as if it stood alone.
      if (read == 0) {
        // Files refused by name were collected before those refused on reading, so the list is not
        // in command-line order. If a is refused on reading and b by name, it holds b, a; sorting
        // puts a back in front.
        std::stable_sort(left_out.begin(), left_out.end(),
                         [this](const FileNotRead& a, const FileNotRead& b) {
                           return position_of(a.path()) < position_of(b.path());
                         });
        throw UsageError(left_out.front().what());
      }
    }
    // Checked only after the reading, because the station may come from the option, a file name or
    // the intake of a file's contents.
    if (!intake_.station())
      throw UsageError("no file name tells the station; give it with --station NUMBER");

    StationData data = intake_.builder().finish();
    std::vector<std::string> notes;
    for (const FileNotRead& file : left_out) notes.push_back(left_out_note(file));
    notes.insert(notes.end(), data.notes.begin(), data.notes.end());
    std::vector<Hour> hours = assemble_hours(data, notes);
    note_missing_kinds(hours, data, notes);
    for (const std::string& note : notes) err_ << kProgram << ": note: " << note << "\n";
    // The notes are already out at this point, so the user sees which files were left out even
    // when the run ends here.
    if (hours.empty()) throw RunError("the files hold no data rows");
    make_output_dir();
    write_outputs(hours, data);
    return 0;
  }

 private:
  // A path that is not among the arguments gets the position after the last one and so sorts to
  // the end.
  std::size_t position_of(const std::string& path) const {
    for (std::size_t i = 0; i < options_.files.size(); ++i)
      if (options_.files[i] == path) return i;
    return options_.files.size();
  }

  // The folder of the archives, made with its parents where it is missing.
  void make_output_dir() const {
    std::error_code ec;
    std::filesystem::create_directories(options_.output_dir, ec);
    if (ec)
      throw RunError("cannot create the output folder " + printable(options_.output_dir) + ": " +
                     ec.message());
  }

  std::string path_in_output_dir(const std::string& name) const {
    // The current folder adds no prefix, which keeps the plain file name in paths and messages.
    return options_.output_dir == "." ? name
                                      : (std::filesystem::path(options_.output_dir) / name).string();
  }

  // The run's lock beside its first file, and the temporaries that killed
  // runs left for the files it writes removed.
  void claim(const std::vector<Hour>& hours, RunLock& lock) const {
    const std::string& station = *intake_.station();
    std::set<std::string> names;
    // Many hours share a month; the set reduces them to one name per archive file.
    for (const Hour& h : hours) names.insert(output_name(station, clock_of(h.start)));
    const std::string first = path_in_output_dir(output_name(station, clock_of(hours.front().start)));
    lock.take(first, "archive file " + printable(first));
    // The station file is staged beside the archives, so its leftovers must be looked for as well.
    names.insert(file_name_of(station_file_path("", std::stoi(station))));
    const std::string dir = directory_of(first);
    std::set<std::string, std::less<>> stems;
    for (const std::string& n : names) stems.insert(staging_stem(n, dir));
    // Only temporaries whose stem belongs to a file of this run are removed; others in the folder
    // stay. The lock is taken before this, since temporaries of a run still at work must not be
    // touched.
    remove_stale_temporaries(dir, [&](std::string_view stem) { return stems.count(stem) > 0; });
  }

  // Needs the hours in ascending order and at least one of them: months are split where the month
  // changes, so unsorted hours would start the same archive file twice.
  void write_outputs(const std::vector<Hour>& hours, const StationData& data) {
    const std::string& station = *intake_.station();
    const WriteSettings settings{std::stoi(station),
                                 options_.anemometer_tenths.value_or(kNoWindAnemometerTenths)};
    std::vector<std::string> notes;
    // Every file is written in full under a temporary name first, and all
    // are put in place only when every one of them is complete and the
    // report is out: a failure in any month, or a report that cannot be
    // written, leaves every earlier file as it was.
    RunLock lock;
    claim(hours, lock);
    StagedCommit staged;
    std::vector<ArchiveSources> sources;  // of each month's file
    ArchiveHour hour;  // each hour in turn, its buffers reused
    ProgressMeter progress(progress_fd_, progress_fd_ >= 0 && progress_wanted(progress_fd_, false),
                           kProgram, "hours", progress_delay_s());
    progress.set_total(static_cast<std::int64_t>(hours.size()));
    std::size_t h = 0;
    // Both loops share the index h. The inner one takes at least one hour, because the month comes
    // from that very hour, and its break leaves h on the first hour of the next month.
    while (h < hours.size()) {
      const Clock month = clock_of(hours[h].start);
      const std::string name = output_name(station, month);
      const std::filesystem::path path = path_in_output_dir(name);
      MonthReport report;
      report.shown = printable(path.string());
      auto file = std::make_unique<StagedFile>();
      file->create(path.string(), "archive file " + printable(path.string()));
      TextSink sink;
      // The sink writes through the descriptor that the staged file hands over, while the staged
      // file itself is kept for the commit.
      sink.attach(file->release_fd(), path.string());
      HourSources month_sources(name);
      for (; h < hours.size(); ++h) {
        const Clock counted = clock_of(hours[h].start);
        if (counted.year != month.year || counted.month != month.month) break;
        // The buffer is overwritten on the next pass, so the lines, the sources and the tallies
        // must all be taken from it before then.
        fill_archive_hour(hours[h], hour);
        sink.append(hour_lines(hour, settings));
        progress.advance();
        month_sources.add(hours[h], hour, data);
        ++report.hours;
        if (!hour.met_rows) ++report.without_met;
        const int bands = band_count(hour);
        // An hour without bands still counts in the month's hours and may count as without
        // meteorology too; it only skips the band and direction tallies.
        if (bands == 0) {
          ++report.without_bands;
          continue;
        }
        report.band_counts.insert(bands);
        report.directionless.add(hour);
      }
      // The sink is closed before its file joins the commit, so a write error ends the run while
      // the earlier files are still in place.
      sink.close();
      staged.add(std::move(file));
      sources.push_back(month_sources.finish());
      if (std::string note = report.directionless.note(report.shown); !note.empty())
        notes.push_back(std::move(note));
      reports_.push_back(summary_of(report));
    }
    progress.finish();

    {
      const std::string path =
          station_file_path(options_.output_dir == "." ? "" : options_.output_dir, settings.station);
      const std::optional<Position> position = chosen_position(notes);
      // The earlier file is the starting point: its position stays unless this import has one, and
      // its list of archives stays for months not written now.
      StationInfo info = earlier_station_file(path, settings.station, notes);
      // Set in any case, as the record may be a fresh one or may carry station 0.
      info.station = settings.station;
      if (position) {
        info.latitude_deg = position->latitude;
        info.longitude_deg = position->longitude;
        info.source = position->source;
      }
      // The months written now replace what an earlier import said of them.
      std::erase_if(info.archives, [&](const ArchiveSources& a) {
        // If the earlier file lists 42099_21.02 and 42099_21.03 and this run writes 42099_21.03,
        // the February entry stays and the March entry gives way to the new one.
        for (const ArchiveSources& now : sources)
          if (now.archive == a.archive) return true;
        return false;
      });
      for (ArchiveSources& now : sources) info.archives.push_back(std::move(now));
      auto file = std::make_unique<StagedFile>();
      file->create(path, "station file " + printable(path));
      TextSink sink;
      sink.attach(file->release_fd(), path);
      sink.append(station_file_text(info));
      sink.close();
      staged.add(std::move(file));
      // The elements of sources have been moved out by now, but the vector keeps its size, so the
      // count in the report still holds.
      if (position)
        reports_.push_back(printable(path) + ": position " + position_text(*position));
      else
        reports_.push_back(printable(path) + ": the sources of " +
                           std::to_string(sources.size()) +
                           (sources.size() == 1 ? " archive file" : " archive files") +
                           (info.latitude_deg ? ", the position as before" : ", no position"));
    }

    if (lock.held()) staged.record_in(lock);
    staged.complete([&] {
      for (const std::string& note : notes) err_ << kProgram << ": note: " << note << "\n";
      for (const std::string& line : reports_) out_ << line << "\n";
      // Buffered text may fail only when it is really written, so the stream is flushed before its
      // state is tested; the exception then stops the commit.
      out_.flush();
      if (!out_) throw RunError("cannot write to standard output");
    });
    lock.release();
  }

  // What an earlier import left in the station file, to keep what this one
  // does not replace: its position and the sources of other months. A file
  // that does not read, or is of another station, is replaced whole.
  static StationInfo earlier_station_file(const std::string& path, int station,
                                          std::vector<std::string>& notes) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened counts as no earlier import, and no note is made of it.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<StationInfo> info = parse_station_file(text.str(), error);
    if (!info) {
      notes.push_back(printable(path) + " does not read (" + error + "): it is replaced");
      return {};
    }
    // Station 0 is accepted as a file that names no station, and its contents are kept.
    if (info->station != 0 && info->station != station) {
      notes.push_back(printable(path) + " is of station " + std::to_string(info->station) +
                      ": it is replaced");
      return {};
    }
    return *info;
  }

  // A position on the command line wins over the one from the files, but only when both
  // coordinates are given. The intake's own notes on positions are passed on in either case.
  std::optional<Position> chosen_position(std::vector<std::string>& notes) const {
    notes.insert(notes.end(), intake_.position_notes().begin(), intake_.position_notes().end());
    const std::optional<Position>& file_position = intake_.position();
    if (options_.latitude && options_.longitude) {
      const std::string& flag = options_.position_flag;
      Position given{*options_.latitude, *options_.longitude, flag};
      // The tolerance is 0.001 degrees in each coordinate: 27.5900 against 27.5905 passes
      // silently, 27.590 against 27.592 is noted.
      if (file_position && (std::fabs(file_position->latitude - given.latitude) > 0.001 ||
                            std::fabs(file_position->longitude - given.longitude) > 0.001))
        notes.push_back(flag + " " + position_text(given) + " differs from " +
                        position_text(*file_position) + "; the station file gets " + flag);
      return given;
    }
    return file_position;
  }

  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  const int progress_fd_;
  Intake intake_;
  // One line per output file, held back until the commit prints them.
  std::vector<std::string> reports_;
};

}  // namespace

int run_import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               int progress_fd) {
  try {
    Options options = parse_options(args);
    // Help and version return before an Importer exists, so they touch no input or output file.
    if (options.help) {
      out << usage_text();
      return 0;
    }
    if (options.version) {
      out << kProgram << " " << BUOYSPEC_IMPORT_VERSION << "\n";
      return 0;
    }
    Importer importer(options, out, err, progress_fd);
    return importer.run();
  } catch (const UsageError& e) {
    err << cli::usage_error_text(kProgram, e.what());
    return kExitUsage;
  } catch (const RunError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, from which std::bad_alloc
    // derives. A fixed text is printed, with no string to build while memory is short.
    err << kProgram << ": out of memory\n";
    return kExitFailure;
  } catch (const std::exception& e) {
    err << kProgram << ": internal error: " << printable(e.what()) << "\n";
    return kExitFailure;
  }
}

}  // namespace buoyspec::import
