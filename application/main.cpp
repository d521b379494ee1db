// Entry of the application library, called by the engine once its view is realised.

#include <gtkmm.h>

#include <string>
#include <vector>

#include "engine/app_host.h"

namespace {

bool isWatcher(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--notify-watcher") return true;
  return false;
}

// Shown until the application shell takes over the view.
Gtk::Widget* buildPlaceholderPage() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_name("vantrel-placeholder");
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->set_markup("<span size='xx-large' weight='bold'>Vantrel</span>");
  auto* version = Gtk::make_managed<Gtk::Label>(std::string("Version ") + VANTREL_VERSION);
  version->get_style_context()->add_class("dim-label");
  box->pack_start(*title, Gtk::PACK_SHRINK);
  box->pack_start(*version, Gtk::PACK_SHRINK);
  box->show_all();
  return box;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int vantrel_app_main(engine::AppHost* host) {
  if (!host) return 1;
  // GTK is already running in the runner; gtkmm only needs its wrappers registered.
  Gtk::Main::init_gtkmm_internals();
  if (isWatcher(host->entryArguments())) return 0;
  Gtk::Container* surface = Glib::wrap(host->surface());
  surface->add(*buildPlaceholderPage());
  return 0;
}
