/*
 * Turns an AppPage into a widget by trying the most specific builder first: the embedded one where
 * asked for, then the feature registry's, then the fallback. The builders sit in function-local
 * statics, created on first use, so they can be installed at any point during start-up.
 */
#include "application/core/shell/app_page.h"

#include <map>

#include "application/core/shell/feature_registry.h"
#include "application/core/shell/page_titles.h"

namespace vantrel {

namespace {
FallbackPageWidgetFactory& fallbackFactory() {
  static FallbackPageWidgetFactory f;
  return f;
}
EmbeddedChatWidgetFactory& embeddedChatFactory() {
  static EmbeddedChatWidgetFactory f;
  return f;
}
std::map<std::string, EmbeddedPageWidgetFactory>& embeddedPageFactories() {
  static std::map<std::string, EmbeddedPageWidgetFactory> f;
  return f;
}
}  // namespace

void setEmbeddedPageWidgetFactory(const std::string& type, EmbeddedPageWidgetFactory factory) {
  // A second factory for the same type replaces the first.
  embeddedPageFactories()[type] = std::move(factory);
}

Gtk::Widget* buildEmbeddedPageWidget(const AppPage& page, std::function<void()> onClose) {
  if (auto it = embeddedPageFactories().find(page.type); it != embeddedPageFactories().end() && it->second)
    return it->second(page, std::move(onClose));
  return buildPageWidget(page);
}

void setEmbeddedChatWidgetFactory(EmbeddedChatWidgetFactory factory) { embeddedChatFactory() = std::move(factory); }

Gtk::Widget* buildEmbeddedChatWidget(const std::string& conversationId, std::function<void()> onClose) {
  if (embeddedChatFactory()) return embeddedChatFactory()(conversationId, std::move(onClose));
  // The plain page gets the conversation id as its argument, but onClose is dropped.
  return buildPageWidget({"ChatScreen", conversationId});
}

void setFallbackPageWidgetFactory(FallbackPageWidgetFactory factory) { fallbackFactory() = std::move(factory); }

Gtk::Widget* buildPageWidget(const AppPage& page) {
  if (const auto* registered = featureRegistry().page(page.type); registered && registered->build)
    return registered->build(page);
  // With no fallback installed the result is nullptr, which AppNavigator accepts: the route stays
  // on the stack without a widget.
  return fallbackFactory() ? fallbackFactory()(pageTitle(page), page.type) : nullptr;
}

}  // namespace vantrel
