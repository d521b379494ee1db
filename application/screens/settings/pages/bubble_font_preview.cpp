/*
 * Shows two sample bubbles whose text is rewritten as Pango markup on each call of show. The
 * labels stay empty until the first call, so the owner has to call it after construction. The
 * plain sample texts are kept, because each call wraps them anew in the chosen size and weight.
 */
#include "application/screens/settings/pages/bubble_font_preview.h"

#include <glibmm/markup.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {
void installPreviewStyles() {
  installStyleSheetOnce(R"css(
    .bubble-preview { background-color: #F3F2F8; border-radius: 16px; padding: 12px; }
    .bubble-preview-in { background-color: #E9E9EB; color: #1C1C1E; border-radius: 18px 18px 18px 4px; padding: 8px 12px; }
    .bubble-preview-out { background-color: #2C6BED; color: #FFFFFF; border-radius: 18px 18px 4px 18px; padding: 8px 12px; }
  )css");
}
}  // namespace

BubbleFontPreview::BubbleFontPreview(const std::string& incoming, const std::string& outgoing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), incomingText_(incoming), outgoingText_(outgoing) {
  installPreviewStyles();
  get_style_context()->add_class("bubble-preview");
  for (auto* l : {&incoming_, &outgoing_}) {
    l->set_line_wrap(true);
    l->set_max_width_chars(28);  // about 280 px
    l->set_xalign(0);
  }
  incoming_.get_style_context()->add_class("bubble-preview-in");
  incoming_.set_halign(Gtk::ALIGN_START);
  outgoing_.get_style_context()->add_class("bubble-preview-out");
  outgoing_.set_halign(Gtk::ALIGN_END);
  pack_start(incoming_, Gtk::PACK_SHRINK);
  pack_start(outgoing_, Gtk::PACK_SHRINK);
}

void BubbleFontPreview::show(double size, int weight) {
  size_ = size;
  weight_ = weight;
  // Written by hand: the C locale's decimal point, whatever the process locale.
  const long tenths = std::lround(size * 10);
  const std::string px = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "px";
  const std::string span =
      "<span font_desc='" + px + "' weight='" + std::to_string(weight) + "' line_height='1.2'>";
  // The sample text is escaped because set_markup would read a "&" or "<" in it as markup. Both
  // bubbles share one opening tag and so cannot differ in size or weight.
  incoming_.set_markup(span + Glib::Markup::escape_text(incomingText_) + "</span>");
  outgoing_.set_markup(span + Glib::Markup::escape_text(outgoingText_) + "</span>");
}

}  // namespace vantrel
