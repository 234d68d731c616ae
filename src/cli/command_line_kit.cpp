/*
 * Drives a program's command line from one Option table: the same entries are used to parse the
 * arguments and to write the --help text, README rows, a manual page and a bash completion. All of
 * these walk the table through each_option, so the standard options and the order stay alike.
 * parse_arguments keeps values as text under the long option name; the value functions then turn
 * that text into numbers, dates, choices or stations and throw UsageError for what they refuse.
 * Values that hang on several flags, such as a position, are checked together from the parsed
 * Arguments.
 */
#include "cli/command_line_kit.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "fields/console.hpp"
#include "formats/archive_lines.hpp"

namespace buoyspec::cli {
namespace {

// Lines of --help are wrapped to this many columns.
constexpr std::size_t kHelpWidth = 80;

// The options every program takes, after its own.
const Option kStandardOptions[] = {{"--help", 'h', "", "this text", "", ""},
                                   {"--version", 'V', "", "the version", "", ""}};

// Calls `f` with each option of the program in the order --help shows them,
// and the group it stands in (the standard ones in the last group).
template <typename F>
void each_option(const Program& p, F&& f) {
  // The program's own options come before the standard ones. find_long and find_letter keep the
  // first match, so a program's option wins over a standard one of the same name or letter.
  for (std::size_t g = 0; g < p.groups.size(); ++g) {
    for (const Option& o : p.groups[g].options) f(g, o);
  }
  // With no groups at all the standard options are reported under index 0, which is then no valid
  // index into p.groups; callers that print headings compare g with the size first.
  const std::size_t last = p.groups.empty() ? 0 : p.groups.size() - 1;
  for (const Option& o : kStandardOptions) f(last, o);
}

const Option* find_long(const Program& p, std::string_view name) {
  const Option* found = nullptr;
  each_option(p, [&](std::size_t, const Option& o) {
    if (found == nullptr && o.name == name) found = &o;
  });
  return found;
}

const Option* find_letter(const Program& p, char letter) {
  const Option* found = nullptr;
  each_option(p, [&](std::size_t, const Option& o) {
    // A letter of 0 marks an option without a short form, so it must not take part in the
    // comparison.
    if (found == nullptr && o.letter != 0 && o.letter == letter) found = &o;
  });
  return found;
}

// A label set in the table replaces the built one, which lets one row speak for two options, as in
// lat_option. Otherwise the parts are joined: letter 'j', name --jobs and value N give "-j, --jobs
// N".
std::string label_of(const Option& o) {
  if (!o.label.empty()) return o.label;
  std::string text;
  if (o.letter != 0) text += std::string("-") + o.letter + ", ";
  text += o.name;
  if (!o.value.empty()) text += " " + o.value;
  return text;
}

// The lines of `text` (split at '\n') with each longer than its room broken
// at its last blank before the limit: `first_room` for the first line,
// `room` for the others.
std::vector<std::string> wrapped(std::string_view text, std::size_t first_room, std::size_t room) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The test is <= so that empty text, or text ending in '\n', still yields a last empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Only the first piece of the first line gets first_room; after a cut, r becomes `room` for
    // the rest of the line. A caller that passes npos for both gets splitting at '\n' and no
    // wrapping.
    for (std::size_t r = lines.empty() ? first_room : room; line.size() > r; r = room) {
      // rfind may return r itself, so a piece can fill its room exactly: with r = 10 a blank at
      // index 10 leaves ten characters before it.
      std::size_t cut = line.rfind(' ', r);
      // A word longer than the room, or a blank at the very start, leaves no useful break before
      // the limit. The line is then cut at the next blank from the limit on, and if there is none
      // it stays whole and overlong.
      if (cut == std::string_view::npos || cut == 0) cut = line.find(' ', r);
      if (cut == std::string_view::npos) break;
      lines.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut + 1);
    }
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// A table cell's text: a '|' would end the cell, and a '*' outside a code
// span start emphasis.
std::string escaped_for_table(std::string_view text) {
  std::string out;
  bool in_code = false;
  for (char c : text) {
    if (c == '`') in_code = !in_code;
    // The '|' is escaped inside code spans as well, because a Markdown table is split into cells
    // before its code spans are recognised.
    if (c == '|' || (c == '*' && !in_code)) out += '\\';
    out += c;
  }
  return out;
}

// Inside a code span only the '|' needs its backslash.
std::string escaped_label(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

// `name` is the long name, the key parse_arguments stores under, even where the user typed the
// letter. Null means not given; a switch that was given yields a pointer to an empty string. The
// pointer refers into this Arguments and must not outlive it.
const std::string* Arguments::value(std::string_view name) const {
  auto it = given_.find(name);
  return it == given_.end() ? nullptr : &it->second.value;
}

// Gives the form the user typed, such as -j for --jobs, or the name itself when the option was not
// given.
std::string Arguments::spelled(std::string_view name) const {
  auto it = given_.find(name);
  return it == given_.end() ? std::string(name) : it->second.spelled;
}

// Walks the arguments once; options and operands may be mixed freely until "--". The first fault
// throws, so an Arguments that is returned holds known options only, each given once, with a value
// taken exactly where the option's entry names one.
Arguments parse_arguments(const Program& program, const std::vector<std::string>& args) {
  Arguments parsed;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" has fewer than two characters and so is an operand. After "--" everything is, a
    // second "--" included, since options_done is tested first.
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      parsed.operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string spelled = arg;
    std::string value;
    bool has_value = false;
    const Option* option = nullptr;
    if (arg[1] == '-') {
      // Only the first '=' splits, so a value may hold more of them. "--cache=" gives an empty
      // value that still counts as given.
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        spelled = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
      option = find_long(program, spelled);
    } else {
      // What follows the letter is the value as it stands: -j4 gives "4", and -j=4 gives "=4".
      option = find_letter(program, arg[1]);
      if (option != nullptr) {
        spelled = arg.substr(0, 2);
        if (arg.size() > 2) {
          // A one-letter switch takes nothing glued on.
          if (option->value.empty()) option = nullptr;
          value = arg.substr(2);
          has_value = true;
        }
      }
    }
    // A switch with something glued on, such as -hx, ends here as unknown, while --help=x is found
    // by its name and gets the "takes no value" message below.
    if (option == nullptr) throw UsageError("unknown flag " + printable(arg));
    if (option->value.empty()) {
      if (has_value) throw UsageError(spelled + " takes no value");
    } else if (!has_value) {
      if (i + 1 >= args.size()) throw UsageError(spelled + " needs a value");
      // The next argument is taken whatever it looks like, so that in "--lat -5" the -5 is a value
      // and not a flag.
      value = args[++i];
    }
    // The key is the long name, so "-j 4 --jobs 2" counts as a repeat; the message names the
    // second spelling.
    auto [it, fresh] = parsed.given_.try_emplace(option->name, Arguments::Given{spelled, value});
    if (!fresh) throw UsageError(spelled + " is given twice");
    parsed.order_.push_back(option->name);
  }
  return parsed;
}

namespace {
// Declared ahead because help_text needs it before its definition among the manual page's helpers;
// both blocks are the same unnamed namespace.
std::vector<std::string> lines_of(std::string_view text);
}  // namespace

// Lays the options out in two columns, labels from column 2 and help from help_column. An option
// without help gets no row though it can still be parsed. Details are not shown here; they go to
// the README rows and the manual page.
std::string help_text(const Program& program) {
  std::string text = program.synopsis;
  const std::size_t column = program.help_column;
  // With a help column of 30 the text gets 50 columns. A column at or past the width would wrap
  // the unsigned difference round to a huge number, so 20 is used there.
  const std::size_t room = kHelpWidth > column ? kHelpWidth - column : 20;
  // The largest size_t equals no group's index, so the first option always opens its group.
  std::size_t group_shown = static_cast<std::size_t>(-1);
  each_option(program, [&](std::size_t g, const Option& o) {
    if (g != group_shown) {
      group_shown = g;
      text += "\n";
      if (g < program.groups.size()) text += program.groups[g].heading;
    }
    if (o.help.empty()) return;
    std::string line = "  " + label_of(o);
    // A label that reaches the help column is followed by two blanks instead of padding. Its first
    // help line then starts further right with less room, and the later lines return to the
    // column.
    line += line.size() < column ? std::string(column - line.size(), ' ') : "  ";
    const std::size_t first_room = kHelpWidth > line.size() ? kHelpWidth - line.size() : 1;
    bool first = true;
    for (const std::string& l : wrapped(o.help, first_room, room)) {
      if (!first) line = std::string(column, ' ');
      first = false;
      text += line + l + "\n";
    }
  });
  if (!program.epilogue.empty()) text += "\n" + program.epilogue;
  if (!program.examples.empty()) {
    text += "\nExamples:\n";
    for (const Example& e : program.examples) {
      const std::vector<std::string> parts = lines_of(e.command);
      // Each line of a command but the last ends in a backslash, so the example can be pasted into
      // a shell as one command.
      for (std::size_t n = 0; n < parts.size(); ++n)
        text += (n == 0 ? "  " : "    ") + parts[n] + (n + 1 < parts.size() ? " \\\n" : "\n");
      for (const std::string& l : wrapped(e.what, kHelpWidth - 6, kHelpWidth - 6))
        text += "      " + l + "\n";
    }
  }
  return text;
}

namespace {

// An option's help text in one line, and its details as sentences of their
// own after it: the README's and the manual's words for the option.
std::string meaning_of(const Option& o) {
  std::string meaning;
  // npos as the room turns wrapping off: the text is split only at its '\n', which suit the --help
  // column, and its parts are joined again with single blanks.
  for (const std::string& l : wrapped(o.help, std::string::npos, std::string::npos)) {
    std::string_view part = l;
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (part.empty()) continue;
    if (!meaning.empty()) meaning += ' ';
    meaning += part;
  }
  if (!o.details.empty()) {
    // The details start a new sentence, so a help text without closing punctuation first gets a
    // full stop.
    if (!meaning.empty() && std::string_view(".;:!?").find(meaning.back()) == std::string_view::npos)
      meaning += '.';
    meaning += (meaning.empty() ? "" : " ") + o.details;
  }
  return meaning;
}

}  // namespace

// The label stands in a code span and the meaning in running text, hence the two ways of escaping.
// Options without help get no row.
std::string markdown_rows(const Program& program) {
  std::string rows;
  each_option(program, [&](std::size_t, const Option& o) {
    if (o.help.empty()) return;
    rows += "| `" + escaped_label(label_of(o)) + "` | " + escaped_for_table(meaning_of(o)) + " |\n";
  });
  return rows;
}

// --- The manual page and the completion ------------------------------------

namespace {

// Text for a line of roff: a backslash printed as one, '-' as the minus
// that flags copied from the page need, a '.' or '\'' at the start of a line
// kept from being a request, and any character other than ASCII as its
// Unicode escape.
std::string roff_text(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (std::size_t i = 0; i < text.size();) {
    // Unsigned, so that bytes from 0x80 up compare as large values even where char is signed.
    const auto c = static_cast<unsigned char>(text[i]);
    // \& prints nothing but keeps the character from standing first on the line, where roff would
    // read a request. Each call begins as if at a line start, since it cannot know what its result
    // is appended to.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    line_start = c == '\n';
    if (c == '\\') {
      out += "\\e";
      ++i;
    } else if (c == '-') {
      out += "\\-";
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // One UTF-8 sequence; a byte that starts none stands for itself.
      const std::size_t extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
      // Masks off the lead byte's marker bits: five bits are left with one continuation byte, four
      // with two, three with three. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9, written as
      // \[u00E9].
      std::uint32_t code = c & (0x3fu >> extra);
      std::size_t n = 1;
      while (n <= extra && i + n < text.size() &&
             (static_cast<unsigned char>(text[i + n]) & 0xc0) == 0x80)
        code = (code << 6) | (static_cast<unsigned char>(text[i + n++]) & 0x3fu);
      // A stray continuation byte or a sequence cut short is written as the value of its first
      // byte alone, and the scan moves on by one byte so that the text after it is not swallowed.
      if (extra == 0 || n != extra + 1) {
        code = c;
        n = 1;
      }
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\[u%04X]", static_cast<unsigned>(code));
      out += buf;
      i += n;
    }
  }
  return out;
}

// Running text: `code` spans in bold.
std::string roff_prose(std::string_view text) {
  std::string out;
  bool bold = false;
  std::size_t start = 0;
  // Runs one step past the last character so that the text after the last backtick is written too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '`') continue;
    out += roff_text(text.substr(start, i - start));
    if (i < text.size()) out += (bold = !bold) ? "\\fB" : "\\fR";
    start = i + 1;
  }
  // A span left open must not carry bold into the rest of the page.
  if (bold) out += "\\fR";
  return out;
}

// An option's label with its flags in bold and its values in italics.
std::string roff_label(const Option& o) {
  std::string out;
  const std::string text = label_of(o);
  std::string_view label = text;
  while (!label.empty()) {
    const std::size_t end = std::min(label.find(' '), label.size());
    std::string_view word = label.substr(0, end);
    label.remove_prefix(std::min(end + 1, label.size()));
    std::string_view comma;
    // The comma is set aside so that it follows the font change and is not printed in bold.
    if (!word.empty() && word.back() == ',') {
      comma = ",";
      word.remove_suffix(1);
    }
    if (!out.empty()) out += ' ';
    if (word == "|")
      out += "|";
    else
      out += (word.front() == '-' ? "\\fB" : "\\fI") + roff_text(word) + "\\fR";
    out += comma;
  }
  return out;
}

// Lines of `text`, without their line ends.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  // Unlike wrapped, this gives no lines for empty text and no extra one after a final '\n'. Empty
  // lines in between are kept; man_page needs them to tell paragraphs apart.
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// Makes one paragraph of the lines: indentation goes, empty lines are skipped and the rest is
// joined with single blanks.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    std::string_view part = l;
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (part.empty()) continue;
    text += (text.empty() ? "" : " ") + std::string(part);
  }
  return text;
}

