// NetCDF files built to attack the plotter's reader: variables of a type of
// the file's own with a fill value (whose size is the file's to choose),
// headers that declare more than the file holds (10^6 and 2^31-1 steps, a
// name of 4 GB), files cut short at many sizes, empty attributes, a reader
// that crashes. Each is refused at once, naming the file, before the
// library is asked for the values, and nothing is written.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "fields/run_error.hpp"
#include "netcdf_spectra.hpp"
#include "plot_fixtures.hpp"
#include "support/child_seam.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

const std::string kPlot = BUOYSPEC_PLOT_EXE;

void nc(int status, const char* what) {
  if (status != NC_NOERR) throw std::runtime_error(std::string(what) + ": " + nc_strerror(status));
}

NcFixture one_hour(bool classic) {
  NcFixture f = netcdf_with_peaks(seconds_since_1970(2019, 2, 8, 18), {{255, 0.1}});
  f.classic = classic;
  return f;
}

// The export's layout with `compound` (efth or wspd) of a 24-byte compound
// type whose _FillValue is set: reading that fill value into a number's
// buffer would write 24 bytes.
void write_with_compound(const std::filesystem::path& path, const char* compound) {
  int id = 0;
  nc(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &id), "create");
  int time_dim = 0, freq_dim = 0, dir_dim = 0;
  nc(nc_def_dim(id, "time", NC_UNLIMITED, &time_dim), "time");
  nc(nc_def_dim(id, "freq", 2, &freq_dim), "freq");
  nc(nc_def_dim(id, "dir", 4, &dir_dim), "dir");
  struct Wide {
    double a, b, c;
  };
  nc_type wide = 0;
  nc(nc_def_compound(id, sizeof(Wide), "wide", &wide), "compound");
  nc(nc_insert_compound(id, wide, "a", offsetof(Wide, a), NC_DOUBLE), "a");
  nc(nc_insert_compound(id, wide, "b", offsetof(Wide, b), NC_DOUBLE), "b");
  nc(nc_insert_compound(id, wide, "c", offsetof(Wide, c), NC_DOUBLE), "c");
  int time = 0, freq = 0, dir = 0, efth = 0, wspd = 0;
  const bool efth_wide = std::string(compound) == "efth";
  nc(nc_def_var(id, "time", NC_DOUBLE, 1, &time_dim, &time), "time");
  nc(nc_put_att_text(id, time, "units", 33, "seconds since 1970-01-01 00:00:00"), "units");
  nc(nc_def_var(id, "freq", NC_FLOAT, 1, &freq_dim, &freq), "freq");
  nc(nc_def_var(id, "dir", NC_FLOAT, 1, &dir_dim, &dir), "dir");
  const int dims[3] = {time_dim, freq_dim, dir_dim};
  nc(nc_def_var(id, "efth", efth_wide ? wide : NC_FLOAT, 3, dims, &efth), "efth");
  nc(nc_put_att_text(id, efth, "units", 13, "m2 s degree-1"), "units");
  nc(nc_def_var(id, "wspd", efth_wide ? NC_FLOAT : wide, 1, &time_dim, &wspd), "wspd");
  const Wide fill{1, 2, 3};
  nc(nc_def_var_fill(id, efth_wide ? efth : wspd, NC_FILL, &fill), "fill");
  nc(nc_enddef(id), "enddef");
  const float hz[2] = {0.1f, 0.2f}, deg[4] = {0, 90, 180, 270};
  nc(nc_put_var_float(id, freq, hz), "freq");
  nc(nc_put_var_float(id, dir, deg), "dir");
  const std::size_t at = 0;
  const double second = seconds_since_1970(2019, 2, 8, 18);
  nc(nc_put_var1_double(id, time, &at, &second), "time");
  nc(nc_close(id), "close");
}

// One hour's file whose time is written at step `steps` - 1: a NetCDF-4
// file of a few kB declaring that many steps.
void write_declaring(const std::filesystem::path& path, std::size_t steps) {
  write_netcdf(path, one_hour(false));
  int id = 0, time = 0;
  nc(nc_open(path.c_str(), NC_WRITE, &id), "open");
  nc(nc_inq_varid(id, "time", &time), "time");
  const std::size_t last = steps - 1;
  const double second = seconds_since_1970(2019, 2, 8, 19);
  nc(nc_put_var1_double(id, time, &last, &second), "time");
  nc(nc_close(id), "close");
}

// A classic file's bytes changed by `change`.
void write_classic(const Scratch& dir, const std::function<void(std::string&)>& change) {
  write_netcdf(dir / "bad", one_hour(true));
  std::string bytes = dir.read("bad");
  change(bytes);
  dir.write("bad", bytes);
}

struct HostileCase {
  const char* what;
  std::function<void(const Scratch&)> write;  // writes "bad"
  const char* message;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }

