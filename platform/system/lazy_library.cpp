/*
 * Opens a library through dlopen and looks up its functions; failures are logged and returned as
 * false or null, which the lazy call wrappers turn into an exception through missing().
 */
#include "platform/system/lazy_library.h"

#include "platform/system/lazy_calls.h"

#include <dlfcn.h>
#include <glib.h>

#include <stdexcept>
#include <string>

namespace platform {

bool LazyLibrary::load() {
  // A failed open uses up the flag too, so it is never retried.
  std::call_once(once_, [this] {
    // Kept open for the process's life: the functions handed out stay valid.
    handle_ = dlopen(soname_.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) g_warning("cannot load %s: %s", soname_.c_str(), dlerror());
  });
  return handle_ != nullptr;
}

void* LazyLibrary::symbol(const char* name) {
  if (!load()) return nullptr;
  void* fn = dlsym(handle_, name);
  if (!fn) g_warning("%s has no %s", soname_.c_str(), name);
  return fn;
}

std::string besideThisLibrary(const std::string& file) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&besideThisLibrary), &info) && info.dli_fname) {
    const std::string self = info.dli_fname;
    // With this code in /opt/app/libcore.so, "mod.so" gives /opt/app/mod.so; a path without a
    // slash leaves the bare name.
    if (const auto slash = self.rfind('/'); slash != std::string::npos) return self.substr(0, slash + 1) + file;
  }
  return file;
}

namespace lazy_calls {

void missing(const char* soname, const char* name) {
  throw std::runtime_error(std::string(soname) + " is not available (" + name + ")");
}

}  // namespace lazy_calls

}  // namespace platform
