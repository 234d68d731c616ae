// NDBC's text tables, historical and realtime: recognised by their header
// line (ndbc_table.hpp), else by NDBC's names (file_name.hpp), whose letter
// or extension tells the kind where the header does not.
#include "fields/run_error.hpp"
#include "ingest/file_name.hpp"
#include "ingest/input_kinds.hpp"
#include "ingest/ndbc_table.hpp"

namespace buoyspec::import {
namespace {

constexpr const char* kSummaryRefused =
    "NDBC's realtime spectral summary (.spec), which the importer does not read: it computes "
    "the wave summary from the .data_spec file";

// A station is passed on only when the name fits the layout asked for. Otherwise the hint stays
// without one, whatever facts_of_name found.
NameHint hint_of(const NameFacts& facts, bool fits) {
  NameHint hint;
  hint.fits = fits;
  if (fits) hint.station = facts.station;
  return hint;
}

}  // namespace

// A summary header is left to ndbc_realtime_contents even if its layout reads as historical, so
// the two tests never both claim one file.
bool ndbc_historical_contents(const Probe& probe) {
  const std::optional<TableLayout> layout = read_header(probe.first_line);
  return layout && layout->layout == Layout::Historical && !layout->summary;
}

NameHint ndbc_historical_name(std::string_view path) {
  const NameFacts facts = facts_of_name(path);
  return hint_of(facts, facts.layout == Layout::Historical);
}

// The realtime spectral summary is recognised to be refused.
bool ndbc_realtime_contents(const Probe& probe) {
  const std::optional<TableLayout> layout = read_header(probe.first_line);
  return layout && (layout->layout == Layout::Realtime || layout->summary);
}

NameHint ndbc_realtime_name(std::string_view path) {
  const NameFacts facts = facts_of_name(path);
  // A summary name fits here although it will not be read: the refusal set below gives the user
  // the reason instead of leaving the file unrecognised.
  NameHint hint = hint_of(facts, facts.layout == Layout::Realtime || facts.summary);
  if (facts.summary) hint.refusal = kSummaryRefused;
  return hint;
}

void read_ndbc_text(const InputFile& file, Intake& intake) {
  const std::string& path = file.path;
  const NameFacts name = facts_of_name(path);
  const std::optional<TableLayout> layout = read_header(file.first_line);
  if (!layout) {
    // Taken by its name: the name tells a kind, the contents none.
    if (name.kind)
      throw RunError(printable(path) + ": line " + std::to_string(file.in.line_number()) +
                      ": no header line naming the columns (\"#YY MM DD hh mm ...\", \"YYYY MM "
                      "DD hh ...\" or \"YY MM DD hh ...\")");
    throw FileNotRead(path, "neither its name nor its contents tell what it holds; " +
                                readable_files_text());
  }
  if (layout->summary) throw FileNotRead(path, kSummaryRefused);
  Kind kind = Kind::Met;
  // The header decides the kind where it tells one, and the name can then only contradict it. A
  // name without a kind passes.
  if (layout->kind) {
    kind = *layout->kind;
    if (name.kind && *name.kind != kind)
      throw UsageError(printable(path) + ": the name says " + description_of(*name.kind) +
                       ", but the file holds " + description_of(kind));
  } else if (!name.kind || *name.kind == Kind::Met) {
    // The header gave frequencies only, so the kind has to come from the name. A name that says
    // Met cannot supply it either, since a met header would have told its kind above.
    throw UsageError(printable(path) +
                     ": a historical spectral file, but its name does not say which values it "
                     "holds: name it {station}{w|d|i|j|k}{year}.txt as NDBC does (" +
                     readable_files_text() + ")");
  } else {
    kind = *name.kind;
  }
  // Checked before read_table, so that a missing option stops the import before any row of this
  // file reaches the builder.
  if (kind == Kind::Met && !intake.anemometer_given())
    throw UsageError("--anemometer-height METRES is required with meteorological files (" +
                     printable(path) + "): NDBC's files do not hold it");
  // Either the header or the name is enough to have the rows taken as newest first.
  const bool newest_first = layout->layout == Layout::Realtime || name.layout == Layout::Realtime;
  intake.builder().read_table(file.in, path, *layout, kind, newest_first);
}

}  // namespace buoyspec::import
