// Notices and conflicts under load: a generated archive of 50,000 hours in
// which every set draws the "no MEM soluation at" notice (every 'I' band's
// r1 rewritten to 9.99), with a data conflict, or the end of the time
// window, placed late in the file. The run must print one notice per
// completed set, stop exactly at the line the rules name, and end with the
// summary of that moment and exit status 0.

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/archive_lines.hpp"
#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

constexpr int kHours = 50000;
constexpr int kLate = 49990;  // the hour where the run is made to stop

char type_of(const std::string& line) {
  return line[static_cast<std::size_t>(Envelope::type.column - 1)];
}

// The text of columns first..last (1-based) of a line.
std::string columns(const std::string& line, int first, int last) {
  return line.substr(static_cast<std::size_t>(first - 1),
                     static_cast<std::size_t>(last - first + 1));
}

struct Archive {
  std::vector<std::string> lines;
  std::vector<std::size_t> hour_start;  // index of each hour's 'A' line
  std::vector<int> stamps;              // yymmddhh of each hour
};

// Five bands keep the file at about 27 MB; every 'I' band gets r1 = 9.99.
const Archive& base_archive() {
  static const Archive archive = [] {
    Scratch dir;
    ToolResult gen = run_program(BUOYSPEC_GEN_EXE,
                                 {"--hours", std::to_string(kHours), "--start", "90010100",
                                  "--freqs", "0.05,0.10,0.15,0.20,0.25", "--minute", "0", "-o",
                                  "base"},
                                 dir, "");
    if (gen.status != 0) throw std::runtime_error("buoyspec-gen failed: " + gen.err);
    Archive a;
    a.lines = split_lines(dir.read("base"));
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
      std::string& line = a.lines[i];
      if (type_of(line) == 'A') {
        a.hour_start.push_back(i);
        a.stamps.push_back(
            std::stoi(columns(line, DateColumns::yy.column, DateColumns::hh.last_column())));
      } else if (type_of(line) == 'I') {
        int count = line[static_cast<std::size_t>(ILine::band_count.column - 1)] - '0';
        for (int g = 0; g < count; ++g)
          put_text(line, ILine::bands.column_of(g, ILine::r1), " 999");
      }
    }
    return a;
  }();
  return archive;
}

// The line with the stamp (and minute 0) of another hour.
std::string restamped(std::string line, int stamp) {
  char date[16];
  std::snprintf(date, sizeof date, "%08d00", stamp);
  put_text(line, DateColumns::yy.column, date);
  return line;
}

std::string i12(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%12d", v);
  return text;
}

struct Expected {
  int notices;                 // for hours 0 .. notices-1
  std::vector<std::string> conflict;  // the console lines of the conflict
  int rows;                    // rows of the wave-parameter file
  int idi, kstamp;             // the summary's stamps
};

struct Case {
  const char* name;
  std::vector<std::string> lines;
  int iend;
  Expected expected;
};

std::vector<std::string> console_lines(const std::string& out) {
  const std::string echo = "     run.out                       \n";
  std::size_t at = out.find(echo);
  if (at == std::string::npos) return {};
  return split_lines(out.substr(at + echo.size()));
}

