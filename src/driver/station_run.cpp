/*
 * Runs one station's job over archive files and NDBC files together: each archive becomes a part,
 * the NDBC files are imported in memory into one more, and a Series joins them as the single input
 * of an ArchiveRun. The steps depend on each other: the series gives the hours, the hours give the
 * output names, the names go into the settings, and only then are the outputs staged and the run
 * executed. Notes gathered on the way go into the job's outcome.
 */
#include "driver/station_run.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "driver/run_progress.hpp"
#include "driver/series.hpp"
#include "driver/station_lookup.hpp"
#include "fields/run_error.hpp"
#include "formats/stamps.hpp"
#include "ingest/archive_writer.hpp"
#include "ingest/hour_sources.hpp"
#include "ingest/hours.hpp"
#include "ingest/input_kinds.hpp"

namespace buoyspec {
namespace {

// The 'B' line's anemometer height without meteorological files: the
// tool's own default, 5 m (the line carries no wind then), as the importer
// writes it.
constexpr int kNoWindAnemometerTenths = 50;

// A station's NDBC files read with the importer's code: the rows matched
// into hours, which the series writes as archive lines as it reads them.
struct Imported {
  import::StationData data;
  std::vector<import::Hour> hours;
  import::WriteSettings write;
  std::optional<import::Position> position;
  ArchiveSources sources;  // the files and kinds each hour came from
};

// "41010w2019.txt.gz", "41010w2019.txt.gz and 41010d2019.txt.gz",
// "41010w2019.txt.gz and 4 more files": the NDBC files in messages.
std::string files_label(const std::vector<std::string>& files) {
  if (files.size() == 1) return files.front();
  if (files.size() == 2) return files[0] + " and " + files[1];
  return files.front() + " and " + std::to_string(files.size() - 1) + " more files";
}

// Gives null when none of the NDBC files could be read but the job has archives to run with;
// without archives that is a UsageError. A file that cannot be read costs only a note as long as
// another one can.
std::unique_ptr<Imported> import_files(const CommandLine& line, const Job& job,
                                       std::vector<std::string>& notes) {
  import::Intake intake(line.anemometer_tenths.has_value());
  // A station known beforehand is entered before any file is looked at, padded to five digits (123
  // as 00123).
  if (job.station > 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", static_cast<int>(job.station));
    intake.take_station(buf, job.archives.empty() ? job.ndbc_files.front() : job.archives.front());
  }
  std::vector<import::FileNotRead> left_out = import::check_names(job.ndbc_files, intake);
  std::size_t read = 0;
  for (const std::string& path : job.ndbc_files) {
    if (std::any_of(left_out.begin(), left_out.end(),
                    [&path](const import::FileNotRead& f) { return f.path() == path; }))
      continue;
    try {
      import::read_input(path, intake);
      ++read;
    } catch (const import::FileNotRead& e) {
      left_out.push_back(e);
    }
  }
  for (const import::FileNotRead& f : left_out) notes.push_back(import::left_out_note(f));
  if (read == 0) {
    if (!job.archives.empty()) return nullptr;  // the archives run alone
    // Each file was either read or put in left_out, so with none read and a non-empty list there
    // is a first entry to quote.
    throw UsageError(left_out.front().what());
  }
  if (!intake.station())
    throw UsageError("no file name tells the station of " + printable(files_label(job.ndbc_files)) +
                     "; name the files as NDBC does ({station}w{year}.txt.gz), or import them "
                     "with buoyspec-import --station NUMBER");
  auto imported = std::make_unique<Imported>();
  imported->data = intake.builder().finish();
  notes.insert(notes.end(), imported->data.notes.begin(), imported->data.notes.end());
  imported->hours = import::assemble_hours(imported->data, notes);
  import::note_missing_kinds(imported->hours, imported->data, notes);
  notes.insert(notes.end(), intake.position_notes().begin(), intake.position_notes().end());
  // Files that read but yield no hours end the job even when archives are present, unlike files
  // that cannot be read.
  if (imported->hours.empty())
    throw RunError(printable(files_label(job.ndbc_files)) + ": the files hold no data rows");
  imported->write = {std::stoi(*intake.station()),
                     line.anemometer_tenths.value_or(kNoWindAnemometerTenths)};
  imported->position = intake.position();
  // The same facts of the hours' sources as an import writes to the
  // station file, so that the exports flag each hour alike.
  import::HourSources sources("");
  import::ArchiveHour written;
  for (const import::Hour& h : imported->hours) {
    import::fill_archive_hour(h, written);
    sources.add(h, written, imported->data);
  }
  imported->sources = sources.finish();
  return imported;
}

// Takes hours since 1970 and drops the hour of the day: 0 to 23 give 19700101, 24 gives 19700102.
std::string day_text(std::int64_t hour) {
  const CivilHour h = hour_of_epoch_hours(hour);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", h.year, h.month, h.day);
  return buf;
}

}  // namespace

// Station 41010 from 1 January to 31 December 2019 becomes 41010_20190101-20191231; hours within
// one day give 41010_20190101, and an empty span the number alone.
std::string station_run_name(std::int32_t station, const HourSpan& span) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05d", static_cast<int>(station));
  std::string name = buf;
  if (span.empty()) return name;
  const std::string first = day_text(span.first), last = day_text(span.last);
  return name + "_" + first + (first == last ? "" : "-" + last);
}

