/*
 * Builds the arguments that open journal pages: an editor gets the item's bare local id, the chat
 * picker a JSON text holding the ids of the item and its files.
 */
#include "application/screens/journal/journal_pages.h"

#include <nlohmann/json.hpp>

#include "application/core/shell/app_navigation.h"

namespace vantrel {

AppPage journalEditorPage(const JournalItem& item) {
  switch (item.kind) {
    case JournalKind::note: return {kJournalNoteEditorType, item.localId};
    case JournalKind::checklist: return {kJournalChecklistEditorType, item.localId};
    case JournalKind::ticket: return {kJournalTicketDetailType, item.localId};
  }
  // Reached only by a kind value outside the enum's three.
  return {kJournalNoteEditorType, item.localId};
}

platform::Task<void> shareJournalFilesToChat(JournalItem item, std::vector<JournalAttachment> files, bool fileNameAsText) {
  // Ids only: page arguments may be recorded for session restore, the journal's text never is.
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& f : files) ids.push_back(f.localId);
  nlohmann::json arg{{"item", item.localId}, {"files", ids}};
  // Written only when set: item "i1" shared without files and without the flag gives
  // {"files":[],"item":"i1"}.
  if (fileNameAsText) arg["nameAsText"] = true;
  auto push = pushAppPage(appNavigator(), AppPage{kJournalShareToChatType, arg.dump()});
  co_await std::move(push);
}

}  // namespace vantrel
