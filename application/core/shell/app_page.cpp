#include "application/core/shell/app_page.h"

#include <map>

#include "application/core/shell/app_routes.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {
std::map<std::string, PageWidgetFactory>& factories() {
  static std::map<std::string, PageWidgetFactory> m;
  return m;
}
FallbackPageWidgetFactory& fallbackFactory() {
  static FallbackPageWidgetFactory f;
  return f;
}
}  // namespace

void setFallbackPageWidgetFactory(FallbackPageWidgetFactory factory) { fallbackFactory() = std::move(factory); }

void registerPageWidgetFactory(const std::string& type, PageWidgetFactory factory) {
  factories()[type] = std::move(factory);
}

Gtk::Widget* buildPageWidget(const AppPage& page) {
  auto it = factories().find(page.type);
  if (it != factories().end() && it->second) return it->second(page);
  const auto& l10n = AppLocalizations::of();
  std::string title = page.type;
  if (auto name = routeNameFor(page)) title = l10n.routeTitle(*name);
  if (page.type == "ChatScreen") title = page.arg;
  return fallbackFactory() ? fallbackFactory()(title, page.type) : nullptr;
}

}  // namespace vantrel
