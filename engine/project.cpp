#include "engine/project.h"

#include <glib.h>

#include <filesystem>

namespace engine {

std::string executableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

Project Project::createDefault() {
  std::filesystem::path dir = executableDir();
  return Project((dir / "lib" / "libvantrel_app.so").string(), (dir / "assets").string());
}

Project::Project(std::string libraryPath, std::string assetsPath)
    : libraryPath_(std::move(libraryPath)), assetsPath_(std::move(assetsPath)) {}

}  // namespace engine
