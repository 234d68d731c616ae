// The archive station file, one line at a time: the envelope every line
// shares, the date fields, the 'A', 'B', 'I' and 'K' tails and the band
// groups of the spectral lines, each field named with its columns and the
// power of ten its integer carries. The readers of the tool and the writers
// of its companions work from these tables alone; the layout notation the
// readers parse is derived from them.
//
// Columns are line columns, 1-based; a line's tail starts at column 17, so
// tail column t is line column t + 16. Lines are read as if padded with
// blanks to 120 columns.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/records.hpp"

namespace buoyspec {

enum class FieldCode : std::uint8_t { Int, Text };

struct ArchiveField {
  std::string_view name;  // the value's name in messages and in the tool's code
  int column;             // first column, 1-based (within the group for band fields)
  int width;
  int decimals = 0;  // the integer is the value times 10^decimals
  FieldCode code = FieldCode::Int;
  bool zero_padded = false;  // written with leading zeros (the date fields)

  constexpr int last_column() const { return column + width - 1; }
};

inline constexpr int kArchiveLineColumns = 120;
inline constexpr int kTailColumn = 17;

// 10^decimals as the single- and double-precision divisors of a field.
constexpr float scale_of(const ArchiveField& f) {
  float s = 1.0f;
  for (int i = 0; i < f.decimals; ++i) s *= 10.0f;
  return s;
}
constexpr double scale_of_double(const ArchiveField& f) {
  double s = 1.0;
  for (int i = 0; i < f.decimals; ++i) s *= 10.0;
  return s;
}

// Columns 1-9 are not read; the companions write the tag "NDBC" there.
struct Envelope {
  static constexpr ArchiveField tag{"tag", 1, 9, 0, FieldCode::Text};
  static constexpr ArchiveField type{"ctype", 10, 1, 0, FieldCode::Text};
  static constexpr ArchiveField station{"idsta", 11, 5};
  static constexpr ArchiveField tail{"tail", kTailColumn, 104, 0, FieldCode::Text};
  static constexpr ArchiveField read[] = {type, station, tail};
};

// Every handled line type begins its tail with these (tail columns 1-10).
struct DateColumns {
  static constexpr ArchiveField yy{"yy", 17, 2, 0, FieldCode::Int, true};
  static constexpr ArchiveField mm{"mm", 19, 2, 0, FieldCode::Int, true};
  static constexpr ArchiveField dd{"dd", 21, 2, 0, FieldCode::Int, true};
  static constexpr ArchiveField hh{"hh", 23, 2, 0, FieldCode::Int, true};
  static constexpr ArchiveField mn{"mn", 25, 2, 0, FieldCode::Int, true};
  static constexpr ArchiveField all[] = {yy, mm, dd, hh, mn};
};

// 'A': opens an hour and announces its band count.
struct ALine {
  static constexpr ArchiveField band_count{"nband", 62, 3};
  static constexpr ArchiveField read[] = {DateColumns::yy, DateColumns::mm, DateColumns::dd,
                                          DateColumns::hh, DateColumns::mn, band_count};
};

// 'B': meteorology and the buoy's wave summary. Every field is read, the two
// that the tool does not use included, so that a damaged one is never passed
// over silently.
struct BLine {
  static constexpr ArchiveField anemometer_height{"ihum", 27, 3, 1};  // m
  static constexpr ArchiveField air_temp{"tair", 30, 4, 1};           // degrees Celsius
  static constexpr ArchiveField dew_point{"tdew", 34, 4, 1};          // degrees Celsius
  static constexpr ArchiveField pressure{"pres", 38, 5, 1};           // hPa
  static constexpr ArchiveField wind_speed{"ws", 43, 4, 2};           // m/s
  static constexpr ArchiveField wind_dir{"wdir", 47, 4, 1};           // compass degrees, from
  static constexpr ArchiveField wave_height{"hsig", 65, 3, 1};        // m
  static constexpr ArchiveField average_period{"tavg", 68, 3, 1};     // s
  static constexpr ArchiveField wave_dir{"wvdir", 71, 3};             // compass degrees, 0: none
  // Read and not used; the companions write the gust speed here.
  static constexpr ArchiveField gust{"gust", 74, 4, 2};               // m/s
  static constexpr ArchiveField sea_temp{"tsea", 80, 4, 2};           // degrees Celsius
  static constexpr ArchiveField dominant_period{"tdom", 94, 3, 1};    // s
  // Read and not used; the companions write the visibility here.
  static constexpr ArchiveField visibility{"visibility", 103, 4};
  static constexpr ArchiveField read[] = {
      DateColumns::yy, DateColumns::mm,   DateColumns::dd,  DateColumns::hh, DateColumns::mn,
      anemometer_height, air_temp,        dew_point,        pressure,        wind_speed,
      wind_dir,          wave_height,     average_period,   wave_dir,        gust,
      sea_temp,          dominant_period, visibility};
};

// A sea temperature field of 9999 (99.99 degrees, the only four-digit value
// above any real sea) marks a missing sea temperature.
inline constexpr std::int32_t kMissingSeaTempField = 9999;

// The band groups of a spectral line: `per_line` groups of `width` columns
// from `first_column`; the columns of a group's fields count from 1 within
// the group.
struct BandGroup {
  int first_column;
  int width;
  int per_line;
  std::span<const ArchiveField> fields;

