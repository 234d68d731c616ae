// The command-line kit: the parsing rules every program follows, --help and
// the README rows made from one table, and the shared value parsers.
#include "cli/command_line_kit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_run.hpp"

namespace buoyspec::cli {
namespace {

using testing::words;

// Options of each shape the generators must tell apart: with and without a short letter, with and
// without a value, one heading for two flags, and a text to be wrapped. The expected texts below
// are written out from this table, and manual_program() extends its second group by index, so a
// change here or in the order of the groups touches several tests.
Program sample_program() {
  Program p;
  p.name = "prog";
  p.synopsis = "Usage: prog [options] FILE...\n";
  // Help texts start after 16 characters. A heading that ends before that is padded: '  -V,
  // --version' is 15 long and gets one blank. '  -o, --output NAME' is 19 long, so its text
  // follows after two blanks instead.
  p.help_column = 16;
  // --no-wind has no help text and gets no row of its own, because the heading of --wind names
  // both flags; the bash completion still lists it.
  p.groups.push_back({"", {{"--output", 'o', "NAME", "the output file", "", ""},
                           {"--quiet", 'q', "", "say less", "", ""},
                           {"--wind", 0, "", "with wind\nor without", "--wind | --no-wind", ""},
                           {"--no-wind", 0, "", "", "", ""}}});
  p.groups.push_back({"More:\n", {jobs_option("at once | in turn"),
                                  {"--very-long-name", 0, "VALUE",
                                   "a help text long enough to be wrapped at the width of the "
                                   "help text, eighty columns",
                                   "", "See below."}}});
  p.epilogue = "Exit status: 0.\n";
  return p;
}

// Each case either parses, and then its output and operands are compared, or throws a UsageError
// with the given text. Flags and operands may mix until '--', after which '-q' and '--bogus' are
// operands; a lone '-' is one as well. A flag is given twice even when one spelling is short and
// the other long, and the message uses the later spelling.
TEST(CommandLineKit, ParsingRules) {
  const Program p = sample_program();
  struct Case {
    std::string args;
    std::string error;     // empty: parses
    std::string output;    // the value of --output, when it parses
    std::string operands;  // joined by blanks
  } cases[] = {
      {"a -o x b", "", "x", "a b"},
      {"--output=x a", "", "x", "a"},
      {"-ox a", "", "x", "a"},
      {"-o -x a", "", "-x", "a"},  // a value may begin with '-'
      {"- a", "", "", "- a"},
      {"-o x -- -q --bogus", "", "x", "-q --bogus"},
      {"--output= a", "", "", "a"},
      {"a --bogus", "unknown flag --bogus", "", ""},
      {"a -x", "unknown flag -x", "", ""},
      {"a -qx", "unknown flag -qx", "", ""},
      {"a -o", "-o needs a value", "", ""},
      {"a --output", "--output needs a value", "", ""},
      {"a --quiet=1", "--quiet takes no value", "", ""},
      {"a -o x --output y", "--output is given twice", "", ""},
      {"a -q -q", "-q is given twice", "", ""},
      {"--bogus -o", "unknown flag --bogus", "", ""},  // the first fault met
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    try {
      const Arguments a = parse_arguments(p, words(c.args));
      EXPECT_EQ(c.error, "") << "parsed";
      const std::string* out = a.value("--output");
      // A null pointer means that the flag was not given. It is turned into an empty text, so the
      // table shows the same for '- a', without the flag, and for '--output= a', with an empty
      // value.
      EXPECT_EQ(out ? *out : "", c.output);
      std::string joined;
      for (const std::string& o : a.operands()) joined += (joined.empty() ? "" : " ") + o;
      EXPECT_EQ(joined, c.operands);
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  // Options are looked up by their long flag however they were typed: spelled() gives back the
  // form on the command line, and order() lists long flags in the order given, so '-j 3' appears
  // as --jobs.
  const Arguments a = parse_arguments(p, words("-o x --quiet -j 3 f"));
  EXPECT_EQ(a.spelled("--output"), "-o");
  EXPECT_EQ(a.spelled("--quiet"), "--quiet");
  EXPECT_EQ(a.order(), (std::vector<std::string>{"--output", "--quiet", "--jobs"}));
}

TEST(CommandLineKit, HelpAndReadmeRowsComeFromTheTable) {
  const Program p = sample_program();
  // The wrapped row shows the width rule: the heading and its two blanks take 26 characters and
  // the text up to 'of' 53, which makes 79, so ' the' would pass 80 and moves to the next line, at
  // the help column. The rows for --help and --version come from the generator; the table has
  // none.
  EXPECT_EQ(help_text(p),
            "Usage: prog [options] FILE...\n"
            "\n"
            "  -o, --output NAME  the output file\n"
            "  -q, --quiet   say less\n"
            "  --wind | --no-wind  with wind\n"
            "                or without\n"
            "\n"
            "More:\n"
            "  -j, --jobs N  at once | in turn\n"
            "  --very-long-name VALUE  a help text long enough to be wrapped at the width of\n"
            "                the help text, eighty columns\n"
            "  -h, --help    this text\n"
            "  -V, --version the version\n"
            "\n"
            "Exit status: 0.\n");
  // A '|' inside a cell is written with a backslash, as a bare one would end the cell. A row must
  // stay on one line, so the break in the help text of --wind turns into a blank. A full stop is
  // put between a help text and its note, and group titles are left out.
  EXPECT_EQ(markdown_rows(p),
            "| `-o, --output NAME` | the output file |\n"
            "| `-q, --quiet` | say less |\n"
            "| `--wind \\| --no-wind` | with wind or without |\n"
            "| `-j, --jobs N` | at once \\| in turn |\n"
            "| `--very-long-name VALUE` | a help text long enough to be wrapped at the width of "
            "the help text, eighty columns. See below. |\n"
            "| `-h, --help` | this text |\n"
            "| `-V, --version` | the version |\n");
  EXPECT_EQ(usage_error_text("prog", "unknown flag -x"),
            "prog: unknown flag -x\nTry 'prog --help' for more information.\n");
}

// The sample with what the manual adds: a summary, a description after the
// usage lines, examples (one broken over two lines), notes beside the exit
// status, and texts the roff language would take as its own.
Program manual_program() {
  Program p = sample_program();
  p.summary = "draw \\ things";
  // The blank line divides the text: what stands before it becomes the SYNOPSIS of the manual
  // page, without 'Usage: ', and the rest the DESCRIPTION. Roff would read the line '.dot' as a
  // request, so the page has to guard it.
  p.synopsis = "Usage: prog [options] FILE...\n       prog --wind FILE\n\nDoes a thing.\n  a table\n.dot\n";
  // Backquotes mark a flag, which the manual page sets in bold, and the degree sign must come out
  // as an ASCII escape. The value name 'png|svg' is also the list of choices the completion
  // offers.
  p.groups[1].options.push_back({"--format", 0, "png|svg", "the `--format` of it: 2\u00b0", "", ""});
  p.groups[1].options.push_back({"--all", 0, "DIR", "into DIR", "", ""});
  // A paragraph runs to a blank line.
  p.epilogue = "Exit status: 0.\n\nA note\non two lines.\n";
  // The break inside the second command stands for a continued line: the output puts a backslash
  // there and indents what follows. The quote that begins its description is a control character
  // at the start of a roff line.
  p.examples = {{"prog -o x a", "one file"}, {"prog --wind\n--quiet b", "'both' flags"}};
  return p;
}

TEST(CommandLineKit, HelpEndsWithTheExamples) {
  const std::string help = help_text(manual_program());
  const std::string tail =
      "Exit status: 0.\n\nA note\non two lines.\n"
      "\nExamples:\n"
      "  prog -o x a\n"
      "      one file\n"
      "  prog --wind \\\n"
      "    --quiet b\n"
      "      'both' flags\n";
  // A fatal check, because with a shorter help text the unsigned subtraction below would wrap
  // round and substr() would throw.
  ASSERT_GE(help.size(), tail.size());
  EXPECT_EQ(help.substr(help.size() - tail.size()), tail);
}

TEST(CommandLineKit, ManualPageFromTheTable) {
  // The epilogue is split up: 'Exit status:' becomes a section title, and the paragraph after it
  // goes to NOTES, joined into one line. The names in the last argument form SEE ALSO, with a
  // comma after each but the last.
  EXPECT_EQ(man_page(manual_program(), "1.2", {"other", "more"}),
            ".TH \"PROG\" 1 \"\" \"buoyspec 1.2\" \"User Commands\"\n"
            ".nh\n"
            ".ad l\n"
            ".SH NAME\n"
            "prog \\- draw \\e things\n"
            ".SH SYNOPSIS\n"
            ".nf\n"
            "prog [options] FILE...\n"
            "prog \\-\\-wind FILE\n"
            ".fi\n"
            ".SH DESCRIPTION\n"
            ".nf\n"
            "Does a thing.\n"
            "  a table\n"
            "\\&.dot\n"
            ".fi\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-o\\fR, \\fB\\-\\-output\\fR \\fINAME\\fR\n"
            "the output file\n"
            ".TP\n"
            "\\fB\\-q\\fR, \\fB\\-\\-quiet\\fR\n"
            "say less\n"
            ".TP\n"
            "\\fB\\-\\-wind\\fR | \\fB\\-\\-no\\-wind\\fR\n"
            "with wind or without\n"
            ".PP\n"
            "More:\n"
            ".TP\n"
            "\\fB\\-j\\fR, \\fB\\-\\-jobs\\fR \\fIN\\fR\n"
            "at once | in turn\n"
            ".TP\n"
            "\\fB\\-\\-very\\-long\\-name\\fR \\fIVALUE\\fR\n"
            "a help text long enough to be wrapped at the width of the help text, eighty columns. "
            "See below.\n"
            ".TP\n"
            "\\fB\\-\\-format\\fR \\fIpng|svg\\fR\n"
            "the \\fB\\-\\-format\\fR of it: 2\\[u00B0]\n"
            ".TP\n"
            "\\fB\\-\\-all\\fR \\fIDIR\\fR\n"
            "into DIR\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "this text\n"
            ".TP\n"
            "\\fB\\-V\\fR, \\fB\\-\\-version\\fR\n"
            "the version\n"
            ".SH \"EXIT STATUS\"\n"
            "0.\n"
            ".SH NOTES\n"
            "A note on two lines.\n"
            ".SH EXAMPLES\n"
            ".PP\n"
            "one file:\n"
            ".PP\n"
            ".RS 4\n"
            ".nf\n"
            "\\fBprog \\-o x a\\fR\n"
            ".fi\n"
            ".RE\n"
            ".PP\n"
            "\\&'both' flags:\n"
            ".PP\n"
            ".RS 4\n"
            ".nf\n"
            "\\fBprog \\-\\-wind\\fR \\e\n"
            "  \\fB\\-\\-quiet b\\fR\n"
            ".fi\n"
            ".RE\n"
            ".SH \"SEE ALSO\"\n"
            "\\fBother\\fR(1),\n"
            "\\fBmore\\fR(1)\n");
}

// The script's word list and cases: every flag, the choices of a value
// named by them, directories for DIR, file names for NAME, nothing for the
// other values.
TEST(CommandLineKit, BashCompletionFromTheTable) {
  const std::string script = bash_completion(manual_program());
  // The parts are searched for one by one, so the text around them may change. A case label holds
  // both spellings of a flag, as in '--output|-o', since either may have been typed.
  for (const char* part : {
           "_prog() {\n",
           "    --format) COMPREPLY=($(compgen -W 'png svg' -- \"$cur\")); return 0 ;;\n",
           "    --all) COMPREPLY=($(compgen -d -- \"$cur\")); return 0 ;;\n",
           "    --output|-o) COMPREPLY=($(compgen -f -- \"$cur\")); return 0 ;;\n",
           "    --jobs|-j|--very-long-name) return 0 ;;\n",
           "compgen -W '--output -o --quiet -q --wind --no-wind --jobs -j --very-long-name "
           "--format --all --help -h --version -V' -- \"$cur\"",
           "complete -o filenames -F _prog prog\n",
       })
    EXPECT_NE(script.find(part), std::string::npos) << part << "\nin\n" << script;
}

TEST(CommandLineKit, SharedValues) {
  const std::string forms =
      "accepted: yymmddhh, yyyymmddhh, yyyy-mm-dd, yyyy-mm-ddThh or yyyy-mm-ddThh:mm (for example "
      "19020800, 2019020800, 2019-02-08, 2019-02-08T00 or 2019-02-08T00:40)";
  struct Fault {
    std::string flag, text, error;
  } faults[] = {
      {"--start", "2019-02", "--start 2019-02: " + forms},
      {"--start", "19023000", "--start 19023000: 2019-02-30 does not exist"},
      {"--start", "2019-02-08T24", "--start 2019-02-08T24: hour 24 does not exist (00 to 23)"},
      {"--end", "2050-02-01T00", "--end 2050-02-01T00: the archive's two-digit years hold 1950 to 2049 only"},
      {"--end", "1949123123", "--end 1949123123: the archive's two-digit years hold 1950 to 2049 only"},
      // Minutes past the half hour carry 2049's last hour into 2050.
      {"--end", "2049-12-31T23:30", "--end 2049-12-31T23:30: the archive's two-digit years hold 1950 to 2049 only"},
  };
  // ADD_FAILURE notes a text that was accepted and lets the remaining cases run. 19023000 has a
  // valid form, yymmddhh, and is refused for its day, 30 February.
  for (const Fault& c : faults) {
    try {
      date_value(c.flag, c.text);
      ADD_FAILURE() << c.text << " accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  struct Hour {
    const char* text;
    DateEdge edge;
    CivilHour hour;
  } hours[] = {
      {"5020800", DateEdge::First, {2005, 2, 8, 0}},
      {"2019-02-08", DateEdge::First, {2019, 2, 8, 0}},
      {"2019-02-08", DateEdge::Last, {2019, 2, 8, 23}},
      {"2019-02-08T13", DateEdge::Last, {2019, 2, 8, 13}},
      {"2019-02-08T13:29", DateEdge::First, {2019, 2, 8, 13}},
      {"2019-02-08T13:30", DateEdge::First, {2019, 2, 8, 14}},
      {"2019-12-31T23:45", DateEdge::Last, {2020, 1, 1, 0}},
  };
  // The edge matters only for a text without an hour, which becomes hour 0 or 23. 5020800 lacks
  // the leading zero of year 05. Minutes round to the nearest hour, 13:29 to 13 and 13:30 to 14,
  // and 23:45 on 31 December carries into the next year.
  for (const Hour& h : hours) EXPECT_EQ(date_value("--x", h.text, h.edge).hour, h.hour) << h.text;

  struct Jobs {
    const char* text;
    int value;  // 0: refused
  } jobs[] = {{"1", 1}, {"1024", 1024}, {"+8", 8}, {"0", 0}, {"1025", 0}, {"x", 0}, {"", 0}, {"2.0", 0}};
  for (const Jobs& j : jobs) {
    try {
      EXPECT_EQ(jobs_value("--jobs", j.text), j.value) << j.text;
    } catch (const UsageError& e) {
      EXPECT_EQ(j.value, 0) << j.text;
      EXPECT_EQ(e.what(), "--jobs " + std::string(j.text) + ": accepted: 1 to 1024");
    }
  }

  Program p;
  p.name = "prog";
  p.groups.push_back({"", {lat_option("where"), lon_option()}});
  struct Pos {
    std::string args, error;
    double lat, lon;
  } positions[] = {
      {"", "", 0, 0},
      {"--lat 27.59 --lon -82.931", "", 27.59, -82.931},
      {"--lat +90 --lon 360", "", 90, 360},
      {"--lat 27", "--lat needs its partner: give --lat and --lon together", 0, 0},
      {"--lon 27", "--lon needs its partner: give --lat and --lon together", 0, 0},
      {"--lat 91 --lon 0", "--lat 91: accepted: -90 to 90 degrees north", 0, 0},
      {"--lat 0 --lon -180.5", "--lon -180.5: accepted: -180 to 360 degrees east", 0, 0},
      {"--lat nan --lon 0", "--lat nan: accepted: -90 to 90 degrees north", 0, 0},
  };
  // Without either flag there is no position, and one flag alone is an error. The limits belong to
  // the range, as +90 and 360 show, and 360 is returned as typed, not reduced to 0.
  for (const Pos& c : positions) {
    SCOPED_TRACE(c.args);
    try {
      const std::optional<GeoPosition> g = position_value(parse_arguments(p, words(c.args)));
      EXPECT_EQ(c.error, "");
      EXPECT_EQ(g.has_value(), !c.args.empty());
      if (g) {
        EXPECT_EQ(g->latitude_deg, c.lat);
        EXPECT_EQ(g->longitude_deg, c.lon);
      }
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

// Decimal texts in order, exactly: digits beyond any float or double, zeros
// in every place, exponents, signs. Each is compared with every other, so
// that the order is checked both ways and an equal pair is equal.
TEST(CommandLineKit, DecimalsCompareExactly) {
  // Groups of equal numbers, in increasing order.
  const std::vector<std::vector<std::string>> ordered = {
      {"-1e400"},
      {"-360.0000000000000000001"},
      {"-360", "-3.6e2", "-360.000", "-0360"},
      {"-1.5", "-15e-1", "-.15E1"},
      {"-0.00099999999999999999999"},
      {"0", "-0", "+0.000", ".0", "0e99"},
      {"1e-400"},
      {"0.00099999999999999999999"},
      {"0.001", "1e-3", "0.0010", ".001", "1E-3", "0.01e-1"},
      {"0.00100000000000000000001"},
      {"5", "5.", "+5", "0.5e1", "500e-2"},
      {"11000", "1.1e4", "11000.0", "110e2"},
      {"11000.000000000000000001"},
      {"1e100000000000"},
  };
  // Each text is stored with the number of its group, which stands for its place in the order. The
  // 35 texts give 1225 pairs, each text against itself included. A new group must be put in at its
  // place by value.
  std::vector<std::pair<std::string, std::size_t>> all;
  for (std::size_t g = 0; g < ordered.size(); ++g)
    for (const std::string& t : ordered[g]) all.emplace_back(t, g);
  for (const auto& [a, ga] : all)
    for (const auto& [b, gb] : all) {
      // Starts as the opposite of the expected result, so that compare_decimal() must set it; the
      // loop over the bad texts starts from true for the same reason.
      bool ok = false;
      const int order = compare_decimal(a, b, ok);
      ASSERT_TRUE(ok) << a << " " << b;
      EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, ga < gb ? -1 : ga > gb ? 1 : 0) << a << " " << b;
    }
  for (const char* bad : {"", "-", ".", "e5", "1e", "1.2.3", "1,5", "nan", "inf", "0x10", "1e+"}) {
    bool ok = true;
    compare_decimal(bad, "1", ok);
    EXPECT_FALSE(ok) << bad;
  }
  EXPECT_TRUE(decimal_within("0.001", "0.001", "11000"));
  EXPECT_FALSE(decimal_within("0.001", "0.001", "11000", /*lowest_included=*/false));
  // The excess of 1e-16 is far below the spacing of doubles near 11000, about 2e-12, so a
  // comparison after conversion to double would take the text for the limit itself.
  EXPECT_FALSE(decimal_within("11000.0000000000000001", "0.001", "11000"));
  EXPECT_FALSE(decimal_within("x", "0", "1"));
}

}  // namespace
}  // namespace buoyspec::cli
