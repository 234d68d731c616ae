/*
 * Fills a table of netCDF functions from the shared library and hands it to the wrappers in the
 * header. netcdf_reading() runs load() on its first call and gives later calls the same table, so
 * a run that never calls it does not load the library.
 */
#include "ingest/netcdf_library.hpp"

#include <string>

#include "fields/run_error.hpp"
#include "fields/shared_library.hpp"

#ifndef BUOYSPEC_NETCDF_SONAME
#define BUOYSPEC_NETCDF_SONAME "libnetcdf.so"
#endif

namespace buoyspec::import {
namespace {

struct Loaded {
  NetcdfReading library{};
  std::string error;  // empty when loaded
};

Loaded load() {
  Loaded l;
  SharedLibrary library(BUOYSPEC_NETCDF_SONAME, "libnetcdf.so");
  NetcdfReading& n = l.library;
  library.take("nc_close", n.close);
  library.take("nc_get_att_double", n.get_att_double);
  library.take("nc_get_att_text", n.get_att_text);
  library.take("nc_get_var_double", n.get_var_double);
  library.take("nc_get_var1_double", n.get_var1_double);
  library.take("nc_get_vara_double", n.get_vara_double);
  library.take("nc_get_vara_longlong", n.get_vara_longlong);
  library.take("nc_inq_att", n.inq_att);
  library.take("nc_inq_dimid", n.inq_dimid);
  library.take("nc_inq_dimlen", n.inq_dimlen);
  library.take("nc_inq_format", n.inq_format);
  library.take("nc_inq_nvars", n.inq_nvars);
  library.take("nc_inq_vardimid", n.inq_vardimid);
  library.take("nc_inq_varid", n.inq_varid);
  library.take("nc_inq_varname", n.inq_varname);
  library.take("nc_inq_varndims", n.inq_varndims);
  library.take("nc_inq_vartype", n.inq_vartype);
  library.take("nc_open", n.open);
  library.take("nc_strerror", n.strerror);
  // Read once the last function has been asked for, and kept instead of thrown, so that
  // netcdf_reading() can word the failure.
  l.error = library.error();
  return l;
}

}  // namespace

const NetcdfReading& netcdf_reading() {
  static const Loaded loaded = load();  // once, whatever the threads
  // A failed load is kept as well: later calls throw the same message and do not try again.
  if (!loaded.error.empty())
    throw RunError("reading NetCDF files needs the netCDF library (" BUOYSPEC_NETCDF_SONAME
                   "; Debian: libnetcdf19): " + printable(loaded.error));
  return loaded.library;
}

}  // namespace buoyspec::import
