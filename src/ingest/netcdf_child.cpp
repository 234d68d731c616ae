/*
 * Carries a NetCDF reader's results from a child process to the parent's intake as a stream of
 * byte messages. ChildIntake turns each call into one message, an operation byte followed by its
 * fields, and Replay takes the fields off in the same order, checks them and makes the call on the
 * real intake and builder. Files and layouts are known by the order in which they were sent, so
 * each has to be sent before a row that refers to it. netcdf_contents uses the same kind of child
 * with simpler messages, one variable name in each.
 */
#include "ingest/netcdf_child.hpp"

#include <deque>

#include "fields/run_error.hpp"
#include "ingest/netcdf_file.hpp"
#include "ingest/netcdf_library.hpp"

namespace buoyspec::import {
namespace {

// The messages, by their first byte.
enum Op : std::uint8_t {
  // Each value here needs both a sender in ChildIntake and a case in Replay::message, where an
  // unknown byte is refused. The values must stay distinct, because nothing else tells the
  // messages apart.
  kStation = 'S',
  kPosition = 'P',
  kOpen = 'O',
  kLayout = 'L',
  kRow = 'W',
  kClose = 'C',
  kHour = 'H',
  kLeftOut = 'T',
};

// Minutes since 1970 of the years 1800 to 2200: wider than the archive's,
// whose bounds the builder checks with its own messages.
constexpr std::int64_t kFewestMinutes = -170LL * 366 * 24 * 60;
// Every year is counted as 366 days, so the bound lies somewhat beyond the year named: 230 * 366 *
// 1440 = 121219200 minutes.
constexpr std::int64_t kMostMinutes = 230LL * 366 * 24 * 60;
// Places a decimal of a stored value may have (netcdf_file.hpp).
constexpr std::int64_t kMostScale = kMostPlaces;

// The scale travels as 64 bits although Decimal holds an int, so that Replay::decimal can check
// the whole value before narrowing it.
void put_decimal(MessageWriter& m, const Decimal& d) {
  m.i64(d.digits).i64(d.scale);
}

void put_clock(MessageWriter& m, const Clock& c) { m.i64(minutes_of(c)); }

// A presence byte comes first, and the decimal follows only after a 1. Replay::optional_decimal
// reads the same form.
void put_optional(MessageWriter& m, const std::optional<Decimal>& d) {
  m.u8(d ? 1 : 0);
  if (d) put_decimal(m, *d);
}

// Decodes the messages of one child in the order sent. It keeps the builder's files and layouts by
// number, so one Replay must see the whole stream. The intake and the path are held by reference
// and have to outlive it.
class Replay {
 public:
  Replay(Intake& intake, const std::string& path) : intake_(intake), path_(path) {}

