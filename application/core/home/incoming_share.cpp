/*
 * Classifies and normalizes shared items, and tracks whether a share sheet is open or has just
 * closed. The item functions return new values and leave their input alone. ShareRouteGuard keeps
 * an open-sheet count and a last close time for the whole process; deferHeavyWork answers from
 * these two, and that answer also holds back the session restore.
 */
#include "application/core/home/incoming_share.h"

#include "application/core/media/gallery_album_link.h"

#include <algorithm>
#include <cctype>

#include "application/core/common/text_trim.h"
#include "application/core/media/media_file_types.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

int gOpenSheets = 0;
// Empty before the first close and while a sheet is open; a value marks the start of the settle
// time.
std::optional<std::chrono::steady_clock::time_point> gLastClose;

}  // namespace

bool incomingShareIsTextOnly(const std::vector<IncomingShareFile>& items) {
  // std::all_of is true for an empty range, so an empty share must be turned away first.
  if (items.empty()) return false;
  return std::all_of(items.begin(), items.end(),
                     [](const IncomingShareFile& i) { return i.type == "text" || i.type == "galleryAlbum"; });
}

IncomingShareFile normalizeIncomingApkShare(const IncomingShareFile& item) {
  if (item.type == "text") return item;
  const std::string mime = asciiLowered(item.mimeType.value_or(""));
  // One match is enough: the MIME type, compared in lower case, the name or the path.
  const bool apk = mime == kApkMimeType || mime == "application/java-archive" || isApkPath(item.name) ||
                   isApkPath(item.path);
  if (!apk) return item;
  IncomingShareFile out = item;
  out.type = "file";
  out.mimeType = kApkMimeType;
  // The ending is added to the whole name, so "tool.bin" becomes "tool.bin.apk" and an empty name
  // "shared-app.apk".
  if (!isApkPath(item.name)) out.name = (item.name.empty() ? std::string("shared-app") : item.name) + ".apk";
  return out;
}

std::string IncomingShareFile::shareSheetPreview() const {
  if (const auto link = GalleryAlbumLink::tryParse(path)) return link->sharePreviewLabel();
  return path;
}

std::string shareSafeFileName(const std::string& name) {
  std::string out;
  bool inRun = false;
  // The bytes are read as unsigned char because std::isalnum is undefined for negative values,
  // which non-ASCII bytes have where char is signed.
  for (unsigned char c : name) {
    const bool ok = std::isalnum(c) || c == '_' || c == '.' || c == '-';
    if (ok) {
      out.push_back(static_cast<char>(c));
      inRun = false;
    } else if (!inRun) {
      // A run of other bytes gives one underscore: "my  file(1).pdf" becomes "my_file_1_.pdf".
      out.push_back('_');
      inRun = true;
    }
  }
  return out;
}

bool ShareRouteGuard::deferHeavyWork() {
  if (gOpenSheets > 0) return true;
  // The steady clock keeps changes of the system time from stretching or cutting the settle time.
  return gLastClose && platform::clock().steadyNow() - *gLastClose < kSettle;
}

void ShareRouteGuard::sheetOpened() {
  ++gOpenSheets;
  gLastClose.reset();
}

void ShareRouteGuard::sheetClosed() {
  // The count stops at 0, so an unmatched close only restarts the settle time. With two sheets
  // open, the first close leaves 1 and records no time.
  if (gOpenSheets >= 1) --gOpenSheets;
  if (gOpenSheets == 0) gLastClose = platform::clock().steadyNow();
}

void ShareRouteGuard::clearResolving() {
  // Starts the settle time without a sheet having closed; while one is open, its own close does
  // this.
  if (gOpenSheets == 0) gLastClose = platform::clock().steadyNow();
}

int ShareRouteGuard::openSheets() { return gOpenSheets; }

void ShareRouteGuard::resetForTesting() {
  gOpenSheets = 0;
  gLastClose.reset();
}

bool incomingShareBlocksSessionRestore() { return ShareRouteGuard::deferHeavyWork(); }

}  // namespace vantrel
