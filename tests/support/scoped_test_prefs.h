/*
 * Makes a Preferences object over prefs.json in the given folder the process-wide instance while
 * the object lives, and puts the earlier one back when it dies.
 */
#pragma once
#include <filesystem>

#include "platform/prefs/preferences.h"

namespace testsupport {

// Preferences of the test in its own file.
class ScopedTestPrefs {
 public:
  explicit ScopedTestPrefs(const std::filesystem::path& dir)
      : prefs_(dir / "prefs.json", platform::prefs::Preferences::Options{false}),
        previous_(platform::prefs::Preferences::setInstanceForTesting(&prefs_)) {}
  ~ScopedTestPrefs() { platform::prefs::Preferences::setInstanceForTesting(previous_); }
  platform::prefs::Preferences& prefs() { return prefs_; }

 private:
  platform::prefs::Preferences prefs_;
  // Declared after prefs_, because its initializer hands out that member's address.
  platform::prefs::Preferences* previous_;
};

}  // namespace testsupport
