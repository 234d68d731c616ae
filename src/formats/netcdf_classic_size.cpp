/*
 * Walks a classic NetCDF header once, front to back, and works out where the data of the
 * furthest-reaching variable ends. A bounds-checked cursor remembers any overrun, so the parser
 * can read on and test for failure at a few points. Dimension lengths are gathered first because
 * variables refer to them by index; the variables' extents are then combined with the record
 * count. Size and wholeness both come from this one parse, and the path variants only load the
 * start of the file for it.
 */
#include "formats/netcdf_classic_size.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace buoyspec {
namespace {

// The header read front to back, big-endian; a read past the end marks it
// broken and gives 0.
class HeaderReader {
 public:
  HeaderReader(std::string_view bytes, bool wide) : bytes_(bytes), wide_(wide) {}
  bool broken() const { return broken_; }
  std::uint64_t u32() { return take(4); }
  // Counts and lengths: 8 bytes in CDF-5.
  std::uint64_t count() { return take(wide_ ? 8 : 4); }
  std::uint64_t u64() { return take(8); }
  void skip(std::uint64_t n) {
    // Compared with what is left, not as at_ + n, which could wrap; at_ never passes the size, so
    // the subtraction cannot. A skip of UINT64_MAX therefore always fails, which callers use to
    // mark the header broken.
    if (n > bytes_.size() - at_) {
      broken_ = true;
      at_ = bytes_.size();
    } else {
      at_ += static_cast<std::size_t>(n);
    }
  }
  void skip_name() { skip(padded(count())); }
  // Rounds up to a multiple of 4 (5 gives 8, 8 stays 8), saturating near the top so that a huge
  // length fails the skip instead of wrapping to 0.
  static std::uint64_t padded(std::uint64_t n) { return n > UINT64_MAX - 3 ? UINT64_MAX : (n + 3) / 4 * 4; }

 private:
  std::uint64_t take(std::size_t n) {
    if (n > bytes_.size() - at_) {
      broken_ = true;
      at_ = bytes_.size();
      return 0;
    }
    std::uint64_t v = 0;
    // The cast keeps bytes of 0x80 and above from sign-extending; 00 00 01 02 reads as 258.
    for (std::size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(bytes_[at_ + i]);
    at_ += n;
    return v;
  }
  std::string_view bytes_;
  bool wide_;
  std::size_t at_ = 0;
  bool broken_ = false;
};

constexpr std::uint64_t kDimensionTag = 0x0A, kVariableTag = 0x0B, kAttributeTag = 0x0C;

// The bytes of one value of a classic type; 0 for none.
std::uint64_t type_size(std::uint64_t type) {
  switch (type) {
    case 1: case 2: case 7: return 1;  // byte, char, ubyte
    case 3: case 8: return 2;          // short, ushort
    case 4: case 5: case 9: return 4;  // int, float, uint
    case 6: case 10: case 11: return 8;  // double, int64, uint64
    default: return 0;
  }
}

// a * b, saturated.
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}
std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

void skip_attributes(HeaderReader& r) {
  const std::uint64_t tag = r.u32();
  const std::uint64_t n = r.count();
  // An absent list is a zero tag with a zero count. Anything else breaks the reader, which the
  // caller learns from broken().
  if (tag != kAttributeTag && !(tag == 0 && n == 0)) {
    r.skip(UINT64_MAX);
    return;
  }
  for (std::uint64_t i = 0; i < n && !r.broken(); ++i) {
    r.skip_name();
    const std::uint64_t size = type_size(r.u32());
    if (size == 0) r.skip(UINT64_MAX);
    r.skip(HeaderReader::padded(times(r.count(), size)));
  }
}

}  // namespace

