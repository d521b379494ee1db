#pragma once
// The Hungarian table (texts in app_texts_hu.cpp).
#include "application/l10n/app_localizations.h"

namespace vantrel {

class AppLocalizationsHu final : public AppLocalizations {
 public:
  AppLocalizationsHu() : AppLocalizations("hu", hungarianTexts()) {}
};

}  // namespace vantrel
