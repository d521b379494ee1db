/*
 * Draws registered widgets' bubbles on a drawing area that fills the overlay host. of() finds or
 * makes the host's one layer through a map shared by all hosts, lift() and drop() edit that
 * layer's list, and each draw runs the painters in list order. Sources are kept as plain pointers,
 * so a widget must be dropped before it is destroyed.
 */
#include "application/widgets/bubbles/bubble_lift_layer.h"

#include <algorithm>
#include <map>

#include "application/widgets/shell/app_overlay_host.h"

namespace vantrel {

namespace {
std::map<AppOverlayHost*, BubbleLiftLayer*>& layers() {
  // Allocated once and not deleted, so a layer destroyed while the process exits still finds the
  // map.
  static auto* m = new std::map<AppOverlayHost*, BubbleLiftLayer*>();
  return *m;
}
}  // namespace

BubbleLiftLayer::BubbleLiftLayer(AppOverlayHost& host) : host_(host) {
  set_has_window(false);
  set_can_focus(false);
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
}

BubbleLiftLayer::~BubbleLiftLayer() {
  // Without this of() would go on returning the dead layer for its host.
  auto& all = layers();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->second == this) {
      all.erase(it);
      break;
    }
}

BubbleLiftLayer* BubbleLiftLayer::of(Gtk::Widget& context, bool create) {
  // Only a host the widget is inside: the lifted copy is placed by its position in that window.
  AppOverlayHost* host = nullptr;
  // The walk starts at the parent and stops at the nearest host, so a context that is itself a
  // host does not match itself.
  for (Gtk::Widget* w = context.get_parent(); w && !host; w = w->get_parent()) host = dynamic_cast<AppOverlayHost*>(w);
  if (!host) return nullptr;
  auto& all = layers();
  if (auto it = all.find(host); it != all.end()) return it->second;
  if (!create) return nullptr;
  auto* layer = Gtk::make_managed<BubbleLiftLayer>(*host);
  all[host] = layer;
  host->addLayer(*layer);
  // Pass-through is a property of an overlay's child, so it is set once the layer has been added.
  host->set_overlay_pass_through(*layer, true);
  return layer;
}

void BubbleLiftLayer::lift(Gtk::Widget& source, Painter paint) {
  // Lifting a source again swaps its painter but keeps its place in the drawing order.
  auto it = std::find_if(lifted_.begin(), lifted_.end(), [&](const Entry& e) { return e.source == &source; });
  if (it != lifted_.end())
    it->paint = std::move(paint);
  else
    lifted_.push_back({&source, std::move(paint)});
  queue_draw();
}

void BubbleLiftLayer::drop(Gtk::Widget& source) {
  std::erase_if(lifted_, [&](const Entry& e) { return e.source == &source; });
  queue_draw();
}

void BubbleLiftLayer::dropEverywhere(Gtk::Widget& source) {
  // The check spares a redraw on layers that do not hold the source.
  for (auto& [host, layer] : layers())
    if (layer->lifted(source)) layer->drop(source);
}

bool BubbleLiftLayer::lifted(const Gtk::Widget& source) const {
  return std::any_of(lifted_.begin(), lifted_.end(), [&](const Entry& e) { return e.source == &source; });
}

bool BubbleLiftLayer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Nothing to place on a layer without size.
  if (get_allocated_width() <= 1 || get_allocated_height() <= 1) return false;
  for (const auto& e : lifted_) {
    int x = 0, y = 0;
    // A source that is unmapped or shares no toplevel with the layer is skipped for this frame but
    // stays listed, so it shows again once it can be placed. Otherwise x and y are where its top
    // left corner falls on the layer.
    if (!e.source->get_mapped() || !e.source->translate_coordinates(*this, 0, 0, x, y)) continue;
    cr->save();
    cr->translate(x, y);
    e.paint(cr->cobj());
    cr->restore();
  }
  return false;
}

}  // namespace vantrel
