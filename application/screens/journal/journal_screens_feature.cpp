/*
 * Hooks the journal's screens into the app: the passed registry gets their page types, while a
 * separate call, not tied to that registry, sets how the notes screen is built when it is embedded
 * in a panel.
 */
#include "application/screens/journal/journal_screens_feature.h"

#include "application/core/shell/app_page.h"
#include "application/core/shell/feature_registry.h"
#include "application/screens/journal/journal_checklist_editor_screen.h"
#include "application/screens/journal/journal_note_editor_screen.h"
#include "application/screens/journal/journal_ticket_detail_screen.h"
#include "application/screens/journal/journal_ticket_preview_screen.h"
#include "application/screens/journal/journal_share_to_chat_screen.h"
#include "application/screens/journal/notes_screen.h"
#include "application/screens/journal/settings_journal_screen.h"

namespace vantrel {

void registerJournalScreensFeature(FeatureRegistry& r) {
  r.registerPage<NotesScreen>();
  // The desktop home's main panel: the journal with a back arrow that closes the panel.
  setEmbeddedPageWidgetFactory(std::string(NotesScreen::kPageType), [](const AppPage&, std::function<void()> onClose) -> Gtk::Widget* {
    // The widget is managed, so the container it is added to owns it. The close callback is moved
    // into the screen, and the page argument is ignored.
    return Gtk::make_managed<NotesScreen>(std::move(onClose));
  });
  r.registerPage<JournalNoteEditorScreen>();
  r.registerPage<JournalChecklistEditorScreen>();
  r.registerPage<JournalTicketDetailScreen>();
  r.registerPage<JournalTicketPreviewScreen>();
  r.registerPage<SettingsJournalScreen>();
  r.registerPage<JournalShareToChatScreen>();
}

}  // namespace vantrel
