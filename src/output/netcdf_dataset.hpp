// A NetCDF-4 file being written, for any writer of the tool's NetCDF files.
//
// The file is staged beside its target (StagedFile: a hidden temporary
// name, put in place by commit) and written by the netCDF C library
// (output/netcdf_library.hpp). Every call into the library holds one lock,
// the same for all NetCDF files of the process: the library is not safe
// for threads, and a batch runs archives on several. A failing call throws
// RunError "cannot write WHAT: STEP: the library's reason", WHAT the file's
// description ("export file run.nc (netcdf)"), STEP what was being done
// (the dimension, variable or attribute's name, "header", "close", ...).
//
// The calls: stage, create, the definitions (dimensions, variables and
// their attributes, global attributes), end_definitions, the data (put),
// finish; then commit, or abandon after a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fields/staged_commit.hpp"
#include "fields/staged_file.hpp"
#include "formats/netcdf_names.hpp"

namespace buoyspec {

enum class NetcdfType { Float, Double, Int, Short };

// A text attribute of a variable beyond its names ("calendar", "axis",
// "coordinates").
struct NetcdfText {
  const char* name;
  std::string_view value;
};

// A variable: its names, its type and dimensions, and how it is stored.
// The attributes are written in this order: units, standard_name, long_name
// (each where it is not null), _FillValue, then `texts`.
struct NetcdfVariable {
  NetcdfVariableName names{};
  NetcdfType type = NetcdfType::Float;
  std::span<const int> dims{};  // the dimensions' ids, slowest first; none: a scalar
  // Whether values not written read as the library's fill value of the
  // type, stated as _FillValue (kNetcdfFloatFill for a float,
  // kNetcdfShortFill for a short).
  bool filled = false;
  std::span<const NetcdfText> texts{};
  // Empty: stored whole and uncompressed; otherwise in chunks of these
  // lengths, deflated (with shuffle) at `deflate_level`.
  std::span<const std::size_t> chunks{};
  int deflate_level = 1;
};

// The fill value of float variables (the library's NC_FILL_FLOAT).
inline constexpr float kNetcdfFloatFill = 9.9692099683868690e+36f;
// The fill value of short variables (NC_FILL_SHORT).
inline constexpr std::int16_t kNetcdfShortFill = -32767;

class NetcdfDataset {
 public:
  static constexpr int kGlobal = -1;          // the variable id of global attributes
  static constexpr std::size_t kUnlimited = 0;  // the length of an unlimited dimension

  // `what` describes the file in messages: "export file run.nc (netcdf)".
  NetcdfDataset(std::string path, std::string what);
  NetcdfDataset(const NetcdfDataset&) = delete;
  NetcdfDataset& operator=(const NetcdfDataset&) = delete;
  // A dataset not committed is abandoned.
  ~NetcdfDataset();

  const std::string& path() const { return path_; }

  // The hidden temporary file beside the target. The library seeks in the
  // file it writes: a target that is not a regular file (a pipe, a device)
  // is refused.
  void stage();
  // Creates the NetCDF-4 file in the staged one, in define mode.
  void create();
  bool is_created() const { return ncid_ >= 0; }

  int define_dimension(const char* name, std::size_t length);
  // Defines the variable with its attributes and storage; returns its id.
  int define_variable(const NetcdfVariable& variable);
  void text_attribute(int var, const char* name, std::string_view value);
  void float_attribute(int var, const char* name, std::span<const float> values);
  void int_attribute(int var, const char* name, std::span<const std::int32_t> values);
  void short_attribute(int var, const char* name, std::span<const std::int16_t> values);
  // Leaves define mode (step "header"), and enters it again ("define mode").
  void end_definitions();
  void redefine();

  // The whole variable, or the block at `start` of `count`; the step of a
  // failure is the variable's name.
  void put(int var, const float* values);
  void put(int var, std::span<const std::size_t> start, std::span<const std::size_t> count,
           const float* values);
  void put(int var, std::span<const std::size_t> start, std::span<const std::size_t> count,
           const double* values);
  void put(int var, std::span<const std::size_t> start, std::span<const std::size_t> count,
           const std::int32_t* values);
  void put(int var, std::span<const std::size_t> start, std::span<const std::size_t> count,
           const std::int16_t* values);

  // Writes out and closes the file.
  void finish();
  // Puts the file in place.
  void commit();
  // Hands the file to a run's commit instead.
  void add_to(StagedCommit& files) { files.add(staged_); }
  // Drops the file: nothing of it stays on the disk; never throws. After a
  // failed write (a full disk) too: the library is not asked to close a
  // created file (its handle and a little memory stay until the process
  // ends), since its close writes and fails again, fatally.
  void abandon() noexcept;

 private:
  template <class Call>
  void call(std::string_view step, Call&& library_call);
  const char* name_of(int var) const;

  std::string path_;
  std::string what_;
  StagedFile staged_;
  int ncid_ = -1;
  std::vector<const char*> variable_names_;  // by id, for the steps of put
};

}  // namespace buoyspec
