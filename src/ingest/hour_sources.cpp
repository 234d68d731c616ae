#include "ingest/hour_sources.hpp"

#include <filesystem>

#include "fields/run_error.hpp"

namespace buoyspec::import {

void HourSources::add(const Hour& hour, const ArchiveHour& written, const StationData& data) {
  for (const SpectralRow* row : hour.spectral)
    if (row != nullptr)
      if (const std::optional<HourSource> s = source_of_layout(row->file->layout))
        inputs_.emplace(row->file->path, *s);
  if (hour.whole != nullptr && hour.whole->bands_from != nullptr && hour.whole->source)
    inputs_.emplace(*hour.whole->bands_from, *hour.whole->source);
  for (const std::optional<MetValue>& v : written.met) {
    if (!v || v->path == nullptr) continue;
    const auto layout = data.met_layouts.find(v->path);
    if (layout == data.met_layouts.end()) continue;
    if (const std::optional<HourSource> s = source_of_layout(layout->second))
      inputs_.emplace(*v->path, *s);
  }
  // Runs of hours of one kind; an hour without spectral lines ends one.
  const std::int64_t at = written.start / 60;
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
  // The files by their names: the folders they were read from mean nothing
  // beside the archive.
  for (const auto& [path, source] : inputs_)
    facts_.inputs.push_back({source, printable(std::filesystem::path(path).filename().string())});
  return std::move(facts_);
}

}  // namespace buoyspec::import
