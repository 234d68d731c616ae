/*
 * Turns hourly 2-D densities into SWAN spectral text. SwanWriter keeps no state: it formats the
 * head and each hour into the sink it is given, scaling an hour's densities to integers with a
 * factor from swan_factor. SwanExporter drives it: each hour goes to the SwanFile of its band
 * layout, whose head is written just before its first hour, when layout and station are known.
 * Files are staged, so finish closes the sinks, add_to hands the staged files to the commit and
 * abandon drops them.
 */
#include "output/swan_export.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"
#include "formats/archive_lines.hpp"
#include "formats/stamps.hpp"
#include "output/per_layout_files.hpp"

namespace buoyspec {
namespace {

// The integer of the largest density.
constexpr double kLargestInteger = 9998.0;
constexpr std::size_t kCommentColumn = 40;  // comments start in column 41

// A keyword or number, then its comment from column 41.
void line(TextSink& file, std::string_view text, std::string_view comment = {}) {
  file.append(text);
  if (!comment.empty()) {
    for (std::size_t c = text.size(); c < kCommentColumn; ++c) file.append(" ");
    // A text that already fills the comment column still gets one blank, so the comment does not
    // run into it.
    if (text.size() >= kCommentColumn) file.append(" ");
    file.append(comment);
  }
  file.end_line();
}

void count_line(TextSink& file, long n, std::string_view comment) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6ld", n);
  line(file, buf, comment);
}

void real_line(TextSink& file, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%10.4f", v);
  line(file, buf);
}

// Time coding option 1: yyyymmdd.hhmmss, the hour of the stamp; the
// comment says how many of its bands have no direction.
void date_line(TextSink& file, std::int32_t stamp, int undirected = 0, int bands = 0) {
  char buf[32];
  const CivilHour t = hour_of_stamp(stamp);
  // Minutes and seconds are literal zeros: hour 3 of 2 January 2020 gives 20200102.030000.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d.%02d0000", t.year, t.month, t.day, t.hour);
  if (undirected == 0) {
    line(file, buf, "date and time");
    return;
  }
  char comment[128];
  std::snprintf(comment, sizeof comment,
                "date and time; %d of %d bands without direction, spread evenly", undirected, bands);
  line(file, buf, comment);
}

// " dddd" for 0..9999: the integers of almost every value.
struct IntegerTexts {
  // Five characters per value and no terminator, so value v starts at 5 * v; 42 is held as three
  // blanks and "42".
  std::array<char, 10000 * 5> text{};
  constexpr IntegerTexts() {
    for (int v = 0; v < 10000; ++v) {
      char* p = text.data() + 5 * v;
      p[0] = ' ';
      int rest = v;
      for (int i = 4; i >= 1; --i) {
        // The last place takes a digit even when the value is 0; the places to its left turn blank
        // once `rest` has run out.
        p[i] = (i == 4 || rest != 0) ? static_cast<char>('0' + rest % 10) : ' ';
        rest /= 10;
      }
    }
  }
};
constexpr IntegerTexts kIntegerTexts;

// An integer with a blank before it, right-aligned in at least 4 columns.
char* put_integer(char* p, long v) {
  // The range test also keeps the index inside the table; other values take the slower path below.
  if (v >= 0 && v < 10000) {
    std::memcpy(p, kIntegerTexts.text.data() + 5 * v, 5);
    return p + 5;
  }
  char digits[24];
  int n = 0;
  // Negating in unsigned arithmetic gives the right magnitude even for the smallest long, whose
  // negative does not fit a long.
  unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  // Digits come out last first and the sign follows them, so the backward copy at the end prints
  // the sign first: -7 becomes three blanks and "-7".
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) digits[n++] = '-';
  *p++ = ' ';
  for (int i = n; i < 4; ++i) *p++ = ' ';
  while (n > 0) *p++ = digits[--n];
  return p;
}

}  // namespace

