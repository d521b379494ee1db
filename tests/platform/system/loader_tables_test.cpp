#include "platform/system/loader_tables.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <glib-object.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/platform/system/page_residency.h"

namespace {

using page_residency::resident;

// The tables leave resident memory, and what the loader wrote (the relocated vtables and
// pointers) is untouched: virtual calls, exceptions, type look-ups and a later load all work.
// Residency is read page by page: another test's heap release may have dropped them already.
TEST(LoaderTables, LeaveResidentMemoryAndEverythingTheLoaderWroteStillWorks) {
  const auto tables = platform::loaderTablePages();
  const long page = sysconf(_SC_PAGESIZE);
  std::size_t bytes = 0;
  for (const auto& t : tables) {
    bytes += t.end - t.begin;
    // Read back in, as at load.
    for (std::uintptr_t p = t.begin; p < t.end; p += static_cast<std::uintptr_t>(page))
      (void)*reinterpret_cast<const volatile char*>(p);
  }
  // This test program's own library exports every symbol: its tables are megabytes.
  EXPECT_GT(bytes, 1u << 20);
  // The check's own calls are bound before the release: a binding's look-up reads symbol tables
  // back in, and the kernel maps the 64 KiB around each page it reads back.
  const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(pagemap, 0);
  // The check itself sees resident pages: this test's own stack is one.
  const int onStack = 1;
  EXPECT_TRUE(resident(pagemap, reinterpret_cast<std::uintptr_t>(&onStack)));
  EXPECT_EQ(platform::releaseLoaderTables(), bytes);
  // Finding the tables again reads none of them back in: each object's are found once.
  const auto again = platform::loaderTablePages();
  ASSERT_EQ(again.size(), tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i)
    EXPECT_TRUE(again[i].begin == tables[i].begin && again[i].end == tables[i].end) << i;
  std::size_t stillResident = 0;
  for (const auto& t : tables)
    for (std::uintptr_t p = t.begin; p < t.end; p += static_cast<std::uintptr_t>(page))
      stillResident += resident(pagemap, p);
  close(pagemap);
  // Other threads of the test program may look a symbol up meanwhile.
  EXPECT_LT(stillResident, bytes / static_cast<std::size_t>(page) / 50) << "of " << bytes / static_cast<std::size_t>(page) << " pages";

  std::ostringstream out;  // facets: virtual calls through libstdc++'s relocated vtables
  out << 42 << ' ' << 2.5;
  EXPECT_EQ(out.str(), "42 2.5");
  EXPECT_THROW(throw std::runtime_error("still unwinds"), std::runtime_error);
  GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  EXPECT_TRUE(G_IS_OBJECT(object));
  g_object_unref(object);

  // The symbol tables go too (a symbol's name lies in its library's name table), and a look-up
  // afterwards reads them back as they were.
  Dl_info where{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&g_type_name), &where), 0);
  ASSERT_NE(where.dli_sname, nullptr);
  const auto name = reinterpret_cast<std::uintptr_t>(where.dli_sname);
  bool nameReleased = false;
  for (const auto& t : tables) nameReleased = nameReleased || (name >= t.begin && name < t.end);
  EXPECT_TRUE(nameReleased) << "libgobject's name table holds no released page";
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "g_type_name"), reinterpret_cast<void*>(&g_type_name));
  EXPECT_STREQ(where.dli_sname, "g_type_name");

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
