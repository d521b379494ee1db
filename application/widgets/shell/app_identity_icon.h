#pragma once
// An identity's icon as a rounded square (corner radius 0.28 x size).
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <string>

#include "application/core/shell/app_identity.h"
#include "platform/async/task.h"

namespace vantrel {

// "assets/icon/x.png" resolved beside the assets folder of the running program.
std::string resolveAppAsset(const std::string& relative);
Glib::RefPtr<Gdk::Pixbuf> loadIdentityIcon(const AppIdentityOption& option, bool dark, int px);
// Decodes that icon on a worker and keeps it for loadIdentityIcon of the same file at this size
// or smaller: the splash's decode at start-up serves the sign-in screen, which shows the same icon.
platform::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeIdentityIconInBackground(const AppIdentityOption& option, bool dark,
                                                                          int px);
void drawRoundedIcon(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& icon, double x,
                     double y, double size);

class AppIdentityIcon : public Gtk::DrawingArea {
 public:
  AppIdentityIcon(const AppIdentityOption& option, double size, bool dark = false);
  void setOption(const AppIdentityOption& option);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double size_;
  bool dark_;
  Glib::RefPtr<Gdk::Pixbuf> icon_;
};

// The product's own icon, whatever identity the process runs under (the setup screen's mark).
class AppBrandBubbleIcon : public AppIdentityIcon {
 public:
  explicit AppBrandBubbleIcon(double size, bool dark = false) : AppIdentityIcon(appIdentityOption(0), size, dark) {}
};

}  // namespace vantrel
