#pragma once
// Opens one journal attachment: pictures in the media gallery (all the item's pictures, from the
// tapped one), PDFs in the PDF viewer, anything else with the desktop's opener; each from a
// plaintext copy of the file sealed at rest.
#include <optional>
#include <string>
#include <vector>

#include "application/models/journal/journal_models.h"
#include "platform/async/task.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

// A plaintext copy of the attachment (sealed at rest) for a viewer or an upload, in the app's
// private folder for decrypted media (emptied at start, at sign-out and by the storage page):
// "dec_journal_<file><.extension of its name>". None when the file is missing or does not open.
platform::Task<std::optional<std::string>> journalAttachmentPlainCopy(JournalAttachment attachment);

platform::Task<void> openJournalAttachmentViewer(Gtk::Widget* context, std::vector<JournalAttachment> attachments,
                                                 JournalAttachment tapped);

}  // namespace vantrel