namespace {

// The size, and whether the header was read to its end (`whole`).
std::optional<std::uint64_t> parse(std::string_view header, bool& whole) {
  whole = false;
  if (header.size() < 8 || header.substr(0, 3) != "CDF") return std::nullopt;
  const char version = header[3];
  if (version != 1 && version != 2 && version != 5) return std::nullopt;
  HeaderReader r(header.substr(4), version == 5);
  const std::uint64_t records = version == 5 ? r.u64() : r.u32();
  // Only noted here: the header must still be read to its end so that whole is set before the size
  // is withheld.
  const bool streaming =
      (version == 5 && records == UINT64_MAX) || (version != 5 && records == 0xFFFFFFFFu);

  std::vector<std::uint64_t> lengths;  // 0: the record dimension
  {
    const std::uint64_t tag = r.u32();
    const std::uint64_t n = r.count();
    if (tag != kDimensionTag && !(tag == 0 && n == 0)) return std::nullopt;
    for (std::uint64_t i = 0; i < n && !r.broken(); ++i) {
      r.skip_name();
      lengths.push_back(r.count());
    }
  }
  skip_attributes(r);

  struct Variable {
    bool record = false;
    std::uint64_t bytes = 0;  // of one record, or of all its values
    std::uint64_t begin = 0;
  };
  std::vector<Variable> variables;
  const std::uint64_t tag = r.u32();
  const std::uint64_t n = r.count();
  if (tag != kVariableTag && !(tag == 0 && n == 0)) return std::nullopt;
  for (std::uint64_t i = 0; i < n && !r.broken(); ++i) {
    r.skip_name();
    Variable v;
    std::uint64_t values = 1;
    const std::uint64_t ndims = r.count();
    for (std::uint64_t d = 0; d < ndims && !r.broken(); ++d) {
      const std::uint64_t id = r.count();
      if (id >= lengths.size()) return std::nullopt;
      // Only a first dimension of length 0 makes a record variable, and it stays out of the
      // product; a 0 further on makes the product 0.
      if (lengths[id] == 0 && d == 0)
        v.record = true;
      else
        values = times(values, lengths[id]);
    }
    skip_attributes(r);
    const std::uint64_t size = type_size(r.u32());
    if (size == 0) return std::nullopt;
    v.bytes = times(values, size);
    r.count();  // vsize: the bytes are counted from the dimensions
    v.begin = version == 1 ? r.u32() : r.u64();
    variables.push_back(v);
  }
  if (r.broken()) return std::nullopt;
  whole = true;
  if (streaming) return std::nullopt;

  // One record holds every record variable's values, each padded to 4
  // bytes, unless there is only one such variable.
  std::uint64_t record_bytes = 0, record_variables = 0;
  for (const Variable& v : variables)
    if (v.record) {
      record_bytes = plus(record_bytes, HeaderReader::padded(v.bytes));
      ++record_variables;
    }
  // One short per record takes 2 bytes when alone, but 4 + 4 = 8 when two such variables share the
  // record.
  if (record_variables == 1)
    for (const Variable& v : variables)
      if (v.record) record_bytes = v.bytes;

  std::uint64_t end = 0;
  for (const Variable& v : variables) {
    // With begin 100, 10 records of 8 bytes and 2 bytes of its own, a record variable ends at 100
    // + 9 * 8 + 2 = 174, without the last record's padding. With no records it ends at begin.
    std::uint64_t e = v.begin;
    if (!v.record)
      e = plus(e, v.bytes);
    else if (records > 0)
      e = plus(plus(e, times(records - 1, record_bytes)), v.bytes);
    if (e > end) end = e;
  }
  return end;
}

// A file that cannot be opened gives an empty string, which parse refuses as too short; a small
// file is trimmed to the bytes read.
std::string head_of(const char* path) {
  std::string head;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return head;
  head.resize(kMostClassicHeader);
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  return head;
}

}  // namespace

std::optional<std::uint64_t> netcdf_classic_size(std::string_view header) {
  bool whole = false;
  return parse(header, whole);
}

// True for a streaming header too, although its size is withheld.
bool netcdf_classic_header_whole(std::string_view header) {
  bool whole = false;
  parse(header, whole);
  return whole;
}

bool netcdf_classic_header_whole_in_file(const char* path) {
  return netcdf_classic_header_whole(head_of(path));
}

std::optional<std::uint64_t> netcdf_classic_size_of_file(const char* path) {
  return netcdf_classic_size(head_of(path));
}

}  // namespace buoyspec
