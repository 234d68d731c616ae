// A variable's chunks compressed by the tool (shuffle and deflate by
// libdeflate, on worker threads) and written into the file as they are: read
// back by the netCDF library, the values are those of the same variable
// written through the library's own filters (zlib), bit for bit, and the
// file keeps the filters' settings; the hours without a chunk read as the
// fill value, and the file is a netCDF file again after the chunks.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "output/netcdf_dataset.hpp"
#include "output/shuffled_chunks.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::Scratch;

constexpr std::size_t kBands = 5, kDirs = 144, kChunk = kBands * kDirs;
constexpr std::size_t kHours = 40;

// Hour h's values: smooth densities with the awkward ones among them (zero
// of both signs, subnormals, the largest float, infinities, a NaN with a
// payload, the fill value itself); hours divisible by 7 have none.
bool has_spectrum(std::size_t h) { return h % 7 != 0; }
std::vector<float> hour_values(std::size_t h) {
  std::vector<float> v(kChunk);
  for (std::size_t i = 0; i < kChunk; ++i)
    v[i] = static_cast<float>(std::exp(-0.01 * static_cast<double>(i)) * (1.0 + 0.1 * static_cast<double>(h)));
  const float odd[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1e-39f,
                       std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), std::bit_cast<float>(0x7fc12345u),
                       kNetcdfFloatFill};
  for (std::size_t k = 0; k < std::size(odd); ++k) v[(h * 13 + k * 71) % kChunk] = odd[k];
  return v;
}

struct Defined {
  int efth = -1, time = -1;
};

Defined define(NetcdfDataset& data, int level) {
  data.create();
  const int time_dim = data.define_dimension("time", NetcdfDataset::kUnlimited);
  const int freq_dim = data.define_dimension("freq", kBands);
  const int dir_dim = data.define_dimension("dir", kDirs);
  const std::size_t time_chunk[1] = {16};
  Defined d;
  d.time = data.define_variable({.names = {"time", "s", nullptr, nullptr},
                                 .type = NetcdfType::Double,
                                 .dims = std::span(&time_dim, 1),
                                 .chunks = time_chunk,
                                 .deflate_level = level});
  const int dims[3] = {time_dim, freq_dim, dir_dim};
  const std::size_t chunk[3] = {1, kBands, kDirs};
  d.efth = data.define_variable({.names = {"efth", "m2 s", nullptr, nullptr},
                                 .dims = dims,
                                 .filled = true,
                                 .chunks = chunk,
                                 .deflate_level = level});
  data.end_definitions();
  return d;
}

void write_times(NetcdfDataset& data, const Defined& d) {
  std::vector<double> t(kHours);
  for (std::size_t h = 0; h < kHours; ++h) t[h] = 3600.0 * static_cast<double>(h);
  const std::size_t start = 0, count = kHours;
  data.put(d.time, std::span(&start, 1), std::span(&count, 1), t.data());
}

// Through the library's filters.
void write_by_library(const std::string& path, int level) {
  NetcdfDataset data(path, "reference");
  data.stage();
  const Defined d = define(data, level);
  for (std::size_t h = 0; h < kHours; ++h) {
    if (!has_spectrum(h)) continue;
    const std::vector<float> v = hour_values(h);
    const std::size_t start[3] = {h, 0, 0}, count[3] = {1, kBands, kDirs};
    data.put(d.efth, start, count, v.data());
  }
  write_times(data, d);
  data.finish();
  data.commit();
}

