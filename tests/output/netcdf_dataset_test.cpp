// The NetCDF plumbing any NetCDF writer of the tool uses: a file of a
// writer's own dimensions and variables, read back by ncdump; its staging;
// its failures, in the words of the messages.
#include "output/netcdf_dataset.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fields/run_error.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::Scratch;

// The description a dataset puts into its messages; the failure tests build their expected texts
// from the same words.
std::string what_of(const std::string& path) { return "export file " + path + " (spectra)"; }

// A writer's own file: a station's spectra over time, the second hour
// without a spectrum.
void write_spectra(NetcdfDataset& data) {
  // The caller must have staged the dataset, and commits it or not afterwards. In between the
  // order matters: dimensions before the variables that use their ids, all definitions and
  // attributes before end_definitions(), and values only after it.
  data.create();
  const int time_dim = data.define_dimension("time", NetcdfDataset::kUnlimited);
  const int station_dim = data.define_dimension("station", 1);
  const int frequency_dim = data.define_dimension("frequency", 3);
  // A variable along an unlimited dimension cannot be stored contiguously in a NetCDF-4 file, so
  // time gets a chunk shape, here 16 hours to a chunk.
  const std::size_t time_chunk[1] = {16};
  const NetcdfText calendar[] = {{"calendar", "standard"}};
  const int time = data.define_variable(
      {.names = {"time", "days since 1990-01-01 00:00:00", "time", nullptr},
       .type = NetcdfType::Double,
       .dims = std::span(&time_dim, 1),
       .texts = calendar,
       .chunks = time_chunk});
  // Neither a type nor chunks are given: the dump shows the variable as a float, and its storage
  // as contiguous.
  const int frequency = data.define_variable(
      {.names = {"frequency", "s-1", "sea_surface_wave_frequency", "frequency of the band"},
       .dims = std::span(&frequency_dim, 1)});
  const int dims[3] = {time_dim, station_dim, frequency_dim};
  // One chunk holds one hour's whole spectrum for the station.
  const std::size_t chunk[3] = {1, 1, 3};
  // The null standard name leaves that attribute out of the file, and filled brings the _FillValue
  // attribute that the dump shows.
  const int efth = data.define_variable({.names = {"efth", "m2 s", nullptr, "spectral density"},
                                         .dims = dims,
                                         .filled = true,
                                         .chunks = chunk});
  data.text_attribute(NetcdfDataset::kGlobal, "product", "test");
  const float heights[2] = {4.0f, 10.0f};
  data.float_attribute(NetcdfDataset::kGlobal, "heights", heights);
  data.end_definitions();

  const double days[2] = {0.5, 1.0};
  // Writing two times makes the unlimited dimension 2 long. The density below is put for hour 0
  // only, so hour 1 exists without values and reads as fill.
  const std::size_t start = 0, hours = 2;
  data.put(time, std::span(&start, 1), std::span(&hours, 1), days);
  const float hz[3] = {0.05f, 0.1f, 0.2f};
  // Without a start and a count the put covers the whole variable, which works because its size is
  // fixed by its dimension.
  data.put(frequency, hz);
  const float density[3] = {1.5f, 2.0f, 0.25f};
  const std::size_t at[3] = {0, 0, 0}, count[3] = {1, 1, 3};
  data.put(efth, at, count, density);
  data.finish();
}