  void message(std::string_view bytes) {
    MessageReader in(bytes);
    StationBuilder& builder = intake_.builder();
    switch (in.u8()) {
      case kStation: {
        const std::string station = in.text();
        // As in the other cases, decoding is finished before the intake or builder is called, so a
        // message that breaks off halfway has changed nothing there.
        in.end();
        intake_.take_station(station, path_);
        return;
      }
      case kPosition: {
        Position p;
        p.latitude = in.f64();
        p.longitude = in.f64();
        p.source = in.text();
        in.end();
        // Written as a negated range so that NaN is refused too, since every comparison with it is
        // false. Longitudes may be counted either way: -75 and 285 both pass.
        if (!(p.latitude >= -90 && p.latitude <= 90 && p.longitude >= -180 && p.longitude <= 360))
          throw MalformedMessage{"a position that is none"};
        intake_.take_position(p);
        return;
      }
      case kOpen: {
        const std::uint8_t kind = in.u8(), layout = in.u8();
        const bool fractions = in.flag();
        in.end();
        // The raw bytes are checked before they are cast to the enums below. A kind of 0 is
        // refused along with those above kSpectralKinds.
        if (kind < 1 || kind > kSpectralKinds || layout > static_cast<std::uint8_t>(Layout::NetCdf))
          throw MalformedMessage{"a file of no kind"};
        // The position in files_ is the number ChildIntake::open_spectral returned: the first file
        // opened is 0 on both sides. The address is kept for later rows, so the builder must not
        // move its files.
        files_.push_back(&builder.open_spectral(path_, static_cast<Kind>(kind),
                                                static_cast<Layout>(layout), fractions));
        return;
      }
      case kLayout: {
        // 16 is the size of one decimal as put_decimal writes it, two 64-bit integers. A change
        // there has to be followed here.
        std::vector<Decimal> freqs(in.count(16));
        for (Decimal& f : freqs) f = decimal(in);
        // Texts for messages, made printable again whatever a broken child
        // sends.
        std::vector<std::string> labels(in.count(4));
        for (std::string& l : labels) l = printable(in.text());
        const std::string where = printable(in.text());
        in.end();
        layouts_.push_back(builder.layout_of(freqs, labels, where));
        return;
      }
      case kRow: {
        SpectralFile& file = *files_.at(index(in.u32(), files_.size()));
        SpectralRow row;
        row.bands = layouts_.at(index(in.u32(), layouts_.size()));
        row.time = clock_of(minutes(in));
        // The vector is reused from row to row to save allocations. An absent cell takes a single
        // byte, its flag.
        cells_.resize(in.count(1));
        if (cells_.size() != row.bands->freq_e4.size())
          throw MalformedMessage{"a row of another number of bands than its layout"};
        for (Cell& c : cells_) {
          // resize keeps the old elements, so without this reset a missing value would show the
          // previous row's number for that band.
          c = Cell{};
          if (!in.flag()) continue;
          const Decimal d = decimal(in);
          c = {d.digits, d.scale, true};
        }
        in.end();
        builder.add_spectral(file, std::move(row), cells_);
        return;
      }
      case kClose: {
        SpectralFile& file = *files_.at(index(in.u32(), files_.size()));
        const bool out_of_order = in.flag();
        in.end();
        builder.close_spectral(file, out_of_order);
        return;
      }
      case kHour: {
        const std::string path = in.text();
        ArchiveHour hour;
        hour.time = clock_of(minutes(in));
        hour.met_rows = in.flag();
        // No count is sent for the met values: both sides walk the whole of hour.met, one flag for
        // each place.
        for (std::optional<MetValue>& v : hour.met) {
          if (!in.flag()) continue;
          const Decimal value = decimal(in);
          // The value's pointer is left null, as an address from the child would mean nothing
          // here. The file is given to add_hour by path_ instead.
          v = MetValue{value, nullptr, clock_of(minutes(in))};
        }
        hour.bands.resize(in.count(24));
        for (HourBand& b : hour.bands) {
          b.freq_e4 = static_cast<int>(in.i64());
          b.energy = decimal(in);
          b.r1 = optional_decimal(in);
          b.r2 = optional_decimal(in);
          b.alpha1 = optional_decimal(in);
          b.alpha2 = optional_decimal(in);
        }
        hour.lines = in.flag();
        if (in.flag()) {
          const auto source = static_cast<HourSource>(in.u8());
          // A byte is accepted only if its name leads back to the same value, which refuses
          // numbers that match no enumerator without listing the valid ones.
          if (hour_source_named(hour_source_name(source)) != source)
            throw MalformedMessage{"an hour of no source"};
          hour.source = source;
        }
        in.end();
        // `path` is the text from the message and `path_` the file being read. An hour may only
        // belong to the latter.
        if (path != path_) throw MalformedMessage{"an hour of another file"};
        builder.add_hour(path_, std::move(hour));
        return;
      }
      case kLeftOut: {
        const std::int64_t n = in.i64();
        in.end();
        // Tested while still signed: -1 cast to std::size_t would become the largest count there
        // is.
        if (n < 0) throw MalformedMessage{"a count below 0"};
        builder.times_left_out(static_cast<std::size_t>(n));
        return;
      }
      default:
        throw MalformedMessage{"a message of no kind"};
    }
  }