  // Line column of `field` in group `slot` (0-based) of a line.
  constexpr int column_of(int slot, const ArchiveField& field) const {
    return first_column + slot * width + field.column - 1;
  }
};

// 'I': up to three bands with their directional data.
struct ILine {
  static constexpr ArchiveField band_count{"nI", 27, 1};
  static constexpr ArchiveField band_text{"band text", 28, 104, 0, FieldCode::Text};
  static constexpr ArchiveField read[] = {DateColumns::yy, DateColumns::mm, DateColumns::dd,
                                          DateColumns::hh, DateColumns::mn, band_count,
                                          band_text};

  static constexpr ArchiveField freq{"fband", 1, 4, 4};     // Hz
  static constexpr ArchiveField r1{"r1", 9, 4, 2};          // fraction
  static constexpr ArchiveField r2{"r2", 13, 4, 2};         // fraction
  static constexpr ArchiveField alpha1{"alpha1", 17, 4, 1}; // compass degrees, from
  static constexpr ArchiveField alpha2{"alpha2", 21, 4, 1}; // compass degrees, from
  static constexpr ArchiveField energy{"eband", 25, 6, 3};  // m^2/Hz
  static constexpr ArchiveField band_fields[] = {freq, r1, r2, alpha1, alpha2, energy};
  static constexpr BandGroup bands{28, 30, 3, band_fields};
};

// 'K': up to five bands with their energy densities.
struct KLine {
  static constexpr ArchiveField band_count{"nK", 34, 1};
  static constexpr ArchiveField band_text{"band text", 35, 104, 0, FieldCode::Text};
  static constexpr ArchiveField read[] = {DateColumns::yy, DateColumns::mm, DateColumns::dd,
                                          DateColumns::hh, DateColumns::mn, band_count,
                                          band_text};

  static constexpr ArchiveField freq{"fband", 1, 4, 4};     // Hz
  static constexpr ArchiveField energy{"eband", 10, 8, 5};  // m^2/Hz
  static constexpr ArchiveField band_fields[] = {freq, energy};
  static constexpr BandGroup bands{35, 17, 5, band_fields};
};

// The fields in the layout notation, for a text that starts at line column
// `first_column`: "(5I2,I3,2I4,...)", runs of one code written kIw.
std::string layout_notation(std::span<const ArchiveField> fields, int first_column);
// The band groups of a line in the layout notation, for the band text (which
// starts at the first group): "(3(I4,4X,4I4,I6))".
std::string band_notation(const BandGroup& group);

// The two-digit years of the archive: 50..99 are 1950..1999, 00..49 are
// 2000..2049.
inline constexpr int kFirstArchiveYear = 1950;
inline constexpr int kLastArchiveYear = 2049;
constexpr int full_year(int yy) { return yy >= 50 ? 1900 + yy : 2000 + yy; }
constexpr int two_digit_year(int year) { return year % 100; }

// Rounds the fields of a line to the hour it counts in, in place: minutes
// 30..59 add an hour, with day, month and year roll-over (at most one day is
// added, and year 99 rolls over to 00). A date past the end of its month
// becomes the 1st of the next, rounded or not. Returns the stamp. The month
// must lie in 1..12.
std::int32_t round_to_stamp(DateFields& date);

}  // namespace buoyspec
