/*
 * Decides whether an admin page may build itself: a user whose role is "admin" passes and the page
 * stays untouched, while anyone else, a missing user included, gets the dash page built and shown
 * here.
 */
#include "application/screens/admin/admin_page_gate.h"

#include <gtkmm/label.h>

#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/shell/desktop_back.h"

namespace vantrel {

bool showAdminDashUnlessAdmin(Gtk::Box& page, const std::optional<AppUser>& me, const std::string& title,
                              std::unique_ptr<DesktopBack>& back) {
  if (me && me->role == "admin") return false;
  page.pack_start(*Gtk::make_managed<SettingsPageScaffold>(title, *Gtk::make_managed<Gtk::Label>("\u2014")),
                  Gtk::PACK_EXPAND_WIDGET);
  back = std::make_unique<DesktopBack>(page);
  page.show_all();
  return true;
}

}  // namespace vantrel
