#pragma once
// The display's clipboard for the composer: the file list (`text/uri-list`, local files only),
// the plain text, and a picture copied as image data (written to a temporary PNG).
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/composer/clipboard_offer.h"
#include "platform/async/task.h"

namespace vantrel {

// One media file the clipboard holds.
struct ClipboardMediaItem {
  std::string path;
  bool isVideo = false;
  std::string displayName;
};

class GtkClipboardSource : public ComposerClipboardSource {
 public:
  platform::Task<std::vector<std::string>> filePaths() override;
  platform::Task<std::optional<std::string>> plainText() override;
  // A media file on the clipboard (the first of the file list that is an image or a video),
  // else copied image data saved as a PNG; none otherwise.
  static platform::Task<std::optional<std::string>> readMediaFile();
  // The same with its kind and name: a copied picture is "pasted_image.png", saved as
  // clipboard_paste_<ms>.png in the temporary directory.
  static platform::Task<std::optional<ClipboardMediaItem>> readMedia();
  static platform::Task<std::optional<std::string>> readPlain();
};

}  // namespace vantrel
