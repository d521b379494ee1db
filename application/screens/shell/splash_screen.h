#pragma once
// What the user sees while the session starts: the identity's icon and name on a soft gradient,
// growing in, with the bird loader at the bottom.
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <utility>

#include "application/core/shell/app_identity.h"
#include "platform/async/guarded.h"

namespace brennic_ui {
class BirdLoader;
}

namespace vantrel {

class SplashScreen : public Gtk::Overlay {
 public:
  static constexpr std::string_view kPageType = "SplashScreen";
  // How long the splash shows before its pictures (the icon, the bird's layers) are decoded.
  static constexpr std::chrono::milliseconds kPicturesAfter{200};
  const brennic_ui::BirdLoader& bird() const { return *bird_; }
  bool iconRequested() const { return iconGeneration_ > 0; }
  SplashScreen(AppIdentityOption identity, bool playIntro);
  ~SplashScreen() override;
  void setIdentity(const AppIdentityOption& identity);
  const AppIdentityOption& identity() const { return identity_; }

  struct Intro {
    double durationMs, scaleFrom;
    bool overshoot;
  };
  static Intro introFor(bool ubuntuTouch);
  // Opacity and scale at a point of the intro (t in 0..1).
  static double fadeAt(double t);
  static double scaleAt(double t, const Intro& intro);
  double progress() const { return progress_; }

 private:
  bool drawBackground(const Cairo::RefPtr<Cairo::Context>& cr);
  bool drawCentre(const Cairo::RefPtr<Cairo::Context>& cr);
  Cairo::RefPtr<Cairo::Surface> renderCentre(const Cairo::RefPtr<Cairo::Surface>& like);
  void setProgress(double t);
  void queueCentreDraw();

  AppIdentityOption identity_;
  Intro intro_;
  Gtk::DrawingArea background_, centre_;
  std::unique_ptr<brennic_ui::BirdLoader> bird_;
  Glib::RefPtr<Gdk::Pixbuf> icon_;
  Cairo::RefPtr<Cairo::Surface> centreCache_;
  std::pair<int, int> centreSize_{0, 0};
  double progress_ = 1;
  guint tick_ = 0;
  gint64 start_ = 0;
  int iconGeneration_ = 0;  // of the latest icon decode asked for; none yet while 0
  sigc::connection iconTimer_;
  platform::Lifetime life_;
  void loadIcon();
  void loadIconWhenShownAWhile();
};

}  // namespace vantrel
