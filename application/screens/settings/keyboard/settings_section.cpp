#include "application/screens/settings/keyboard/settings_section.h"

#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "application/screens/settings/keyboard/settings_style.h"

namespace vantrel {

SettingsCard::SettingsCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installSettingsStyles();
  get_style_context()->add_class("settings-card");
}

void SettingsCard::addRow(Gtk::Widget& row) { pack_start(row, Gtk::PACK_SHRINK); }

void SettingsCard::addDivider() {
  auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
  pack_start(*divider, Gtk::PACK_SHRINK);
}

SettingsSection::SettingsSection(const std::string& title, Gtk::Widget& child)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), caption_(title) {
  installSettingsStyles();
  caption_.get_style_context()->add_class("settings-section-title");
  caption_.set_xalign(0);
  caption_.set_margin_start(6);
  caption_.set_margin_bottom(10);
  pack_start(caption_, Gtk::PACK_SHRINK);
  pack_start(child, Gtk::PACK_SHRINK);
}

}  // namespace vantrel