JobOutcome run_station_job(const CommandLine& line, const Job& job, TextSink& console,
                           JobProgress* progress) {
  auto run = std::make_unique<ArchiveRun>();
  // Declared outside the lambda's import block because the series part points into its hours,
  // which are still needed while the run executes.
  std::unique_ptr<Imported> imported;
  Settings settings;
  const Settings* named = nullptr;
  std::vector<std::string> notes;
  JobOutcome outcome = guarded_job(*run, console, progress, named, [&] {
    std::vector<std::unique_ptr<SeriesPart>> parts;
    for (const std::string& path : job.archives) parts.push_back(archive_part(path));
    std::int32_t station = job.station;
    if (!job.ndbc_files.empty()) {
      imported = import_files(line, job, notes);
      if (imported) {
        import::DirectionlessHours directionless;
        const std::string label = files_label(job.ndbc_files);
        parts.push_back(imported_part(label, imported->hours, imported->write, directionless));
        if (std::string note = directionless.note(label); !note.empty())
          notes.push_back(std::move(note));
        // The job's own number may be 0; the import has settled one by now.
        station = imported->write.station;
      }
    }
    // Parts that contradict each other throw here, before any output is staged.
    auto series = std::make_unique<Series>(std::move(parts));
    if (series->repeated_hours() > 0)
      notes.push_back(std::to_string(series->repeated_hours()) +
                      " hour(s) given twice with the same lines, read once");
    const HourSpan kept = window_hours(line.answers.window, series->span());
    std::string inputs;
    for (const std::string& f : job.files()) inputs += (inputs.empty() ? "" : " ") + f;
    // A window that keeps no hour still needs a file name, so the days of the whole series are
    // used then.
    settings = settings_for_station(
        line, station_run_name(station, kept.empty() ? series->span() : kept), inputs);
    named = &settings;
    // A position already in the settings stands, and the NDBC files' comes next. This has to
    // precede find_station_facts, which takes the station file's position only when none is set.
    if (!settings.position && imported && imported->position)
      settings.position = GeoPosition{imported->position->latitude, imported->position->longitude};
    find_station_facts(settings, job.files(), station);
    if (imported && !settings.requested_exports.empty()) {
      // The NDBC files' hours beside the archives'.
      if (!settings.sources) settings.sources = ArchiveSources{};
      ArchiveSources& all = *settings.sources;
      const ArchiveSources& more = imported->sources;
      all.inputs.insert(all.inputs.end(), more.inputs.begin(), more.inputs.end());
      all.spans.insert(all.spans.end(), more.spans.begin(), more.spans.end());
      // The appended spans may begin before the archives', so the whole list is sorted again;
      // being stable, the sort keeps an archive's span ahead of an imported one with the same
      // first hour.
      std::stable_sort(all.spans.begin(), all.spans.end(),
                       [](const SourceSpan& a, const SourceSpan& b) { return a.first_hour < b.first_hour; });
    }
    if (progress != nullptr) progress->set_span(kept);  // unless counted before
    run->progress = progress;
    stage_outputs(run->files, settings, job.files());
    // The run takes over the series here, so its span and repeated hours have to be asked for
    // earlier.
    run->input = std::move(series);
    run->execute(settings, console);
  });
  outcome.notes = std::move(notes);
  return outcome;
}

}  // namespace buoyspec
