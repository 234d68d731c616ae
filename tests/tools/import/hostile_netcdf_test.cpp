// NetCDF files built to attack the importer's reader: a variable of a type
// of the file's own with a fill value, headers that declare more than the
// file holds (10^6 and 2^31-1 steps), files cut short at many sizes, times
// beyond the archive's years, empty attributes, a reader that crashes. Each
// is refused at once with the file's name and the reason, and nothing is
// written; a million one-minute rows give the hours of their full hours, in
// the memory of those hours.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "import.hpp"
#include "import_support.hpp"
#include "support/child_seam.hpp"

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
    {"2^31-1 time steps declared in a few kB",
     [](const Scratch& dir) {
       change_netcdf(dir, small_netcdf(), [](int id) {
         int time = 0;
         nc(nc_inq_varid(id, "time", &time), "time");
         const std::size_t last = 2147483646;
         const int second = 1433854800;
         nc(nc_put_var1_int(id, time, &last, &second), "time");
       });
     },
     "42098w2015.nc: variable time declares 2147483647 steps of its first dimension, more than "
     "the file's "},
    {"empty time units",
     [](const Scratch& dir) {
       NetCdfFixture f = small_netcdf();
       f.time_units = "";
       write_netcdf((dir / kName).string(), f);
     },
     "42098w2015.nc: time units \"\": the importer reads times in seconds since 1970-01-01"},
    {"the time of a compound type",
     [](const Scratch& dir) {
       NetCdfFixture f = small_netcdf();
       change_netcdf(dir, f, [](int id) {
         nc(nc_redef(id), "redef");
         nc(nc_rename_var(id, 0, "old_time"), "rename");
         nc_type pair = 0;
         nc(nc_def_compound(id, 16, "pair", &pair), "compound");
         nc(nc_insert_compound(id, pair, "a", 0, NC_DOUBLE), "a");
         nc(nc_insert_compound(id, pair, "b", 8, NC_DOUBLE), "b");
         int dim = 0, var = 0;
         nc(nc_def_var(id, "time", pair, 1, &dim, &var), "time");
         const double fill[2] = {1, 2};
         nc(nc_def_var_fill(id, var, NC_FILL, fill), "fill");
         nc(nc_put_att_text(id, var, "units", 23, "seconds since 1970-01-01"), "units");
       });
     },
     "42098w2015.nc: variable time is not numeric"},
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
    {"a classic header whose first name claims 4 GB",
     [](const Scratch& dir) {
       // magic, records, the dimension tag and count, then the first name's
       // length.
       change_classic(dir, [](std::string& b) { b.replace(16, 4, std::string("\xff\xff\xff\xf0", 4)); });
     },
     "42098w2015.nc: its classic header is cut short or declares more than the file's "},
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
    EXPECT_EQ(directory_snapshot(dir.path()).size(), 1u) << "a file written beside the input";
    EXPECT_LT(seconds, 10) << "refused only after " << seconds << " s";
  }
}

// A file cut short at any size, NetCDF-4 or classic: refused naming the
// file (by the library, the checks before it, or the reader stopped), in
// moments, nothing written; never read as data.
TEST(ImportHostileNetcdf, AFileCutShortAtAnySizeIsRefused) {
  for (const bool classic : {false, true}) {
    Scratch whole;
    NetCdfFixture f = small_netcdf();
    f.classic = classic;
    write_netcdf((whole / kName).string(), f);
    const std::string bytes = whole.read(kName);
    for (const std::size_t size : buoyspec::testing::cut_sizes(bytes.size())) {
      SCOPED_TRACE(std::string(classic ? "classic" : "NetCDF-4") + " cut to " +
                   std::to_string(size) + " of " + std::to_string(bytes.size()) + " bytes");
      Scratch dir;
      dir.write(kName, bytes.substr(0, size));
      const auto start = std::chrono::steady_clock::now();
      const ToolResult r = run_import(dir, {kName});
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err.rfind(std::string("buoyspec-import: ") + kName + ": ", 0), 0u) << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
      EXPECT_EQ(directory_snapshot(dir.path()).size(), 1u) << "a file written beside the input";
      EXPECT_LT(seconds, 10) << "refused only after " << seconds << " s";
    }
  }
}

// A reader that crashes, ends without its answer or sends what is no
// answer: the run stops with the file's name and what happened, and writes
// nothing. (The fault is the test seam's, in the reader's child.)
TEST(ImportHostileNetcdf, AReaderThatFailsStopsTheRunNamingTheFile) {
  for (const testing::ChildFaultCase& c : testing::quick_child_faults()) {
    SCOPED_TRACE(c.message);
    Scratch dir;
    const std::string input = (dir / kName).string();
    write_netcdf(input, small_netcdf());
    const Scratch out;
    std::ostringstream report, err;
    int status = 0;
    {
      const testing::ChildFaultScope fault(c.fault);
      status = buoyspec::import::run_import({input, "-o", out.path().string()}, report, err);
    }
    EXPECT_EQ(status, 1) << err.str();
    EXPECT_NE(err.str().find(input + ": the NetCDF reader stopped: " + c.message), std::string::npos)
        << err.str();
    EXPECT_EQ(report.str(), "");
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
  }
}

