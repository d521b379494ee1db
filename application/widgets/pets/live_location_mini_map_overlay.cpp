/*
 * Shows, resizes and tears down the compact map above a chat according to the shared mini map
 * state. update does the deciding: it reads that state, the chat and the conversation on screen,
 * then builds, keeps or drops the map and sets the height. State changes, chat changes, mapping
 * and a new window height all lead to it. A drag of the handle only writes a new height share to
 * the notifier, and the listener on that state brings it back to update.
 */
#include "application/widgets/pets/live_location_mini_map_overlay.h"

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <cmath>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_visibility.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/pets/live_location_map_view.h"

namespace vantrel {

namespace {

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .live-mini-map { background-color: #FFFFFF; border-bottom-left-radius: 18px; border-bottom-right-radius: 18px;
                     box-shadow: 0 3px 8px rgba(0,0,0,0.25); }
  )css");
}

}  // namespace

LiveMiniMapResizeHandle::LiveMiniMapResizeHandle(std::string label, std::function<void(double)> onDrag)
    : onDrag_(std::move(onDrag)) {
  set_size_request(-1, kHeight);
  set_tooltip_text(label);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  if (auto* a = get_accessible().get()) {
    atk_object_set_role(a->gobj(), ATK_ROLE_SLIDER);
    atk_object_set_name(a->gobj(), label.c_str());
  }
}

bool LiveMiniMapResizeHandle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  cr->rectangle(0, 0, w, h);
  cr->set_source_rgba(0xE5 / 255.0, 0x39 / 255.0, 0x35 / 255.0, 0.06);
  cr->fill();
  // The grab bar, 42 x 4, fully rounded.
  const double x = (w - 42) / 2, y = (h - 4) / 2;
  cr->begin_new_sub_path();
  // The end caps have radius 2 and centres at x + 2 and x + 40, so the bar spans exactly 42
  // pixels.
  cr->arc(x + 2, y + 2, 2, M_PI / 2, 3 * M_PI / 2);
  cr->arc(x + 40, y + 2, 2, -M_PI / 2, M_PI / 2);
  cr->close_path();
  cr->set_source_rgba(0xE5 / 255.0, 0x39 / 255.0, 0x35 / 255.0, 0.45);
  cr->fill();
  return true;
}

bool LiveMiniMapResizeHandle::on_button_press_event(GdkEventButton* e) {
  if (e->button != 1) return false;
  // Root coordinates, because the handle moves with the edge it drags, and positions relative to
  // itself would shift under the pointer.
  lastY_ = e->y_root;
  return true;
}

// Reports steps, not the distance from the press: pressed at 300, moves to 312 and 315 yield 12
// and then 3. Motion without an earlier press is left unhandled.
bool LiveMiniMapResizeHandle::on_motion_notify_event(GdkEventMotion* e) {
  if (!lastY_) return false;
  const double dy = e->y_root - *lastY_;
  lastY_ = e->y_root;
  if (onDrag_ && dy != 0) onDrag_(dy);
  return true;
}

bool LiveMiniMapResizeHandle::on_button_release_event(GdkEventButton* e) {
  if (e->button != 1) return false;
  lastY_.reset();
  return true;
}

LiveLocationMiniMapOverlay::LiveLocationMiniMapOverlay(platform::state::ProviderContainer& container,
                                                       std::string conversationId, bool hungarian,
                                                       OpenViewer openViewer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      scope_(container),
      conversationId_(std::move(conversationId)),
      openViewer_(std::move(openViewer)),
      handle_(hungarian ? "Kis térkép átméretezése" : "Resize mini map", [this](double dy) { resizeBy(dy, windowHeight()); }) {
  set_name("LiveLocationMiniMapOverlay");
  ensureStyles();
  get_style_context()->add_class("live-mini-map");
  // As tall as its height share, whatever the map inside would take.
  set_vexpand(false);
  set_valign(Gtk::ALIGN_START);
  pack_end(handle_, Gtk::PACK_SHRINK);
  handle_.show();
  set_no_show_all(true);
  // The height follows the window's: worked out again after the window changed its height.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    // The overlay may have moved to another window, so the old window's signal is dropped first.
    windowResized_.disconnect();
    auto* top = get_toplevel();
    if (!top || !top->get_is_toplevel()) return;
    windowResized_ = top->signal_size_allocate().connect([this](Gtk::Allocation& a) {
      if (a.get_height() == windowHeight_) return;
      windowHeight_ = a.get_height();
      // Put off until the allocation is over, since update requests a new size. The token tells
      // the idle call whether the overlay still exists by then.
      Glib::signal_idle().connect_once([this, alive = std::weak_ptr<void>(lifetime_.token())] {
        if (!alive.expired()) update();
      });
    });
  });
  scope_.listen(liveLocationMiniMapProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(chatProvider(conversationId_), [this](const auto*, const auto&) { update(); });
  update();
}