// .nf turns off roff's filling of lines and .fi turns it on again, so the lines between keep their
// breaks.
std::string preformatted(const std::vector<std::string>& lines) {
  std::string text = ".nf\n";
  for (const std::string& l : lines) text += roff_text(l) + "\n";
  return text + ".fi\n";
}

}  // namespace

// The synopsis and the epilogue are free text, so their sections are found by the words they begin
// with, "Usage:" and "Exit status:". A program's texts have to keep these words for the SYNOPSIS
// and EXIT STATUS sections to appear; sections without content are left out, except OPTIONS.
std::string man_page(const Program& program, std::string_view version,
                     const std::vector<std::string>& see_also) {
  std::string upper = program.name;
  // toupper is undefined for negative values other than EOF, so the character passes through
  // unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string page = ".TH \"" + roff_text(upper) + "\" 1 \"\" \"buoyspec " +
                     roff_text(version) + "\" \"User Commands\"\n";
  // No words broken at the line ends, so that flags stay whole to be copied
  // and searched for; lines filled, not stretched.
  page += ".nh\n.ad l\n";
  page += ".SH NAME\n" + roff_text(program.name) + " \\- " + roff_text(program.summary) + "\n";

  // The synopsis: the usage lines ("Usage:" and the indented lines after
  // it), then the description as it stands.
  const std::vector<std::string> lines = lines_of(program.synopsis);
  std::vector<std::string> usage, description;
  std::size_t i = 0;
  // rfind with position 0 tests for a beginning. Without "Usage:" there, i stays 0 and the whole
  // synopsis becomes the description.
  if (!lines.empty() && lines[0].rfind("Usage:", 0) == 0) {
    std::string_view first = std::string_view(lines[0]).substr(6);
    while (!first.empty() && first.front() == ' ') first.remove_prefix(1);
    if (!first.empty()) usage.emplace_back(first);
    // Indented lines continue the usage; the first empty or unindented line ends it.
    for (i = 1; i < lines.size() && !lines[i].empty() && lines[i].front() == ' '; ++i)
      usage.push_back(lines[i].substr(lines[i].find_first_not_of(' ')));
  }
  while (i < lines.size() && lines[i].empty()) ++i;
  description.assign(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
  if (!usage.empty()) page += ".SH SYNOPSIS\n" + preformatted(usage);
  if (!description.empty()) page += ".SH DESCRIPTION\n" + preformatted(description);

  page += ".SH OPTIONS\n";
  std::size_t group_shown = static_cast<std::size_t>(-1);
  each_option(program, [&](std::size_t g, const Option& o) {
    if (g != group_shown) {
      group_shown = g;
      const std::string heading = g < program.groups.size() ? joined(lines_of(program.groups[g].heading)) : "";
      if (!heading.empty()) page += ".PP\n" + roff_prose(heading) + "\n";
    }
    if (o.help.empty()) return;
    page += ".TP\n" + roff_label(o) + "\n" + roff_prose(meaning_of(o)) + "\n";
  });

  // The epilogue's paragraphs: the exit status, and notes.
  std::vector<std::string> status, notes;
  std::vector<std::string> paragraph;
  // Files the gathered lines as one paragraph and empties the buffer. With nothing gathered it
  // does nothing, so several empty lines in a row make no empty paragraphs.
  auto end_paragraph = [&] {
    if (paragraph.empty()) return;
    std::string text = joined(paragraph);
    paragraph.clear();
    if (text.rfind("Exit status:", 0) == 0) {
      // 12 is the length of "Exit status:", which the section's heading replaces.
      text = text.substr(12);
      text.erase(0, text.find_first_not_of(' '));
      status.push_back(text);
    } else {
      notes.push_back(text);
    }
  };
  for (const std::string& l : lines_of(program.epilogue)) {
    // An "Exit status:" line starts a paragraph of its own even with no empty line before it.
    if (l.empty() || l.rfind("Exit status:", 0) == 0) end_paragraph();
    if (!l.empty()) paragraph.push_back(l);
  }
  // The last paragraph need not be followed by an empty line, so it is filed here.
  end_paragraph();
  if (!status.empty()) {
    page += ".SH \"EXIT STATUS\"\n";
    for (std::size_t n = 0; n < status.size(); ++n) page += (n ? ".PP\n" : "") + roff_prose(status[n]) + "\n";
  }
  if (!notes.empty()) {
    page += ".SH NOTES\n";
    for (std::size_t n = 0; n < notes.size(); ++n) page += (n ? ".PP\n" : "") + roff_prose(notes[n]) + "\n";
  }
  if (!program.examples.empty()) {
    page += ".SH EXAMPLES\n";
    for (const Example& e : program.examples) {
      page += ".PP\n" + roff_prose(e.what) + ":\n.PP\n.RS 4\n.nf\n";
      const std::vector<std::string> parts = lines_of(e.command);
      // \e prints a backslash, so a command of several lines appears on the page as the shell
      // would take it.
      for (std::size_t n = 0; n < parts.size(); ++n)
        page += std::string(n == 0 ? "" : "  ") + "\\fB" + roff_text(parts[n]) + "\\fR" +
                (n + 1 < parts.size() ? " \\e\n" : "\n");
      page += ".fi\n.RE\n";
    }
  }
  if (!see_also.empty()) {
    page += ".SH \"SEE ALSO\"\n";
    for (std::size_t n = 0; n < see_also.size(); ++n)
      page += "\\fB" + roff_text(see_also[n]) + "\\fR(1)" + (n + 1 < see_also.size() ? ",\n" : "\n");
  }
  return page;
}

// Sorts the options by their value's placeholder: one with '|' offers its words, DIR offers
// folders, and FILE, OUT or NAME offer files. Others, such as N or URL, get a branch that offers
// nothing. Options without help are included, so --lon is completed too.
std::string bash_completion(const Program& program) {
  std::string function = "_" + program.name;
  // Only the function's name has its '-' replaced; the command keeps its own spelling in the
  // `complete` line.
  for (char& c : function)
    if (c == '-') c = '_';
  std::string flags, files, dirs, numbers, choices;
  each_option(program, [&](std::size_t, const Option& o) {
    std::string spelled = o.name;
    // "--jobs|-j" is a shell case pattern that matches either spelling.
    if (o.letter != 0) spelled += std::string("|-") + o.letter;
    flags += (flags.empty() ? "" : " ") + o.name;
    if (o.letter != 0) flags += std::string(" -") + o.letter;
    // A switch takes no value, so it needs no branch: the word after it is completed like any
    // other.
    if (o.value.empty()) return;
    if (o.value.find('|') != std::string::npos) {
      std::string words = o.value;
      for (char& c : words)
        if (c == '|') c = ' ';
      choices += "    " + spelled + ") COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\")); return 0 ;;\n";
      return;
    }
    // DIR is looked for first, so a placeholder holding both DIR and NAME completes to folders.
    std::string& list =
        o.value.find("DIR") != std::string::npos ? dirs
        : (o.value.find("FILE") != std::string::npos || o.value.find("OUT") != std::string::npos ||
           o.value.find("NAME") != std::string::npos)
            ? files
            : numbers;
    list += (list.empty() ? "" : "|") + spelled;
  });
  std::string script = "# bash completion of " + program.name +
                       ", made from its option table by the command-line kit\n" + function +
                       "() {\n"
                       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
                       "  (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                       "  COMPREPLY=()\n"
                       "  case $prev in\n";
  script += choices;
  // An empty list is left out because a case branch without a pattern would be a syntax error in
  // the script.
  if (!dirs.empty()) script += "    " + dirs + ") COMPREPLY=($(compgen -d -- \"$cur\")); return 0 ;;\n";
  if (!files.empty()) script += "    " + files + ") COMPREPLY=($(compgen -f -- \"$cur\")); return 0 ;;\n";
  if (!numbers.empty()) script += "    " + numbers + ") return 0 ;;\n";
  script += "  esac\n"
            "  if [[ $cur == -* ]]; then\n"
            "    COMPREPLY=($(compgen -W '" + flags + "' -- \"$cur\"))\n"
            "  else\n"
            "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
            "  fi\n"
            "  return 0\n"
            "}\n"
            "complete -o filenames -F " + function + " " + program.name + "\n";
  return script;
}

std::string usage_error_text(std::string_view program, std::string_view message) {
  std::string text(program);
  text += ": ";
  text += message;
  text += "\nTry '";
  text += program;
  text += " --help' for more information.\n";
  return text;
}

// --- Values ---------------------------------------------------------------

void bad_value(std::string_view flag, std::string_view value, std::string_view why) {
  throw UsageError(std::string(flag) + " " + printable(value) + ": " + std::string(why));
}

std::int32_t int_value(std::string_view flag, std::string_view text, std::int32_t lowest,
                       std::int32_t highest, std::string_view accepted) {
  std::int32_t v = 0;
  if (!parse_int_token(text, v) || v < lowest || v > highest) bad_value(flag, text, accepted);
  return v;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as 0.DIGITS times ten to the power `point`, its digits
// without leading or trailing zeros (none for zero).
struct DecimalText {
  bool negative = false;
  std::string digits;
  long point = 0;
};

// The whole text must match, with at least one digit before any exponent: ".5" and "5." pass, "."
// and "1e" do not.
bool read_decimal(std::string_view s, DecimalText& d) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  std::string all;
  long before_point = 0;
  bool point = false;
  for (; i < s.size() && (is_digit(s[i]) || (s[i] == '.' && !point)); ++i) {
    if (s[i] == '.') {
      point = true;
      continue;
    }
    all += s[i];
    if (!point) ++before_point;
  }
  if (all.empty()) return false;
  // The cap is tested before each digit is added, so the exponent stays below 1000000000 and fits
  // a 32-bit long.
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    const std::size_t start = i;
    // Exponents beyond any bound are held at a size that keeps the sums.
    for (; i < s.size() && is_digit(s[i]); ++i)
      if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
    if (i == start) return false;
    if (minus) exponent = -exponent;
  }
  if (i != s.size()) return false;
  std::size_t lead = 0;
  while (lead < all.size() && all[lead] == '0') ++lead;
  std::size_t end = all.size();
  while (end > lead && all[end - 1] == '0') --end;
  d.digits = all.substr(lead, end - lead);
  // For "0.0125" the digits gathered are 00125 with before_point 1; two leading zeros go, which
  // leaves 125 and a point of 1 - 2 = -1, that is 0.125 times ten to the power -1.
  d.point = before_point - static_cast<long>(lead) + exponent;
  return true;
}

}  // namespace

