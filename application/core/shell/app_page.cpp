#include "application/core/shell/app_page.h"

#include "application/core/shell/feature_registry.h"
#include "application/core/shell/page_titles.h"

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
  return fallbackFactory() ? fallbackFactory()(pageTitle(page), page.type) : nullptr;
}

}  // namespace vantrel
