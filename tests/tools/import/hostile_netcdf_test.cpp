// NetCDF files built to attack the importer's reader: a variable of a type
// of the file's own with a fill value, headers that declare more than the
// file holds, classic files cut short, times beyond the archive's years,
// an empty station. Each is refused at once with the file's name and the
// reason, and nothing is written.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "import_support.hpp"

namespace buoyspec::import_test {
namespace {

const char kName[] = "42098w2015.nc";

void nc(int status, const char* what) {
  if (status != NC_NOERR) throw std::runtime_error(std::string(what) + ": " + nc_strerror(status));
}

// Opens the file written from `f` again to change it.
void change_netcdf(const Scratch& dir, const NetCdfFixture& f, const std::function<void(int)>& change) {
  const std::string path = (dir / kName).string();
  write_netcdf(path, f);
  int id = 0;
  nc(nc_open(path.c_str(), NC_WRITE, &id), "open");
  change(id);
  nc(nc_close(id), "close");
}

// A classic file's bytes changed by `change`.
void change_classic(const Scratch& dir, const std::function<void(std::string&)>& change) {
  NetCdfFixture f = small_netcdf();
  f.classic = true;
  write_netcdf((dir / kName).string(), f);
  std::string bytes = dir.read(kName);
  change(bytes);
  dir.write(kName, bytes);
}

// The file with its density replaced by doubles of `values` (times x
// frequencies), without scale factor or fill value.
void with_double_density(const Scratch& dir, const std::vector<double>& values) {
  NetCdfFixture f = small_netcdf();
  f.variables.erase(f.variables.begin());
  change_netcdf(dir, f, [&](int id) {
    nc(nc_redef(id), "redef");
    int dims[4];
    for (int d = 0; d < 4; ++d) dims[d] = d;
    int var = 0;
    nc(nc_def_var(id, "spectral_wave_density", NC_DOUBLE, 4, dims, &var), "density");
    nc(nc_enddef(id), "enddef");
    const std::size_t start[4] = {0, 0, 0, 0}, count[4] = {2, 2, 1, 1};
    nc(nc_put_vara_double(id, var, start, count, values.data()), "values");
  });
}

struct HostileCase {
  const char* what;
  std::function<void(const Scratch&)> write;  // writes kName
  const char* message;
};

const HostileCase kCases[] = {
    {"the density of a compound type with a fill value",
     [](const Scratch& dir) {
       NetCdfFixture f = small_netcdf();
       f.variables.erase(f.variables.begin());
       change_netcdf(dir, f, [](int id) {
         struct Wide {
           double a, b, c;
         };
         nc(nc_redef(id), "redef");
         nc_type wide = 0;
         nc(nc_def_compound(id, sizeof(Wide), "wide", &wide), "compound");
         nc(nc_insert_compound(id, wide, "a", offsetof(Wide, a), NC_DOUBLE), "a");
         nc(nc_insert_compound(id, wide, "b", offsetof(Wide, b), NC_DOUBLE), "b");
         nc(nc_insert_compound(id, wide, "c", offsetof(Wide, c), NC_DOUBLE), "c");
         int dims[4];
         for (int d = 0; d < 4; ++d) dims[d] = d;
         int var = 0;
         nc(nc_def_var(id, "spectral_wave_density", wide, 4, dims, &var), "density");
         const Wide fill{1, 2, 3};
         nc(nc_def_var_fill(id, var, NC_FILL, &fill), "fill");
       });
     },
     "42098w2015.nc: variable spectral_wave_density is not numeric"},
    {"an empty station",
     [](const Scratch& dir) {
       NetCdfFixture f = small_netcdf();
       f.station = "";
       write_netcdf((dir / kName).string(), f);
     },
     "42098w2015.nc: its attribute station is empty: it names no station"},
    {"a million time steps declared in a few kB",
     [](const Scratch& dir) {
       change_netcdf(dir, small_netcdf(), [](int id) {
         int time = 0;
         nc(nc_inq_varid(id, "time", &time), "time");
         const std::size_t last = 999999;
         const int second = 1433854800;
         nc(nc_put_var1_int(id, time, &last, &second), "time");
       });
     },
     "42098w2015.nc: variable time declares 1000000 steps of its first dimension, more than the "
     "file's "},
    {"a time in 1949",
     [](const Scratch& dir) {
       NetCdfFixture f = small_netcdf();
       f.seconds = {-631152000 - 3600, -631152000};
       write_netcdf((dir / kName).string(), f);
     },
     "42098w2015.nc: time -631155600 s lies outside the years 1950-2049 that an archive's stamps "
     "name"},
    {"an infinite density",
     [](const Scratch& dir) {
       with_double_density(dir, {0.5, 0.25, HUGE_VAL, 0.125});
     },
     "42098w2015.nc: spectral_wave_density at 2015-06-09 12:00, band 0.1 Hz: inf is beyond the "
     "largest value taken (1e12)"},
    {"a density of 1e13",
     [](const Scratch& dir) { with_double_density(dir, {0.5, 0.25, 0.125, 1e13}); },
     "42098w2015.nc: spectral_wave_density at 2015-06-09 12:00, band 0.2 Hz: 1e+13 is beyond the "
     "largest value taken (1e12)"},
    {"a classic file cut inside its last record",
     [](const Scratch& dir) { change_classic(dir, [](std::string& b) { b.resize(b.size() - 20); }); },
     "42098w2015.nc: its header declares values up to byte "},
    {"a classic file short of its last four bytes",
     [](const Scratch& dir) { change_classic(dir, [](std::string& b) { b.resize(b.size() - 4); }); },
     "bytes: it is cut short or its header is wrong"},
    {"a classic header claiming a million records",
     [](const Scratch& dir) {
       change_classic(dir, [](std::string& b) { b.replace(4, 4, std::string("\x00\x0f\x42\x40", 4)); });
     },
     "bytes: it is cut short or its header is wrong"},
};

TEST(ImportHostileNetcdf, IsRefusedAtOnceNamingTheFile) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    c.write(dir);
    const auto start = std::chrono::steady_clock::now();
    const ToolResult r = run_import(dir, {kName});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_LT(seconds, 10) << "refused only after " << seconds << " s";
  }
}

