#pragma once

#include <mutex>
#include <string>

namespace platform {

// A shared library opened on its first use rather than with the application. Start-up then maps
// and relocates none of it, nor the libraries it pulls in, and a feature never used never pays.
class LazyLibrary {
 public:
  explicit LazyLibrary(std::string soname) : soname_(std::move(soname)) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // Opens the library once (from any thread); false when it or one of its functions is missing,
  // which is logged once.
  bool load();

  // The function of that name: the caller checked load(). Null if the library lacks it.
  template <class Fn>
  Fn* function(const char* name) {
    return reinterpret_cast<Fn*>(symbol(name));
  }

  const std::string& soname() const { return soname_; }

 private:
  void* symbol(const char* name);

  std::string soname_;
  std::once_flag once_;
  void* handle_ = nullptr;
};

// `file` in the folder of the library this code was linked into: a module shipped beside it.
// A path, not a bare name: the loader would search the caller's run path for a name, and under a
// sanitizer the caller is the sanitizer's own library.
std::string besideThisLibrary(const std::string& file);

}  // namespace platform
