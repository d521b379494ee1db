#include "support/test_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <unistd.h>

namespace testsupport {
namespace {
std::string getenvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
// Empty means unset here, matching getenvOr(), which gives "" for a missing variable.
void restoreEnv(const char* name, const std::string& value) {
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
}
}  // namespace

ScopedEnvironment::ScopedEnvironment(const std::vector<std::string>& names,
                                     const std::map<std::string, std::string>& values) {
  // Only `names` are touched: an entry of `values` under another name is ignored. The names must
  // be distinct, since a repeat would save the value set by the first round.
  for (const auto& name : names) {
    const char* old = std::getenv(name.c_str());
    // nullopt records that the variable was missing, as opposed to set but empty, so the
    // destructor can restore either state.
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    if (auto it = values.find(name); it != values.end())
      setenv(name.c_str(), it->second.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_)
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
}

const std::vector<std::string>& ubuntuTouchSessionVariables() {
  static const std::vector<std::string> names = {"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                                                 "GRID_UNIT_PX"};
  return names;
}

std::filesystem::path sourceDir() { return VANTREL_SOURCE_DIR; }
std::filesystem::path outDir() { return VANTREL_OUT_DIR; }
std::filesystem::path testFontsConfig() { return VANTREL_TEST_FONTS_CONF; }
void useTestFonts() { setenv("FONTCONFIG_FILE", VANTREL_TEST_FONTS_CONF, 1); }

void keepClipboardToolsAway() {
  static TempDir bin("vantrel_clipboard_tools_");
  const char* path = std::getenv("PATH");
  const std::string search = path ? path : "/usr/bin:/bin";
  auto real = [&](const std::string& tool) -> std::string {
    std::stringstream dirs(search);
    for (std::string dir; std::getline(dirs, dir, ':');)
      if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return dir + "/" + tool;
    return {};
  };
  // Each tool with the arguments that make it read.
  const std::pair<const char*, const char*> tools[] = {
      {"xclip", "-o|-out"}, {"xsel", "-o|--output"}, {"wl-paste", "*"}, {"wl-copy", ""}};
  // For xclip found in /usr/bin the script loops over its arguments, runs '/usr/bin/xclip' with
  // all of them as soon as one is -o or -out, and otherwise reaches exit 1. The "*" of wl-paste
  // forwards every call, and the empty pattern of wl-copy, like a tool that is not installed,
  // leaves only exit 1.
  for (const auto& [tool, reads] : tools) {
    const std::string target = real(tool);
    std::string script = "#!/bin/sh\n";
    if (!target.empty() && *reads)
      script += std::string(*reads == '*' ? "exec '" + target + "' \"$@\"\n"
                                          : "for a in \"$@\"; do case \"$a\" in " + std::string(reads) +
                                                ") exec '" + target + "' \"$@\";; esac; done\n");
    script += "exit 1\n";
    const auto p = bin.path() / tool;
    writeFile(p, script);
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }
  const std::string value = bin.path().string() + ":" + search;
  setenv("PATH", value.c_str(), 1);
}

TempDir::TempDir(const std::string& prefix) {
  // mkdtemp replaces the six X's in place, so the template must be a writable string and holds the
  // real path afterwards.
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

// The old values are read in the initializer list, before the body overwrites the variables.
ScopedHome::ScopedHome()
    : dir_("vantrel_home_"),
      oldHome_(getenvOr("HOME")),
      oldConfig_(getenvOr("XDG_CONFIG_HOME")),
      oldCache_(getenvOr("XDG_CACHE_HOME")),
      oldData_(getenvOr("XDG_DATA_HOME")) {
  std::filesystem::create_directories(configDir());
  std::filesystem::create_directories(cacheDir());
  std::filesystem::create_directories(dataDir());
  setenv("HOME", home().c_str(), 1);
  setenv("XDG_CONFIG_HOME", configDir().c_str(), 1);
  setenv("XDG_CACHE_HOME", cacheDir().c_str(), 1);
  setenv("XDG_DATA_HOME", dataDir().c_str(), 1);
}

ScopedHome::~ScopedHome() {
  restoreEnv("HOME", oldHome_);
  restoreEnv("XDG_CONFIG_HOME", oldConfig_);
  restoreEnv("XDG_CACHE_HOME", oldCache_);
  restoreEnv("XDG_DATA_HOME", oldData_);
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates missing parent folders and replaces existing content.
void writeFile(const std::filesystem::path& p, const std::string& text) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace testsupport
