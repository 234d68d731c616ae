#include "ingest/hour_sources.hpp"

#include <charconv>
#include <filesystem>

#include "fields/run_error.hpp"
#include "ingest/ndbc_table.hpp"

namespace buoyspec::import {

void HourSources::add(const Hour& hour, const ArchiveHour& written, const StationData& data) {
  for (const SpectralRow* row : hour.spectral)
    if (row != nullptr)
      if (const std::optional<HourSource> s = source_of_layout(row->file->layout))
        inputs_.emplace(row->file->path, *s);
  if (hour.whole != nullptr && hour.whole->bands_from != nullptr && hour.whole->source)
    inputs_.emplace(*hour.whole->bands_from, *hour.whole->source);
  if (hour.whole != nullptr && hour.whole->source_flags)
    facts_.flagged.push_back(
        {written.start / 60, hour.whole->source_flags->first, hour.whole->source_flags->second});
  for (const std::optional<MetValue>& v : written.met) {
    if (!v || v->path == nullptr) continue;
    const auto layout = data.met_layouts.find(v->path);
    if (layout == data.met_layouts.end()) continue;
    if (const std::optional<HourSource> s = source_of_layout(layout->second))
      inputs_.emplace(*v->path, *s);
  }
  const std::int64_t at = written.start / 60;
  if (written.separation) {
    HourSeparation s{at, text_of(*written.separation), 0.0f};
    std::from_chars(s.text.data(), s.text.data() + s.text.size(), s.freq_hz);
    separation_.hours.push_back(std::move(s));
  }
  // Runs of hours of one kind; an hour without spectral lines ends one.
  if (!written.source) {
    open_ = false;
    return;
  }
  if (open_ && facts_.spans.back().source == *written.source) {
    facts_.spans.back().last_hour = at;
    return;
  }
  facts_.spans.push_back({*written.source, at, at});
  open_ = true;
}

ArchiveSources HourSources::finish() {
  if (!separation_.hours.empty() && !facts_.archive.empty())
    facts_.separation = separation_file_name(facts_.archive);
  // The files by their names: the folders they were read from mean nothing
  // beside the archive.
  for (const auto& [path, source] : inputs_)
    facts_.inputs.push_back({source, printable(std::filesystem::path(path).filename().string())});
  return std::move(facts_);
}

}  // namespace buoyspec::import
