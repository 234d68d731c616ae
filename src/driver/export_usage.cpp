/*
 * Builds the help text of the exports and a phrase naming their flags by walking the table that
 * export_formats() returns, so both follow the table's entries and order. One pass writes each
 * format's own entry and also gathers the joined names, extensions and titles. The closing entries
 * are made from those strings, wrapped first and then set beside the flag column.
 */
#include "driver/export_usage.hpp"

#include <algorithm>
#include <vector>

#include "output/export_formats.hpp"

namespace buoyspec {
namespace {

// A flag's text starts in column 22; the lines made of the formats' names
// are wrapped at 77.
constexpr std::size_t kHelpTextColumn = 21;
constexpr std::size_t kHelpWrapWidth = 77;

std::vector<std::string> help_words_wrapped(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string word = text.substr(start, end - start);
    // The 1 is the blank before the word: after 50 characters a 5-letter word still fits (21 + 50
    // + 1 + 5 = 77), a 6-letter one starts a new line.
    const std::size_t width = kHelpTextColumn + lines.back().size() + 1 + word.size();
    // A word too long for any line stays whole on its own line, with no empty line before it.
    if (!lines.back().empty() && width > kHelpWrapWidth) lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
    start = end + 1;
  }
  return lines;
}

// `lead` (a flag and its value, or nothing) and the text's lines beside it.
std::string help_entry(const std::string& lead, const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string column = i == 0 && !lead.empty() ? "  " + lead + " " : "";
    // Taking the larger size keeps a long lead from being cut; it pushes its text to the right
    // instead.
    column.resize(std::max(column.size(), kHelpTextColumn), ' ');
    out += column + lines[i] + "\n";
  }
  return out;
}

}  // namespace

std::string export_usage_lines() {
  std::string out, names, derived, in_dir, per_layout, layout_extension;
  std::vector<std::string_view> layout_titles;
  for (const ExportFormat& f : export_formats()) {
    std::vector<std::string> lines(1);
    for (char c : f.help) {
      if (c == '\n')
        lines.emplace_back();
      else
        lines.back().push_back(c);
    }
    out += help_entry(std::string(f.flag) + " " + std::string(f.value_name), lines);
    names += (names.empty() ? "" : ",") + std::string(f.name);
    derived += (derived.empty() ? "(run1" : ", run1") + std::string(f.extension);
    in_dir += (in_dir.empty() ? "ARCHIVE" : ", ") + std::string(f.extension);
    if (f.per_layout_files) {
      layout_titles.push_back(f.title);
      if (layout_extension.empty()) layout_extension = f.extension;
    }
  }
  // Three titles A, B, C become "A, B and C".
  for (std::size_t i = 0; i < layout_titles.size(); ++i)
    per_layout += (i == 0 ? "" : i + 1 == layout_titles.size() ? " and " : ", ") +
                  std::string(layout_titles[i]);
  out += help_entry("--export LIST", help_words_wrapped(names + " named like the *.out file " +
                                                        derived + "), or " + in_dir +
                                                        " with --output-dir"));
  // These lines bypass help_entry, so their indent must be kept equal to kHelpTextColumn by hand.
  out += "  --lat DEG --lon DEG  the buoy's position for the exports (-90 to 90, -180\n"
         "                     to 360); without them the station file STATION.station\n"
         "                     beside the archive, if there is one\n";
  out += help_entry("", help_words_wrapped("A change of band layout starts new " + per_layout +
                                           " files: FILE-2" + layout_extension + ", FILE-3" +
                                           layout_extension + ", ..."));
  return out;
}

std::string export_flags_text() {
  std::string text;
  for (const ExportFormat& f : export_formats()) text += std::string(f.flag) + ", ";
  // Drops the ", " left after the last flag.
  return text.substr(0, text.size() - 2) + " or --export";
}

}  // namespace buoyspec
