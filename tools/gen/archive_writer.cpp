#include "archive_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace buoyspec::gen {

namespace {

constexpr int kTailStart = 16;  // tail column t is line column t + 16
constexpr std::size_t kFlushSize = 1 << 20;

constexpr long kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

long to_int(double v) { return std::lround(v); }

}  // namespace

ArchiveWriter::ArchiveWriter(std::FILE* out, const WriterConfig& config)
    : out_(out), config_(config) {
  buffer_.reserve(kFlushSize + 4 * kLineWidth);
}

void ArchiveWriter::begin_line(char type) {
  std::memset(line_, ' ', sizeof line_);
  std::memcpy(line_, "NDBC", 4);  // columns 1-9: a tag the reader skips
  line_[9] = type;                // column 10
  // Columns 11-15: the station; column 16 stays blank.
  long station = config_.station;
  for (int col = 14; col >= 10 && (station > 0 || col == 14); --col) {
    line_[col] = static_cast<char>('0' + station % 10);
    station /= 10;
  }
  std::memcpy(line_ + kTailStart, date_, sizeof date_);
}

void ArchiveWriter::put_int(int tail_col, int width, long value) {
  // A value that does not fit is clamped to the field's range.
  const long hi = kPow10[width] - 1;
  const long lo = -(kPow10[width - 1] - 1);
  value = std::clamp(value, lo, hi);
  char* first = line_ + kTailStart + tail_col - 1;
  char* p = first + width;
  const bool negative = value < 0;
  unsigned long mag = static_cast<unsigned long>(negative ? -value : value);
  do {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (negative) *--p = '-';
}

void ArchiveWriter::end_line() {
  int len = kLineWidth;
  while (len > 0 && line_[len - 1] == ' ') --len;
  buffer_.append(line_, static_cast<std::size_t>(len));
  buffer_.push_back('\n');
  if (buffer_.size() >= kFlushSize) flush();
}

bool ArchiveWriter::flush() {
  if (!buffer_.empty()) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) ok_ = false;
    buffer_.clear();
  }
  if (std::fflush(out_) != 0) ok_ = false;
  return ok_;
}

void ArchiveWriter::write_hour(const HourRecord& hour, const std::vector<Band>& bands) {
  // Tail columns 1-10: yy mm dd hh mn, two zero-padded digits each.
  const int fields[5] = {hour.when.year % 100, hour.when.month, hour.when.day,
                         hour.when.hour, config_.minute};
  for (int i = 0; i < 5; ++i) {
    date_[2 * i] = static_cast<char>('0' + fields[i] / 10);
    date_[2 * i + 1] = static_cast<char>('0' + fields[i] % 10);
  }
  const SeaState& sea = hour.sea;
  const int nbands = static_cast<int>(bands.size());

  // 'A': the number of bands in tail columns 46-48. Columns 11-45 are not
  // read; they hold a few station-like digits, as archive lines do.
  begin_line('A');
  put_int(11, 5, 3674);
  put_int(16, 6, 12240);
  put_int(22, 5, 2098);
  put_int(27, 5, 1200);
  put_int(46, 3, nbands);
  end_line();

  // 'B': meteorology and the wave summary.
  begin_line('B');
  put_int(11, 3, config_.anemometer);
  put_int(14, 4, hour.missing == Missing::AirTemp ? 9999 : to_int(sea.air_temp * 10.0));
  put_int(18, 4, hour.missing == Missing::DewPoint ? 9999 : to_int(sea.dew_point * 10.0));
  put_int(22, 5, hour.missing == Missing::Pressure ? 99999 : to_int(sea.pressure * 10.0));
  put_int(27, 4, to_int(sea.wind_speed * 100.0));
  put_int(31, 4, hour.missing == Missing::WindDir ? 9999 : to_int(sea.wind_dir * 10.0) % 3600);
  put_int(49, 3, hour.waves.hs);
  put_int(52, 3, hour.waves.mean_period);
  put_int(55, 3, hour.waves.direction);
  put_int(58, 4, to_int(sea.gust * 100.0));
  put_int(64, 4, hour.missing == Missing::SeaTemp ? 9999 : to_int(sea.sea_temp * 100.0));
  put_int(78, 3, hour.waves.dominant_period);
  put_int(87, 4, to_int(sea.visibility));
  end_line();

  // 'I': three bands a line, 30 columns a band from tail column 12.
  if (config_.write_i) {
    for (int first = 0; first < nbands; first += 3) {
      const int count = std::min(3, nbands - first);
      begin_line('I');
      put_int(11, 1, count);
      for (int k = 0; k < count; ++k) {
        const Band& b = bands[static_cast<std::size_t>(first + k)];
        const int col = 12 + 30 * k;
        put_int(col, 4, b.freq_e4);
        put_int(col + 8, 4, b.r1);
        put_int(col + 12, 4, b.r2);
        put_int(col + 16, 4, b.alpha1);
        put_int(col + 20, 4, b.alpha2);
        put_int(col + 24, 6, b.energy_i);
      }
      end_line();
    }
  }

  // 'K': five bands a line, 17 columns a band from tail column 19.
  if (config_.write_k) {
    for (int first = 0; first < nbands; first += 5) {
      const int count = std::min(5, nbands - first);
      begin_line('K');
      put_int(18, 1, count);
      for (int k = 0; k < count; ++k) {
        const Band& b = bands[static_cast<std::size_t>(first + k)];
        const int col = 19 + 17 * k;
        put_int(col, 4, b.freq_e4);
        put_int(col + 9, 8, b.energy_k);
      }
      end_line();
    }
  }
}

}  // namespace buoyspec::gen
