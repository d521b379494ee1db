#include "application/screens/journal/journal_attachment_viewer.h"

#include <filesystem>

#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/widgets/journal/journal_attachment_thumb.h"

namespace vantrel {

platform::Task<void> openJournalAttachmentViewer(Gtk::Widget* context, std::vector<JournalAttachment> attachments,
                                                 JournalAttachment tapped) {
  MediaInfo media;
  media.mimeType = tapped.mimeType;
  media.name = tapped.fileName;
  if (journalAttachmentIsImage(tapped)) {
    std::vector<GalleryMediaItem> items;
    std::size_t start = 0;
    for (const auto& a : attachments) {
      if (!journalAttachmentIsImage(a)) continue;
      if (a.localId == tapped.localId) start = items.size();
      GalleryMediaItem item;
      item.type = "image";
      item.media.mimeType = a.mimeType;
      item.media.name = a.fileName;
      item.localPath = a.localPath;
      items.push_back(std::move(item));
    }
    if (items.empty()) co_return;
    co_await openChatMediaGallery(start, std::move(items));
    co_return;
  }
  if (journalAttachmentIsPdf(tapped)) {
    std::error_code ec;
    if (!std::filesystem::exists(tapped.localPath, ec)) co_return;
    media.mimeType = "application/pdf";
  }
  // PDFs open in the PDF viewer, other files with the desktop's opener.
  co_await openMediaFile(context, media, {}, tapped.localPath);
}

}  // namespace vantrel
