#include "output/netcdf_dataset.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fields/run_error.hpp"
#include "output/netcdf_library.hpp"

namespace buoyspec {

static_assert(NetcdfDataset::kGlobal == NC_GLOBAL);
static_assert(NetcdfDataset::kUnlimited == NC_UNLIMITED);
static_assert(kNetcdfFloatFill == NC_FILL_FLOAT);
static_assert(kNetcdfShortFill == NC_FILL_SHORT);

namespace {

// The chunk cache of each chunked variable: a few chunks of a spectrum's
// hour.
constexpr std::size_t kChunkCacheBytes = 1 << 20;

// The compressed spectra written between two starts of the disk's writing.
constexpr std::size_t kWritebackBytes = 8 << 20;

// The netCDF library keeps state of its own that is not safe for threads:
// every call into it, for any file, holds this lock.
std::mutex& netcdf_lock() {
  static std::mutex lock;
  return lock;
}

// The deflate filter sets up and frees zlib's state (about 270 kB) for every
// chunk it compresses. With glibc's default the freed top of the heap goes
// back to the system each time and is faulted in again: a quarter of the
// export's time. The heap keeps up to this much instead.
void keep_freed_heap() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, 8 << 20); });
#endif
}

nc_type type_of(NetcdfType t) {
  switch (t) {
    case NetcdfType::Double: return NC_DOUBLE;
    case NetcdfType::Int: return NC_INT;
    case NetcdfType::Short: return NC_SHORT;
    case NetcdfType::Char: return NC_CHAR;
    case NetcdfType::Float: break;
  }
  return NC_FLOAT;
}

// The library's reason, and the system's where HDF5 failed to write the
// file: "NetCDF: HDF error" alone does not say that the disk is full.
std::string reason_of(const char* library_reason, int status, int system_error) {
  std::string reason = library_reason;
  if (status == NC_EHDFERR && (system_error == ENOSPC || system_error == EFBIG ||
                               system_error == EDQUOT || system_error == EIO))
    reason += std::string(" (") + std::strerror(system_error) + ")";
  return reason;
}

// HDF5 prints the failures it reports on standard error unless told not
// to, and is told so for each thread (HDF5 built for threads keeps it per
// thread): the library tells the thread it starts on, and the failures the
// tool hears of are its own messages.
void quiet_hdf5(const NetcdfLibrary& nc) { nc.h5_set_error_printing(H5E_DEFAULT, nullptr, nullptr); }

}  // namespace

NetcdfDataset::NetcdfDataset(std::string path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {}

NetcdfDataset::~NetcdfDataset() { abandon(); }

void NetcdfDataset::fail(std::string_view step, const char* reason, int status,
                         int system_error) const {
  throw RunError("cannot write " + what_ + ": " + std::string(step) + ": " +
                 reason_of(reason, status, system_error));
}

template <class Call>
void NetcdfDataset::call(std::string_view step, Call&& library_call) {
  std::lock_guard<std::mutex> lock(netcdf_lock());
  const NetcdfLibrary& nc = netcdf_library();
  errno = 0;
  const int status = library_call(nc);
  if (status != NC_NOERR) {
    const int system_error = errno;
    fail(step, nc.strerror(status), status, system_error);
  }
}

// HDF5 is the library's, under the same lock; its failures read as the
// library's own ("NetCDF: HDF error", with the system's reason).
template <class Call>
void NetcdfDataset::call_hdf5(std::string_view step, Call&& hdf5_call) {
  std::lock_guard<std::mutex> lock(netcdf_lock());
  const NetcdfLibrary& nc = netcdf_library();
  quiet_hdf5(nc);
  errno = 0;
  if (!hdf5_call(nc)) {
    const int system_error = errno;
    fail(step, nc.strerror(NC_EHDFERR), NC_EHDFERR, system_error);
  }
}

const char* NetcdfDataset::name_of(int var) const {
  const auto i = static_cast<std::size_t>(var);
  return var >= 0 && i < variable_names_.size() && variable_names_[i] ? variable_names_[i] : "";
}

void NetcdfDataset::stage() {
  keep_freed_heap();
  // A pipe or a device at the name is refused before it is opened: opening
  // a pipe for writing would wait for a reader.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) &&
      !S_ISDIR(st.st_mode))
    throw RunError("cannot create " + what_ + ": a NetCDF file must be a regular file");
  staged_.create(path_, what_);
  // The libraries open the file themselves; this descriptor only starts the
  // disk on what they wrote (write_chunks).
  writeback_fd_ = staged_.release_fd();
  if (staged_.temporary().empty()) {
    staged_.abandon();
    throw RunError("cannot create " + what_ + ": a NetCDF file must be a regular file");
  }
}

