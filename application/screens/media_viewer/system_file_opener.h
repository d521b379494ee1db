#pragma once
// Hands a received file to the desktop's default application: a kind that can run code asks the
// user first, and the program gets a private, never-executable copy named after the attachment.
#include <gtkmm/widget.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "application/models/chat/media_info.h"
#include "platform/async/task.h"

namespace vantrel {

struct SystemOpenOutcome {
  bool declined = false;   // the user kept a runnable kind closed
  bool launched = false;   // the desktop accepted the file
  std::filesystem::path copy;  // the copy handed over (empty when none was made)
};

// `source` is the fetched (plaintext) file; `context` is only used before the first wait. Failures of the copy throw; a refused launch is
// `launched` false.
platform::Task<SystemOpenOutcome> openFileWithSystem(Gtk::Widget* context, std::filesystem::path source, MediaInfo media);

// The desktop's launcher (a URI in, success out); tests replace it, none restores the default.
void setSystemLauncherForTesting(std::function<bool(const std::string& uri)> launcher);

}  // namespace vantrel