// Compares the numbers as written, without rounding. Only the sign of the result counts, as
// numbers of opposite sign give -2 or 2. When `ok` is false the result is 0, the same as for equal
// numbers, so `ok` has to be looked at first.
int compare_decimal(std::string_view a, std::string_view b, bool& ok) {
  DecimalText x, y;
  ok = read_decimal(a, x) && read_decimal(b, y);
  if (!ok) return 0;
  // No digits means zero, so "-0" and "0" are equal.
  const int sx = x.digits.empty() ? 0 : x.negative ? -1 : 1;
  const int sy = y.digits.empty() ? 0 : y.negative ? -1 : 1;
  if (sx != sy || sx == 0) return sx - sy;
  // The first digit is not zero, so the greater point is the greater magnitude. At equal points
  // text order is number order: "125" sorts before "13" as 0.125 lies below 0.13.
  int magnitude = x.point != y.point ? (x.point < y.point ? -1 : 1) : x.digits.compare(y.digits);
  magnitude = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
  // Of two negative numbers the one of greater magnitude is the smaller, so the sign turns the
  // result round.
  return sx * magnitude;
}

bool decimal_within(std::string_view text, std::string_view lowest, std::string_view highest,
                    bool lowest_included) {
  bool ok_low = false, ok_high = false;
  const int low = compare_decimal(text, lowest, ok_low);
  const int high = compare_decimal(text, highest, ok_high);
  return ok_low && ok_high && high <= 0 && (lowest_included ? low >= 0 : low > 0);
}

