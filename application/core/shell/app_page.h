#pragma once
// A page to open on the navigator: its type name (what the route table keys on), an optional
// argument (a conversation id) and the builder of its widget. Builders are registered by the
// screens themselves; a type without one opens a titled placeholder page.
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
void registerPageWidgetFactory(const std::string& type, PageWidgetFactory factory);
// Builds pages no factory is registered for yet (title already localised); the placeholder
// screen installs itself here, so the shell does not depend on any screen.
using FallbackPageWidgetFactory = std::function<Gtk::Widget*(const std::string& title, const std::string& type)>;
void setFallbackPageWidgetFactory(FallbackPageWidgetFactory factory);
// The registered builder, or the fallback page titled after the route.
Gtk::Widget* buildPageWidget(const AppPage& page);

}  // namespace vantrel