// The same file whole is read: the checks refuse only what is wrong.
TEST(ImportHostileNetcdf, TheWholeFilesAreRead) {
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic);
    Scratch dir;
    NetCdfFixture f = small_netcdf();
    f.classic = classic;
    write_netcdf((dir / kName).string(), f);
    const ToolResult r = run_import(dir, {kName});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("42098_15.06: 2 hours, 2 bands, "), std::string::npos) << r.out;
    EXPECT_TRUE(dir.exists("42098_15.06"));
  }
}

// Floats stored as doubles are the floats' values (0.000373f as a double
// is 0.00037300001713447273, more places than a decimal holds); doubles
// with more places are rounded to the places the decimal holds. Every
// hour keeps its spectral lines.
TEST(ImportHostileNetcdf, DoublesAreTakenAtTheirResolution) {
  Scratch plain, doubled;
  write_netcdf((plain / kName).string(), small_netcdf());
  // The fixture's densities are 0.1 to 0.4 (scale factor 1e-05), as floats
  // stored as doubles.
  with_double_density(doubled, {static_cast<double>(0.1f), static_cast<double>(0.2f),
                                static_cast<double>(0.3f), static_cast<double>(0.4f)});
  const ToolResult a = run_import(plain, {kName});
  const ToolResult b = run_import(doubled, {kName});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_NE(b.out.find("0 hours without spectral lines"), std::string::npos) << b.out;
  EXPECT_EQ(doubled.read("42098_15.06"), plain.read("42098_15.06"));

  Scratch tiny;
  with_double_density(tiny, {static_cast<double>(0.000373f), 0.1234567890123456789, 0.5, 0.25});
  const ToolResult c = run_import(tiny, {kName});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("0 hours without spectral lines"), std::string::npos) << c.out;
}

}  // namespace
}  // namespace buoyspec::import_test
