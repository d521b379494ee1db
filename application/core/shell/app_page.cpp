#include "application/core/shell/app_page.h"

#include "application/core/shell/app_routes.h"
#include "application/core/shell/feature_registry.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {
FallbackPageWidgetFactory& fallbackFactory() {
  static FallbackPageWidgetFactory f;
  return f;
}
}  // namespace

void setFallbackPageWidgetFactory(FallbackPageWidgetFactory factory) { fallbackFactory() = std::move(factory); }

Gtk::Widget* buildPageWidget(const AppPage& page) {
  if (const auto* registered = featureRegistry().page(page.type); registered && registered->build)
    return registered->build(page);
  const auto& l10n = AppLocalizations::of();
  std::string title = page.type;
  if (auto name = routeNameFor(page)) title = l10n.routeTitle(*name);
  if (page.type == "ChatScreen") title = page.arg;
  return fallbackFactory() ? fallbackFactory()(title, page.type) : nullptr;
}

}  // namespace vantrel
