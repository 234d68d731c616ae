#include "output/netcdf_library.hpp"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "fields/run_error.hpp"

#ifndef BUOYSPEC_NETCDF_SONAME
#define BUOYSPEC_NETCDF_SONAME "libnetcdf.so"
#endif

namespace buoyspec {
namespace {

struct Loaded {
  NetcdfLibrary library{};
  std::string error;  // empty when loaded
};

template <class F>
void take(void* handle, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(::dlsym(handle, name));
  if (function == nullptr && error.empty()) error = std::string("no function ") + name;
}

Loaded load() {
  Loaded l;
  void* handle = ::dlopen(BUOYSPEC_NETCDF_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) handle = ::dlopen("libnetcdf.so", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    l.error = why ? why : "not found";
    return l;
  }
  // HDF5 closes the files still open when the process exits; a file whose
  // writes failed (a full disk, left open by abandon) cannot be closed and
  // brings the exit down. Every file the tool keeps is closed by then, and
  // the others are removed: nothing is left for HDF5 to close. Asked before
  // the library starts, which is at the first file.
  using DontAtExit = int (*)();
  if (auto dont_at_exit = reinterpret_cast<DontAtExit>(::dlsym(handle, "H5dont_atexit")))
    dont_at_exit();
  NetcdfLibrary& n = l.library;
  take(handle, "nc_close", n.close, l.error);
  take(handle, "nc_create", n.create, l.error);
  take(handle, "nc_def_dim", n.def_dim, l.error);
  take(handle, "nc_def_var", n.def_var, l.error);
  take(handle, "nc_def_var_chunking", n.def_var_chunking, l.error);
  take(handle, "nc_def_var_deflate", n.def_var_deflate, l.error);
  take(handle, "nc_def_var_fill", n.def_var_fill, l.error);
  take(handle, "nc_open", n.open, l.error);
  take(handle, "nc_enddef", n.enddef, l.error);
  take(handle, "nc_put_att_float", n.put_att_float, l.error);
  take(handle, "nc_put_att_int", n.put_att_int, l.error);
  take(handle, "nc_put_att_short", n.put_att_short, l.error);
  take(handle, "nc_put_att_text", n.put_att_text, l.error);
  take(handle, "nc_put_var_float", n.put_var_float, l.error);
  take(handle, "nc_put_vara_double", n.put_vara_double, l.error);
  take(handle, "nc_put_vara_float", n.put_vara_float, l.error);
  take(handle, "nc_put_vara_int", n.put_vara_int, l.error);
  take(handle, "nc_put_vara_short", n.put_vara_short, l.error);
  take(handle, "nc_redef", n.redef, l.error);
  take(handle, "nc_set_var_chunk_cache", n.set_var_chunk_cache, l.error);
  take(handle, "nc_strerror", n.strerror, l.error);
  take(handle, "nc_sync", n.sync, l.error);
  // The library's own dependency, found through its handle.
  take(handle, "H5Fopen", n.h5_open_file, l.error);
  take(handle, "H5Fflush", n.h5_flush_file, l.error);
  take(handle, "H5Fclose", n.h5_close_file, l.error);
  take(handle, "H5Dopen2", n.h5_open_dataset, l.error);
  take(handle, "H5Dset_extent", n.h5_set_extent, l.error);
  take(handle, "H5Dwrite_chunk", n.h5_write_chunk, l.error);
  take(handle, "H5Dclose", n.h5_close_dataset, l.error);
  take(handle, "H5Eset_auto2", n.h5_set_error_printing, l.error);
  return l;
}

}  // namespace

const NetcdfLibrary& netcdf_library() {
  static const Loaded loaded = load();  // once, whatever the threads
  if (!loaded.error.empty())
    throw RunError("the NetCDF export needs the netCDF library (" BUOYSPEC_NETCDF_SONAME
                   "; Debian: libnetcdf19): " + printable(loaded.error));
  return loaded.library;
}

}  // namespace buoyspec
