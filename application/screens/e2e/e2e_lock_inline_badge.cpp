/*
 * Sets up a lock icon completely in its constructor, from icon name and spacing to tooltip and
 * colour, with nothing to update later.
 */
#include "application/screens/e2e/e2e_lock_inline_badge.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace vantrel {

std::string E2eLockInlineBadge::tooltip(bool hungarian) {
  return hungarian ? "Végponttól végpontig titkosított" : "End-to-end encrypted";
}

E2eLockInlineBadge::E2eLockInlineBadge(const std::string& tooltipText) {
  set_name("E2eLockInlineBadge");
  set_from_icon_name("channel-secure-symbolic", Gtk::ICON_SIZE_MENU);
  set_pixel_size(kIconSize);
  set_margin_start(kGap);
  set_valign(Gtk::ALIGN_CENTER);
  set_tooltip_text(tooltipText);
  // A symbolic icon takes the widget's colour.
  auto css = Gtk::CssProvider::create();
  css->load_from_data("image { color: #2E7D32; }");
  // Added to this widget's own style context, so the rule colours this badge and leaves other
  // images alone.
  get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace vantrel
