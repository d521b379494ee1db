#include "application/widgets/app_toast_view.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <glibmm/main.h>
#include <gtkmm/image.h>

#include <cmath>

#include "application/widgets/app_overlay_host.h"

namespace vantrel {

namespace {

struct KindLook {
  const char* icon;  // nullptr: none
  const char* colour;
};

KindLook lookFor(AppToastKind k) {
  switch (k) {
    case AppToastKind::success: return {"emblem-ok-symbolic", "#2F9449"};
    case AppToastKind::error: return {"dialog-error-symbolic", "#E43837"};
    case AppToastKind::info: return {"dialog-information-symbolic", "#4E5CB9"};
    default: return {nullptr, "#5CCBB4"};
  }
}

double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }

}  // namespace

AppToastView::AppToastView(const std::string& message, AppToastKind kind, bool preferTop,
                           std::function<void()> onClose)
    : kind_(kind), preferTop_(preferTop), onClose_(std::move(onClose)) {
  get_style_context()->add_class("app-toast-layer");
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  card->get_style_context()->add_class("app-toast");
  auto look = lookFor(kind);
  if (look.icon) {
    auto* disc = Gtk::make_managed<Gtk::Image>();
    disc->set_from_icon_name(look.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    disc->set_pixel_size(20);
    disc->set_size_request(40, 40);
    auto css = Gtk::CssProvider::create();
    css->load_from_data(std::string("image { color: ") + look.colour + "; background-color: alpha(" + look.colour +
                        ", 0.078); border-radius: 20px; }");
    disc->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    card->pack_start(*disc, Gtk::PACK_SHRINK);
  }
  label_.set_text(message);
  label_.set_line_wrap(true);
  label_.set_xalign(0);
  label_.set_max_width_chars(48);
  label_.get_style_context()->add_class("app-toast-text");
  label_.set_margin_top(8);
  label_.set_margin_bottom(8);
  card->pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  add(*card);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(preferTop ? Gtk::ALIGN_START : Gtk::ALIGN_END);
  set_margin_top(30);
  set_margin_bottom(30);
  set_margin_start(30);
  set_margin_end(30);
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK);
  signal_button_press_event().connect([](GdkEventButton*) {
    AppToast::hide();
    return true;
  });
}

AppToastView::~AppToastView() {
  if (tick_) remove_tick_callback(tick_);
}

void AppToastView::attach(AppOverlayHost* host) {
  host_ = host;
  host->addLayer(*this);
  startSlide(true);
  lifetime_ = platform::Timer::once(std::chrono::milliseconds(AppToast::kLifetimeMs), [this] {
    startSlide(false);
    slideOut_ = platform::Timer::once(std::chrono::milliseconds(AppToast::kSlideMs), [this] { remove(); });
  });
}

void AppToastView::startSlide(bool in) {
  slidingIn_ = in;
  slideStart_ = 0;
  if (tick_) return;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    gint64 now = clock->get_frame_time();
    if (!slideStart_) slideStart_ = now;
    double t = std::min(1.0, static_cast<double>(now - slideStart_) / 1000.0 / AppToast::kSlideMs);
    double shown = slidingIn_ ? easeOutCubic(t) : 1 - easeOutCubic(t);
    // From two card heights beyond its edge.
    int offset = static_cast<int>((1 - shown) * 2 * std::max(48, get_allocated_height()));
    if (preferTop_)
      set_margin_top(30 - offset);
    else
      set_margin_bottom(30 - offset);
    set_opacity(0.2 + 0.8 * shown);
    if (t >= 1) {
      tick_ = 0;
      return false;
    }
    return true;
  });
}

void AppToastView::remove() {
  if (removed_) return;
  removed_ = true;
  lifetime_.cancel();
  slideOut_.cancel();
  if (onClose_) onClose_();
  if (host_) host_->removeLayer(*this);
  // Removal happens inside our own callbacks too; free on the next turn.
  Glib::signal_idle().connect_once([this] { delete this; });
}

}  // namespace vantrel
