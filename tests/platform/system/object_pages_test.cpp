#include "platform/system/object_pages.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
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

// A page of this program's constants, written below through a writable mapping of its own.
alignas(16384) const char kConstants[16384] = "as the file has it";

// The never-written pages leave memory; a page someone wrote keeps what was written; code,
// constants, unwinding, the loader's look-ups and a later load all still work from the file.
TEST(ObjectPages, LeaveResidentMemoryButAPageSomeoneWroteKeepsItsBytes) {
  const long page = sysconf(_SC_PAGESIZE);
  const auto segments = platform::unwrittenObjectSegments();
  const auto code = reinterpret_cast<std::uintptr_t>(&g_type_name);
  const auto constants = reinterpret_cast<std::uintptr_t>(kConstants);
  bool codeFound = false, constantsFound = false;
  for (const auto& s : segments) {
    codeFound = codeFound || (code >= s.begin && code < s.end);
    constantsFound = constantsFound || (constants >= s.begin && constants < s.end);
  }
  EXPECT_TRUE(codeFound) << "libgobject's code is not among the segments";
  ASSERT_TRUE(constantsFound) << "this program's constants are not among the segments";

  // A debugger's breakpoint or a text relocation writes a page of such a segment the same way:
  // the page becomes a private copy, which a drop would reset to the file's bytes.
  ASSERT_EQ(constants % static_cast<std::uintptr_t>(page), 0u);
  const auto written = constants + static_cast<std::uintptr_t>(page);
  ASSERT_LE(written + static_cast<std::uintptr_t>(page), constants + sizeof kConstants);
  auto* bytes = reinterpret_cast<volatile char*>(written);
  ASSERT_EQ(mprotect(reinterpret_cast<void*>(written), static_cast<std::size_t>(page), PROT_READ | PROT_WRITE), 0);
  bytes[0] = 'w';
  ASSERT_EQ(mprotect(reinterpret_cast<void*>(written), static_cast<std::size_t>(page), PROT_READ), 0);
  // And a page read from the file, on either side of it.
  (void)*reinterpret_cast<const volatile char*>(constants);

  const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(pagemap, 0);
  std::size_t before = 0;
  for (const auto& s : segments)
    for (std::uintptr_t p = s.begin; p < s.end; p += static_cast<std::uintptr_t>(page)) before += resident(pagemap, p);
  ASSERT_TRUE(resident(pagemap, constants));

  const std::size_t released = platform::releaseObjectPages();

  std::size_t after = 0;
  for (const auto& s : segments)
    for (std::uintptr_t p = s.begin; p < s.end; p += static_cast<std::uintptr_t>(page)) after += resident(pagemap, p);
  EXPECT_FALSE(resident(pagemap, constants));
  EXPECT_EQ(bytes[0], 'w');
  // Still the private copy: in memory, not the file's page.
  EXPECT_TRUE(resident(pagemap, written));
  EXPECT_FALSE(page_residency::filePage(pagemap, written));
  close(pagemap);
  // This test program is tens of megabytes of code; the running thread and any other may fault
  // a little back meanwhile (the kernel maps 64 KiB around each page read back).
  EXPECT_GT(released, 1u << 20);
  EXPECT_LT(after, before / 4) << "of " << before << " resident pages";
  EXPECT_STREQ(kConstants, "as the file has it");

  EXPECT_STREQ(g_type_name(G_TYPE_OBJECT), "GObject");
  std::ostringstream out;
  out << 42 << ' ' << 2.5;
  EXPECT_EQ(out.str(), "42 2.5");
  EXPECT_THROW(throw std::runtime_error("still unwinds"), std::runtime_error);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "g_type_name"), reinterpret_cast<void*>(&g_type_name));
  void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto version = reinterpret_cast<const char* (*)()>(dlsym(library, "sqlite3_libversion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version()).substr(0, 2), "3.");
  dlclose(library);
}

}  // namespace