TEST(NoticesUnderLoad, EveryNoticeThenTheRunStopsWhereTheRulesSay) {
  const Archive& a = base_archive();
  ASSERT_EQ(a.stamps.size(), static_cast<std::size_t>(kHours));
  const std::vector<int>& st = a.stamps;
  const std::size_t late = a.hour_start[kLate];  // 'A' line of the late hour; 'B' follows
  auto with = [&](auto edit) {
    std::vector<std::string> lines = a.lines;
    edit(lines);
    return lines;
  };
  const std::string station =
      columns(a.lines[0], Envelope::station.column, Envelope::station.last_column());
  // Hour kLate: 'A', 'B', two 'I' lines (3 + 2 bands), one 'K' line.
  ASSERT_EQ(type_of(a.lines[late + 2]), 'I');
  ASSERT_EQ(type_of(a.lines[late + 4]), 'K');

  const Case cases[] = {
      {"no conflict: every set to the end", a.lines, 99999999,
       {kHours, {}, kHours, st[kHours - 1], st[kHours - 1]}},
      {"'B' line of another hour than its 'A' line",
       with([&](auto& l) { l[late + 1] = restamped(l[late + 1], st[kLate + 1]); }), 99999999,
       {kLate, {" id0, idi (conflict) = " + i12(st[kLate]) + i12(st[kLate + 1])}, kLate,
        st[kLate + 1], st[kLate - 1]}},
      {"'I' line of another hour than the 'B' line",
       with([&](auto& l) { l[late + 2] = restamped(l[late + 2], st[kLate + 1]); }), 99999999,
       {kLate, {" istamp, idi (conflict) = " + i12(st[kLate + 1]) + i12(st[kLate])}, kLate + 1,
        st[kLate], st[kLate - 1]}},
      {"more than 99 'I' bands in an hour",
       with([&](auto& l) {
         // 34 lines of three bands: the 34th brings the count to 102.
         l.insert(l.begin() + static_cast<long>(late + 2), 34, l[late + 2]);
       }),
       99999999, {kLate, {" icount2 > 99 (conflict)"}, kLate + 1, st[kLate], st[kLate - 1]}},
      {"more than 99 'K' bands of the set's stamp",
       with([&](auto& l) {
         // 25 lines of four bands (never the hour's five): the 25th brings
         // the count to 100.
         std::string four = l[late + 4];
         put_text(four, KLine::band_count.column, "4");
         l.insert(l.begin() + static_cast<long>(late + 4), 25, four);
       }),
       99999999, {kLate, {" icount4 > 99 (conflict)"}, kLate + 1, st[kLate], st[kLate]}},
      // The first 'B' line beyond the window ends the run; its stamp is the
      // summary's.
      {"time window ending at the late hour", a.lines, st[kLate],
       {kLate + 1, {}, kLate + 1, st[kLate + 1], st[kLate]}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const std::string archive = join_lines(c.lines);
    dir.write("arch", archive);
    ToolResult r =
        run_buoyspec(dir, "arch\n0\n" + std::to_string(c.iend) + "\n0\n0\nrun.out\n");
    EXPECT_EQ(r.status, 0);
    // The notices are counted once more at the end, on standard error.
    char first[16];
    std::snprintf(first, sizeof first, "%08d", st[0]);
    EXPECT_EQ(r.err, "buoyspec: warning: the notice \"no MEM soluation at\" was printed " +
                         std::to_string(c.expected.notices) + " times, first for " + first +
                         " (the directional estimate's multipliers exceeded their bound and were "
                         "scaled down)\n");

    std::vector<std::string> want;
    for (int h = 0; h < c.expected.notices; ++h) want.push_back(" no MEM soluation at" + i12(st[h]));
    if (!c.expected.conflict.empty()) {
      want.insert(want.end(), c.expected.conflict.begin(), c.expected.conflict.end());
      want.push_back(" exit to 999 and stop the run");
    }
    want.push_back("  ");
    want.push_back(" station id number = " + i12(std::stoi(station)));
    want.push_back(" ending wave parameter time stamp = " + i12(c.expected.idi));
    want.push_back(" ending wave spectrum  time stamp = " + i12(c.expected.kstamp));
    std::vector<std::string> got = console_lines(r.out);
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i)
      if (got[i] != want[i]) {
        ADD_FAILURE() << "console line " << i << ": \"" << got[i] << "\", expected \"" << want[i]
                      << "\"";
        break;
      }

    std::vector<std::string> rows = split_lines(dir.read("run.out"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.expected.rows));
    // The last row is the last hour kept (yy mm dd hh in columns 6-16).
    int last = st[static_cast<std::size_t>(c.expected.rows - 1)];
    char date[32];
    std::snprintf(date, sizeof date, "%2d %2d %2d %2d", last / 1000000, last / 10000 % 100,
                  last / 100 % 100, last % 100);
    EXPECT_EQ(rows.back().substr(5, 11), date);
    EXPECT_EQ(dir.read("arch"), archive);
  }
}

}  // namespace
}  // namespace buoyspec