float real_value(std::string_view flag, std::string_view text, std::string_view lowest,
                 std::string_view highest, bool lowest_included, std::string_view accepted) {
  float v = 0;
  if (!parse_real_token(text, v) || !std::isfinite(v) ||
      !decimal_within(text, lowest, highest, lowest_included))
    bad_value(flag, text, accepted);
  return v;
}

double double_value(std::string_view flag, std::string_view text, std::string_view lowest,
                    std::string_view highest, std::string_view accepted) {
  double v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars takes no leading '+', so it is stepped over. "+-5" would then convert, but
  // decimal_within reads the whole text and refuses it.
  if (!text.empty() && *first == '+') ++first;
  const auto result = std::from_chars(first, last, v);
  // The end pointer must reach the end of the text, or "12abc" would pass as 12. from_chars also
  // reads "inf" and "nan", which isfinite turns away.
  if (text.empty() || result.ec != std::errc() || result.ptr != last || !std::isfinite(v) ||
      !decimal_within(text, lowest, highest))
    bad_value(flag, text, accepted);
  return v;
}

int jobs_value(std::string_view flag, std::string_view text) {
  return int_value(flag, text, 1, kMostJobs, "accepted: 1 to " + std::to_string(kMostJobs));
}

std::size_t choice_value(std::string_view flag, std::string_view text,
                         std::span<const std::string_view> names, std::string_view accepted) {
  // The result is a position in `names`, so callers depend on the order of that list. The match is
  // exact, upper and lower case included.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return i;
  bad_value(flag, text, accepted);
}

