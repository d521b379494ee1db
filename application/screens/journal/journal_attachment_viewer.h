#pragma once
// Opens one journal attachment: pictures in the media gallery (all the item's pictures, from the
// tapped one), PDFs in the PDF viewer, anything else with the desktop's opener.
#include <vector>

#include "application/models/journal/journal_models.h"
#include "platform/async/task.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

platform::Task<void> openJournalAttachmentViewer(Gtk::Widget* context, std::vector<JournalAttachment> attachments,
                                                 JournalAttachment tapped);

}  // namespace vantrel
