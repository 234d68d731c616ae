// The netCDF C library, loaded the first time a run writes a NetCDF file.
//
// The library brings HDF5, curl, TLS and a few dozen more libraries with
// it; loading them at start-up would cost every run of the tool several
// megabytes of memory and the time to relocate them, whether it exports or
// not. The functions the export calls are taken from the library by name,
// and the few of HDF5 that write pre-compressed chunks from the HDF5 the
// library loaded (one HDF5 in the process, the library's).
#pragma once

#include <hdf5.h>
#include <netcdf.h>

namespace buoyspec {

struct NetcdfLibrary {
  decltype(&::nc_close) close;
  decltype(&::nc_create) create;
  decltype(&::nc_def_dim) def_dim;
  decltype(&::nc_def_var) def_var;
  decltype(&::nc_def_var_chunking) def_var_chunking;
  decltype(&::nc_def_var_deflate) def_var_deflate;
  decltype(&::nc_def_var_fill) def_var_fill;
  decltype(&::nc_open) open;
  decltype(&::nc_enddef) enddef;
  decltype(&::nc_put_att_float) put_att_float;
  decltype(&::nc_put_att_int) put_att_int;
  decltype(&::nc_put_att_short) put_att_short;
  decltype(&::nc_put_att_text) put_att_text;
  decltype(&::nc_put_var_float) put_var_float;
  decltype(&::nc_put_vara_double) put_vara_double;
  decltype(&::nc_put_vara_float) put_vara_float;
  decltype(&::nc_put_vara_int) put_vara_int;
  decltype(&::nc_put_vara_short) put_vara_short;
  decltype(&::nc_put_vara_text) put_vara_text;
  decltype(&::nc_redef) redef;
  decltype(&::nc_set_var_chunk_cache) set_var_chunk_cache;
  decltype(&::nc_strerror) strerror;
  decltype(&::nc_sync) sync;

  decltype(&::H5Fopen) h5_open_file;
  decltype(&::H5Fflush) h5_flush_file;
  decltype(&::H5Fclose) h5_close_file;
  decltype(&::H5Dopen2) h5_open_dataset;
  decltype(&::H5Dset_extent) h5_set_extent;
  decltype(&::H5Dwrite_chunk) h5_write_chunk;
  decltype(&::H5Dclose) h5_close_dataset;
  decltype(&::H5Eset_auto2) h5_set_error_printing;
};

// The library, loaded once (thread-safe). Throws RunError naming the
// library when it cannot be loaded.
const NetcdfLibrary& netcdf_library();

}  // namespace buoyspec
