/*
 * Makes a plaintext copy of a journal attachment and opens it in the viewer that fits its kind.
 * The tapped attachment decides the path: for a picture, the pictures of the list are copied one
 * after another and the gallery opens when the last copy is done; for anything else a single copy
 * goes to the shared file opener. A copy that cannot be made comes back as an empty result, and
 * the caller decides whether that ends the opening or just leaves one picture out.
 */
#include "application/screens/journal/journal_attachment_viewer.h"

#include <glib.h>

#include <cctype>
#include <filesystem>

#include "application/core/common/app_provider_container.h"
#include "application/core/journal/journal_attachment_files.h"
#include "application/core/journal/journal_providers.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/screens/journal/journal_share_sheet.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/widgets/journal/journal_attachment_thumb.h"

namespace vantrel {

namespace {

// The name's extension when it is a plain one (1 to 8 letters or digits), with its dot.
std::string plainExtension(const std::string& fileName) {
  // "scan.pdf" gives ".pdf"; "README", "notes." and "old.backup123" (nine characters after the
  // dot) give nothing.
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || dot + 1 == fileName.size() || fileName.size() - dot - 1 > 8) return {};
  const std::string ext = fileName.substr(dot + 1);
  // The unsigned type matters: bytes of UTF-8 letters can be negative as plain char, which
  // std::isalnum does not accept.
  for (unsigned char c : ext)
    if (!std::isalnum(c)) return {};
  return "." + ext;
}

}  // namespace

platform::Task<std::optional<std::string>> journalAttachmentPlainCopy(JournalAttachment attachment) {
  const std::filesystem::path localPath = attachment.localPath;
  if (localPath.filename().empty()) co_return std::nullopt;
  std::optional<std::string> result;
  try {
    // A stored file "ab12" shown as "scan.pdf" becomes "dec_journal_ab12.pdf". The stored name
    // keeps two attachments with the same shown name apart, and the extension lets an opener tell
    // the kind.
    const std::filesystem::path copy =
        E2ePrivateFiles::dir() / ("dec_journal_" + localPath.filename().string() + plainExtension(attachment.fileName));
    auto opening = JournalAttachmentFiles::openCopy(localPath, copy);
    if (co_await std::move(opening)) result = copy.string();
  } catch (const std::exception& e) {
    g_message("journal attachment not opened: %s", e.what());
  }
  co_return result;
}

platform::Task<void> openJournalAttachmentViewer(Gtk::Widget* context, std::vector<JournalAttachment> attachments,
                                                 JournalAttachment tapped) {
  // Used on the path for other files only; gallery items carry their own type and name.
  MediaInfo media;
  media.mimeType = tapped.mimeType;
  media.name = tapped.fileName;
  if (journalAttachmentIsImage(tapped)) {
    std::vector<GalleryMediaItem> items;
    std::size_t start = 0;
    for (const auto& a : attachments) {
      if (!journalAttachmentIsImage(a)) continue;
      auto copy = co_await journalAttachmentPlainCopy(a);
      if (!copy) {
        // Without the tapped picture there is nothing to open on, so the whole opening stops; a
        // neighbour that fails is just left out.
        if (a.localId == tapped.localId) co_return;
        continue;
      }
      // The start is the place among the copies made, not in `attachments`: if the first picture
      // fails and the second was tapped, the start is 0.
      if (a.localId == tapped.localId) start = items.size();
      GalleryMediaItem item;
      item.type = "image";
      item.media.mimeType = a.mimeType;
      item.media.name = a.fileName;
      item.localPath = copy;
      items.push_back(std::move(item));
    }
    if (items.empty()) co_return;
    co_await openChatMediaGallery(start, std::move(items));
    co_return;
  }
  auto copy = co_await journalAttachmentPlainCopy(tapped);
  if (!copy) co_return;
  // Sets the type from the PDF check, whatever type the record itself gave.
  if (journalAttachmentIsPdf(tapped)) media.mimeType = "application/pdf";
  // PDFs open in the PDF viewer, whose Share saves the file or sends it to a chat; other files
  // open with the desktop's opener.
  auto share = [tapped](Gtk::Widget* viewer) {
    // The item is looked up when Share is pressed, so the sheet gets its present state; if it has
    // gone by then, nothing happens.
    auto journal = appProviderContainer().read(journalProvider);
    const auto* item = journal->state().view ? journal->state().view->find(tapped.itemLocalId) : nullptr;
    if (item) openJournalShareSheet(viewer, *item, tapped).detach();
  };
  co_await openSharedMediaFile(context, media, *copy, std::move(share));
}

}  // namespace vantrel
