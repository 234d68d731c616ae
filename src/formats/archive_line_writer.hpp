// Composes archive lines field by field from the tables of archive_lines.hpp:
// the companions' one way of writing archive station files, and the tests'
// way of building fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/archive_lines.hpp"

namespace buoyspec {

class ArchiveLine {
 public:
  // A blank line with the tag, the type letter and the station number (the
  // last five digits of `station`).
  ArchiveLine(char type, std::int32_t station);

  // The five date fields, zero-padded, as they stand (the writer does not
  // round).
  void set_date(const DateFields& date);

  // Whether `value` fits the integer field (digits and a minus sign).
  static bool fits(const ArchiveField& field, std::int64_t value);
  // The value clamped to what the field can hold.
  static std::int64_t clamp(const ArchiveField& field, std::int64_t value);

  // Writes the integer right-aligned in its field (zero-padded where the
  // field is, after the minus sign of a negative value: "07", "-7"). A value
  // that does not fit is a programming error (std::logic_error): callers
  // check with fits() or clamp() first.
  void put(const ArchiveField& field, std::int64_t value);
  // The same for field `field` of band group `slot` (0-based) on this line.
  void put_band(const BandGroup& group, int slot, const ArchiveField& field, std::int64_t value);
  // Text at a column, for columns the tool does not read.
  void put_text(int column, std::string_view text);

  // The line without its trailing blanks, and without "\n".
  std::string_view text() const;
  // Appends the line and "\n".
  void append_to(std::string& out) const;

 private:
  void put_at(int column, int width, int digits, std::int64_t value);
  std::array<char, kArchiveLineColumns> line_;
};

// Rounds a physical value to the field's integer (halves away from zero).
std::int64_t field_units(const ArchiveField& field, double value);

}  // namespace buoyspec