// Brings a date to a whole hour in steps whose order matters: a bare day is first widened to its
// last hour where it ends a span, then minutes are rounded, and the year is tested last.
DateText date_value(std::string_view flag, std::string_view text, DateEdge edge) {
  const std::string accepted = "accepted: " + std::string(date_forms_text()) + " (for example " +
                               std::string(date_examples_text()) + ")";
  const DateTextResult r = parse_date_text(text);
  if (r.fault == DateTextFault::Form) bad_value(flag, text, accepted);
  if (!r.ok()) bad_value(flag, text, date_fault_text(r));
  DateText d = r.date;
  if (d.day_only && edge == DateEdge::Last) d.hour.hour = 23;
  // Going through epoch hours carries over the ends of days, months and years: 23:30 on 31
  // December becomes hour 0 of 1 January, while 23:29 only loses its minutes.
  if (d.minute >= 30) d.hour = hour_of_epoch_hours(epoch_hours_of(d.hour) + 1);
  d.minute = 0;
  const int year = d.hour.year;
  // This is the year after rounding, and it is tested only when it was written with four digits.
  if (d.four_digit_year && (year < kFirstArchiveYear || year > kLastArchiveYear))
    bad_value(flag, text,
              "the archive's two-digit years hold " + std::to_string(kFirstArchiveYear) + " to " +
                  std::to_string(kLastArchiveYear) + " only");
  return d;
}

