#include "application/widgets/composer/composer_format_toolbar.h"

#include <gtkmm/image.h>

#include "application/l10n/app_localizations.h"

namespace vantrel {

ComposerFormatToolbar::ComposerFormatToolbar(std::function<void(ChatFormatKind)> onFormat, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), compact_(compact) {
  get_style_context()->add_class("composer-format-toolbar");
  set_margin_start(8);
  set_margin_end(8);
  set_margin_top(4);
  set_margin_bottom(4);
  const auto& t = AppLocalizations::of();
  struct Chip {
    ChatFormatKind kind;
    const char* icon;
    std::string label;
  };
  const std::array<Chip, 4> chips{{
      {ChatFormatKind::bold, "format-text-bold-symbolic", t.pick("Bold", "Félkövér")},
      {ChatFormatKind::italic, "format-text-italic-symbolic", t.pick("Italic", "Dőlt")},
      {ChatFormatKind::strike, "format-text-strikethrough-symbolic", t.pick("Strikethrough", "Áthúzott")},
      {ChatFormatKind::mono, "utilities-terminal-symbolic", "Monospace"},
  }};
  for (const auto& c : chips) {
    Gtk::Button& b = chips_[static_cast<int>(c.kind)];
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(c.icon, Gtk::ICON_SIZE_BUTTON);
    b.set_image(*icon);
    if (compact) {
      b.set_tooltip_text(c.label);
      b.set_size_request(40, 40);
    } else {
      b.set_label(c.label);
      b.set_always_show_image(true);
    }
    b.set_can_focus(false);
    b.get_style_context()->add_class("composer-format-chip");
    b.signal_clicked().connect([onFormat, kind = c.kind] { onFormat(kind); });
    pack_start(b, Gtk::PACK_SHRINK);
  }
  show_all();
}

}  // namespace vantrel
