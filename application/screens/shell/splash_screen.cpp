#include "application/screens/shell/splash_screen.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "application/core/shell/layout_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_identity_icon.h"
#include "packages/brennic_ui/bird_loader.h"
#include "packages/brennic_ui/splash_backdrop.h"
#include "platform/async/guarded.h"

namespace vantrel {

namespace {
double easeOut(double t) { return 1 - (1 - t) * (1 - t); }
double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }
double easeOutBack(double t) {
  const double c1 = 1.70158, c3 = c1 + 1;
  return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
}
}  // namespace

SplashScreen::Intro SplashScreen::introFor(bool ubuntuTouch) {
  return ubuntuTouch ? Intro{420, 0.96, false} : Intro{720, 0.82, true};
}
double SplashScreen::fadeAt(double t) { return easeOut(std::clamp(t, 0.0, 1.0)); }
double SplashScreen::scaleAt(double t, const Intro& intro) {
  t = std::clamp(t, 0.0, 1.0);
  double e = intro.overshoot ? easeOutBack(t) : easeOutCubic(t);
  return intro.scaleFrom + (1 - intro.scaleFrom) * e;
}

SplashScreen::SplashScreen(AppIdentityOption identity, bool playIntro)
    : identity_(std::move(identity)), intro_(introFor(isUbuntuTouchSession())) {
  set_name("SplashScreen");
  background_.signal_draw().connect(sigc::mem_fun(*this, &SplashScreen::drawBackground));
  add(background_);
  centre_.signal_draw().connect(sigc::mem_fun(*this, &SplashScreen::drawCentre));
  add_overlay(centre_);
  // Behind a restored sign-in the splash shows for a moment, fading in: its pictures are decoded
  // only when it stays, and take no turns from the start-up behind it.
  bird_ = std::make_unique<brennic_ui::BirdLoader>(64, AppLocalizations::of().splashStartingVantrel(),
                                                   kPicturesAfter);
  bird_->set_valign(Gtk::ALIGN_END);
  bird_->set_margin_bottom(48);
  add_overlay(*bird_);
  signal_map().connect(sigc::mem_fun(*this, &SplashScreen::loadIconWhenShownAWhile));
  signal_unmap().connect([this] { iconTimer_.disconnect(); });
  setProgress(playIntro ? 0 : 1);
  if (playIntro) {
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      gint64 now = clock->get_frame_time();
      if (!start_) start_ = now;
      setProgress(static_cast<double>(now - start_) / 1000.0 / intro_.durationMs);
      if (progress_ >= 1) {
        tick_ = 0;
        return false;
      }
      return true;
    });
  }
  show_all();
}

SplashScreen::~SplashScreen() {
  iconTimer_.disconnect();
  removeTickCallback(*this, tick_);
}

void SplashScreen::setIdentity(const AppIdentityOption& identity) {
  identity_ = identity;
  centreCache_.clear();
  if (iconRequested()) loadIcon();  // else the first one, once the splash has stayed, is of this identity
}

void SplashScreen::loadIconWhenShownAWhile() {
  if (iconRequested() || iconTimer_.connected()) return;
  iconTimer_ = Glib::signal_timeout().connect(
      [this] {
        loadIcon();
        return false;
      },
      static_cast<unsigned>(kPicturesAfter.count()));
}

void SplashScreen::loadIcon() {
  // Decoded on a worker; the frames meanwhile show the gradient and the name. Only the latest
  // decode asked for shows: an earlier identity's icon arriving late is dropped.
  const int generation = ++iconGeneration_;
  [](SplashScreen* self, int generation, std::weak_ptr<void> alive,
     platform::Task<Glib::RefPtr<Gdk::Pixbuf>> decode) -> platform::Task<void> {
    auto pb = co_await platform::guarded(std::move(alive), std::move(decode));
    if (generation != self->iconGeneration_) co_return;
    self->icon_ = std::move(pb);
    self->centreCache_.clear();
    self->centre_.queue_draw();
  }(this, generation, life_.token(), decodeIdentityIconInBackground(identity_, false, 192))
      .detach();
}

