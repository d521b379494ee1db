#pragma once
// One item shared into the app, the helpers that classify a batch, and the process-wide guard
// that holds back heavy work while a share sheet is up.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application/core/media/media_file_types.h"

namespace vantrel {

struct IncomingShareFile {
  std::string path;  // the shared text itself for "text" and "galleryAlbum"
  std::string type;  // "image", "video", "audio", "file", "text" or "galleryAlbum"
  std::string name;
  std::optional<std::string> mimeType;
  std::optional<std::string> appName;
  std::optional<std::string> appVersion;
  std::optional<std::string> shareApkToken;
  std::optional<std::string> iconPath;
  // What the share sheet shows for a shared text: a gallery album link's label, else the text.
  std::string shareSheetPreview() const;
  bool operator==(const IncomingShareFile&) const = default;
};

// Not empty and every item is a "text" or a "galleryAlbum".
bool incomingShareIsTextOnly(const std::vector<IncomingShareFile>& items);
// An Android package (by MIME type or ".apk" name or path) becomes a "file" with the package MIME
// type and a name ending in ".apk"; texts and other items are returned unchanged.
IncomingShareFile normalizeIncomingApkShare(const IncomingShareFile& item);
// Every run of characters other than ASCII letters, digits, "_", "." and "-" becomes one "_".
std::string shareSafeFileName(const std::string& name);

// Process-wide: true while a share sheet is open and for 4 s after the last one closed.
class ShareRouteGuard {
 public:
  static constexpr std::chrono::milliseconds kSettle{4000};
  static bool deferHeavyWork();
  static void sheetOpened();
  static void sheetClosed();
  // A share handed straight to a target without a sheet: heavy work stays deferred 4 s more.
  static void clearResolving();
  static int openSheets();
  static void resetForTesting();
};

// Session restore waits while this holds.
bool incomingShareBlocksSessionRestore();

}  // namespace vantrel
