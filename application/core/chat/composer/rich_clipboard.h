#pragma once
// Reading the clipboard's HTML through the desktop's clipboard tools, and the rich paste that
// combines it with the plain text (rich_paste.h).
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace vantrel {

inline constexpr std::chrono::milliseconds kClipboardToolLimit{400};

// Runs argv[0] with the arguments directly (no shell), stdout decoded as UTF-8. None when it
// cannot start, exits with another code than 0, or has not finished within `limit` (it is then
// killed and its late output ignored).
platform::Task<std::optional<std::string>> runClipboardTool(std::vector<std::string> argv,
                                                            std::chrono::milliseconds limit = kClipboardToolLimit);

class RichClipboard {
 public:
  using PlainReader = std::function<platform::Task<std::optional<std::string>>()>;
  // "wl-paste -t text/html -n", then "xclip -selection clipboard -t text/html -o"; the first
  // output not empty after trimming, trimmed.
  static platform::Task<std::optional<std::string>> readLinuxHtml();
  // The chat text to insert for a paste, or none; `plain` reads the display's clipboard text.
  static platform::Task<std::optional<std::string>> readChatPasteText(PlainReader plain);
};

}  // namespace vantrel
