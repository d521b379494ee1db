#pragma once
// The English table (texts in app_texts_en.h).
#include "application/l10n/app_localizations.h"

namespace vantrel {

class AppLocalizationsEn final : public AppLocalizations {
 public:
  AppLocalizationsEn() : AppLocalizations("en", englishTexts()) {}
};

}  // namespace vantrel