// A million one-minute rows: each hour's full hour is read, the other
// times are counted as left out, and the archive is the one the hourly rows
// alone give, in the memory of the hours (the child that reads the file
// would stop at its memory limit otherwise) and in seconds.
TEST(ImportHostileNetcdf, AMillionOneMinuteRowsGiveTheirHours) {
  // Nearly a million: the last minute is half past an hour, so that every
  // hour holds its full hour.
  constexpr std::size_t kMinutes = 999990;
  constexpr long long kStart = 1420070400;  // 2015-01-01 00:00
  // Values that depend on the hour alone, so that the full hours of the
  // one-minute rows are the hourly rows.
  const auto write = [](const std::string& path, std::size_t step_minutes) {
    const std::size_t nt = (kMinutes + step_minutes - 1) / step_minutes;
    int id = 0;
    nc(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &id), "create");
    int dims[4];
    nc(nc_def_dim(id, "time", nt, &dims[0]), "time");
    nc(nc_def_dim(id, "frequency", 2, &dims[1]), "frequency");
    nc(nc_def_dim(id, "latitude", 1, &dims[2]), "latitude");
    nc(nc_def_dim(id, "longitude", 1, &dims[3]), "longitude");
    int time = 0, freq = 0;
    nc(nc_def_var(id, "time", NC_INT, 1, &dims[0], &time), "time");
    nc(nc_put_att_text(id, time, "units", 39, "seconds since 1970-01-01T00:00:00+00:00"), "units");
    nc(nc_def_var(id, "frequency", NC_FLOAT, 1, &dims[1], &freq), "frequency");
    nc(nc_put_att_text(id, NC_GLOBAL, "station", 5, "42098"), "station");
    const std::size_t chunks[4] = {std::min<std::size_t>(nt, 65536), 2, 1, 1};
    nc(nc_def_var_chunking(id, time, NC_CHUNKED, chunks), "chunks");
    nc(nc_def_var_deflate(id, time, 0, 1, 1), "deflate");
    const char* names[] = {"spectral_wave_density", "mean_wave_dir", "principal_wave_dir",
                           "wave_spectrum_r1", "wave_spectrum_r2"};
    int vars[5];
    for (int v = 0; v < 5; ++v) {
      nc(nc_def_var(id, names[v], NC_INT, 4, dims, &vars[v]), names[v]);
      const double scale = 1e-05;
      nc(nc_put_att_double(id, vars[v], "scale_factor", NC_DOUBLE, 1, &scale), "scale");
      nc(nc_def_var_chunking(id, vars[v], NC_CHUNKED, chunks), "chunks");
      nc(nc_def_var_deflate(id, vars[v], 0, 1, 1), "deflate");
    }
    nc(nc_enddef(id), "enddef");
    const float hz[2] = {0.1f, 0.2f};
    nc(nc_put_var_float(id, freq, hz), "frequency");
    std::vector<int> seconds(nt), values(nt * 2);
    for (std::size_t t = 0; t < nt; ++t)
      seconds[t] = static_cast<int>(kStart + static_cast<long long>(t * step_minutes) * 60);
    nc(nc_put_var_int(id, time, seconds.data()), "times");
    for (int v = 0; v < 5; ++v) {
      for (std::size_t t = 0; t < nt; ++t) {
        const std::size_t hour = (t * step_minutes + 30) / 60;
        values[2 * t] = static_cast<int>(10000 + 1000 * v + hour % 50 * 1000);
        values[2 * t + 1] = static_cast<int>(20000 + 1000 * v + hour % 40 * 1000);
      }
      nc(nc_put_var_int(id, vars[v], values.data()), "values");
    }
    nc(nc_close(id), "close");
  };
  Scratch minutes, hourly;
  write((minutes / kName).string(), 1);
  write((hourly / kName).string(), 60);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = buoyspec::testing::start_program(BUOYSPEC_IMPORT_EXE, {kName}, minutes, -1, "err");
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string err = minutes.read("err");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  // The hours the tool counts the minutes in: minutes 30-59 count as the
  // next hour.
  const std::size_t hours = (kMinutes - 1 + 30) / 60 + 1;
  EXPECT_NE(err.find(std::to_string(kMinutes - hours) + " spectral time(s) left out"),
            std::string::npos)
      << err;
  // The address sanitizer's shadow, quarantine and fake stacks are not the
  // program's memory.
#if defined(__SANITIZE_ADDRESS__)
  const long limit_kib = 1024 * 1024;
#else
  const long limit_kib = 200 * 1024;
#endif
  EXPECT_LT(usage.ru_maxrss, limit_kib) << "peak " << usage.ru_maxrss << " KiB";
  EXPECT_LT(seconds, 60) << "read in " << seconds << " s";
  std::printf("%zu one-minute rows: %.1f s, peak %ld KiB\n", kMinutes, seconds, usage.ru_maxrss);

  const ToolResult h = run_import(hourly, {kName});
  ASSERT_EQ(h.status, 0) << h.err;
  std::map<std::string, std::string> a = directory_snapshot(minutes.path());
  std::map<std::string, std::string> b = directory_snapshot(hourly.path());
  a.erase(kName);
  a.erase("err");
  b.erase(kName);
  ASSERT_GT(a.size(), 20u);
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, text] : a) {
    const auto other = b.find(name);
    ASSERT_NE(other, b.end()) << name;
    if (text == other->second) continue;
    std::size_t at = 0;
    while (at < text.size() && at < other->second.size() && text[at] == other->second[at]) ++at;
    const std::size_t line = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    ADD_FAILURE() << name << " differs from the hourly rows' at byte " << at << ":\n"
                  << text.substr(line, 200) << "\nhourly:\n" << other->second.substr(line, 200);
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
