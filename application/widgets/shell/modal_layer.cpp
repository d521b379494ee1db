#include "application/widgets/shell/modal_layer.h"

#include <glibmm/main.h>
#include <glibmm/regex.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "application/widgets/shell/app_overlay_host.h"

namespace vantrel {

namespace {
// The open layers, newest last; the list owns them until they close. Never destroyed: a layer
// still open when the process ends is not torn down after GTK.
std::vector<std::unique_ptr<ModalLayer>>& layers() {
  static auto* v = new std::vector<std::unique_ptr<ModalLayer>>();
  return *v;
}
}  // namespace

ModalLayer::ModalLayer(AppOverlayHost* host, Gtk::Widget* child, bool dismissible)
    : host_(host), child_(child), dismissible_(dismissible) {
  set_visible_window(true);
  set_can_focus(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
  add(*child);
  signal_button_press_event().connect([this](GdkEventButton* e) {
    Gtk::Allocation a = child_->get_allocation();
    bool inside = e->x >= a.get_x() && e->x < a.get_x() + a.get_width() && e->y >= a.get_y() &&
                  e->y < a.get_y() + a.get_height();
    if (!inside) tapBarrier();
    return true;
  });
  signal_key_press_event().connect([this](GdkEventKey* e) {
    if (e->keyval == GDK_KEY_Escape) {
      tapBarrier();
      return true;
    }
    return false;
  });
}

platform::Task<std::any> ModalLayer::open(AppOverlayHost* host, Gtk::Widget* child, const std::string& barrierClass,
                                          bool barrierDismissible) {
  auto* layer = layers().emplace_back(std::unique_ptr<ModalLayer>(new ModalLayer(host, child, barrierDismissible))).get();
  for (const auto& c : Glib::Regex::split_simple(" ", barrierClass))
    if (!c.empty()) layer->get_style_context()->add_class(c);
  auto task = layer->result_.task();
  if (host) {
    host->addLayer(*layer);
    layer->grab_focus();
  }
  return task;
}

void ModalLayer::tapBarrier() {
  if (dismissible_) close({});
}

void ModalLayer::close(std::any value) {
  if (closed_) return;
  closed_ = true;
  auto& open = layers();
  auto it = std::find_if(open.begin(), open.end(), [this](const auto& l) { return l.get() == this; });
  if (it == open.end()) return;  // every layer comes from open()
  std::shared_ptr<ModalLayer> self(std::move(*it));  // shared: a GLib slot is copied
  open.erase(it);
  if (host_) host_->removeLayer(*this);
  if (auto fn = std::move(onClosed_)) fn();
  result_.complete(std::move(value));
  // Closing runs inside the layer's own handlers (a tap, a key): it is freed on the next turn.
  Glib::signal_idle().connect_once([self]() mutable { self.reset(); });
}

void ModalLayer::closeTop(std::any value) {
  if (!layers().empty()) layers().back()->close(std::move(value));
}

ModalLayer* ModalLayer::top() { return layers().empty() ? nullptr : layers().back().get(); }
int ModalLayer::openCount() { return static_cast<int>(layers().size()); }

}  // namespace vantrel
