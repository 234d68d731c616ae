/*
 * Keeps failures to load or look up as text instead of throwing them; the first one recorded
 * stays, and without a handle each lookup answers null.
 */
#include "fields/shared_library.hpp"

#include <dlfcn.h>

namespace buoyspec {

SharedLibrary::SharedLibrary(const char* name, const char* fallback) {
  handle_ = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) handle_ = ::dlopen(fallback, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror() tells of the latest failure, so the text is about `fallback`, not `name`.
    const char* why = ::dlerror();
    error_ = why ? why : "not found";
  }
}

void* SharedLibrary::symbol(const char* function) {
  if (handle_ == nullptr) return nullptr;
  void* f = ::dlsym(handle_, function);
  if (f == nullptr && error_.empty()) error_ = std::string("no function ") + function;
  return f;
}

void* SharedLibrary::optional(const char* function) const {
  return handle_ == nullptr ? nullptr : ::dlsym(handle_, function);
}

}  // namespace buoyspec
