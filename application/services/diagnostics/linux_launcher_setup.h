#pragma once
// The desktop launcher set-up's helpers that other parts read. Only the Lomiri shell test is
// here so far; the launcher installation itself is not built yet.
namespace vantrel {

class LinuxLauncherSetup {
 public:
  // The process runs under the Lomiri (Ubuntu Touch) shell: a handset or tablet form factor, a
  // Lomiri or Unity desktop or session, Lomiri's files, or an Ubuntu Touch release file.
  static bool isUbuntuTouchShell();
};

}  // namespace vantrel
