#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <clocale>
#include <cstdlib>

#include "support/app_ports.h"
#include "support/hang_report.h"
#include "support/program_listeners.h"
#include "support/test_env.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// GCC 12's sanitizer runtime reads a pre-2.25 glibc header in front of some dynamic TLS blocks
// where none exists, and its leak tracer then dies at exit now and then ("Tracer caught signal
// 11") after every test passed. Not intercepting __tls_get_addr avoids that guess.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
// What a library's constructor allocates lives as long as the process. GLib's first quark table
// is one: it is dropped on purpose once outgrown, which many suites in one process do. The
// loader runs an executable's pre-init functions before any library's constructor, so nothing
// allocated from there until main() starts counts as a leak. (Telling such allocations by their
// stacks needed whole stacks at every malloc: the sanitizer then unwound through GLib's and
// OpenSSL's frames the slow way, which made the unit tests several times slower.) The
// suppression still covers libraries opened later, when their frames lead back to the loader.
#if defined(__SANITIZE_ADDRESS__)
namespace {
void ignoreStartupAllocations(int, char**, char**) { __lsan_disable(); }
__attribute__((section(".preinit_array"), used)) void (*ignoreStartupAllocationsEntry)(int, char**, char**) =
    ignoreStartupAllocations;
}  // namespace
#endif
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\n"; }

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  // GLib reads the user's folders once per process, before any fixture could point them
  // elsewhere: without a home of its own, every test process running beside it would share one
  // media cache, settings and data, and one test's clean-up would remove another's files.
  testsupport::ScopedHome processHome;
  std::setlocale(LC_ALL, "C.UTF-8");
  // Reference pictures are drawn with the app's fonts only, whatever else the machine has.
  testsupport::useTestFonts();
  testsupport::keepClipboardToolsAway();
  // No accessibility bridge: the test bus has no accessibility service, and the bridge's
  // registration can hold a loaded test's main loop for seconds before it gives up.
  setenv("NO_AT_BRIDGE", "1", 1);
  // OpenSSL keeps the state of its first initialisation with the thread that ran it; done on a
  // worker that is still alive at exit, LeakSanitizer reports it. The program's main thread owns it.
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::startHangReport();
  // After the default printer, so that what a listener reports is printed with its test.
  // A weak symbol, null in the binaries that link no leak guard (GCC cannot know that when the
  // definition shares this file's unity batch).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Waddress"
  if (testsupport::addProgramListeners)
    testsupport::addProgramListeners(::testing::UnitTest::GetInstance()->listeners());
#pragma GCC diagnostic pop
  // What state code shows and uploads goes through the ports the app's features install.
  testsupport::installAppPorts();
  return RUN_ALL_TESTS();
}
