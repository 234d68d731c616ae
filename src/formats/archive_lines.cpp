/*
 * Turns the field tables into layout notation and rounds a line's date to its hour. Both notation
 * functions share append_fields(), which walks the fields once and expects them in ascending
 * column order.
 */
#include "formats/archive_lines.hpp"

#include "formats/calendar.hpp"

namespace buoyspec {
namespace {

// Appends the fields one after the other, a run of equal codes as kIw, the
// gaps between them as nX.
void append_fields(std::string& out, std::span<const ArchiveField> fields, int first_column) {
  int column = first_column;
  bool first = true;
  auto item = [&](const std::string& text) {
    if (!first) out += ',';
    out += text;
    first = false;
  };
  for (std::size_t i = 0; i < fields.size();) {
    const ArchiveField& f = fields[i];
    if (f.column > column) item(std::to_string(f.column - column) + "X");
    // Only fields that touch and share code and width join a run: widths 4 at columns 30 and 34
    // give 2I4.
    std::size_t run = 1;
    while (i + run < fields.size() && fields[i + run].code == f.code &&
           fields[i + run].width == f.width &&
           fields[i + run].column == f.column + static_cast<int>(run) * f.width)
      ++run;
    std::string code = (f.code == FieldCode::Int ? "I" : "A") + std::to_string(f.width);
    item(run > 1 ? std::to_string(run) + code : code);
    column = f.column + static_cast<int>(run) * f.width;
    i += run;
  }
}

}  // namespace

std::string layout_notation(std::span<const ArchiveField> fields, int first_column) {
  std::string out = "(";
  append_fields(out, fields, first_column);
  return out + ")";
}

std::string band_notation(const BandGroup& group) {
  std::string out = "(" + std::to_string(group.per_line) + "(";
  append_fields(out, group.fields, 1);
  const ArchiveField& last = group.fields.back();
  // Pads the group to its full width, so that each repeat starts at the next group's first column.
  if (last.last_column() < group.width)
    out += "," + std::to_string(group.width - last.last_column()) + "X";
  return out + "))";
}

// The carries run from hour to year, each relying on the one before: 99-12-31 23:45 passes through
// day 32, month 13 and year 100 to 00-01-01 00. The minutes stay as they were, so a second call
// would add another hour.
std::int32_t round_to_stamp(DateFields& date) {
  std::int32_t h = date.hh + (date.mn + 30) / 60;
  if (h >= 24) {
    date.hh = 0;
    date.dd += 1;
  } else {
    date.hh = h;
  }
  if (date.dd > days_in_month(full_year(date.yy), date.mm)) {
    date.dd = 1;
    date.mm += 1;
  }
  if (date.mm > 12) {
    date.mm = 1;
    date.yy += 1;
  }
  if (date.yy >= 100) date.yy = 0;
  return stamp_of(date);
}

}  // namespace buoyspec
