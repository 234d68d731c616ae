// The netCDF library's reading functions, loaded the first time a run reads
// a NetCDF file, as the export loads its writing functions: the library
// brings HDF5, curl, TLS and a few dozen more libraries with it, which
// neither the tool nor the importer should load at start-up for the runs
// that read no NetCDF file.
//
// The functions are declared here under the library's own names, in the
// readers' namespace, so that the readers (netcdf_file.cpp,
// ndbc_netcdf.cpp) call them as they would call the library: a name of this
// namespace hides the library's. Each goes through the table taken from the
// library by name; when the library cannot be loaded they throw RunError.
#pragma once

#include <netcdf.h>

namespace buoyspec::import {

struct NetcdfReading {
  decltype(&::nc_close) close;
  decltype(&::nc_get_att_double) get_att_double;
  decltype(&::nc_get_att_text) get_att_text;
  decltype(&::nc_get_var_double) get_var_double;
  decltype(&::nc_get_var1_double) get_var1_double;
  decltype(&::nc_get_vara_double) get_vara_double;
  decltype(&::nc_get_vara_longlong) get_vara_longlong;
  decltype(&::nc_inq_att) inq_att;
  decltype(&::nc_inq_dimid) inq_dimid;
  decltype(&::nc_inq_dimlen) inq_dimlen;
  decltype(&::nc_inq_format) inq_format;
  decltype(&::nc_inq_nvars) inq_nvars;
  decltype(&::nc_inq_vardimid) inq_vardimid;
  decltype(&::nc_inq_varid) inq_varid;
  decltype(&::nc_inq_varname) inq_varname;
  decltype(&::nc_inq_varndims) inq_varndims;
  decltype(&::nc_inq_vartype) inq_vartype;
  decltype(&::nc_open) open;
  decltype(&::nc_strerror) strerror;
};

// The library, loaded once (thread-safe). Throws RunError naming the
// library when it cannot be loaded.
const NetcdfReading& netcdf_reading();

inline int nc_close(int ncid) { return netcdf_reading().close(ncid); }
inline int nc_get_att_double(int ncid, int varid, const char* name, double* v) {
  return netcdf_reading().get_att_double(ncid, varid, name, v);
}
inline int nc_get_att_text(int ncid, int varid, const char* name, char* v) {
  return netcdf_reading().get_att_text(ncid, varid, name, v);
}
inline int nc_get_var_double(int ncid, int varid, double* v) {
  return netcdf_reading().get_var_double(ncid, varid, v);
}
inline int nc_get_var1_double(int ncid, int varid, const size_t* index, double* v) {
  return netcdf_reading().get_var1_double(ncid, varid, index, v);
}
inline int nc_get_vara_double(int ncid, int varid, const size_t* start, const size_t* count,
                              double* v) {
  return netcdf_reading().get_vara_double(ncid, varid, start, count, v);
}
inline int nc_get_vara_longlong(int ncid, int varid, const size_t* start, const size_t* count,
                                long long* v) {
  return netcdf_reading().get_vara_longlong(ncid, varid, start, count, v);
}
inline int nc_inq_att(int ncid, int varid, const char* name, nc_type* type, size_t* len) {
  return netcdf_reading().inq_att(ncid, varid, name, type, len);
}
inline int nc_inq_dimid(int ncid, const char* name, int* dim) {
  return netcdf_reading().inq_dimid(ncid, name, dim);
}
inline int nc_inq_dimlen(int ncid, int dim, size_t* len) {
  return netcdf_reading().inq_dimlen(ncid, dim, len);
}
inline int nc_inq_format(int ncid, int* format) {
  return netcdf_reading().inq_format(ncid, format);
}
inline int nc_inq_nvars(int ncid, int* n) { return netcdf_reading().inq_nvars(ncid, n); }
inline int nc_inq_vardimid(int ncid, int varid, int* dims) {
  return netcdf_reading().inq_vardimid(ncid, varid, dims);
}
inline int nc_inq_varid(int ncid, const char* name, int* varid) {
  return netcdf_reading().inq_varid(ncid, name, varid);
}
inline int nc_inq_varname(int ncid, int varid, char* name) {
  return netcdf_reading().inq_varname(ncid, varid, name);
}
inline int nc_inq_varndims(int ncid, int varid, int* n) {
  return netcdf_reading().inq_varndims(ncid, varid, n);
}
inline int nc_inq_vartype(int ncid, int varid, nc_type* type) {
  return netcdf_reading().inq_vartype(ncid, varid, type);
}
inline int nc_open(const char* path, int mode, int* ncid) {
  return netcdf_reading().open(path, mode, ncid);
}
inline const char* nc_strerror(int status) { return netcdf_reading().strerror(status); }

}  // namespace buoyspec::import
