#include "application/screens/settings/kit/settings_section.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/separator.h>

#include <string>
#include <gtkmm/stylecontext.h>

#include "application/widgets/kit/settings_style.h"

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

SettingsSurface::SettingsSurface(Gtk::Widget& child, SettingsInsets padding, SettingsInsets margin, int radius)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installSettingsStyles();
  get_style_context()->add_class("settings-surface");
  if (radius != 24) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".settings-surface { border-radius: " + std::to_string(radius) + "px; }");
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  set_margin_top(margin.top);
  set_margin_end(margin.end);
  set_margin_bottom(margin.bottom);
  set_margin_start(margin.start);
  child.set_margin_top(padding.top);
  child.set_margin_end(padding.end);
  child.set_margin_bottom(padding.bottom);
  child.set_margin_start(padding.start);
  pack_start(child, Gtk::PACK_EXPAND_WIDGET);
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
