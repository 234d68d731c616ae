/*
 * Builds the text of archive lines for tests. The line functions start from an ArchiveLine with
 * its type and station, add the date, fill the fields of their type and return the text; hour()
 * strings them together into one complete hour, and join_lines ends each with a newline.
 * Separately, put and put_text overwrite columns of a finished string, which lets a test alter a
 * single field.
 */
#include "support/archive_lines.hpp"

#include <stdexcept>

#include "formats/archive_line_writer.hpp"
#include "formats/archive_lines.hpp"

namespace buoyspec::testing {

// Right-aligns the value in its field, with columns counted from 1: 42 at column 11 in a width of
// 4 starts at column 13. The columns to its left are not blanked, so writing 5 over 1234 leaves
// 1235. A minus sign takes up width too.
void put(std::string& line, int col, int width, long value) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) > width)
    throw std::invalid_argument("fixture value " + text + " wider than its field");
  put_text(line, col + width - static_cast<int>(text.size()), text);
}

// Overwrites in place and moves nothing; a line that is too short is first filled up with blanks,
// and a longer one keeps its tail.
void put_text(std::string& line, int col, const std::string& text) {
  std::size_t end = static_cast<std::size_t>(col - 1) + text.size();
  if (line.size() < end) line.resize(end, ' ');
  line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
}

namespace {

// The envelope and the five date fields (zero-padded) of a fixture line.
ArchiveLine dated_line(char type, int station, const Stamp& t) {
  ArchiveLine line(type, station);
  line.set_date({t.yy, t.mm, t.dd, t.hh, t.mn});
  return line;
}

}  // namespace

std::string envelope(char type, int station) {
  return std::string(ArchiveLine(type, station).text());
}

std::string a_line(int station, const Stamp& t, int nband) {
  ArchiveLine line = dated_line('A', station, t);
  line.put(ALine::band_count, nband);
  return std::string(line.text());
}

std::string b_line(int station, const Stamp& t, const MetLine& m) {
  ArchiveLine line = dated_line('B', station, t);
  line.put(BLine::anemometer_height, m.ihum);
  line.put(BLine::air_temp, m.tair);
  line.put(BLine::dew_point, m.tdew);
  line.put(BLine::pressure, m.pres);
  line.put(BLine::wind_speed, m.ws);
  line.put(BLine::wind_dir, m.wdir);
  line.put(BLine::wave_height, m.hsig);
  line.put(BLine::average_period, m.tavg);
  line.put(BLine::wave_dir, m.wvdir);
  // The gust and visibility fields are fed from unused1 and unused2, so a test sets them through
  // those members.
  line.put(BLine::gust, m.unused1);
  line.put(BLine::sea_temp, m.tsea);
  line.put(BLine::dominant_period, m.tdom);
  line.put(BLine::visibility, m.unused2);
  return std::string(line.text());
}

std::string i_line(int station, const Stamp& t, const std::vector<IBand>& bands, int count) {
  ArchiveLine line = dated_line('I', station, t);
  // A negative count writes the number of bands given. Any other value, 0 included, is written as
  // it is, so a line can state a count that differs from the bands it carries.
  line.put(ILine::band_count, count < 0 ? static_cast<long>(bands.size()) : count);
  for (int s = 0; s < static_cast<int>(bands.size()); ++s) {
    const IBand& b = bands[static_cast<std::size_t>(s)];
    line.put_band(ILine::bands, s, ILine::freq, b.freq);
    line.put_band(ILine::bands, s, ILine::r1, b.r1);
    line.put_band(ILine::bands, s, ILine::r2, b.r2);
    line.put_band(ILine::bands, s, ILine::alpha1, b.alpha1);
    line.put_band(ILine::bands, s, ILine::alpha2, b.alpha2);
    line.put_band(ILine::bands, s, ILine::energy, b.energy);
  }
  return std::string(line.text());
}

std::string k_line(int station, const Stamp& t, const std::vector<KBand>& bands, int count) {
  ArchiveLine line = dated_line('K', station, t);
  line.put(KLine::band_count, count < 0 ? static_cast<long>(bands.size()) : count);
  for (int s = 0; s < static_cast<int>(bands.size()); ++s) {
    const KBand& b = bands[static_cast<std::size_t>(s)];
    line.put_band(KLine::bands, s, KLine::freq, b.freq);
    line.put_band(KLine::bands, s, KLine::energy, b.energy);
  }
  return std::string(line.text());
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
        // The energy follows the band's place in the hour, not in its line, so a band read from
        // the wrong slot shows: the fourth band has 800 here and 80000 on its K line.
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
