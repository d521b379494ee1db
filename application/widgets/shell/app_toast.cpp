#include "application/widgets/shell/app_toast.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "application/widgets/shell/app_toast_view.h"

namespace vantrel {

namespace {
AppToastView* gCurrent = nullptr;
}

AppToastView* AppToast::current() { return gCurrent; }

void AppToast::show(Gtk::Widget* context, const std::string& message, AppToastKind kind, bool preferTop) {
  // A context whose screen is gone shows nothing.
  if (context && !gtk_widget_is_toplevel(gtk_widget_get_toplevel(context->gobj()))) return;
  hide();
  auto* host = AppOverlayHost::of(context);
  if (!host) {
    // Outside any overlay: the window's own floating bar, with the plain text.
    auto* window = context ? dynamic_cast<Gtk::Window*>(context->get_toplevel()) : nullptr;
    if (window && window->get_realized()) {
      AppSnackBar::show(*window, message, kLifetimeMs);
    } else {
      g_message("AppToast: no Overlay/ScaffoldMessenger for: %s", message.c_str());
    }
    return;
  }
  auto* toast = AppToastView::create(message, kind, preferTop);
  // The close notice clears the field only while it still holds this toast.
  toast->setOnClose([toast] {
    if (gCurrent == toast) gCurrent = nullptr;
  });
  gCurrent = toast;
  toast->attach(host);
}

void AppToast::success(Gtk::Widget* c, const std::string& m, bool top) { show(c, m, AppToastKind::success, top); }
void AppToast::error(Gtk::Widget* c, const std::string& m, bool top) { show(c, m, AppToastKind::error, top); }
void AppToast::info(Gtk::Widget* c, const std::string& m, bool top) { show(c, m, AppToastKind::info, top); }

void AppToast::hide() {
  AppToastView* t = gCurrent;
  gCurrent = nullptr;
  if (t) t->remove();
}

}  // namespace vantrel
