#include "platform/system/lazy_library.h"

#include <dlfcn.h>
#include <glib.h>

namespace platform {

bool LazyLibrary::load() {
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

}  // namespace platform
