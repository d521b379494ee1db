/*
 * Looks for a title by route name first, then scans a small type table, and falls back to the
 * untitled text. Both functions read that table, so a new row also appears in the list of titled
 * types.
 */
#include "application/core/shell/page_titles.h"

#include "application/core/shell/app_routes.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

struct TitledPage {
  const char* type;
  TextKey title;
};

constexpr TitledPage kTitledPages[] = {
    {"MediaBankHubScreen", TextKey::pageTitleMediaBank},
    {"NotesScreen", TextKey::pageTitleNotes},
    {"SettingsE2eBackupScreen", TextKey::pageTitleKeyBackup},
    {"JournalTicketPreviewScreen", TextKey::pageTitleTicketPreview},
};

}  // namespace

std::string pageTitle(const AppPage& page) {
  const auto& l10n = AppLocalizations::of();
  // A page with a route name never reaches the table, even if its type has a row.
  if (auto name = routeNameFor(page)) return l10n.routeTitle(*name);
  for (const auto& p : kTitledPages)
    if (page.type == p.type) return l10n.text(p.title);
  return l10n.pageTitleUntitled();
}

std::vector<std::string> titledPageTypes() {
  std::vector<std::string> types;
  for (const auto& p : kTitledPages) types.emplace_back(p.type);
  return types;
}

}  // namespace vantrel