LiveLocationMiniMapOverlay::~LiveLocationMiniMapOverlay() {
  // Makes a late update return before it touches members that are being torn down.
  closing_ = true;
  windowResized_.disconnect();
}

void LiveLocationMiniMapOverlay::on_map() {
  Gtk::Box::on_map();
  update();
}

int LiveLocationMiniMapOverlay::windowHeight() const {
  auto* top = const_cast<LiveLocationMiniMapOverlay*>(this)->get_toplevel();
  return top && top->get_is_toplevel() ? top->get_allocated_height() : 0;
}

// Turns pixels into a share of the window: 40 pixels in a window 800 high add 0.05. A height of
// zero, which windowHeight gives outside a window, is ignored, as it cannot be divided by.
void LiveLocationMiniMapOverlay::resizeBy(double dy, double height) {
  if (height <= 0) return;
  auto& notifier = platform::state::notifierOf(scope_.container(), liveLocationMiniMapProvider);
  notifier.setHeightFraction(notifier.state().heightFraction + dy / height);
}

void LiveLocationMiniMapOverlay::update() {
  if (closing_) return;
  const LiveLocationMiniMapState& s = scope_.read(liveLocationMiniMapProvider);
  // A share counts as running only if its message is loaded, has a location and that location is
  // still live; anything missing leaves this false.
  bool running = false;
  if (s.messageId) {
    const ChatState& chat = scope_.read(chatProvider(conversationId_));
    if (const auto i = chat.messages.indexOf(*s.messageId)) {
      const Message& m = chat.messages[*i];
      running = m.location && m.location->isLiveActive();
    }
  }
  // Only the chat on screen that holds the share shows it.
  std::optional<std::string> onScreen = ChatVisibility::openConversationId();
  if (onScreen != conversationId_) onScreen.reset();
  if (s.conversationId != conversationId_) onScreen.reset();
  const auto decision = liveMiniMapShow(s, onScreen, running);
  if (decision != LiveMiniMapShow::panel) {
    hide();
    if (map_) {
      remove(*map_);
      map_.reset();
      mapMessageId_.clear();
    }
    if (decision == LiveMiniMapShow::closeItself) {
      // After this frame: the share has ended, expired or left the loaded messages.
      Glib::signal_idle().connect_once([this, alive = std::weak_ptr<void>(lifetime_.token())] {
        if (alive.expired()) return;
        platform::state::notifierOf(scope_.container(), liveLocationMiniMapProvider).close();
      });
    }
    return;
  }
  // Rebuilt only for a different message. New positions of the same share reach the existing view
  // through its own listener, so the user's zoom and pan survive them.
  if (!map_ || mapMessageId_ != *s.messageId) {
    if (map_) remove(*map_);
    mapMessageId_ = *s.messageId;
    // Relies on a panel decision meaning that the state holds a message, a snapshot and a
    // conversation.
    const LocationInfo snapshot = *s.locationSnapshot;
    const std::string conv = *s.conversationId, id = *s.messageId;
    map_ = std::make_unique<LiveLocationMapView>(
        scope_.container(),
        LiveLocationMapView::Inputs{
            .location = snapshot,
            .conversationId = conv,
            .messageId = id,
            .chrome = LiveLocationMapChrome::compact,
            .onClose = [this] { platform::state::notifierOf(scope_.container(), liveLocationMiniMapProvider).close(); },
            .onMapTap =
                [this, snapshot, conv, id] {
                  if (openViewer_) openViewer_(snapshot, conv, id);
                },
        });
    pack_start(*map_, Gtk::PACK_EXPAND_WIDGET);
    map_->show();
  }
  const int h = windowHeight();
  // In a window 800 high, a share of 0.3 makes the whole strip, handle included, 240 high; 160
  // applies while no window height is known.
  set_size_request(-1, h > 0 ? static_cast<int>(std::lround(h * s.heightFraction)) : 160);
  show();
}

}  // namespace vantrel