void NetcdfDataset::create() {
  call("create", [&](const NetcdfLibrary& nc) {
    return nc.create(staged_.temporary().c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_);
  });
}

int NetcdfDataset::define_dimension(const char* name, std::size_t length) {
  int dim = -1;
  call(name, [&](const NetcdfLibrary& nc) { return nc.def_dim(ncid_, name, length, &dim); });
  return dim;
}

int NetcdfDataset::define_variable(const NetcdfVariable& v) {
  int var = -1;
  const char* name = v.names.name;
  call(name, [&](const NetcdfLibrary& nc) {
    return nc.def_var(ncid_, name, type_of(v.type), static_cast<int>(v.dims.size()), v.dims.data(),
                      &var);
  });
  if (variable_names_.size() <= static_cast<std::size_t>(var))
    variable_names_.resize(static_cast<std::size_t>(var) + 1, nullptr);
  variable_names_[static_cast<std::size_t>(var)] = name;

  if (v.names.units) text_attribute(var, "units", v.names.units);
  if (v.names.standard_name) text_attribute(var, "standard_name", v.names.standard_name);
  if (v.names.long_name) text_attribute(var, "long_name", v.names.long_name);
  if (v.filled) {
    static constexpr double kDoubleFill = NC_FILL_DOUBLE;
    static constexpr std::int32_t kIntFill = NC_FILL_INT;
    const void* fill = v.type == NetcdfType::Double ? static_cast<const void*>(&kDoubleFill)
                       : v.type == NetcdfType::Int  ? static_cast<const void*>(&kIntFill)
                       : v.type == NetcdfType::Short
                           ? static_cast<const void*>(&kNetcdfShortFill)
                           : static_cast<const void*>(&kNetcdfFloatFill);
    call("_FillValue", [&](const NetcdfLibrary& nc) { return nc.def_var_fill(ncid_, var, NC_FILL, fill); });
  }
  for (const NetcdfText& t : v.texts) text_attribute(var, t.name, t.value);
  if (!v.chunks.empty()) {
    call("chunking", [&](const NetcdfLibrary& nc) {
      return nc.def_var_chunking(ncid_, var, NC_CHUNKED, v.chunks.data());
    });
    if (v.deflate_level > 0)
      call("deflate", [&](const NetcdfLibrary& nc) {
        return nc.def_var_deflate(ncid_, var, 1, 1, v.deflate_level);
      });
    call("chunk cache", [&](const NetcdfLibrary& nc) {
      return nc.set_var_chunk_cache(ncid_, var, kChunkCacheBytes, 31, 1.0f);
    });
  }
  return var;
}

void NetcdfDataset::text_attribute(int var, const char* name, std::string_view value) {
  call(name, [&](const NetcdfLibrary& nc) {
    return nc.put_att_text(ncid_, var, name, value.size(), value.data());
  });
}

void NetcdfDataset::float_attribute(int var, const char* name, std::span<const float> values) {
  call(name, [&](const NetcdfLibrary& nc) {
    return nc.put_att_float(ncid_, var, name, NC_FLOAT, values.size(), values.data());
  });
}

