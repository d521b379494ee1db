#include "application/widgets/shell/app_overlay_host.h"

#include "engine/inner_repaint.h"

namespace vantrel {

AppOverlayHost* AppOverlayHost::root_ = nullptr;

AppOverlayHost::AppOverlayHost() {
  if (!root_) root_ = this;
  // Its layers are siblings of the page: a repaint inside the page alone starts below it.
  engine::markPlainLayout(GTK_WIDGET(gobj()));
}

AppOverlayHost::~AppOverlayHost() {
  if (root_ == this) root_ = nullptr;
}

AppOverlayHost* AppOverlayHost::of(Gtk::Widget* context) {
  for (Gtk::Widget* w = context; w; w = w->get_parent())
    if (auto* host = dynamic_cast<AppOverlayHost*>(w)) return host;
  return root_;
}

void AppOverlayHost::addLayer(Gtk::Widget& layer) {
  add_overlay(layer);
  layer.show_all();
}

void AppOverlayHost::removeLayer(Gtk::Widget& layer) {
  if (layer.get_parent() == this) Gtk::Container::remove(layer);
}

}  // namespace vantrel
