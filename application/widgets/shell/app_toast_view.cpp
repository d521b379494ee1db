#include "application/widgets/shell/app_toast_view.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <glibmm/main.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "application/widgets/shell/app_overlay_host.h"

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

// The toasts not yet removed; the list owns them. Never destroyed: a toast still up when the
// process ends is not torn down after GTK.
std::vector<std::unique_ptr<AppToastView>>& liveToasts() {
  static auto* v = new std::vector<std::unique_ptr<AppToastView>>();
  return *v;
}

}  // namespace

AppToastView* AppToastView::create(const std::string& message, AppToastKind kind, bool preferTop) {
  return liveToasts().emplace_back(std::unique_ptr<AppToastView>(new AppToastView(message, kind, preferTop, {}))).get();
}

AppToastView::AppToastView(const std::string& message, AppToastKind kind, bool preferTop,
                           std::function<void()> onClose)
    : kind_(kind), preferTop_(preferTop), onClose_(std::move(onClose)) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  card->get_style_context()->add_class("app-toast");
  auto look = lookFor(kind);
  if (look.icon) {
    auto* disc = Gtk::make_managed<Gtk::Image>();
    disc->set_from_icon_name(look.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    disc->set_pixel_size(20);
    disc->set_size_request(40, 40);
    auto css = Gtk::CssProvider::create();
    gchar* rule = g_strdup_printf("image { color: %s; background-color: alpha(%s, 0.078); border-radius: 20px; }",
                                  look.colour, look.colour);
    css->load_from_data(rule);
    g_free(rule);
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
  card_.add(*card);
  card_.set_visible_window(false);
  card_.add_events(Gdk::BUTTON_PRESS_MASK);
  // A tap closes it at once, without the slide-out.
  card_.signal_button_press_event().connect([](GdkEventButton*) {
    AppToast::hide();
    return true;
  });
  add(card_);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(preferTop ? Gtk::ALIGN_START : Gtk::ALIGN_END);
  set_margin_top(30);
  set_margin_bottom(30);
  set_margin_start(30);
  set_margin_end(30);
  set_transition_type(preferTop ? Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN : Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  set_transition_duration(AppToast::kSlideMs);
  set_reveal_child(false);
}

AppToastView::~AppToastView() = default;

void AppToastView::attach(AppOverlayHost* host) {
  host_ = host;
  host->addLayer(*this);
  // A screen's own overlay may close before the toast's time is up: the toast goes with it, and
  // nothing later reaches for the host.
  hostDestroy_ = g_signal_connect(host->gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                                    auto* self = static_cast<AppToastView*>(data);
                                    self->hostDestroy_ = 0;
                                    self->host_ = nullptr;
                                    self->remove();
                                  }),
                                  this);
  // Slides in after its first frame.
  Glib::signal_idle().connect_once([this] {
    if (!removed_) set_reveal_child(true);
  });
  lifetime_ = platform::Timer::once(std::chrono::milliseconds(AppToast::kLifetimeMs), [this] {
    set_reveal_child(false);
    slideOut_ = platform::Timer::once(std::chrono::milliseconds(AppToast::kSlideMs), [this] { remove(); });
  });
}

void AppToastView::remove() {
  if (removed_) return;
  removed_ = true;
  lifetime_.cancel();
  slideOut_.cancel();
  if (onClose_) onClose_();
  if (host_ && hostDestroy_) g_signal_handler_disconnect(host_->gobj(), hostDestroy_);
  hostDestroy_ = 0;
  if (host_) host_->removeLayer(*this);
  auto& live = liveToasts();
  auto it = std::find_if(live.begin(), live.end(), [this](const auto& t) { return t.get() == this; });
  if (it == live.end()) return;  // every toast comes from create()
  std::shared_ptr<AppToastView> self(std::move(*it));  // shared: a GLib slot is copied
  live.erase(it);
  // Removal happens inside our own callbacks too; free on the next turn.
  Glib::signal_idle().connect_once([self]() mutable { self.reset(); });
}

}  // namespace vantrel
