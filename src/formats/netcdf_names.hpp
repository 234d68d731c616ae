// What a variable of a NetCDF file the tool writes is called and what its
// attributes say of it, for the writers and the readers of the file.
#pragma once

namespace buoyspec {

// Any of the three attributes may be null: the variable does not have it.
struct NetcdfVariableName {
  const char* name;
  const char* units;
  const char* standard_name;
  const char* long_name;
};

}  // namespace buoyspec
