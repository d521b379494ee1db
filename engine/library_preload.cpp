#include "engine/library_preload.h"

#include <dlfcn.h>
#include <gmodule.h>

#include <mutex>
#include <thread>

#include "engine/startup_marks.h"

namespace engine {
namespace {

// The library's dependencies loaded with it (gtkmm and the other C++ wrappers, some hundred
// thousand symbol references) look among themselves before the global scope, instead of first
// walking every library GTK brought in for each reference: that halves the load. AddressSanitizer
// refuses such a load, and its interceptors must stay first anyway.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Dependencies whose constructors open a GModule (libsoup's checks that no older libsoup is
// loaded). A load holds the loader's lock while constructors run; the main thread opens GIO's
// modules with GModule's lock held and then takes the loader's. Opened through GModule first,
// these take the two locks in the same order as the main thread. Every other constructor the
// library brings takes only GLib's quark lock, which no thread holds while it loads.
constexpr const char* kOpenedThroughGModule[] = {"libsoup-3.0.so.0"};

}  // namespace

int applicationLibraryLoadFlags() { return RTLD_LAZY | RTLD_LOCAL | (kAddressSanitizer ? 0 : RTLD_DEEPBIND); }

void startLibraryPreload(const std::string& path) {
  static std::once_flag once;
  std::call_once(once, [&path] {
    std::thread([path] {
      // Both references are kept for the process's life, as the view's own open is. The marks
      // show in a start-up trace how much of the load the first frame covers.
      const bool marks = startupMarksEnabled();
      if (marks) g_print("startup-mark preload-start %" G_GINT64_FORMAT "\n", g_get_monotonic_time());
      for (const char* name : kOpenedThroughGModule) g_module_open(name, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
      dlopen(path.c_str(), applicationLibraryLoadFlags());
      if (marks) g_print("startup-mark preload-done %" G_GINT64_FORMAT "\n", g_get_monotonic_time());
    }).detach();
  });
}

}  // namespace engine
