#pragma once
// A page to open on the navigator: its type name (what the route table keys on) and an optional
// argument (a conversation id). Each feature registers its pages' builders (feature_registry.h);
// a type without one opens a titled placeholder page.
#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vantrel {

struct AppPage {
  std::string type;
  std::string arg;
  bool operator==(const AppPage&) const = default;
};

// Builds a managed widget for a page.
using PageWidgetFactory = std::function<Gtk::Widget*(const AppPage&)>;
// Builds pages no factory is registered for yet (title already localised); the placeholder
// screen installs itself here, so the shell does not depend on any screen.
using FallbackPageWidgetFactory = std::function<Gtk::Widget*(const std::string& title, const std::string& type)>;
void setFallbackPageWidgetFactory(FallbackPageWidgetFactory factory);
// The registered builder, or the fallback page with the page's user title (page_titles.h).
Gtk::Widget* buildPageWidget(const AppPage& page);

// The chat shown inside the desktop home's main panel: built embedded, with the panel's close
// (`onClose` clears the panel's selection). The chat feature installs the builder; without one
// the plain chat page is built.
using EmbeddedChatWidgetFactory =
    std::function<Gtk::Widget*(const std::string& conversationId, std::function<void()> onClose)>;
void setEmbeddedChatWidgetFactory(EmbeddedChatWidgetFactory factory);
Gtk::Widget* buildEmbeddedChatWidget(const std::string& conversationId, std::function<void()> onClose);

// Another page shown inside that panel (the journal): built with the panel's close as its way
// back. The page's feature installs the builder for its type; without one the plain page is built.
using EmbeddedPageWidgetFactory = std::function<Gtk::Widget*(const AppPage& page, std::function<void()> onClose)>;
void setEmbeddedPageWidgetFactory(const std::string& type, EmbeddedPageWidgetFactory factory);
Gtk::Widget* buildEmbeddedPageWidget(const AppPage& page, std::function<void()> onClose);

}  // namespace vantrel
