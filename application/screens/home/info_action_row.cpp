#include "application/screens/home/info_action_row.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>

namespace vantrel {

namespace {

Gtk::Button* buildRow(const char* icon, const std::string& title, const std::string& subtitle, Gtk::Widget* trailing,
                      bool destructive, Gtk::Label** subtitleLabel) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("app-sheet-row");
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  line->set_margin_top(6);
  line->set_margin_bottom(6);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  if (destructive) image->get_style_context()->add_class("destructive-ink");
  line->pack_start(*image, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* t = Gtk::make_managed<Gtk::Label>();
  t->set_xalign(0);
  if (destructive)
    t->set_markup("<span foreground=\"#E35D6A\">" + Glib::Markup::escape_text(title) + "</span>");
  else
    t->set_text(title);
  texts->pack_start(*t, Gtk::PACK_SHRINK);
  if (!subtitle.empty()) {
    auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
    s->set_xalign(0);
    s->set_line_wrap(true);
    s->set_max_width_chars(48);
    s->get_style_context()->add_class("dim-label");
    texts->pack_start(*s, Gtk::PACK_SHRINK);
    if (subtitleLabel) *subtitleLabel = s;
  }
  line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  if (trailing) {
    trailing->set_valign(Gtk::ALIGN_CENTER);
    line->pack_end(*trailing, Gtk::PACK_SHRINK);
    // The switch takes the tap; the row itself does nothing else.
    if (auto* sw = dynamic_cast<Gtk::Switch*>(trailing))
      button->signal_clicked().connect([sw] {
        if (sw->get_sensitive()) sw->set_active(!sw->get_active());
      });
  }
  button->add(*line);
  return button;
}

}  // namespace

Gtk::Button* infoActionRow(const char* icon, const std::string& title, const std::string& subtitle,
                           Gtk::Widget* trailing, bool destructive) {
  return buildRow(icon, title, subtitle, trailing, destructive, nullptr);
}

Gtk::Button* infoActionRowWithSubtitle(const char* icon, const std::string& title, const std::string& subtitle,
                                       Gtk::Label*& subtitleLabel, bool destructive) {
  subtitleLabel = nullptr;
  return buildRow(icon, title, subtitle.empty() ? " " : subtitle, nullptr, destructive, &subtitleLabel);
}

}  // namespace vantrel
