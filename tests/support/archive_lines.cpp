#include "support/archive_lines.hpp"

#include <stdexcept>

namespace buoyspec::testing {

void put(std::string& line, int col, int width, long value) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) > width)
    throw std::invalid_argument("fixture value " + text + " wider than its field");
  put_text(line, col + width - static_cast<int>(text.size()), text);
}

void put_text(std::string& line, int col, const std::string& text) {
  std::size_t end = static_cast<std::size_t>(col - 1) + text.size();
  if (line.size() < end) line.resize(end, ' ');
  line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
}

std::string envelope(char type, int station) {
  std::string line = "NDBC     ";
  line += type;
  put(line, 11, 5, station);
  return line;
}

namespace {
void put_date(std::string& line, const Stamp& t) {
  put(line, 17, 2, t.yy);
  put(line, 19, 2, t.mm);
  put(line, 21, 2, t.dd);
  put(line, 23, 2, t.hh);
  put(line, 25, 2, t.mn);
}
}  // namespace

std::string a_line(int station, const Stamp& t, int nband) {
  std::string line = envelope('A', station);
  put_date(line, t);
  put(line, 62, 3, nband);
  return line;
}

std::string b_line(int station, const Stamp& t, const MetLine& m) {
  std::string line = envelope('B', station);
  put_date(line, t);
  // tail column c is line column c + 16
  put(line, 27, 3, m.ihum);
  put(line, 30, 4, m.tair);
  put(line, 34, 4, m.tdew);
  put(line, 38, 5, m.pres);
  put(line, 43, 4, m.ws);
  put(line, 47, 4, m.wdir);
  put(line, 65, 3, m.hsig);
  put(line, 68, 3, m.tavg);
  put(line, 71, 3, m.wvdir);
  put(line, 74, 4, m.unused1);
  put(line, 80, 4, m.tsea);
  put(line, 94, 3, m.tdom);
  put(line, 103, 4, m.unused2);
  return line;
}

std::string i_line(int station, const Stamp& t, const std::vector<IBand>& bands, int count) {
  std::string line = envelope('I', station);
  put_date(line, t);
  put(line, 27, 1, count < 0 ? static_cast<long>(bands.size()) : count);
  int col = 28;
  for (const IBand& b : bands) {
    put(line, col, 4, b.freq);
    put(line, col + 8, 4, b.r1);
    put(line, col + 12, 4, b.r2);
    put(line, col + 16, 4, b.alpha1);
    put(line, col + 20, 4, b.alpha2);
    put(line, col + 24, 6, b.energy);
    col += 30;
  }
  return line;
}

std::string k_line(int station, const Stamp& t, const std::vector<KBand>& bands, int count) {
  std::string line = envelope('K', station);
  put_date(line, t);
  put(line, 34, 1, count < 0 ? static_cast<long>(bands.size()) : count);
  int col = 35;
  for (const KBand& b : bands) {
    put(line, col, 4, b.freq);
    put(line, col + 9, 8, b.energy);
    col += 17;
  }
  return line;
}

std::string hour(int station, const Stamp& t, const std::vector<int>& freqs, const MetLine& m,
                 bool with_i, bool with_k) {
  std::vector<std::string> lines;
  lines.push_back(a_line(station, t, static_cast<int>(freqs.size())));
  lines.push_back(b_line(station, t, m));
  if (with_i) {
    for (std::size_t j = 0; j < freqs.size(); j += 3) {
      std::vector<IBand> group;
      for (std::size_t g = j; g < freqs.size() && g < j + 3; ++g) {
        IBand band;
        band.freq = freqs[g];
        band.energy = 500 + 100 * static_cast<int>(g);
        group.push_back(band);
      }
      lines.push_back(i_line(station, t, group));
    }
  }
  if (with_k) {
    for (std::size_t j = 0; j < freqs.size(); j += 5) {
      std::vector<KBand> group;
      for (std::size_t g = j; g < freqs.size() && g < j + 5; ++g)
        group.push_back({freqs[g], 50000 + 10000 * static_cast<int>(g)});
      lines.push_back(k_line(station, t, group));
    }
  }
  return join_lines(lines);
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace buoyspec::testing