// `largest` must be finite and above zero, which write_hour has checked before it calls; a zero
// would give a factor of zero and an infinite scale.
SwanFactor swan_factor(double largest) {
  SwanFactor f{};
  const double factor = largest / kLargestInteger;
  // %E gives d.dddddddE+XX; the file's form moves the point before the first
  // digit.
  char e[32];
  std::snprintf(e, sizeof e, "%.7E", factor);
  const char* mark = std::strchr(e, 'E');
  // Moving the point one place to the left raises the exponent by one: a largest density of 4.999
  // gives 5.0000000E-04, which becomes 0.50000000E-03.
  const int exponent = std::atoi(mark + 1) + 1;
  std::snprintf(f.text, sizeof f.text, "0.%c%.*sE%c%02d", e[0], static_cast<int>(mark - e - 2),
                e + 2, exponent < 0 ? '-' : '+', std::abs(exponent));
  // Reading the rounded text back keeps the integers consistent with the factor a reader of the
  // file multiplies by.
  f.value = std::strtod(f.text, nullptr);
  return f;
}

void SwanWriter::write_head(TextSink& file, const SwanHead& h) const {
  line(file, "SWAN   1", "Swan standard spectral file, version");
  line(file, "$   Data produced by buoyspec " + h.tool_version);
  if (h.station) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "$   NDBC station %05d", static_cast<int>(*h.station));
    line(file, buf);
  }
  line(file, "$   Archive " + printable(h.archive_path));
  line(file, "$   Directional estimate: " + printable(h.estimator));
  line(file, "TIME", "time-dependent data");
  count_line(file, 1, "time coding option");
  char buf[64];
  if (h.position) {
    line(file, "LONLAT", "locations in spherical coordinates");
    count_line(file, 1, "number of locations");
    // Longitude goes first, then latitude.
    std::snprintf(buf, sizeof buf, "  %10.4f  %10.4f", h.position->longitude_deg,
                  h.position->latitude_deg);
  } else {
    line(file, "LOCATIONS", "locations in x-y-space");
    count_line(file, 1, "number of locations");
    std::snprintf(buf, sizeof buf, "  %10.4f  %10.4f", 0.0, 0.0);
  }
  line(file, buf);
  // Without a layout the count is 0 and no frequency lines follow.
  const int bands = h.layout ? h.layout->band_count : 0;
  line(file, "AFREQ", "absolute frequencies in Hz");
  count_line(file, bands, "number of frequencies");
  for (int j = 0; j < bands; ++j) real_line(file, h.layout->freq_hz[static_cast<std::size_t>(j)]);
  line(file, "NDIR", "spectral nautical directions in degr");
  count_line(file, kDirections, "number of directions");
  // The integers of write_hour are matched to these directions by position alone, so both have to
  // run in the same order.
  for (int k = 0; k < kDirections; ++k) real_line(file, export_direction_deg(k));
  line(file, "QUANT");
  count_line(file, 1, "number of quantities in table");
  line(file, "VaDens", "variance densities in m2/Hz/degr");
  line(file, "m2/Hz/degr", "unit");
  line(file, "   -99.0", "exception value");
}

void SwanWriter::write_no_data(TextSink& file, std::int32_t stamp) const {
  date_line(file, stamp);
  line(file, "NODATA");
}

void SwanWriter::write_hour(TextSink& file, std::int32_t stamp, const float* efth,
                            int band_count, int undirected) const {
  const std::size_t n = static_cast<std::size_t>(band_count) * kDirections;
  double largest = 0;
  bool finite = true;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = std::fabs(static_cast<double>(efth[i]));
    // A NaN fails the comparison below and would leave no trace in `largest`, so finiteness is
    // tracked on its own.
    finite = finite && std::isfinite(v);
    if (v > largest) largest = v;
  }
  if (!finite) {  // nothing the integers could hold
    // write_no_data writes the date line itself, so this case has to be settled before the
    // date_line call below.
    write_no_data(file, stamp);
    return;
  }
  date_line(file, stamp, undirected, band_count);
  // A zero hour has no usable factor, so it ends here, before the division that forms the scale.
  if (largest == 0) {
    line(file, "ZERO");
    return;
  }
  const SwanFactor factor = swan_factor(largest);
  line(file, "FACTOR");
  line(file, std::string("  ") + factor.text);
  const double scale = 1.0 / factor.value;
  for (int j = 0; j < band_count; ++j) {
    // put_integer writes without a bounds check, so the room for the whole band is taken first. A
    // scaled value needs five characters, or six for a negative one of four digits, well within
    // the 12 allowed.
    char* start = file.reserve(kDirections * 12 + 1);
    char* p = start;
    const float* band = efth + static_cast<std::size_t>(j) * kDirections;
    for (int k = 0; k < kDirections; ++k) {
      // The nearest integer (halves away from zero); |x| is at most about
      // 9998 by the choice of the factor.
      const double x = static_cast<double>(band[k]) * scale;
      // The cast drops the fraction, so the half is added or taken away first: 2.5 gives 3 and
      // -2.5 gives -3.
      p = put_integer(p, static_cast<long>(x >= 0 ? x + 0.5 : x - 0.5));
    }
    file.commit(static_cast<std::size_t>(p - start));
    file.end_line();
  }
}

