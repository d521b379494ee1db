#include "application/e2e/media/e2e_private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "application/core/common/posix_file.h"
#include "application/e2e/crypto/e2e_crypto.h"

namespace vantrel::E2ePrivateFiles {

namespace fs = std::filesystem;

namespace {

std::mutex mutex;
fs::path overrideRoot;

fs::path defaultDir() {
  // The runtime folder is the user's own (0700, on tmpfs); the cache folder stands in without one.
  const char* runtime = g_get_user_runtime_dir();
  return fs::path(runtime && *runtime ? runtime : g_get_user_cache_dir()) / "vantrel-e2e";
}

void ensureDir(const fs::path& d) {
  fs::create_directories(d.parent_path());
  if (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::system_error(errno, std::generic_category(), "private folder " + d.string());
  struct stat st {};
  if (::lstat(d.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), "private folder");
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) throw std::runtime_error("private folder is not this user's folder");
  if ((st.st_mode & 0777) != 0700 && ::chmod(d.c_str(), 0700) != 0)
    throw std::system_error(errno, std::generic_category(), "private folder mode");
}

}  // namespace

fs::path dir() {
  std::lock_guard<std::mutex> lock(mutex);
  const fs::path d = overrideRoot.empty() ? defaultDir() : overrideRoot / "vantrel-e2e";
  ensureDir(d);
  return d;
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
  const fs::path d = dir();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(d, ec)) fs::remove_all(entry.path(), ec);
}

void setRootForTesting(const fs::path& root) {
  std::lock_guard<std::mutex> lock(mutex);
  overrideRoot = root;
}

}  // namespace vantrel::E2ePrivateFiles
