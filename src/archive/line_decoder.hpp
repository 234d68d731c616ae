// Decoding of archive lines into typed records: the envelope of every line,
// the 'A' tail, the 'B' tail's integer fields, the date, band count and band
// text of 'I' and 'K' tails, and the band groups of the band texts. Every
// layout comes from the archive line tables and is parsed once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fields/field_reader.hpp"
#include "formats/records.hpp"

namespace buoyspec {

struct EnvelopeRecord {
  char type = ' ';              // ctype: the record type letter
  std::int32_t station = 0;     // idsta
  std::string_view tail;        // line columns 17-120
};

// An 'A' line: its rounded date is kept apart from the other lines'.
struct ARecord {
  std::int32_t stamp = 0;       // id0
  std::int32_t band_count = 0;  // nband
};

// The integer fields of a 'B' tail as read, named as the archive names them.
struct MetFields {
  DateFields date;
  std::int32_t ihum = 0;   // anemometer height, tenths of a metre
  std::int32_t tair = 0;   // air temperature, tenths of a degree Celsius
  std::int32_t tdew = 0;   // dew point, tenths of a degree Celsius
  std::int32_t pres = 0;   // pressure, tenths of a hPa
  std::int32_t ws = 0;     // wind speed, hundredths of m/s
  std::int32_t wdir = 0;   // wind direction, tenths of a degree, compass, from
  std::int32_t hsig = 0;   // wave height, tenths of a metre
  std::int32_t tavg = 0;   // average period, tenths of a second
  std::int32_t wvdir = 0;  // wave direction, whole degrees, compass, from (0: missing)
  std::int32_t tsea = 0;   // sea temperature, hundredths of a degree Celsius
  std::int32_t tdom = 0;   // dominant period, tenths of a second
};

struct MetRecord {
  MetFields fields;          // the date rounded to its hour
  std::int32_t stamp = 0;    // idi
};

// The head of an 'I' or 'K' tail.
struct SpectralTail {
  DateFields date;             // rounded
  std::int32_t stamp = 0;      // istamp or kstamp
  int band_count = 0;          // nI or nK: bands on this line
  std::string_view band_text;  // from the first band group on
};

class LineDecoder {
 public:
  LineDecoder();
  LineDecoder(const LineDecoder&) = delete;
  LineDecoder& operator=(const LineDecoder&) = delete;

  // `origin` names the file and line; its first column is ignored.
  EnvelopeRecord envelope(std::string_view line, const TextOrigin& origin) const;
  // The five date fields of a handled line's tail as written, not rounded.
  DateFields date_fields(std::string_view tail, const TextOrigin& origin) const;
  ARecord a_tail(std::string_view tail, const TextOrigin& origin) const;
  // Reads every field of the tail (the two that are not used included, so
  // that a damaged field is never passed over silently).
  MetRecord b_tail(std::string_view tail, const TextOrigin& origin) const;
  SpectralTail i_tail(std::string_view tail, const TextOrigin& origin) const;
  SpectralTail k_tail(std::string_view tail, const TextOrigin& origin) const;

  // Reads `count` 'I' groups into slots first .. first+count-1: frequency,
  // ratios, directions and energy density. A count beyond what the line
  // holds is a read error.
  void store_i_bands(std::string_view band_text, const TextOrigin& origin, int count, int first,
                     BandSet& bands) const;
  // Reads `count` 'K' groups (every group is read, so a damaged one is an
  // error) and stores frequency and energy density of the slots up to 99.
  void store_k_bands(std::string_view band_text, const TextOrigin& origin, int count, int first,
                     BandSet& bands) const;

 private:
  // The layout texts outlive the layouts parsed from them.
  std::string envelope_text_, date_text_, a_text_, b_text_, i_text_, k_text_, i_band_text_, k_band_text_;
  ReadLayout envelope_, date_, a_, b_, i_, k_, i_bands_, k_bands_;
};

}  // namespace buoyspec
