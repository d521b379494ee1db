#pragma once
// A file descriptor owned by one scope, and whole reads and writes that retry interrupted calls.
#include <cstddef>
#include <cstdint>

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

}  // namespace vantrel
