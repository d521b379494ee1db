#pragma once
// An identity's icon as a rounded square (corner radius 0.28 x size).
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <string>

#include "application/core/shell/app_identity.h"

namespace vantrel {

// "assets/icon/x.png" resolved beside the assets folder of the running program.
std::string resolveAppAsset(const std::string& relative);
Glib::RefPtr<Gdk::Pixbuf> loadIdentityIcon(const AppIdentityOption& option, bool dark, int px);
// Decodes that icon on a worker now, for the next loadIdentityIcon of the same file and size.
void preloadIdentityIcon(const AppIdentityOption& option, bool dark, int px);
// The pixel size an icon of `size` points is decoded at.
int identityIconPixels(double size);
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
