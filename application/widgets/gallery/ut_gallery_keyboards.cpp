#include "application/widgets/gallery/ut_gallery_keyboards.h"

#include <gtkmm/window.h>

namespace vantrel {

void dismissOnScreenKeyboards(Gtk::Widget& context) {
  if (auto* top = dynamic_cast<Gtk::Window*>(context.get_toplevel())) top->unset_focus();
}

}  // namespace vantrel
