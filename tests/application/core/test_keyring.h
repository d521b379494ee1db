#pragma once
#include <string>

namespace testsupport {

// Makes sure an unlocked Secret Service runs on this test's session bus: reuses one that is
// already there (another test process may have started it) or starts gnome-keyring-daemon with
// a fresh login keyring unlocked by a password on stdin. Returns an error text, or "" on success;
// *skip is set when there is no session bus at all.
std::string ensureKeyring(bool* skip);

}  // namespace testsupport
