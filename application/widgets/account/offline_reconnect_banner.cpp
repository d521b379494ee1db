#include "application/widgets/account/offline_reconnect_banner.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>

#include "application/widgets/account/account_style.h"
#include "application/core/errors/capture_failure.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/session/session_state.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

OfflineReconnectBanner::ReconnectAction& reconnectOverride() {
  static OfflineReconnectBanner::ReconnectAction action;
  return action;
}

platform::Task<void> forceSessionReconnect() {
  if (auto& o = reconnectOverride()) {
    auto t = o();
    co_await std::move(t);
    co_return;
  }
  // Its answer (back online or not) shows through the offline state, not on the banner.
  auto t = platform::state::notifierOf(appProviderContainer(), sessionProvider).forceReconnect();
  co_await std::move(t);
}

}  // namespace

void OfflineReconnectBanner::setReconnectActionForTesting(ReconnectAction action) {
  reconnectOverride() = std::move(action);
}

OfflineReconnectBanner::OfflineReconnectBanner(std::string message, BannerMargin margin, bool fullWidth)
    : message_(std::move(message)) {
  ensureAccountStyle();
  set_name("OfflineReconnectBanner");
  set_can_focus(true);
  set_visible_window(false);
  set_margin_start(margin.left);
  set_margin_top(margin.top);
  set_margin_end(margin.right);
  set_margin_bottom(margin.bottom);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->get_style_context()->add_class("offline-banner");
  row->get_style_context()->add_class(fullWidth ? "bar" : "card");
  auto* cloud = Gtk::make_managed<Gtk::Image>();
  cloud->set_from_icon_name("network-offline-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  cloud->get_style_context()->add_class("offline-banner-accent");
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->get_style_context()->add_class("offline-banner-accent");
  spinner->start();
  mark_.add(*cloud, "idle");
  mark_.add(*spinner, "busy");
  mark_.set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(mark_, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  first_.set_xalign(0);
  first_.set_line_wrap(true);
  hint_.set_xalign(0);
  hint_.get_style_context()->add_class("offline-banner-hint");
  hint_.set_no_show_all(true);
  texts->pack_start(first_, Gtk::PACK_SHRINK);
  texts->pack_start(hint_, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  add(*row);
  show_all();
  update();
}

OfflineReconnectBanner::~OfflineReconnectBanner() = default;

void OfflineReconnectBanner::update() {
  const auto& l10n = AppLocalizations::of();
  mark_.set_visible_child(reconnecting_ ? "busy" : "idle");
  first_.set_text(reconnecting_ ? l10n.offlineReconnecting() : message_);
  hint_.set_text(l10n.offlineTapToReconnect());
  hint_.set_visible(!reconnecting_);
}

void OfflineReconnectBanner::tap() {
  if (reconnecting_) return;
  reconnect().detach();
}

bool OfflineReconnectBanner::on_button_release_event(GdkEventButton*) {
  tap();
  return true;
}

bool OfflineReconnectBanner::on_key_press_event(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_space) {
    tap();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

// Not guarded: a failed reconnect still reaches the error hooks after the banner went away.
platform::Task<void> OfflineReconnectBanner::reconnect() {
  const auto life = life_.token();
  reconnecting_ = true;
  update();
  auto t = captureFailure(forceSessionReconnect);
  auto failure = co_await std::move(t);
  if (!life.expired()) {
    reconnecting_ = false;
    update();
  }
  // The error hooks see a failed reconnect; the banner itself says nothing about the result.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