TEST(NetcdfDataset, WritesAWritersOwnVariables) {
  const Scratch dir;
  const std::string path = (dir / "spectra.nc").string();
  NetcdfDataset data(path, what_of(path));
  data.stage();
  write_spectra(data);
  EXPECT_FALSE(dir.exists("spectra.nc"));  // not in place before commit
  data.commit();
  const testing::ToolResult dump = testing::run_program(BUOYSPEC_NCDUMP, {"spectra.nc"}, dir, "");
  ASSERT_EQ(dump.status, 0) << dump.err;
  // The whole dump is compared, so the order of dimensions, variables and attributes counts too.
  // The last row, "_, _, _", is the hour that was never put.
  EXPECT_EQ(dump.out,
            "netcdf spectra {\n"
            "dimensions:\n"
            "\ttime = UNLIMITED ; // (2 currently)\n"
            "\tstation = 1 ;\n"
            "\tfrequency = 3 ;\n"
            "variables:\n"
            "\tdouble time(time) ;\n"
            "\t\ttime:units = \"days since 1990-01-01 00:00:00\" ;\n"
            "\t\ttime:standard_name = \"time\" ;\n"
            "\t\ttime:calendar = \"standard\" ;\n"
            "\tfloat frequency(frequency) ;\n"
            "\t\tfrequency:units = \"s-1\" ;\n"
            "\t\tfrequency:standard_name = \"sea_surface_wave_frequency\" ;\n"
            "\t\tfrequency:long_name = \"frequency of the band\" ;\n"
            "\tfloat efth(time, station, frequency) ;\n"
            "\t\tefth:units = \"m2 s\" ;\n"
            "\t\tefth:long_name = \"spectral density\" ;\n"
            "\t\tefth:_FillValue = 9.96921e+36f ;\n"
            "\n"
            "// global attributes:\n"
            "\t\t:product = \"test\" ;\n"
            "\t\t:heights = 4.f, 10.f ;\n"
            "data:\n"
            "\n"
            " time = 0.5, 1 ;\n"
            "\n"
            " frequency = 0.05, 0.1, 0.2 ;\n"
            "\n"
            " efth =\n"
            "  1.5, 2, 0.25,\n"
            "  _, _, _ ;\n"
            "}\n");
  // Chunked and deflated where the description says so.
  const testing::ToolResult storage =
      testing::run_program(BUOYSPEC_NCDUMP, {"-h", "-s", "spectra.nc"}, dir, "");
  // The -s option adds the storage settings to the header. Shuffle and level 1 were not asked for
  // in write_spectra(), so they are what a chunked variable gets by default.
  EXPECT_NE(storage.out.find("efth:_ChunkSizes = 1, 1, 3 ;\n"
                             "\t\tefth:_Shuffle = \"true\" ;\n"
                             "\t\tefth:_DeflateLevel = 1 ;"),
            std::string::npos)
      << storage.out;
  EXPECT_NE(storage.out.find("frequency:_Storage = \"contiguous\" ;"), std::string::npos)
      << storage.out;
}

// Each failure is checked by its full message, and after each kind of early end the directory must
// be empty: no file under the final name and no staged one beside it.
TEST(NetcdfDataset, FailuresSayTheFileAndTheStep) {
  const Scratch dir;
  // The library seeks in its file: a device will not do.
  {
    NetcdfDataset data("/dev/null", what_of("/dev/null"));
    try {
      // The refusal has to come from stage() itself, before create() is called.
      data.stage();
      ADD_FAILURE() << "staged";
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot create export file /dev/null (spectra): a NetCDF file must be a regular file");
    }
  }
  // A library call that fails names its step; abandoned, nothing stays.
  const std::string path = (dir / "twice.nc").string();
  {
    NetcdfDataset data(path, what_of(path));
    data.stage();
    data.create();
    data.define_dimension("time", 4);
    try {
      // The name clashes, whatever the length. The message is made of the dataset's description,
      // the name being defined as the step, and the netCDF library's own error text.
      data.define_dimension("time", 5);
      ADD_FAILURE() << "defined twice";
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot write " + what_of(path) + ": time: NetCDF: String match to name in use");
    }
    // Gives up the staged file explicitly; the next block leaves the same work to the destructor.
    data.abandon();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // A dataset dropped before commit leaves nothing either.
  {
    NetcdfDataset data(path, what_of(path));
    data.stage();
    // This runs through finish(), so the file is complete and closed when the dataset goes out of
    // scope, and still it must not appear without a commit.
    write_spectra(data);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace buoyspec
