// The separation frequencies NDBC gave an archive file's hours, kept in a
// file of their own beside the archive, ARCHIVE.fsep (41010_20.06.fsep):
// the archive's lines stay as they are, and the station file names it on
// the archive's entry ("separation 41010_20.06.fsep"). buoyspec-import
// writes it for the hours whose input carried NDBC's frequency (the
// realtime density files' Sep_Freq); the tool reads it to split the hours
// into wind sea and swell where NDBC did.
//
//     # buoyspec separation frequencies: hour (UTC, as the tool counts it), Hz
//     2020-06-02T04 0.225
//
// One hour a line, in time order; blank lines and lines starting with "#"
// are passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace buoyspec {

struct HourSeparation {
  std::int64_t epoch_hour = 0;  // hours since 1970-01-01 00 h UTC
  std::string text;             // the frequency in Hz as NDBC wrote it ("0.225")
  float freq_hz = 0;            // read from `text`
};

struct SeparationFrequencies {
  std::vector<HourSeparation> hours;  // in time order, one each

  // The frequency of the hour (hours since 1970), where the file has it.
  std::optional<float> of(std::int64_t epoch_hour) const;
};

// The name of the archive file's separation file ("41010_20.06.fsep").
std::string separation_file_name(const std::string& archive_name);

std::string separation_file_text(const SeparationFrequencies& frequencies);

// Reads the file's text; nothing, with `error` saying why, for a line that
// is not an hour and a positive frequency, or hours out of order.
std::optional<SeparationFrequencies> parse_separation_file(const std::string& text,
                                                           std::string& error);

}  // namespace buoyspec