class HostileNetcdf : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileNetcdf, IsRefusedAtOnceNamingTheFile) {
  const HostileCase& c = GetParam();
  Scratch dir;
  c.write(dir);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"bad", "-o", "out.png"}, {"bad", "--all", "pictures"}}) {
    SCOPED_TRACE(args.front());
    const auto start = std::chrono::steady_clock::now();
    const ToolResult r = run_program(kPlot, args, dir, "");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("out.png"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              dir.exists("pictures") ? 2 : 1)
        << "a file written beside the input";
    EXPECT_TRUE(!dir.exists("pictures") || std::filesystem::is_empty(dir / "pictures"));
    EXPECT_LT(seconds, 10) << "refused only after " << seconds << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileNetcdf,
    ::testing::Values(
        HostileCase{"efth of a compound type with a fill value",
                    [](const Scratch& d) { write_with_compound(d / "bad", "efth"); },
                    "bad is a NetCDF file, but not the tool's spectrum export: its variable 'efth' "
                    "holds values of a type of its own, not numbers"},
        HostileCase{"wspd of a compound type with a fill value",
                    [](const Scratch& d) { write_with_compound(d / "bad", "wspd"); },
                    "its variable 'wspd' holds values of a type of its own, not numbers"},
        HostileCase{"a million time steps declared in a few kB",
                    [](const Scratch& d) { write_declaring(d / "bad", 1000000); },
                    "bad: its variable 'efth' declares more values than the file's"},
        HostileCase{"2^31-1 time steps declared in a few kB",
                    [](const Scratch& d) { write_declaring(d / "bad", 2147483647); },
                    "bad: its variable 'efth' declares more values than the file's"},
        HostileCase{"efth of empty units",
                    [](const Scratch& d) {
                      write_netcdf(d / "bad", one_hour(false));
                      int id = 0, efth = 0;
                      nc(nc_open((d / "bad").c_str(), NC_WRITE, &id), "open");
                      nc(nc_inq_varid(id, "efth", &efth), "efth");
                      nc(nc_redef(id), "redef");
                      nc(nc_put_att_text(id, efth, "units", 0, ""), "units");
                      nc(nc_close(id), "close");
                    },
                    "bad is a NetCDF file, but not the tool's spectrum export: efth is in '', not in "
                    "m2 s degree-1"},
        HostileCase{"a classic header whose first name claims 4 GB",
                    [](const Scratch& d) {
                      // magic, records, the dimension tag and count, then
                      // the first name's length.
                      write_classic(d, [](std::string& b) { b.replace(16, 4, "\xff\xff\xff\xf0"); });
                    },
                    "bad: its classic header is cut short or declares more than the file's"},
        HostileCase{"a classic file cut to half",
                    [](const Scratch& d) {
                      write_classic(d, [](std::string& b) { b.resize(b.size() / 2); });
                    },
                    "bad: its header declares values up to byte "},
        HostileCase{"a classic file short of its last four bytes",
                    [](const Scratch& d) {
                      write_classic(d, [](std::string& b) { b.resize(b.size() - 4); });
                    },
                    "bytes: it is cut short or its header is wrong"},
        HostileCase{"a classic header claiming 2^31-1 records",
                    [](const Scratch& d) {
                      write_classic(d, [](std::string& b) { b.replace(4, 4, "\x7f\xff\xff\xff"); });
                    },
                    "bytes: it is cut short or its header is wrong"}),
    [](const ::testing::TestParamInfo<HostileCase>& i) { return "case" + std::to_string(i.index); });

// A file cut short at any size, NetCDF-4 or classic: refused naming the
// file, in moments, no picture; never drawn from what is not there.
TEST(HostileNetcdfCut, AtAnySizeIsRefused) {
  for (const bool classic : {false, true}) {
    Scratch whole;
    write_netcdf(whole / "whole", one_hour(classic));
    const std::string bytes = whole.read("whole");
    for (const std::size_t size : buoyspec::testing::cut_sizes(bytes.size())) {
      SCOPED_TRACE(std::string(classic ? "classic" : "NetCDF-4") + " cut to " +
                   std::to_string(size) + " of " + std::to_string(bytes.size()) + " bytes");
      Scratch dir;
      dir.write("bad", bytes.substr(0, size));
      const auto start = std::chrono::steady_clock::now();
      const ToolResult r = run_program(kPlot, {"bad", "-o", "out.png"}, dir, "");
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find("bad"), std::string::npos) << r.err;
      EXPECT_FALSE(dir.exists("out.png"));
      EXPECT_LT(seconds, 10) << "refused only after " << seconds << " s";
    }
  }
}

// A reader that crashes, ends without its answer or sends what is no
// answer: an error naming the file and what happened. (The fault is the
// test seam's, in the reader's child.)
TEST(HostileNetcdfReader, AReaderThatFailsIsAnErrorNamingTheFile) {
  Scratch dir;
  write_netcdf(dir / "bad", one_hour(false));
  for (const buoyspec::testing::ChildFaultCase& c : buoyspec::testing::quick_child_faults()) {
    SCOPED_TRACE(c.message);
    const buoyspec::testing::ChildFaultScope fault(c.fault);
    std::string error;
    try {
      auto reader = buoyspec::plot::open_netcdf(dir / "bad");
      buoyspec::plot::PolarSpectrum s;
      while (reader->next(s)) {
      }
    } catch (const buoyspec::RunError& e) {
      error = e.what();
    }
    EXPECT_EQ(error.rfind(std::string("bad: the NetCDF reader stopped: ") + c.message, 0), 0u) << error;
  }
  // And without a fault, the same file's hour.
  auto reader = buoyspec::plot::open_netcdf(dir / "bad");
  buoyspec::plot::PolarSpectrum s;
  ASSERT_TRUE(reader->next(s));
  EXPECT_EQ(s.stamp, 19020818);
  EXPECT_FALSE(reader->next(s));
}

}  // namespace
}  // namespace buoyspec::testing::plot
