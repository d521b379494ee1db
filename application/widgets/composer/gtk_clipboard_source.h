#pragma once
// The display's clipboard for the composer: the file list (`text/uri-list`, local files only),
// the plain text, and a picture copied as image data (written to a temporary PNG).
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/composer/clipboard_offer.h"
#include "platform/async/task.h"

namespace vantrel {

class GtkClipboardSource : public ComposerClipboardSource {
 public:
  platform::Task<std::vector<std::string>> filePaths() override;
  platform::Task<std::optional<std::string>> plainText() override;
  // A media file on the clipboard (the first of the file list that is an image or a video),
  // else copied image data saved as a PNG; none otherwise.
  static platform::Task<std::optional<std::string>> readMediaFile();
  static platform::Task<std::optional<std::string>> readPlain();
};

}  // namespace vantrel