std::optional<GeoPosition> position_value(const Arguments& args) {
  const bool has_lat = args.has("--lat"), has_lon = args.has("--lon");
  if (!has_lat && !has_lon) return std::nullopt;
  // Past this test both flags are known to be given, so the pointers from value() below are not
  // null.
  if (has_lat != has_lon)
    throw UsageError(std::string(has_lat ? "--lat" : "--lon") +
                     " needs its partner: give --lat and --lon together");
  return GeoPosition{
      double_value("--lat", *args.value("--lat"), "-90", "90", "accepted: -90 to 90 degrees north"),
      double_value("--lon", *args.value("--lon"), "-180", "360",
                   "accepted: -180 to 360 degrees east")};
}

Option jobs_option(std::string help) { return {"--jobs", 'j', "N", std::move(help), "", ""}; }

namespace {

// NDBC's first buoy year.
constexpr int kFirstFetchedYear = 1970;

// A single year gives a span that begins and ends with it: "2019" becomes {2019, 2019}.
std::pair<int, int> years_value(std::string_view text) {
  const auto year = [&](std::string_view part) {
    // With exactly four digits std::stoi can neither fail nor overflow. "2019-" leaves an empty
    // second part, and "2019-2020-2021" one of nine characters; both are refused here.
    bool ok = part.size() == 4;
    for (char c : part) ok = ok && c >= '0' && c <= '9';
    if (!ok)
      throw UsageError("--years: \"" + printable(text) +
                       "\" is not a year or a span of years (2019, 2019-2021)");
    return std::stoi(std::string(part));
  };
  const std::size_t dash = text.find('-');
  const int first = year(text.substr(0, dash));
  const int last = dash == std::string_view::npos ? first : year(text.substr(dash + 1));
  if (first < kFirstFetchedYear)
    throw UsageError("--years: " + printable(text) + " begins before " +
                     std::to_string(kFirstFetchedYear) + ", NDBC's first buoy year");
  if (last < first) throw UsageError("--years: " + printable(text) + " ends before it begins");
  return {first, last};
}

}  // namespace

