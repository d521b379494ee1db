/*
 * Builds names for read-aloud files in one folder and creates them: newPath only picks a path
 * under dir(), and createExclusive then opens it, failing if the name is already taken.
 */
#include "application/core/common/posix_file.h"
#include "application/services/read_aloud/read_aloud_private_files.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "application/core/local_db/local_db.h"

namespace vantrel::ReadAloudPrivateFiles {

namespace fs = std::filesystem;

namespace {

std::mutex mutex;
fs::path overrideRoot;

void ensureDir(const fs::path& d) { ensureOwnPrivateDir(d, "read-aloud folder"); }

}  // namespace

fs::path dir() {
  std::lock_guard lock(mutex);
  const fs::path d = overrideRoot.empty() ? fs::path(LocalDb::applicationSupportDirectory()) / "read_aloud" : overrideRoot;
  ensureDir(d);
  return d;
}

// Microseconds since 1970 plus eight random hex digits keep names apart; the extension must bring
// its own dot, so "p_" and ".wav" can give p_1700000000000000_0000002a.wav.
fs::path newPath(std::string_view prefix, std::string_view extension) {
  char suffix[16];
  g_snprintf(suffix, sizeof suffix, "%08x", g_random_int());
  return dir() / (std::string(prefix) + std::to_string(g_get_real_time()) + "_" + suffix + std::string(extension));
}

// The caller owns the returned descriptor and must close it.
int createExclusive(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + path.filename().string());
  return fd;
}

void setRootForTesting(const fs::path& root) {
  std::lock_guard lock(mutex);
  // An empty root brings back the default folder.
  overrideRoot = root;
}

}  // namespace vantrel::ReadAloudPrivateFiles
