#pragma once
// The mini map strip at the top of a chat: the shared map of the live share the mini map holds
// (compact form) with a resize handle under it, as tall as the window times the stored height
// share. It shows only in the chat of that share, while the share runs; when the share has ended
// or left the loaded messages it closes the mini map. A tap on the map opens the full viewer.
#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <sigc++/connection.h>

#include "application/core/pets/live_location_mini_map.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class BubbleImageStore;
class LiveLocationMapView;

// The strip that resizes the mini map: vertical drags by their step in pixels.
class LiveMiniMapResizeHandle : public Gtk::DrawingArea {
 public:
  static constexpr int kHeight = 22;
  LiveMiniMapResizeHandle(std::string label, std::function<void(double)> onDrag);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  std::function<void(double)> onDrag_;
  std::optional<double> lastY_;
};

class LiveLocationMiniMapOverlay : public Gtk::Box {
 public:
  using OpenViewer = std::function<void(const LocationInfo&, const std::string& conversationId, const std::string& messageId)>;
  LiveLocationMiniMapOverlay(platform::state::ProviderContainer& container, std::string conversationId, bool hungarian,
                             OpenViewer openViewer);
  ~LiveLocationMiniMapOverlay() override;

  bool shown() const { return get_visible(); }
  LiveLocationMapView* mapView() const { return map_.get(); }
  LiveMiniMapResizeHandle& handle() { return handle_; }
  // A drag of the handle by `dy` pixels against a window `windowHeight` high.
  void resizeBy(double dy, double windowHeight);
  // Worked out again (what the overlay decides on each build).
  void update();

 protected:
  void on_map() override;

 private:
  int windowHeight() const;

  platform::state::WatchScope scope_;
  std::string conversationId_;
  OpenViewer openViewer_;
  std::unique_ptr<LiveLocationMapView> map_;
  std::string mapMessageId_;
  LiveMiniMapResizeHandle handle_;
  bool closing_ = false;
  sigc::connection windowResized_;
  int windowHeight_ = 0;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
