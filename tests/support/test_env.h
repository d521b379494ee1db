#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Source tree and build output folders of this build.
std::filesystem::path sourceDir();
std::filesystem::path outDir();
// The tests' fontconfig (cmake/test_fonts.cmake): only the fonts of scripts/font-packages.
std::filesystem::path testFontsConfig();
// Points FONTCONFIG_FILE at it; before anything starts fontconfig (the test programs' main).
void useTestFonts();
// Puts stand-ins for the command-line clipboard tools first on PATH: they read through the real
// tool but never write. A real xclip writing forks a daemon that takes the display's clipboard
// some time after the test that ran it has ended, over whatever the next test put there.
void keepClipboardToolsAway();

// A fresh folder under the system temp dir, removed when the object dies.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "vantrel_test_");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points HOME and the XDG folders into a temp tree for the object's lifetime, so tests never
// touch the user's real configuration. GLib caches the user dirs, so this is for child processes
// and for code that reads the environment itself.
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  const std::filesystem::path& home() const { return dir_.path(); }
  std::filesystem::path configDir() const { return dir_.path() / ".config"; }
  std::filesystem::path cacheDir() const { return dir_.path() / ".cache"; }
  std::filesystem::path dataDir() const { return dir_.path() / ".local/share"; }

 private:
  TempDir dir_;
  std::string oldHome_, oldConfig_, oldCache_, oldData_;
};

// Sets exactly the given values among `names` for its lifetime (the others unset) and puts the
// old values back after: the session variables the Ubuntu Touch tests read.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::vector<std::string>& names, const std::map<std::string, std::string>& values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The variables the Ubuntu Touch session and Lomiri shell tests look at.
const std::vector<std::string>& ubuntuTouchSessionVariables();

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& text);

}  // namespace testsupport
