#include "engine/project.h"

#include <glib.h>

#include <dlfcn.h>

#include <filesystem>
#include <thread>

namespace engine {

std::string executableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

void preloadApplicationLibrary(const std::string& libraryPath) {
  std::thread([libraryPath] {
    // The handle is kept for the life of the process, like the view's own.
    if (!dlopen(libraryPath.c_str(), RTLD_LAZY | RTLD_LOCAL)) dlerror();
  }).detach();
}

Project Project::createDefault() {
  std::filesystem::path dir = executableDir();
  return Project((dir / "lib" / "libvantrel_app.so").string(), (dir / "assets").string());
}

Project::Project(std::string libraryPath, std::string assetsPath)
    : libraryPath_(std::move(libraryPath)), assetsPath_(std::move(assetsPath)) {}

}  // namespace engine
