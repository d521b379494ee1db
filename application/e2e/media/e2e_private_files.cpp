#include "application/e2e/media/e2e_private_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "application/core/common/posix_file.h"
#include "application/e2e/crypto/e2e_crypto.h"

namespace vantrel::E2ePrivateFiles {

namespace fs = std::filesystem;

namespace {

std::mutex mutex;
fs::path overrideRoot;

fs::path defaultBase() {
  // The runtime folder is the user's own (0700, on tmpfs); the cache folder stands in without one.
  const char* runtime = g_get_user_runtime_dir();
  return fs::path(runtime && *runtime ? runtime : g_get_user_cache_dir()) / "vantrel-e2e";
}

void ensureDir(const fs::path& d) { ensureOwnPrivateDir(d, "private folder"); }

// Every process of the user (the interface, the notification watcher, a second window) has a
// folder of its own under the shared one, held by a lock beside it for the process's life: a
// start or a sign-out empties its own folder and those whose process is gone, never a running
// one's files in use.
struct OwnFolder {
  fs::path base;
  fs::path folder;
  int lockFd = -1;
};

OwnFolder& own() {
  static OwnFolder folder;
  return folder;
}

// Opens (creating) the lock and takes it without waiting; -1 when another process holds it.
int takeLock(const fs::path& lock) {
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// This process's folder under `base`, made on first use (the lock first, so a folder without
// a held lock is always left over).
const fs::path& ownFolder(const fs::path& base) {
  OwnFolder& f = own();
  if (f.base == base && !f.folder.empty()) {
    ensureDir(f.folder);
    return f.folder;
  }
  ensureDir(base);
  if (f.lockFd >= 0) ::close(f.lockFd);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string name = "p" + std::to_string(::getpid()) + "-" + e2ecrypto::hexEncode(e2ecrypto::randomBytes(4));
    const int fd = takeLock(base / (name + ".lock"));
    if (fd < 0) continue;
    f = OwnFolder{base, base / name, fd};
    ensureDir(f.folder);
    return f.folder;
  }
  throw std::runtime_error("no private folder of this process's own");
}

// Removes what no running process holds: folders whose lock is free or missing, their locks,
// and loose files of earlier builds, which kept everything in the shared folder itself.
void sweepLeftovers(const fs::path& base, const fs::path& mine) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    const fs::path p = entry.path();
    if (p == mine || p == fs::path(mine.string() + ".lock")) continue;
    std::error_code ignored;
    const bool isLock = p.extension() == ".lock" && !fs::is_directory(fs::symlink_status(p, ignored));
    const fs::path lock = isLock ? p : fs::path(p.string() + ".lock");
    if (fs::is_directory(fs::symlink_status(p, ignored)) || isLock) {
      const int fd = takeLock(lock);
      if (fd < 0) continue;  // its process runs
      fs::remove_all(isLock ? fs::path(p).replace_extension() : p, ignored);
      fs::remove(lock, ignored);
      ::close(fd);
    } else {
      fs::remove(p, ignored);
    }
  }
}

fs::path baseDir() { return overrideRoot.empty() ? defaultBase() : overrideRoot / "vantrel-e2e"; }

}  // namespace

fs::path dir() {
  std::lock_guard<std::mutex> lock(mutex);
  return ownFolder(baseDir());
}

fs::path newPath(const std::string& prefix, const std::string& extension) {
  return dir() / (prefix + e2ecrypto::hexEncode(e2ecrypto::randomBytes(8)) + extension);
}

int createExclusive(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + path.filename().string());
  return fd;
}

void writeExclusive(const fs::path& path, std::string_view bytes) {
  UniqueFd fd(createExclusive(path));
  try {
    writeFully(fd.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (::fsync(fd.get()) != 0) throw std::system_error(errno, std::generic_category(), "fsync");
    fd.closeChecked();
  } catch (...) {
    std::error_code ec;
    fs::remove(path, ec);
    throw;
  }
}

void clear() {
  clearExcept([](const fs::path&) { return false; });
}

void clearExcept(const std::function<bool(const fs::path&)>& keep) {
  std::lock_guard<std::mutex> lock(mutex);
  const fs::path base = baseDir();
  const fs::path d = ownFolder(base);
  std::error_code ec;
  std::vector<fs::path> drop;
  for (const auto& entry : fs::directory_iterator(d, ec))
    if (!keep(entry.path())) drop.push_back(entry.path());
  for (const auto& p : drop) fs::remove_all(p, ec);
  sweepLeftovers(base, d);
}

void sweepEndedRuns() {
  // Under the lock: this process's folder is never made (its lock file opened, not yet held)
  // while the sweep looks at the locks.
  std::lock_guard<std::mutex> lock(mutex);
  const fs::path base = baseDir();
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(base, ec))) return;
  const OwnFolder& f = own();
  sweepLeftovers(base, f.base == base ? f.folder : fs::path());
}

fs::path sharedDir() {
  std::lock_guard<std::mutex> lock(mutex);
  return baseDir();
}

void setRootForTesting(const fs::path& root) {
  std::lock_guard<std::mutex> lock(mutex);
  overrideRoot = root;
}

}  // namespace vantrel::E2ePrivateFiles