void NetcdfDataset::int_attribute(int var, const char* name,
                                  std::span<const std::int32_t> values) {
  call(name, [&](const NetcdfLibrary& nc) {
    return nc.put_att_int(ncid_, var, name, NC_INT, values.size(), values.data());
  });
}

void NetcdfDataset::short_attribute(int var, const char* name,
                                    std::span<const std::int16_t> values) {
  call(name, [&](const NetcdfLibrary& nc) {
    return nc.put_att_short(ncid_, var, name, NC_SHORT, values.size(), values.data());
  });
}

void NetcdfDataset::end_definitions() {
  call("header", [&](const NetcdfLibrary& nc) { return nc.enddef(ncid_); });
}

void NetcdfDataset::redefine() {
  call("define mode", [&](const NetcdfLibrary& nc) { return nc.redef(ncid_); });
}

void NetcdfDataset::put(int var, const float* values) {
  call(name_of(var), [&](const NetcdfLibrary& nc) { return nc.put_var_float(ncid_, var, values); });
}

void NetcdfDataset::put(int var, std::span<const std::size_t> start,
                        std::span<const std::size_t> count, const float* values) {
  call(name_of(var), [&](const NetcdfLibrary& nc) {
    return nc.put_vara_float(ncid_, var, start.data(), count.data(), values);
  });
}

void NetcdfDataset::put(int var, std::span<const std::size_t> start,
                        std::span<const std::size_t> count, const double* values) {
  call(name_of(var), [&](const NetcdfLibrary& nc) {
    return nc.put_vara_double(ncid_, var, start.data(), count.data(), values);
  });
}

void NetcdfDataset::put(int var, std::span<const std::size_t> start,
                        std::span<const std::size_t> count, const std::int32_t* values) {
  call(name_of(var), [&](const NetcdfLibrary& nc) {
    return nc.put_vara_int(ncid_, var, start.data(), count.data(), values);
  });
}

void NetcdfDataset::put(int var, std::span<const std::size_t> start,
                        std::span<const std::size_t> count, const std::int16_t* values) {
  call(name_of(var), [&](const NetcdfLibrary& nc) {
    return nc.put_vara_short(ncid_, var, start.data(), count.data(), values);
  });
}

void NetcdfDataset::put(int var, std::span<const std::size_t> start,
                        std::span<const std::size_t> count, const char* values) {
  call(name_of(var), [&](const NetcdfLibrary& nc) {
    return nc.put_vara_text(ncid_, var, start.data(), count.data(), values);
  });
}

void NetcdfDataset::close_in_library(int ncid) {
  // Everything written out first: a write that fails here leaves the file
  // open, for abandon to drop. A close whose own writes fail would leave
  // the library in pieces.
  call("close", [&](const NetcdfLibrary& nc) { return nc.sync(ncid); });
  ncid_ = -1;
  call("close", [&](const NetcdfLibrary& nc) { return nc.close(ncid); });
}

void NetcdfDataset::open_chunks(int var) {
  close_in_library(ncid_);
  chunk_var_ = var;
  const char* name = name_of(var);
  // H5F_ACC_RDWR; its macro calls into HDF5, which is loaded only now.
  constexpr unsigned kReadWrite = 0x0001u;
  call_hdf5(name, [&](const NetcdfLibrary& nc) {
    hdf5_file_ = nc.h5_open_file(staged_.temporary().c_str(), kReadWrite, H5P_DEFAULT);
    return hdf5_file_ >= 0;
  });
  call_hdf5(name, [&](const NetcdfLibrary& nc) {
    hdf5_dataset_ = nc.h5_open_dataset(hdf5_file_, name, H5P_DEFAULT);
    return hdf5_dataset_ >= 0;
  });
}

