// The run of a station's files that are more than one archive: its NDBC
// files imported in memory with the importer's own code (its notes
// included), its archives read through for their hours, all of them read
// as one series in time order (series.hpp) by the engine, as one archive
// of the whole span would be.
#pragma once

#include <string>

#include "driver/archive_run.hpp"
#include "driver/command_line.hpp"
#include "driver/inputs.hpp"
#include "driver/series.hpp"

namespace buoyspec {

class JobProgress;

// "41010_20190206-20190210": the station and the days of its span that the
// window keeps (of one day: "41010_20190206"), the name of its outputs.
std::string station_run_name(std::int32_t station, const HourSpan& span);

// Runs `job`. A file the NDBC readers refuse as the importer would (two
// stations, a meteorological file without --anemometer-height) gives
// status 2.
JobOutcome run_station_job(const CommandLine& line, const Job& job, TextSink& console,
                           JobProgress* progress = nullptr);

}  // namespace buoyspec
