#pragma once
// Plain-text clipboard that also works where the display's clipboard does not reach other apps:
// in a Lomiri session the command-line tools of Wayland and X11 are tried too, each for 400 ms
// at most, and the last text seen answers a read when nothing else does.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace vantrel {

class UbuntuTouchClipboard {
 public:
  // The display's clipboard text, else (Lomiri) `wl-paste -n`, `xclip -selection clipboard -o`,
  // `xsel --clipboard --output` without trailing white space, else the last text; none at all:
  // null. Never fails.
  static platform::Task<std::optional<std::string>> readText();
  // Sets the display's clipboard and (Lomiri) hands the text to `wl-copy`, `xclip -selection
  // clipboard` or `xsel --clipboard --input`, stopping at the first that exits 0. Never fails.
  static platform::Task<void> writeText(std::string text);

  // The display's clipboard as the class sees it (tests without a display replace it).
  struct Display {
    std::function<platform::Task<std::optional<std::string>>()> read;
    std::function<void(const std::string&)> write;
  };
  static void setDisplayForTesting(std::optional<Display> display);
  static void forgetLastTextForTesting();
};

// What a bubble's copy action calls: the Lomiri chain there, the display's clipboard elsewhere.
platform::Task<void> copyPlainTextToClipboard(std::string text);

// Runs argv with `input` on its standard input; its exit code, -1 when it has not finished
// within `limit` (it is then stopped), none when it cannot start or the text cannot be written.
platform::Task<std::optional<int>> runToolWithInput(std::vector<std::string> argv, std::string input,
                                                    std::chrono::milliseconds limit);

}  // namespace vantrel
