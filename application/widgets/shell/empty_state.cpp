/*
 * Builds a centred column once, in the constructor: an overlay with the emblem, the icon and an
 * optional badge, then the title and an optional message. The child widgets are managed, so their
 * containers own them, and nothing is kept to change the texts later. Emblem paints its discs by
 * hand and asks the theme for its inner colour.
 */
#include "application/widgets/shell/empty_state.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "application/widgets/kit/app_theme.h"

namespace vantrel {

namespace {

// The 120 px emblem: a faint violet-to-blue disc holding a 78 px white disc.
class Emblem : public Gtk::DrawingArea {
 public:
  Emblem() { set_size_request(120, 120); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double c = 60;
    auto g = Cairo::LinearGradient::create(0, 0, 120, 120);
    g->add_color_stop_rgba(0, 0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.16);
    g->add_color_stop_rgba(1, 0x6F / 255.0, 0xB1 / 255.0, 0xF0 / 255.0, 0.14);
    cr->arc(c, c, 60, 0, 2 * M_PI);
    cr->set_source(g);
    cr->fill();
    // Six discs with radii 45 down to 40, centred 4 px lower, overlap: the middle gets all six
    // layers, about 0.14 alpha together (1 - 0.975^6), and the rim only one, which fades the edge.
    for (int i = 6; i > 0; --i) {  // soft violet shadow
      cr->arc(c, c + 4, 39 + i, 0, 2 * M_PI);
      cr->set_source_rgba(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.025);
      cr->fill();
    }
    cr->arc(c, c, 39, 0, 2 * M_PI);
    // Read on each draw, so a redraw picks up the colours applied by then.
    Gdk::RGBA surface(AppTheme::applied().colours().surface);
    cr->set_source_rgb(surface.get_red(), surface.get_green(), surface.get_blue());
    cr->fill();
    return false;
  }
};

}  // namespace

EmptyState::EmptyState(const std::string& iconName, const std::string& title, const std::string& message,
                       const std::string& badgeIconName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("empty-state");
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  set_margin_start(28);
  set_margin_end(28);
  set_margin_top(48);
  set_margin_bottom(48);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->set_halign(Gtk::ALIGN_CENTER);
  // The main child sets the overlay's size; the icon and badge are laid over it and add none.
  overlay->add(*Gtk::make_managed<Emblem>());
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_DIALOG);
  icon->set_pixel_size(38);
  icon->get_style_context()->add_class("empty-state-icon");
  overlay->add_overlay(*icon);
  if (!badgeIconName.empty()) {
    auto* badge = Gtk::make_managed<Gtk::Image>();
    badge->set_from_icon_name(badgeIconName, Gtk::ICON_SIZE_MENU);
    badge->set_pixel_size(14);
    badge->get_style_context()->add_class("empty-state-badge");
    badge->set_halign(Gtk::ALIGN_END);
    badge->set_valign(Gtk::ALIGN_END);
    // End alignment plus margins puts the badge's right edge at 120 - 14 = 106 and its bottom edge
    // at 120 - 16 = 104 on the emblem.
    badge->set_margin_end(14);
    badge->set_margin_bottom(16);
    overlay->add_overlay(*badge);
  }
  pack_start(*overlay, Gtk::PACK_SHRINK);
  auto* t = Gtk::make_managed<Gtk::Label>(title);
  t->get_style_context()->add_class("empty-state-title");
  t->set_margin_top(18);
  t->set_justify(Gtk::JUSTIFY_CENTER);
  pack_start(*t, Gtk::PACK_SHRINK);
  if (!message.empty()) {
    auto* m = Gtk::make_managed<Gtk::Label>(message);
    m->get_style_context()->add_class("empty-state-message");
    m->set_margin_top(6);
    m->set_line_wrap(true);
    m->set_justify(Gtk::JUSTIFY_CENTER);
    pack_start(*m, Gtk::PACK_SHRINK);
  }
}

}  // namespace vantrel
