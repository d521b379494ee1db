#pragma once
// An identity's icon as a rounded square (corner radius 0.28 x size).
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <string>

#include "application/core/shell/app_identity.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

// "assets/icon/x.png" resolved beside the assets folder of the running program.
std::string resolveAppAsset(const std::string& relative);
// Decodes that icon on a worker and keeps it for identityIcon of the same file at this size or
// smaller: a splash that stayed has decoded the icon the sign-in screen shows.
platform::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeIdentityIconInBackground(const AppIdentityOption& option, bool dark,
                                                                          int px);
// The icon at px: the one kept when its decode is done (at once), else what a decode on a worker
// gives (the one kept, still decoding, or a new one).
platform::Task<Glib::RefPtr<Gdk::Pixbuf>> identityIcon(const AppIdentityOption& option, bool dark, int px);
void drawRoundedIcon(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& icon, double x,
                     double y, double size);

class AppIdentityIcon : public Gtk::DrawingArea {
 public:
  AppIdentityIcon(const AppIdentityOption& option, double size, bool dark = false);
  void setOption(const AppIdentityOption& option);
  bool showsIcon() const { return static_cast<bool>(icon_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double size_;
  bool dark_;
  Glib::RefPtr<Gdk::Pixbuf> icon_;
  int generation_ = 0;  // of the latest icon asked for
  platform::Lifetime life_;
};

// The product's own icon, whatever identity the process runs under (the setup screen's mark).
class AppBrandBubbleIcon : public AppIdentityIcon {
 public:
  explicit AppBrandBubbleIcon(double size, bool dark = false) : AppIdentityIcon(appIdentityOption(0), size, dark) {}
};

}  // namespace vantrel
