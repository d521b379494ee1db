#pragma once
// The admin pages' gate: for anyone but an admin a page shows only its title over a dash and
// asks nothing of the server.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "application/models/social/app_user.h"

namespace vantrel {

class DesktopBack;

// True when `me` may not use admin pages: `page` then holds the dash page (with its desktop back
// in `back`) and its constructor stops there.
bool showAdminDashUnlessAdmin(Gtk::Box& page, const std::optional<AppUser>& me, const std::string& title,
                              std::unique_ptr<DesktopBack>& back);

}  // namespace vantrel