namespace {

// One output file with its staged temporary and its sink. stage has to run before anything is
// written, and has_head_ lets the exporter write the head just once.
class SwanFile {
 public:
  SwanFile(std::string path, std::string what) : path_(std::move(path)), what_(std::move(what)) {}
  ~SwanFile() { abandon(); }

  void stage() {
    staged_.create(path_, what_);
    // The sink takes over the descriptor, while staged_ stays behind for add_to and abandon.
    sink_.attach(staged_.release_fd(), path_);
  }
  bool has_head() const { return has_head_; }
  void write_head(const SwanWriter& w, const SwanHead& head) {
    w.write_head(sink_, head);
    has_head_ = true;
  }
  TextSink& sink() { return sink_; }
  void finish() { sink_.close(); }
  void add_to(StagedCommit& files) { files.add(staged_); }
  void abandon() noexcept {
    sink_.close_quietly();
    staged_.abandon();
  }

 private:
  std::string path_;
  std::string what_;
  StagedFile staged_;
  TextSink sink_;
  bool has_head_ = false;
};

class SwanExporter : public HourExporter {
 public:
  SwanExporter(const ExportRequest& request, const ExportSettings& settings)
      : HourExporter(request),
        settings_(settings),
        files_(request.path, [this](const std::string& path) {
          return std::make_unique<SwanFile>(path, describe_file(path));
        }) {}

  // Asks for a file before any hour has come, so that finish has one to complete even in a run
  // without hours.
  void start() override { files_.of(0); }

  void hour(const ExportHour& h) override {
    SwanFile& f = files_.of(h.layout);
    if (!f.has_head()) f.write_head(writer_, head(h.layout, &h.station));
    if (h.bands != nullptr && h.efth != nullptr)
      writer_.write_hour(f.sink(), h.stamp, h.efth, h.band_count, h.bands_without_direction);
    else
      writer_.write_no_data(f.sink(), h.stamp);
  }

  void finish() override {
    files_.each([this](SwanFile& f) {
      // A file that got no hours still receives a head, with no frequencies and no station line.
      if (!f.has_head()) f.write_head(writer_, head(nullptr, nullptr));
      f.finish();
    });
  }
  void add_to(StagedCommit& files) override {
    files_.each([&](SwanFile& f) { f.add_to(files); });
  }
  void abandon() noexcept override {
    files_.each([](SwanFile& f) { f.abandon(); });
  }

 private:
  SwanHead head(const BandLayout* layout, const std::int32_t* station) const {
    SwanHead h;
    h.position = settings_.position;
    h.layout = layout;
    h.tool_version = settings_.tool_version;
    // Left unset for a null station, which makes write_head skip the station comment.
    if (station != nullptr) h.station = *station;
    h.archive_path = settings_.archive_path;
    h.estimator = settings_.estimator;
    return h;
  }

  ExportSettings settings_;
  SwanWriter writer_;
  PerLayoutFiles<SwanFile> files_;
};

}  // namespace

std::unique_ptr<HourExporter> make_swan_exporter(const ExportRequest& request,
                                                 const ExportSettings& settings) {
  return std::make_unique<SwanExporter>(request, settings);
}

}  // namespace buoyspec
