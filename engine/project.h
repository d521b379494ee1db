#pragma once
// Where the application library and its assets are, and what the library is started with.

#include <string>
#include <vector>

namespace engine {

class KeyringPrefetch;

class Project {
 public:
  // Library `lib/libvantrel_app.so` and assets `assets/` beside the running executable.
  static Project createDefault();
  Project(std::string libraryPath, std::string assetsPath);

  const std::string& libraryPath() const { return libraryPath_; }
  const std::string& assetsPath() const { return assetsPath_; }
  const std::vector<std::string>& entryArguments() const { return entryArguments_; }
  void setEntryArguments(std::vector<std::string> args) { entryArguments_ = std::move(args); }
  // Handed to the library at its entry; not owned.
  KeyringPrefetch* keyringPrefetch() const { return keyringPrefetch_; }
  void setKeyringPrefetch(KeyringPrefetch* prefetch) { keyringPrefetch_ = prefetch; }

 private:
  std::string libraryPath_;
  std::string assetsPath_;
  std::vector<std::string> entryArguments_;
  KeyringPrefetch* keyringPrefetch_ = nullptr;
};

// Folder of the running executable (resolved through /proc/self/exe); empty when unknown.
std::string executableDir();

}  // namespace engine
