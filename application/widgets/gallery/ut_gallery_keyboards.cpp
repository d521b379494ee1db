#include "application/widgets/gallery/ut_gallery_keyboards.h"

#include <gtkmm/window.h>

#include "application/core/keyboard/vantrel_composer_bridge.h"

namespace vantrel {

void dismissOnScreenKeyboards(Gtk::Widget& context) {
  // The system keyboard goes with the focus (GTK 3 has no request of its own to hide it).
  if (auto* top = dynamic_cast<Gtk::Window*>(context.get_toplevel())) top->unset_focus();
  VantrelComposerBridge::dismissComposerKeyboards();
}

}  // namespace vantrel
