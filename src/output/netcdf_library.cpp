#include "output/netcdf_library.hpp"

#include <mutex>
#include <string>

#include "fields/run_error.hpp"
#include "fields/shared_library.hpp"

#ifndef BUOYSPEC_NETCDF_SONAME
#define BUOYSPEC_NETCDF_SONAME "libnetcdf.so"
#endif

namespace buoyspec {
namespace {

struct Loaded {
  NetcdfLibrary library{};
  std::string error;  // empty when loaded
};

Loaded load() {
  Loaded l;
  SharedLibrary library(BUOYSPEC_NETCDF_SONAME, "libnetcdf.so");
  // HDF5 closes the files still open when the process exits; a file whose
  // writes failed (a full disk, left open by abandon) cannot be closed and
  // brings the exit down. Every file the tool keeps is closed by then, and
  // the others are removed: nothing is left for HDF5 to close. Asked before
  // the library starts, which is at the first file.
  using DontAtExit = int (*)();
  if (auto dont_at_exit = reinterpret_cast<DontAtExit>(library.optional("H5dont_atexit")))
    dont_at_exit();
  NetcdfLibrary& n = l.library;
  library.take("nc_close", n.close);
  library.take("nc_create", n.create);
  library.take("nc_def_dim", n.def_dim);
  library.take("nc_def_var", n.def_var);
  library.take("nc_def_var_chunking", n.def_var_chunking);
  library.take("nc_def_var_deflate", n.def_var_deflate);
  library.take("nc_def_var_fill", n.def_var_fill);
  library.take("nc_enddef", n.enddef);
  library.take("nc_put_att_float", n.put_att_float);
  library.take("nc_put_att_int", n.put_att_int);
  library.take("nc_put_att_short", n.put_att_short);
  library.take("nc_put_att_text", n.put_att_text);
  library.take("nc_put_var_float", n.put_var_float);
  library.take("nc_put_vara_double", n.put_vara_double);
  library.take("nc_put_vara_float", n.put_vara_float);
  library.take("nc_put_vara_int", n.put_vara_int);
  library.take("nc_put_vara_short", n.put_vara_short);
  library.take("nc_put_vara_text", n.put_vara_text);
  library.take("nc_redef", n.redef);
  library.take("nc_set_var_chunk_cache", n.set_var_chunk_cache);
  library.take("nc_strerror", n.strerror);
  library.take("nc_sync", n.sync);
  l.error = library.error();
  library.take("nc_open", n.open);
  // The library's own dependency, found through its handle.
  library.take("H5Fopen", n.h5_open_file);
  library.take("H5Fflush", n.h5_flush_file);
  library.take("H5Fclose", n.h5_close_file);
  library.take("H5Dopen2", n.h5_open_dataset);
  library.take("H5Dset_extent", n.h5_set_extent);
  library.take("H5Dwrite_chunk", n.h5_write_chunk);
  library.take("H5Dclose", n.h5_close_dataset);
  library.take("H5Eset_auto2", n.h5_set_error_printing);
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
