#include "application/screens/journal/journal_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/journal/journal_note_editor_screen.h"
#include "application/screens/journal/notes_screen.h"

namespace vantrel {

void registerJournalScreensFeature(FeatureRegistry& r) {
  r.registerPage<NotesScreen>();
  r.registerPage<JournalNoteEditorScreen>();
}

}  // namespace vantrel
