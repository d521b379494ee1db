#pragma once
// Sharing a journal item on the desktop: a sheet that saves the item's text or one of its files
// where the user picks (the desktop's save chooser, which asks before replacing a file), or sends
// the item with its files into a chat. The PDF and text viewers of a journal file offer the same
// for that file.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/models/journal/journal_models.h"
#include "platform/async/task.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

// The name the save chooser suggests for the item's text: its title (or "Untitled") without
// characters a file name cannot hold, cut to 80 bytes, with ".txt"; for a file, its own name the same way.
std::string journalShareTextFileName(const JournalItem& item);
std::string journalShareFileName(const JournalAttachment& file);

// The sheet for the whole item (its text when not blank, each file, the chat); with `onlyFile`,
// the sheet of a file's viewer: that file saved, or sent to a chat with its name.
platform::Task<void> openJournalShareSheet(Gtk::Widget* context, JournalItem item,
                                           std::optional<JournalAttachment> onlyFile = std::nullopt);

// Tests answer the save chooser here: the chosen path, or none for a cancel.
using JournalSaveChooser = std::function<platform::Task<std::optional<std::string>>(Gtk::Widget*, std::string suggested)>;
void setJournalSaveChooserForTesting(JournalSaveChooser chooser);

}  // namespace vantrel