// As the export writes its spectra: compressed by the tool, the chunks put
// in directly, the rest through the library after.
void write_by_chunks(const std::string& path, int level, unsigned workers) {
  NetcdfDataset data(path, "chunks");
  data.stage();
  const Defined d = define(data, level);
  data.open_chunks(d.efth);
  {
    ShuffledChunks chunks(kChunk, level, workers);
    std::vector<std::size_t> order;
    auto sink = [&](std::span<const CompressedChunk> block) {
      std::vector<std::array<std::size_t, 3>> offsets;
      for (const CompressedChunk& c : block) offsets.push_back({c.index, 0, 0});
      std::vector<NetcdfChunk> written;
      for (std::size_t i = 0; i < block.size(); ++i) {
        written.push_back({offsets[i], block[i].bytes});
        order.push_back(block[i].index);
      }
      const std::size_t extent[3] = {block.back().index + 1, kBands, kDirs};
      data.write_chunks(extent, written);
    };
    for (std::size_t h = 0; h < kHours; ++h)
      if (has_spectrum(h)) chunks.add(h, hour_values(h).data(), sink);
    chunks.flush(sink);
    // Handed on in the order they came, each once.
    std::vector<std::size_t> expected;
    for (std::size_t h = 0; h < kHours; ++h)
      if (has_spectrum(h)) expected.push_back(h);
    EXPECT_EQ(order, expected);
  }
  data.close_chunks();
  write_times(data, d);
  data.redefine();
  data.text_attribute(NetcdfDataset::kGlobal, "note", "written after the chunks");
  data.end_definitions();
  data.finish();
  data.commit();
}

struct Read {
  std::size_t hours = 0;
  std::vector<std::uint32_t> efth_bits;
  std::vector<double> time;
  int shuffle = -1, deflate = -1, level = -1;
};

Read read_back(const std::string& path) {
  Read r;
  int nc = -1, efth = -1, time = -1, time_dim = -1;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR) << path;
  EXPECT_EQ(nc_inq_varid(nc, "efth", &efth), NC_NOERR);
  EXPECT_EQ(nc_inq_varid(nc, "time", &time), NC_NOERR);
  EXPECT_EQ(nc_inq_dimid(nc, "time", &time_dim), NC_NOERR);
  EXPECT_EQ(nc_inq_dimlen(nc, time_dim, &r.hours), NC_NOERR);
  std::vector<float> values(r.hours * kChunk);
  EXPECT_EQ(nc_get_var_float(nc, efth, values.data()), NC_NOERR);
  for (float v : values) r.efth_bits.push_back(std::bit_cast<std::uint32_t>(v));
  r.time.resize(r.hours);
  EXPECT_EQ(nc_get_var_double(nc, time, r.time.data()), NC_NOERR);
  EXPECT_EQ(nc_inq_var_deflate(nc, efth, &r.shuffle, &r.deflate, &r.level), NC_NOERR);
  nc_close(nc);
  return r;
}

TEST(NetcdfChunks, ReadBackAsTheLibrarysOwnFiltersWriteThem) {
  struct Case {
    int level;
    unsigned workers;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{1, 3}, Case{6, 2}, Case{9, 5}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", workers " + std::to_string(c.workers));
    const Scratch dir;
    const std::string reference = (dir / "library.nc").string();
    const std::string chunked = (dir / "chunks.nc").string();
    write_by_library(reference, c.level);
    write_by_chunks(chunked, c.level, c.workers);
    const Read want = read_back(reference), got = read_back(chunked);
    EXPECT_EQ(got.hours, kHours);
    EXPECT_EQ(got.hours, want.hours);
    EXPECT_TRUE(got.efth_bits == want.efth_bits);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.shuffle, want.shuffle);
    EXPECT_EQ(got.deflate, c.level > 0 ? 1 : 0);
    EXPECT_EQ(got.deflate, want.deflate);
    if (c.level > 0) {
      EXPECT_EQ(got.level, c.level);
    }
    // An hour without a chunk reads as the fill value.
    EXPECT_EQ(got.efth_bits[0], std::bit_cast<std::uint32_t>(kNetcdfFloatFill));
    EXPECT_EQ(got.efth_bits[7 * kChunk + 3], std::bit_cast<std::uint32_t>(kNetcdfFloatFill));
    EXPECT_EQ(got.efth_bits[kChunk + 1], std::bit_cast<std::uint32_t>(hour_values(1)[1]));
    // ncdump, a reader of its own, takes the file too.
    const testing::ToolResult dump =
        testing::run_program(BUOYSPEC_NCDUMP, {"-v", "time", "chunks.nc"}, dir, "");
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find(":note = \"written after the chunks\" ;"), std::string::npos) << dump.out;
  }
}

}  // namespace
}  // namespace buoyspec