void SplashScreen::setProgress(double t) {
  progress_ = std::clamp(t, 0.0, 1.0);
  bird_->set_opacity(fadeAt(progress_));
  queueCentreDraw();
}

void SplashScreen::queueCentreDraw() {
  // Each intro frame changes only the group's box: the rest of the window, the full-size
  // backdrop, is then neither painted again nor sent to the display server on every frame,
  // which on few cores took turns from the start-up behind the splash.
  const int w = centre_.get_allocated_width(), h = centre_.get_allocated_height();
  if (!centreSize_.first || w <= 1 || h <= 1) {
    centre_.queue_draw();
    return;
  }
  double largest = 1;
  for (int i = 0; i <= 100; ++i) largest = std::max(largest, scaleAt(i / 100.0, intro_));
  const int boxW = static_cast<int>(std::ceil(centreSize_.first * largest)) + 4;
  const int boxH = static_cast<int>(std::ceil(centreSize_.second * largest)) + 4;
  centre_.queue_draw_area((w - boxW) / 2, (h - boxH) / 2, boxW, boxH);
}

bool SplashScreen::drawBackground(const Cairo::RefPtr<Cairo::Context>& cr) {
  brennic_ui::paintSplashBackdrop(cr->cobj(), background_.get_allocated_width(), background_.get_allocated_height());
  return false;
}

bool SplashScreen::drawCentre(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double fade = fadeAt(progress_);
  // The intro starts fully transparent: the first frame is the backdrop alone, as the runner
  // painted it before the library loaded.
  if (fade <= 0) return false;
  const double w = centre_.get_allocated_width(), h = centre_.get_allocated_height();
  if (!centreCache_) centreCache_ = renderCentre(cr->get_target());
  const double scale = scaleAt(progress_, intro_);
  cr->save();
  cr->translate(w / 2, h / 2);
  cr->scale(scale, scale);
  cr->translate(-centreSize_.first / 2, -centreSize_.second / 2);
  cr->set_source(centreCache_, 0, 0);
  cr->paint_with_alpha(fade);
  cr->restore();
  return false;
}

Cairo::RefPtr<Cairo::Surface> SplashScreen::renderCentre(const Cairo::RefPtr<Cairo::Surface>& like) {
  // Halo, icon and name are drawn once into a surface of the window's kind; every frame of the
  // intro then only scales and fades that picture.
  auto layout = centre_.create_pango_layout(identity_.displayName);
  Pango::FontDescription font("Roboto, Noto Sans, Cantarell, sans-serif");
  font.set_absolute_size(26 * PANGO_SCALE);
  font.set_weight(Pango::WEIGHT_BOLD);
  layout->set_font_description(font);
  auto attrs = Pango::AttrList();
  auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(0.2 * PANGO_SCALE));
  attrs.insert(spacing);
  layout->set_attributes(attrs);
  int tw, th;
  layout->get_pixel_size(tw, th);
  const int groupW = std::max(150, tw) + 2, groupH = 150 + 26 + th;
  centreSize_ = {groupW, groupH};
  auto surface = Cairo::Surface::create(like, Cairo::CONTENT_COLOR_ALPHA, groupW, groupH);
  auto cr = Cairo::Context::create(surface);
  cr->translate(groupW / 2.0, 0);
  // Halo: a 150 px radial glow of the primary violet.
  auto halo = Cairo::RadialGradient::create(0, 75, 0, 0, 75, 75);
  halo->add_color_stop_rgba(0, 0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.16);
  halo->add_color_stop_rgba(1, 0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0);
  cr->arc(0, 75, 75, 0, 2 * M_PI);
  cr->set_source(halo);
  cr->fill();
  drawRoundedIcon(cr, icon_, -48, 75 - 48, 96);
  cr->move_to(-tw / 2.0, 150 + 26);
  cr->set_source_rgba(0x1A / 255.0, 0x14 / 255.0, 0x30 / 255.0, 0.9);
  layout->show_in_cairo_context(cr);
  return surface;
}

}  // namespace vantrel