// Five digits are required in either case. `to_fetch` adds an earlier test with its own message
// for empty text and for characters other than letters and digits.
std::string station_value(std::string_view flag, std::string_view text, bool to_fetch) {
  bool alphanumeric = !text.empty(), digits = text.size() == 5;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    alphanumeric = alphanumeric && (digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    digits = digits && digit;
  }
  if (to_fetch && !alphanumeric)
    throw UsageError(std::string(flag) + ": \"" + printable(text) +
                     "\" is not a station id: letters and digits only");
  if (!digits)
    throw UsageError(std::string(flag) + ": \"" + printable(text) +
                     "\" is not a station number of five digits");
  return std::string(text);
}

FetchingFlags fetching_value(const Arguments& args) {
  FetchingFlags f;
  if (const std::string* years = args.value("--years")) f.years = years_value(*years);
  f.realtime = args.has("--realtime");
  if (const std::string* source = args.value("--source")) f.source = *source;
  if (const std::string* cache = args.value("--cache")) {
    // "--cache=" parses as a given option with an empty value and is caught here.
    if (cache->empty()) throw UsageError("--cache: the folder name is empty");
    f.cache = *cache;
  }
  f.no_cache = args.has("--no-cache");
  if (f.cache && f.no_cache)
    throw UsageError("--cache and --no-cache contradict each other: give one of them");
  // Comes after the fields are filled, because fetching() judges them. A flag that would have no
  // effect is refused rather than passed over in silence.
  if (!f.fetching())
    for (const char* flag : {"--source", "--cache", "--no-cache"})
      if (args.has(flag))
        throw UsageError(std::string(flag) + " is for fetching: give it with --years or --realtime");
  return f;
}