void NetcdfDataset::write_chunks(std::span<const std::size_t> extent,
                                 std::span<const NetcdfChunk> chunks) {
  constexpr std::size_t kMaxRank = 8;
  hsize_t size[kMaxRank] = {}, at[kMaxRank] = {};
  const std::size_t rank = std::min(extent.size(), kMaxRank);
  std::copy_n(extent.begin(), rank, size);
  call_hdf5(name_of(chunk_var_), [&](const NetcdfLibrary& nc) {
    if (nc.h5_set_extent(hdf5_dataset_, size) < 0) return false;
    for (const NetcdfChunk& c : chunks) {
      std::copy_n(c.offset.begin(), std::min(c.offset.size(), kMaxRank), at);
      if (nc.h5_write_chunk(hdf5_dataset_, H5P_DEFAULT, 0, at, c.bytes.size(), c.bytes.data()) < 0)
        return false;
    }
    return true;
  });
  // The disk starts on the spectra written so far while the run goes on,
  // so that the file's sync when the run is put in place waits only for the
  // last of them: writing and computing overlap. The run does not wait for
  // the disk here (the system holds back a writer far ahead of it): waiting
  // for each piece made a batch of twelve station years 20 % slower.
  for (const NetcdfChunk& c : chunks) unsent_bytes_ += c.bytes.size();
  struct stat st {};
  if (writeback_fd_ < 0 || unsent_bytes_ < kWritebackBytes || ::fstat(writeback_fd_, &st) != 0)
    return;
  unsent_bytes_ = 0;
  if (st.st_size > sent_to_)
    ::sync_file_range(writeback_fd_, sent_to_, st.st_size - sent_to_, SYNC_FILE_RANGE_WRITE);
  sent_to_ = std::max<std::int64_t>(sent_to_, st.st_size);
}

void NetcdfDataset::close_chunks() {
  // Written out before anything is closed, as in the library: a flush
  // that fails leaves the file open, for abandon to drop.
  call_hdf5("close", [&](const NetcdfLibrary& nc) {
    return nc.h5_flush_file(hdf5_file_, H5F_SCOPE_LOCAL) >= 0;
  });
  call_hdf5("close", [&](const NetcdfLibrary& nc) {
    const bool closed = nc.h5_close_dataset(hdf5_dataset_) >= 0;
    hdf5_dataset_ = -1;
    const bool file_closed = nc.h5_close_file(hdf5_file_) >= 0;
    hdf5_file_ = -1;
    return closed && file_closed;
  });
  call("close", [&](const NetcdfLibrary& nc) {
    // Opening looks for attributes the file need not have.
    quiet_hdf5(nc);
    return nc.open(staged_.temporary().c_str(), NC_WRITE, &ncid_);
  });
}

void NetcdfDataset::finish() {
  close_in_library(ncid_);
  close_writeback();
}

void NetcdfDataset::close_writeback() noexcept {
  if (writeback_fd_ >= 0) ::close(writeback_fd_);
  writeback_fd_ = -1;
}

void NetcdfDataset::commit() { staged_.commit(); }

void NetcdfDataset::abandon() noexcept {
  close_writeback();
  if (ncid_ >= 0 || hdf5_file_ >= 0) {
    std::lock_guard<std::mutex> lock(netcdf_lock());
    // The library's abort writes out what it holds before it closes the
    // file, and a write that fails there (a full disk, a size limit: the
    // likely reasons to abandon) makes it, and HDF5 at the exit, walk
    // objects already freed. So the file is not closed: it is emptied (its
    // space on the disk freed), removed below, and the library's handle of
    // it stays open until the process ends, never written again (HDF5 is
    // told not to close files at the exit: netcdf_library.cpp). The open
    // handle also keeps the file's inode from a later file of the run,
    // which HDF5 would take for this one, still open.
    // The same holds for a file open in HDF5 for its chunks.
    if (!staged_.temporary().empty()) ::truncate(staged_.temporary().c_str(), 0);
    ncid_ = -1;
    hdf5_file_ = hdf5_dataset_ = -1;
  }
  staged_.abandon();
}

}  // namespace buoyspec
