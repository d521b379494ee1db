#include "application/widgets/shell/modal_layer.h"

#include <glibmm/main.h>
#include <glibmm/regex.h>

#include <algorithm>
#include <vector>

#include "application/widgets/shell/app_overlay_host.h"

namespace vantrel {

namespace {
std::vector<ModalLayer*>& layers() {
  static std::vector<ModalLayer*> v;
  return v;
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
  auto* layer = new ModalLayer(host, child, barrierDismissible);
  for (const auto& c : Glib::Regex::split_simple(" ", barrierClass))
    if (!c.empty()) layer->get_style_context()->add_class(c);
  auto task = layer->result_.task();
  layers().push_back(layer);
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
  std::erase(layers(), this);
  if (host_) host_->removeLayer(*this);
  result_.complete(std::move(value));
  Glib::signal_idle().connect_once([this] { delete this; });
}

void ModalLayer::closeTop(std::any value) {
  if (!layers().empty()) layers().back()->close(std::move(value));
}

ModalLayer* ModalLayer::top() { return layers().empty() ? nullptr : layers().back(); }
int ModalLayer::openCount() { return static_cast<int>(layers().size()); }

}  // namespace vantrel