 private:
  static std::size_t index(std::uint32_t i, std::size_t size) {
    if (i >= size) throw MalformedMessage{"a reference to nothing sent"};
    return i;
  }
  static std::int64_t minutes(MessageReader& in) {
    const std::int64_t m = in.i64();
    if (m < kFewestMinutes || m > kMostMinutes) throw MalformedMessage{"a time beyond any year"};
    return m;
  }
  static Decimal decimal(MessageReader& in) {
    Decimal d;
    d.digits = in.i64();
    const std::int64_t scale = in.i64();
    // Checked before the cast to int, since a scale of 4294967296 could otherwise narrow to 0 and
    // pass.
    if (scale < 0 || scale > kMostScale) throw MalformedMessage{"a decimal of no scale"};
    d.scale = static_cast<int>(scale);
    return d;
  }
  static std::optional<Decimal> optional_decimal(MessageReader& in) {
    if (!in.flag()) return std::nullopt;
    return decimal(in);
  }

  Intake& intake_;
  const std::string& path_;
  std::vector<SpectralFile*> files_;
  std::vector<const BandLayout*> layouts_;
  std::vector<Cell> cells_;
};

}  // namespace

// The second argument is not sent, because Replay names the file by its own path_.
void ChildIntake::take_station(const std::string& station, const std::string&) {
  message_.clear();
  channel_.send(message_.u8(kStation).text(station).bytes());
}

void ChildIntake::take_position(const Position& p) {
  message_.clear();
  channel_.send(message_.u8(kPosition).f64(p.latitude).f64(p.longitude).text(p.source).bytes());
}

// The number returned is not in the message. The parent reaches the same one by counting the open
// messages, so every increment must go with exactly one send.
ChildIntake::FileId ChildIntake::open_spectral(const std::string&, Kind kind, Layout layout,
                                               bool fractions) {
  message_.clear();
  channel_.send(message_.u8(kOpen)
                    .u8(static_cast<std::uint8_t>(kind))
                    .u8(static_cast<std::uint8_t>(layout))
                    .u8(fractions ? 1 : 0)
                    .bytes());
  return files_++;
}

// Numbered like the files but with a counter of its own. Each list is preceded by its length, and
// the two lengths are sent separately.
ChildIntake::LayoutId ChildIntake::layout_of(const std::vector<Decimal>& freqs,
                                             const std::vector<std::string>& labels,
                                             const std::string& where) {
  message_.clear();
  message_.u8(kLayout).u32(static_cast<std::uint32_t>(freqs.size()));
  for (const Decimal& f : freqs) put_decimal(message_, f);
  message_.u32(static_cast<std::uint32_t>(labels.size()));
  for (const std::string& l : labels) message_.text(l);
  channel_.send(message_.text(where).bytes());
  return layouts_++;
}

// The fixed fields take 21 bytes, a present cell 17 and an absent one 1, so a row of three bands
// with the middle one missing takes 21 + 17 + 1 + 17 = 56.
void ChildIntake::add_spectral(FileId file, LayoutId bands, std::int64_t minutes,
                               const std::vector<Cell>& cells) {
  message_.clear();
  message_.u8(kRow).u32(file).u32(bands).i64(minutes).u32(static_cast<std::uint32_t>(cells.size()));
  for (const Cell& c : cells) {
    message_.u8(c.present ? 1 : 0);
    if (c.present) put_decimal(message_, c.value());
  }
  channel_.send(message_.bytes());
}

void ChildIntake::close_spectral(FileId file, bool out_of_order) {
  message_.clear();
  channel_.send(message_.u8(kClose).u32(file).u8(out_of_order ? 1 : 0).bytes());
}

// The order of the fields must match the kHour case of Replay exactly, since the message holds no
// field names or tags to recover by.
void ChildIntake::add_hour(const std::string& path, const ArchiveHour& hour) {
  message_.clear();
  message_.u8(kHour).text(path);
  put_clock(message_, hour.time);
  message_.u8(hour.met_rows ? 1 : 0);
  for (const std::optional<MetValue>& v : hour.met) {
    message_.u8(v ? 1 : 0);
    if (!v) continue;
    put_decimal(message_, v->value);
    put_clock(message_, v->time);
  }
  message_.u32(static_cast<std::uint32_t>(hour.bands.size()));
  for (const HourBand& b : hour.bands) {
    message_.i64(b.freq_e4);
    put_decimal(message_, b.energy);
    put_optional(message_, b.r1);
    put_optional(message_, b.r2);
    put_optional(message_, b.alpha1);
    put_optional(message_, b.alpha2);
  }
  // Both flags are always written, and the source byte follows only when the second is 1.
  message_.u8(hour.lines ? 1 : 0).u8(hour.source ? 1 : 0);
  if (hour.source) message_.u8(static_cast<std::uint8_t>(*hour.source));
  channel_.send(message_.bytes());
}

void ChildIntake::times_left_out(std::size_t count) {
  message_.clear();
  channel_.send(message_.u8(kLeftOut).i64(static_cast<std::int64_t>(count)).bytes());
}

ChildLimits netcdf_child_limits() { return {}; }

void read_in_child(const std::string& path, Intake& intake,
                   const std::function<void(ChildIntake&)>& work) {
  // Loaded in the parent, once: every child has it from the fork, and a
  // library that cannot be loaded is said once, as it is.
  netcdf_reading();
  // The callback runs in the child, where `work` sees only a ChildIntake. Whatever it changes in
  // memory stays there, and only messages reach the parent.
  ChildReader child(printable(path), "the NetCDF reader", netcdf_child_limits(),
                    [&](ReplyChannel& channel) {
                      ChildIntake out(channel);
                      work(out);
                    });
  Replay replay(intake, path);
  // Rows reach the builder as they arrive, so when the child fails late, those before the failure
  // have already been added.
  while (std::optional<std::string_view> message = child.next()) {
    try {
      replay.message(*message);
    } catch (const MalformedMessage& m) {
      // Only decoding errors are put down to the child. A RunError from the builder is not caught
      // here and reaches the caller as it is.
      child.malformed(m.what);
    } catch (const std::out_of_range&) {
      child.malformed("a reference to nothing sent");
    }
  }
}

NetCdfContents netcdf_contents(const std::string& path) {
  NetCdfContents contents;
  // Outside the try block, so a library that cannot be loaded ends the call instead of being
  // recorded as this file's failure.
  netcdf_reading();
  try {
    ChildReader child(printable(path), "the NetCDF reader", netcdf_child_limits(),
                      [&](ReplyChannel& channel) {
                        const NcFile nc(path);
                        MessageWriter m;
                        // These messages have no operation byte, as there is only one sort of
                        // them.
                        for (const std::string& name : nc.variable_names()) {
                          m.clear();
                          channel.send(m.text(name).bytes());
                        }
                      });
    while (std::optional<std::string_view> message = child.next()) {
      MessageReader in(*message);
      try {
        contents.variables.push_back(in.text());
        in.end();
      } catch (const MalformedMessage& m) {
        child.malformed(m.what);
      }
    }
  } catch (const ReaderStopped&) {
    // Handlers are tried in order, so this one has to stand before the one for RunError to keep a
    // stopped reader from being recorded as a mere failure.
    throw;  // the same file would stop the reader again
  } catch (const RunError& e) {
    contents.failure = e.what();
    // Names that arrived before the failure are dropped, so a caller never finds a failure
    // together with a partial list.
    contents.variables.clear();
  }
  return contents;
}

}  // namespace buoyspec::import
