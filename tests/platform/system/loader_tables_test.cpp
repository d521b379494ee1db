#include "platform/system/loader_tables.h"

#include <dlfcn.h>
#include <glib-object.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

long residentFileKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("RssFile:", 0) == 0) return std::stol(line.substr(8));
  return -1;
}

// The tables leave resident memory, and what the loader wrote (the relocated vtables and
// pointers) is untouched: virtual calls, exceptions, type look-ups and a later load all work.
TEST(LoaderTables, LeaveResidentMemoryAndEverythingTheLoaderWroteStillWorks) {
  const long before = residentFileKb();
  const std::size_t released = platform::releaseLoaderTables();
  const long after = residentFileKb();
  // This test program's own library exports every symbol: its tables are megabytes.
  EXPECT_GT(released, 1u << 20);
  EXPECT_LE(after, before - static_cast<long>(released / 1024 / 2)) << before << " kB, then " << after << " kB";

  std::ostringstream out;  // facets: virtual calls through libstdc++'s relocated vtables
  out << 42 << ' ' << 2.5;
  EXPECT_EQ(out.str(), "42 2.5");
  EXPECT_THROW(throw std::runtime_error("still unwinds"), std::runtime_error);
  GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  EXPECT_TRUE(G_IS_OBJECT(object));
  g_object_unref(object);

  // The loader's later work (a load, a look-up) does without them; a second release is harmless.
  void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto version = reinterpret_cast<const char* (*)()>(dlsym(library, "sqlite3_libversion"));
  ASSERT_NE(version, nullptr);
  const std::string sqlite3Version = version();
  EXPECT_EQ(sqlite3Version.substr(0, 2), "3.");
  platform::releaseLoaderTables();
  EXPECT_EQ(version(), sqlite3Version);
  dlclose(library);
}

}  // namespace
