/*
 * Parses the whitespace-separated column tables of NDBC text files into a Table. The first line
 * that is not blank must be the header; it decides how many leading columns are date and names the
 * rest, and all later rows are measured against it. Cells stay aligned with the column names, a
 * missing value being an empty cell. Malformed input throws a DataError with path and line, so a
 * Table is returned whole or not at all.
 */
#include "ndbc_table.hpp"

#include <cctype>

#include "errors.hpp"
#include "formats/archive_lines.hpp"
#include "text_file.hpp"

namespace buoyspec::import {
namespace {

// Runs of whitespace count as one separator, so no token is ever empty. A carriage return is
// whitespace too, which lets lines with CRLF endings through unchanged.
std::vector<std::string> tokens_of(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool blank(const std::string& line) { return tokens_of(line).empty(); }

std::string where(const std::string& path, long line) {
  return path + ": line " + std::to_string(line) + ": ";
}

// Number of date columns (4 or 5) named by a header, or 0 when the tokens do
// not begin with the date names.
std::size_t date_columns(const std::vector<std::string>& tokens, bool& has_minute) {
  if (tokens.size() < 4) return 0;
  // The names are compared in upper case, so "hh" and "HH" both pass, and a "#" directly before
  // the year is dropped.
  std::string year = tokens[0];
  if (!year.empty() && year[0] == '#') year.erase(0, 1);
  year = upper(year);
  if (year != "YY" && year != "YYYY") return 0;
  if (upper(tokens[1]) != "MM" || upper(tokens[2]) != "DD" || upper(tokens[3]) != "HH") return 0;
  // "MM" is the month, "mm" the minute.
  has_minute = tokens.size() > 4 && tokens[4] == "mm";
  // "#YY MM DD hh mm .0200" gives 5 and "YYYY MM DD hh .030" gives 4.
  return has_minute ? 5 : 4;
}

// Takes one to four digits and nothing else, which also keeps std::stoi within range. Whether the
// number fits a month or an hour is left to is_valid.
int date_number(const std::string& token, const std::string& path, long line, const char* what) {
  bool digits = !token.empty() && token.size() <= 4;
  for (char c : token) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (!digits)
    throw DataError(where(path, line) + what + " \"" + token + "\" is not a whole number");
  return std::stoi(token);
}

}  // namespace

Table parse_table(const std::string& path, const NdbcName& name,
                  const std::vector<std::string>& lines) {
  Table table;
  table.path = path;
  table.name = name;
  std::size_t first = 0;
  while (first < lines.size() && blank(lines[first])) ++first;
  if (first == lines.size()) throw DataError(path + ": the file is empty");
  const long header_line = static_cast<long>(first) + 1;
  const std::vector<std::string> header = tokens_of(lines[first]);
  const std::size_t ndate = date_columns(header, table.has_minute);
  if (ndate == 0)
    throw DataError(where(path, header_line) +
                    "no header line naming the columns (\"#YY MM DD hh mm ...\", \"YYYY MM DD hh "
                    "...\" or \"YY MM DD hh ...\")");
  // The date names are cut off, so the value in token c belongs to column c - ndate.
  table.columns.assign(header.begin() + static_cast<long>(ndate), header.end());
  if (table.columns.empty())
    throw DataError(where(path, header_line) + "the header names no data columns");

  for (std::size_t i = first + 1; i < lines.size(); ++i) {
    const long number = static_cast<long>(i) + 1;
    const std::string& text = lines[i];
    std::vector<std::string> tokens = tokens_of(text);
    // Must come before the next test, which looks at the first character of the first token.
    if (tokens.empty()) continue;
    if (tokens[0][0] == '#') continue;  // units line, or a comment
    // A repeated header that starts with "#" was skipped just above; this test catches the layouts
    // without one.
    if (tokens == header) continue;     // the header again, where files were joined
    // The std::min keeps the unsigned subtraction from wrapping: a row of 3 tokens under 5 date
    // columns reports 0 values.
    if (tokens.size() != header.size())
      throw DataError(where(path, number) +
                      std::to_string(tokens.size() - std::min(tokens.size(), ndate)) +
                      " values after the date, but the header names " +
                      std::to_string(table.columns.size()) + " columns");
    TableRow row;
    row.line = number;
    int year = date_number(tokens[0], path, number, "year");
    // The number of digits decides, not the value: "96" goes through full_year, "1996" is taken as
    // written.
    if (tokens[0].size() <= 2) year = full_year(year);  // the archive's century pivot
    row.time.year = year;
    row.time.month = date_number(tokens[1], path, number, "month");
    row.time.day = date_number(tokens[2], path, number, "day");
    row.time.hour = date_number(tokens[3], path, number, "hour");
    row.time.minute = ndate == 5 ? date_number(tokens[4], path, number, "minute") : 0;
    if (!is_valid(row.time))
      throw DataError(where(path, number) + "no such date and time: " + text_of(row.time));
    row.cells.reserve(table.columns.size());
    for (std::size_t c = ndate; c < tokens.size(); ++c) {
      // Only the exact token "MM" becomes an empty cell; numbers used as fillers pass on as
      // ordinary values.
      if (tokens[c] == "MM") {
        row.cells.emplace_back();
        continue;
      }
      std::optional<Decimal> value = parse_decimal(tokens[c]);
      if (!value)
        throw DataError(where(path, number) + "column " + table.columns[c - ndate] + ": \"" +
                        tokens[c] + "\" is not a number");
      row.cells.push_back(*value);
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

Table read_table(const std::string& path, const NdbcName& name) {
  return parse_table(path, name, read_lines(path));
}

}  // namespace buoyspec::import
