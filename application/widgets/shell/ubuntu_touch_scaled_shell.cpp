/*
 * Gives its one child the full width but, while scaling is on, a height that may differ from the
 * shell's own. The height chosen at one allocation is kept and fed into the next choice, and
 * drawing paints the background before the child.
 */
#include "application/widgets/shell/ubuntu_touch_scaled_shell.h"

#include <glib.h>

#include <cmath>

#include "application/core/shell/ubuntu_touch_ui_scale.h"

namespace vantrel {

UbuntuTouchScaledShell::UbuntuTouchScaledShell(Gtk::Widget& child) {
  set_name("UbuntuTouchScaledShell");
  set_has_window(false);
  add(child);
}

void UbuntuTouchScaledShell::on_size_allocate(Gtk::Allocation& allocation) {
  // This override does not call the base class, so it must store the allocation and allocate the
  // child itself.
  set_allocation(allocation);
  factor_ = resolveUbuntuTouchUiScale(allocation.get_width(), allocation.get_height());
  Gtk::Allocation inner = allocation;
  if (factor_ > 1.01) {
    const double h = stabilizeUbuntuTouchViewportHeight(keptHeight_, allocation.get_height());
    keptHeight_ = h;
    inner.set_height(static_cast<int>(std::lround(h)));
    // GTK 3 draws a widget tree only at the window's own scale.
    if (!reported_ && get_scale_factor() < factor_) {
      reported_ = true;
      g_message("UbuntuTouchScaledShell: scale %.0f asked for, the window draws at %d", factor_, get_scale_factor());
    }
  }
  if (auto* child = get_child(); child && child->get_visible()) child->size_allocate(inner);
}

bool UbuntuTouchScaledShell::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (factor_ > 1.01) {
    // The strip below a held viewport shows the shell's background.
    cr->set_source_rgb(0x0B / 255.0, 0x10 / 255.0, 0x20 / 255.0);
    cr->paint();
  }
  // The child is drawn last, over the background.
  return Gtk::Bin::on_draw(cr);
}

}  // namespace vantrel
