/*
 * Fills a blank, fixed-width character array field by field and hands it out as text. The integer
 * writers check the value against the range its field's width allows, work out the column and end
 * in put_at(), which formats without checking again. Fields can be written in any order, and
 * columns left alone stay blank.
 */
#include "formats/archive_line_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "fields/field_format.hpp"

namespace buoyspec {
namespace {

constexpr std::int64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                   100000, 1000000, 10000000, 100000000, 1000000000};

// Nines across the width: 3 columns hold up to 999. The cap at 9 digits keeps the index inside
// kPow10 and the value inside the 32 bits put_at() narrows to.
std::int64_t largest(const ArchiveField& f) { return kPow10[std::min(f.width, 9)] - 1; }
// The minus sign takes one column, so 2 columns reach down to -9 and a single column holds no
// negative value.
std::int64_t smallest(const ArchiveField& f) {
  return f.width == 1 ? 0 : -(kPow10[std::min(f.width - 1, 9)] - 1);
}

}  // namespace

ArchiveLine::ArchiveLine(char type, std::int32_t station) {
  line_.fill(' ');
  std::memcpy(line_.data(), "NDBC", 4);
  line_[static_cast<std::size_t>(Envelope::type.column - 1)] = type;
  put(Envelope::station, station % 100000);
}

void ArchiveLine::set_date(const DateFields& date) {
  put(DateColumns::yy, date.yy);
  put(DateColumns::mm, date.mm);
  put(DateColumns::dd, date.dd);
  put(DateColumns::hh, date.hh);
  put(DateColumns::mn, date.mn);
}

bool ArchiveLine::fits(const ArchiveField& field, std::int64_t value) {
  return field.code == FieldCode::Int && value >= smallest(field) && value <= largest(field);
}

std::int64_t ArchiveLine::clamp(const ArchiveField& field, std::int64_t value) {
  return std::clamp(value, smallest(field), largest(field));
}

void ArchiveLine::put(const ArchiveField& field, std::int64_t value) {
  if (!fits(field, value))
    throw std::logic_error("value " + std::to_string(value) + " written to the archive field " +
                           std::string(field.name) + " of " + std::to_string(field.width) +
                           " columns");
  // A zero-padded field fills its columns with digits, a negative value's
  // minus sign included ("-5" in two columns): every value that fits is
  // written as itself, never as asterisks.
  const int digits = !field.zero_padded ? 1 : value < 0 ? field.width - 1 : field.width;
  put_at(field.column, field.width, digits, value);
}

void ArchiveLine::put_band(const BandGroup& group, int slot, const ArchiveField& field,
                           std::int64_t value) {
  // The slot is checked too, since a slot past per_line would land beyond the line's last group.
  if (slot < 0 || slot >= group.per_line || !fits(field, value))
    throw std::logic_error("value " + std::to_string(value) + " written to band " +
                           std::to_string(slot + 1) + "'s field " + std::string(field.name));
  // For example, 'K' energy in slot 4 starts at column 35 + 4 * 17 + 10 - 1 = 112 and ends at 119.
  put_at(group.column_of(slot, field), field.width, 1, value);
}

void ArchiveLine::put_text(int column, std::string_view text) {
  // The text may end exactly at the last column: 3 characters at column 118 give 117 + 3 = 120 and
  // pass, 4 throw.
  if (column < 1 || column - 1 + static_cast<int>(text.size()) > kArchiveLineColumns)
    throw std::logic_error("text beyond column 120 of an archive line");
  std::memcpy(line_.data() + column - 1, text.data(), text.size());
}

void ArchiveLine::put_at(int column, int width, int digits, std::int64_t value) {
  // Every value was checked against its field, which is at most 9 digits.
  format_int(line_.data() + column - 1, width, digits, static_cast<std::int32_t>(value));
}

// The view points into this object: it must not outlive the line, and later writes show through
// it.
std::string_view ArchiveLine::text() const {
  std::size_t length = line_.size();
  while (length > 0 && line_[length - 1] == ' ') --length;
  return {line_.data(), length};
}

void ArchiveLine::append_to(std::string& out) const {
  out += text();
  out += '\n';
}

// The result is not held to the field's range: -0.25 with one decimal becomes -3, which a
// one-column field rejects.
std::int64_t field_units(const ArchiveField& field, double value) {
  return std::llround(value * scale_of_double(field));
}

}  // namespace buoyspec
