#pragma once
// The journal's pages: the editor of each kind, opened with the item's local id, and the chat
// picker that sends an item into a chat.
#include <optional>
#include <vector>

#include "application/core/shell/app_page.h"
#include "application/models/journal/journal_models.h"
#include "platform/async/task.h"

namespace vantrel {

inline constexpr const char* kJournalNoteEditorType = "JournalNoteEditorScreen";
inline constexpr const char* kJournalChecklistEditorType = "JournalChecklistEditorScreen";
inline constexpr const char* kJournalTicketDetailType = "JournalTicketDetailScreen";
inline constexpr const char* kJournalShareToChatType = "JournalShareToChatScreen";

AppPage journalEditorPage(const JournalItem& item);

// Opens the chat picker for the item as the journal view holds it and these of its files to send
// along; with `fileNameAsText` one file goes with its name instead of the item's text. Finishes
// when the picker closed.
platform::Task<void> shareJournalFilesToChat(JournalItem item, std::vector<JournalAttachment> files, bool fileNameAsText);

}  // namespace vantrel