// `then` finishes the sentence of the --years help with what the program does next. The '\n' in
// the help texts are breaks for the --help column and vanish in meaning_of, which also adds the
// longer details.
std::vector<Option> fetching_options(std::string_view then) {
  return {
      {"--years", 0, "FIRST[-LAST]",
       "fetch the station's yearly files of these years\n(2019, 2019-2021) and " +
           std::string(then) + "; with --station",
       "",
       "The five spectral kinds (w, d, i, j, k) and, with --anemometer-height, the "
       "meteorological file (h), from data/historical/ of the source; for this year and "
       "the last, the monthly files where no yearly file is published yet. A kind or "
       "year not found is a note; nothing found at all is an error."},
      {"--realtime", 0, "", "fetch the station's realtime files too (the last\n45 days)", "",
       "From data/realtime2/ of the source; fetched again when older than an hour."},
      {"--source", 0, "URL",
       "where to fetch from (default: $BUOYSPEC_SOURCE,\nelse https://www.ndbc.noaa.gov/)", "",
       "An http:// or https:// address laid out as NDBC's site."},
      {"--cache", 0, "DIR",
       "keep the fetched files in DIR (default:\n$XDG_CACHE_HOME/buoyspec or "
       "~/.cache/buoyspec)",
       "",
       "A file is kept only when complete (the announced length, a gzip stream that "
       "checks to its end) and is never fetched again, except realtime files and the "
       "station table older than an hour."},
      {"--no-cache", 0, "", "fetch everything again and keep nothing", "", ""},
  };
}

// The label names both coordinates, so this one row stands for lon_option's entry as well.
Option lat_option(std::string help) {
  return {"--lat", 0, "DEG", std::move(help), "--lat DEG --lon DEG", ""};
}

// The empty help keeps --lon out of the help text, the README rows and the manual page, while
// parsing still knows it.
Option lon_option() { return {"--lon", 0, "DEG", "", "", ""}; }

bool wants_help(const Arguments& args) { return args.has("--help"); }

bool wants_version(const Arguments& args) { return args.has("--version"); }

}  // namespace buoyspec::cli
