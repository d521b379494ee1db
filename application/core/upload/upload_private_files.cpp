/*
 * Creates, replaces and removes files in one private folder. dir checks that folder on each call
 * and newPath only builds a name in it; writeExclusive is what claims the name on disk, so a clash
 * shows up there as an error. replaceAtomically builds on writeExclusive.
 */
#include "application/core/upload/upload_private_files.h"

#include "application/core/common/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "application/core/local_db/local_db.h"

namespace vantrel::UploadPrivateFiles {

namespace fs = std::filesystem;

namespace {

// Guards overrideRoot and the folder check in dir. It isn't recursive, so dir and newPath must not
// be called while it is held.
std::mutex mutex;
fs::path overrideRoot;

void ensureDir(const fs::path& d) { ensureOwnPrivateDir(d, "upload folder"); }

void writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  // write may take only a part: of 10 bytes 4 may go first, and the next round sends the other 6.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) throw std::system_error(errno, std::generic_category(), "fsync");
}

}  // namespace

fs::path dir() {
  std::lock_guard lock(mutex);
  const fs::path d = overrideRoot.empty() ? fs::path(LocalDb::applicationSupportDirectory()) / "uploads" : overrideRoot;
  ensureDir(d);
  return d;
}

fs::path newPath(std::string_view prefix, std::string_view extension) {
  const auto micros = g_get_real_time();
  char suffix[16];
  g_snprintf(suffix, sizeof suffix, "%08x", g_random_int());
  return dir() / (std::string(prefix) + std::to_string(micros) + "_" + suffix + std::string(extension));
}

void writeExclusive(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Thrown before the cleanup below, so a file that already had this name is not unlinked.
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + path.filename().string());
  try {
    writeAll(fd, bytes);
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    ::unlink(path.c_str());
    throw std::system_error(errno, std::generic_category(), "close");
  }
}

void replaceAtomically(const fs::path& path, std::string_view bytes) {
  char suffix[16];
  g_snprintf(suffix, sizeof suffix, "%08x", g_random_int());
  // A sibling is on the same filesystem, which rename needs to swap the file in one step.
  const fs::path tmp = path.parent_path() / ("." + path.filename().string() + "." + suffix + ".tmp");
  writeExclusive(tmp, bytes);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    // unlink may change errno, so rename's code is saved first.
    const int err = errno;
    ::unlink(tmp.c_str());
    throw std::system_error(err, std::generic_category(), "rename");
  }
}

void removeQuietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

bool isInside(const fs::path& path) {
  std::error_code ec;
  const auto d = fs::weakly_canonical(dir(), ec);
  const auto p = fs::weakly_canonical(path, ec);
  // Only direct children count: uploads/a.jpg is inside, uploads/sub/a.jpg and the folder itself
  // are not.
  return !ec && p.parent_path() == d;
}

void setRootForTesting(const fs::path& root) {
  std::lock_guard lock(mutex);
  overrideRoot = root;
}

}  // namespace vantrel::UploadPrivateFiles
