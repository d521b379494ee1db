#pragma once
// The full-screen map of one shared location message (page type "LocationViewerScreen"): its
// whole body is the shared map in its full form; the map's close control leaves the page.
#include <memory>
#include <string>
#include <string_view>

#include <gtkmm/box.h>

#include "application/core/shell/app_page.h"
#include "application/models/chat/location_info.h"
#include "platform/async/task.h"

namespace vantrel {

class LiveLocationMapView;

class LocationViewerScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "LocationViewerScreen";
  explicit LocationViewerScreen(const AppPage& page);
  ~LocationViewerScreen() override;
  LiveLocationMapView& mapView() { return *map_; }

  // The page's argument for a location of a message.
  static std::string argFor(const LocationInfo& location, const std::string& conversationId, const std::string& messageId);

 private:
  std::unique_ptr<LiveLocationMapView> map_;
};

// Pushes the viewer as a full-screen dialog page; completes when it closes.
platform::Task<void> openLocationViewer(LocationInfo location, std::string conversationId, std::string messageId);

}  // namespace vantrel
