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
//
// A variable's chunks compressed by the writer itself (off the lock, on
// threads of its own) go into the file as they are, through HDF5's direct
// chunk write: open_chunks closes the file in the netCDF library and opens
// the variable's dataset with HDF5, write_chunks writes them, close_chunks
// closes it and opens the file in the library again, in data mode. The
// library offers no handle of its HDF5 file, and the two must not have the
// file open at once.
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

enum class NetcdfType { Float, Double, Int, Short, Char };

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
  // lengths, deflated (with shuffle) at `deflate_level` (0: neither).
  std::span<const std::size_t> chunks{};
  int deflate_level = 1;
};

// A chunk as its variable's filters left it: its first element's index in
// each dimension and its bytes.
struct NetcdfChunk {
  std::span<const std::size_t> offset;
  std::span<const unsigned char> bytes;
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
  bool is_created() const { return ncid_ >= 0 || hdf5_file_ >= 0; }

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
  // Text of a Char variable (never `filled`).
  void put(int var, std::span<const std::size_t> start, std::span<const std::size_t> count,
           const char* values);

  // The chunks of `var`, in data mode (the step of a failure is the
  // variable's name, "close" for close_chunks). write_chunks first makes
  // the variable `extent` long in each dimension.
  void open_chunks(int var);
  void write_chunks(std::span<const std::size_t> extent, std::span<const NetcdfChunk> chunks);
  void close_chunks();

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
  // An HDF5 call: `hdf5_call` says whether it went well.
  template <class Call>
  void call_hdf5(std::string_view step, Call&& hdf5_call);
  [[noreturn]] void fail(std::string_view step, const char* reason, int status, int system_error) const;
  void close_in_library(int ncid);
  const char* name_of(int var) const;

  std::string path_;
  std::string what_;
  void close_writeback() noexcept;

  StagedFile staged_;
  int writeback_fd_ = -1;      // the staged file, for sync_file_range only
  std::size_t unsent_bytes_ = 0;  // written since the disk was last started on them
  std::int64_t sent_to_ = 0;  // the file's bytes the disk was started on
  int ncid_ = -1;
  // The HDF5 file and dataset between open_chunks and close_chunks.
  std::int64_t hdf5_file_ = -1, hdf5_dataset_ = -1;
  int chunk_var_ = -1;
  std::vector<const char*> variable_names_;  // by id, for the steps of put
};

}  // namespace buoyspec
