#pragma once
// The interactive map of one shared location, static or live. It follows the message as the
// chat receives new positions (the camera stays on the shared point until the user moves the
// map), shows the viewer's own position (a blue dot with its accuracy circle), and switches
// between the street map and satellite imagery. `full` fills the location viewer page, with
// centring controls and an info card; `compact` fills the chat's mini map.
//
// Drawn by the app's one map (MapView): plain map tiles (never the server's credentials) from
// the two tile services the settings name, through the disk tile cache; whole zoom levels from
// the buttons, 3 to 19; satellite imagery above zoom 18 enlarges the zoom-18 tiles.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

#include "application/core/pets/location_map.h"
#include "application/core/pets/map_projection.h"
#include "application/models/chat/location_info.h"
#include "application/widgets/bubbles/bubble_layout.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class MapView;
struct PositionFix;

enum class LiveLocationMapChrome { compact, full };

class LiveLocationMapView : public Gtk::Overlay {
 public:
  static constexpr int kMinZoom = 3, kMaxZoom = 19, kInitialZoom = 15;
  struct Inputs {
    LocationInfo location;  // as the opener saw it: used while the message is not in the chat
    std::string conversationId, messageId;
    LiveLocationMapChrome chrome = LiveLocationMapChrome::full;
    std::function<void()> onClose;
    std::function<void()> onMapTap;  // none: a tap does nothing
  };
  LiveLocationMapView(platform::state::ProviderContainer& container, Inputs inputs);
  ~LiveLocationMapView() override;

  // The point the pin marks (none: "Location unavailable" instead of the map).
  std::optional<MapLatLng> sharedPoint() const { return shared_; }
  MapLatLng center() const;
  int zoom() const;
  bool following() const { return follow_; }
  bool satellite() const { return satellite_; }
  std::optional<MapLatLng> myPosition() const { return myPosition_; }
  bool blueDotShown() const;
  bool accuracyCircleShown() const;
  // The tiles the last paint asked for.
  const std::vector<BubbleImageRequest>& tileRequests() const;
  bool tilesLoaded() const;
  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& styleButton() { return style_; }
  Gtk::Button& centerOnMeButton() { return onMe_; }
  std::vector<std::string> infoLines() const;
  // A user's gestures: a pan by pixels, a zoom step, a tap.
  void panBy(double dx, double dy);
  void zoomBy(int steps);
  void tap();
  // An own position as the device reports it.
  void applyOwnFix(const PositionFix& fix);

 private:
  void resolve();
  void refresh();
  void moveCamera(MapLatLng to, int zoom);
  platform::Task<void> watchOwnPosition();
  bool mine() const;
  bool ownActiveShare() const;
  void applyLayer();
  void paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v);

  platform::state::WatchScope scope_;
  Inputs in_;
  bool full_;
  // The message as the chat holds it now.
  LocationInfo location_;
  std::optional<std::string> senderId_;
  bool liveActive_ = false;
  std::optional<MapLatLng> shared_;
  std::optional<MapLatLng> lastFollowed_;
  bool satellite_ = false, follow_ = true;
  std::optional<MapLatLng> myPosition_;
  std::optional<double> myAccuracy_;
  mutable std::vector<BubbleImageRequest> requests_;
  std::unique_ptr<MapView> map_;
  Gtk::Box controls_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button close_, style_, onMe_, onShared_, both_;
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label cardTitle_, cardPoint_, cardAccuracy_, cardDot_;
  Gtk::Label unavailable_;
  platform::Subscription ownFixes_;
  platform::TaskScope tasks_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
