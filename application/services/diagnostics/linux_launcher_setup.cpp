#include "application/services/diagnostics/linux_launcher_setup.h"

#include <glib.h>

#include <string>

namespace vantrel {

namespace {

std::string lowered(const char* name, bool trim) {
  const char* v = g_getenv(name);
  gchar* copy = g_strdup(v ? v : "");
  gchar* low = g_ascii_strdown(trim ? g_strstrip(copy) : copy, -1);
  std::string out = low;
  g_free(low);
  g_free(copy);
  return out;
}

bool mentionsLomiriOrUnity(const std::string& s) {
  return s.find("lomiri") != std::string::npos || s.find("unity") != std::string::npos;
}

bool ubuntuTouchRelease() {
  gchar* text = nullptr;
  if (!g_file_get_contents("/etc/os-release", &text, nullptr, nullptr)) return false;
  gchar* low = g_ascii_strdown(text, -1);
  const std::string s = low;
  g_free(low);
  g_free(text);
  return s.find("ubuntu touch") != std::string::npos || s.find("ubports") != std::string::npos;
}

}  // namespace

bool LinuxLauncherSetup::isUbuntuTouchShell() {
  const std::string form = lowered("FORM_FACTOR", true);
  if (form == "handset" || form == "tablet") return true;
  if (mentionsLomiriOrUnity(lowered("XDG_CURRENT_DESKTOP", false))) return true;
  if (mentionsLomiriOrUnity(lowered("XDG_SESSION_DESKTOP", false))) return true;
  if (g_file_test("/usr/bin/lomiri", G_FILE_TEST_EXISTS)) return true;
  if (g_file_test("/usr/share/lomiri", G_FILE_TEST_IS_DIR)) return true;
  return ubuntuTouchRelease();
}

}  // namespace vantrel
