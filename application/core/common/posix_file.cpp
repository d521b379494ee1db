/*
 * Wraps POSIX descriptors, reads, writes and folder creation so that failures surface as
 * exceptions with the system's error code. The read and write loops carry on after short
 * transfers, which a single system call may give.
 */
#include "application/core/common/posix_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vantrel {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

void UniqueFd::closeChecked() {
  // The member is cleared before the close, so the destructor does not close the same number again
  // when this throws.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "close");
}

// A result below `n` means the end of the file was reached, not an error.
std::size_t readFully(int fd, std::uint8_t* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, buf + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "read");
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

void writeFully(int fd, const std::uint8_t* buf, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, buf, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "write");
    }
    buf += w;
    n -= static_cast<std::size_t>(w);
  }
}

void ensureOwnPrivateDir(const std::filesystem::path& d, std::string_view what) {
  const std::string name(what);
  std::error_code ec;
  std::filesystem::create_directories(d.parent_path(), ec);  // a failure shows in the mkdir below
  // An existing entry is accepted here only to be examined below.
  if (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::system_error(errno, std::generic_category(), name + " " + d.string());
  struct stat st {};
  // lstat describes a link itself rather than its target, so a link to a folder fails the S_ISDIR
  // test.
  if (::lstat(d.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), name);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) throw std::runtime_error(name + " is not this user's folder");
  if ((st.st_mode & 0777) != 0700 && ::chmod(d.c_str(), 0700) != 0)
    throw std::system_error(errno, std::generic_category(), name + " mode");
}

}  // namespace vantrel
