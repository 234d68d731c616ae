#include "ingest/netcdf_library.hpp"

#include <dlfcn.h>

#include <string>

#include "fields/run_error.hpp"

#ifndef BUOYSPEC_NETCDF_SONAME
#define BUOYSPEC_NETCDF_SONAME "libnetcdf.so"
#endif

namespace buoyspec::import {
namespace {

struct Loaded {
  NetcdfReading library{};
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
  NetcdfReading& n = l.library;
  take(handle, "nc_close", n.close, l.error);
  take(handle, "nc_get_att_double", n.get_att_double, l.error);
  take(handle, "nc_get_att_text", n.get_att_text, l.error);
  take(handle, "nc_get_var_double", n.get_var_double, l.error);
  take(handle, "nc_get_var1_double", n.get_var1_double, l.error);
  take(handle, "nc_get_vara_double", n.get_vara_double, l.error);
  take(handle, "nc_get_vara_longlong", n.get_vara_longlong, l.error);
  take(handle, "nc_inq_att", n.inq_att, l.error);
  take(handle, "nc_inq_dimid", n.inq_dimid, l.error);
  take(handle, "nc_inq_dimlen", n.inq_dimlen, l.error);
  take(handle, "nc_inq_nvars", n.inq_nvars, l.error);
  take(handle, "nc_inq_vardimid", n.inq_vardimid, l.error);
  take(handle, "nc_inq_varid", n.inq_varid, l.error);
  take(handle, "nc_inq_varname", n.inq_varname, l.error);
  take(handle, "nc_inq_varndims", n.inq_varndims, l.error);
  take(handle, "nc_inq_vartype", n.inq_vartype, l.error);
  take(handle, "nc_open", n.open, l.error);
  take(handle, "nc_strerror", n.strerror, l.error);
  return l;
}

}  // namespace

const NetcdfReading& netcdf_reading() {
  static const Loaded loaded = load();  // once, whatever the threads
  if (!loaded.error.empty())
    throw RunError("reading NetCDF files needs the netCDF library (" BUOYSPEC_NETCDF_SONAME
                   "; Debian: libnetcdf19): " + printable(loaded.error));
  return loaded.library;
}

}  // namespace buoyspec::import
