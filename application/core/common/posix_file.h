#pragma once
// A file descriptor owned by one scope, whole reads and writes that retry interrupted calls, and
// the private folders the app keeps its sensitive files in.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vantrel {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  // Closes now and throws std::system_error when the close reports a failure (a late write
  // error of the file system shows there).
  void closeChecked();

 private:
  int fd_;
};

// Reads until `n` bytes or the end of the file; the count read. Throws std::system_error.
std::size_t readFully(int fd, std::uint8_t* buf, std::size_t n);
// Writes all `n` bytes. Throws std::system_error.
void writeFully(int fd, const std::uint8_t* buf, std::size_t n);

// Makes `dir` (its parents as needed) a folder of this user's only, mode 0700, never through a
// link: an existing one is tightened to 0700, a link or another user's folder refused. Throws
// std::system_error or std::runtime_error naming `what` ("vault folder ...").
void ensureOwnPrivateDir(const std::filesystem::path& dir, std::string_view what);

}  // namespace vantrel
