/*
 * Shows one shared location as a full-window map page and opens that page. The location and its
 * two ids travel as a single JSON string: openLocationViewer writes it with argFor and the page's
 * constructor reads it back with parseArg, so both must use the same three keys. The map's close
 * control pops the page from the navigator, and the coroutine that pushed it waits for the push to
 * complete.
 */
#include "application/screens/media_viewer/location_viewer_screen.h"

#include <nlohmann/json.hpp>

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/common/app_provider_container.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/pets/live_location_map_view.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

struct ViewerArg {
  LocationInfo location;
  std::string conversationId, messageId;
};

// Text that is not a JSON object gives an empty ViewerArg, and a key that is missing or of the
// wrong type leaves its member at the default.
ViewerArg parseArg(const std::string& arg) {
  ViewerArg a;
  const auto j = platform::json::tryParse(arg).value_or(nullptr);
  if (!j.is_object()) return a;
  if (const auto it = j.find("location"); it != j.end() && it->is_object()) a.location = LocationInfo::fromJson(*it);
  if (const auto it = j.find("conversationId"); it != j.end() && it->is_string()) a.conversationId = it->get<std::string>();
  if (const auto it = j.find("messageId"); it != j.end() && it->is_string()) a.messageId = it->get<std::string>();
  return a;
}

}  // namespace

std::string LocationViewerScreen::argFor(const LocationInfo& location, const std::string& conversationId,
                                         const std::string& messageId) {
  return nlohmann::json{{"location", nlohmann::json(location.toJson())},
                        {"conversationId", conversationId},
                        {"messageId", messageId}}
      .dump();
}

LocationViewerScreen::LocationViewerScreen(const AppPage& page) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("LocationViewerScreen");
  ViewerArg a = parseArg(page.arg);
  map_ = std::make_unique<LiveLocationMapView>(
      appProviderContainer(),
      LiveLocationMapView::Inputs{.location = a.location,
                                  .conversationId = a.conversationId,
                                  .messageId = a.messageId,
                                  .chrome = LiveLocationMapChrome::full,
                                  .onClose =
                                      [this] {
                                        auto& nav = appNavigator();
                                        // Pops only while this page is on top; otherwise the pop
                                        // would remove some other page.
                                        if (nav.top() && nav.top()->widget == this) nav.pop({});
                                      },
                                  .onMapTap = nullptr});
  pack_start(*map_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

// Defined here because the header only declares LiveLocationMapView, and unique_ptr needs the
// complete type to delete the map.
LocationViewerScreen::~LocationViewerScreen() = default;

platform::Task<void> openLocationViewer(LocationInfo location, std::string conversationId, std::string messageId) {
  PushOptions o;
  o.fullscreenDialog = true;
  auto push = pushAppPage(appNavigator(),
                          AppPage{std::string(LocationViewerScreen::kPageType),
                                  LocationViewerScreen::argFor(location, conversationId, messageId)},
                          o);
  co_await std::move(push);
}

}  // namespace vantrel
