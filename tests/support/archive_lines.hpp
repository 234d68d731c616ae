// Archive lines for test fixtures, composed field by field through the
// archive line writer (formats/archive_line_writer.hpp), so that a fixture
// reads like the hour it describes. A value that does not fit its field, or
// more bands than a line holds, throws std::logic_error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace buoyspec::testing {

struct Stamp {
  int yy = 95, mm = 11, dd = 1, hh = 0, mn = 0;
};

// Fields of a 'B' line, as the archive holds them (scaled integers).
struct MetLine {
  int ihum = 100;     // tenths of a metre
  int tair = 150;     // tenths of a degree
  int tdew = 100;
  int pres = 10132;   // tenths of a hPa
  int ws = 750;       // hundredths of m/s
  int wdir = 2450;    // tenths of a degree
  int hsig = 15;      // tenths of a metre
  int tavg = 61;      // tenths of a second
  int wvdir = 270;    // degrees
  int unused1 = 0;
  int tsea = 1700;    // hundredths of a degree
  int tdom = 83;      // tenths of a second
  int unused2 = 0;
};

struct IBand {
  int freq = 1000;   // Hz x 10000
  int r1 = 50;       // x 100
  int r2 = 30;       // x 100
  int alpha1 = 2700; // degrees x 10
  int alpha2 = 2700;
  int energy = 1000; // m^2/Hz x 1000
};

struct KBand {
  int freq = 1000;       // Hz x 10000
  int energy = 100000;   // m^2/Hz x 100000
};

// Column utilities for deliberately damaged fixtures: `value` right-aligned
// into columns col .. col+width-1 (1-based) of `line`, which grows with
// blanks as needed, and text from column `col`.
void put(std::string& line, int col, int width, long value);
void put_text(std::string& line, int col, const std::string& text);

std::string envelope(char type, int station);
std::string a_line(int station, const Stamp& t, int nband);
std::string b_line(int station, const Stamp& t, const MetLine& m = {});
// `count` < 0: the number of bands given.
std::string i_line(int station, const Stamp& t, const std::vector<IBand>& bands, int count = -1);
std::string k_line(int station, const Stamp& t, const std::vector<KBand>& bands, int count = -1);

// One regular hour: 'A', 'B', then 'I' lines of three bands and 'K' lines of
// five bands for the given band frequencies (Hz x 10000).
std::string hour(int station, const Stamp& t, const std::vector<int>& freqs,
                 const MetLine& m = {}, bool with_i = true, bool with_k = true);

std::string join_lines(const std::vector<std::string>& lines);

}  // namespace buoyspec::testing
