// A shared library opened at run time and its functions taken by name: for
// the libraries a run loads only when it needs them (the netCDF library,
// which brings dozens of others). The library stays loaded to the end of the
// process.
#pragma once

#include <string>

namespace buoyspec {

class SharedLibrary {
 public:
  // Opens `name`, else `fallback` (the name without its version).
  SharedLibrary(const char* name, const char* fallback);

  // Sets `to` to the library's function `function`; a function the library
  // lacks is the error, if there is none yet.
  template <class F>
  void take(const char* function, F& to) {
    to = reinterpret_cast<F>(symbol(function));
  }
  // Why the library or one of its functions could not be had; empty when
  // all went well.
  const std::string& error() const { return error_; }
  // The function `function` when the library has it, else null; a missing
  // one is no error (for functions a run can do without).
  void* optional(const char* function) const;

 private:
  void* symbol(const char* function);

  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace buoyspec
