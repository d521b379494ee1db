#include "application/widgets/assistant/orlaine_location_peek_switch.h"

#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .orlaine-peek-switch { padding: 14px 16px; }
    .orlaine-peek-switch-icon { background-color: #FFF3E0; color: #F6B964; border-radius: 12px; padding: 8px; }
    .orlaine-peek-switch-title { font-weight: 600; }
    .orlaine-peek-switch-subtitle { color: alpha(#6B6390, 0.92); font-size: 12px; }
  )css");
}

}  // namespace

OrlaineLocationPeekSwitch::OrlaineLocationPeekSwitch(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), scope_(container), hungarian_(AppLocalizations::of().isHungarian()) {
  ensureStyles();
  set_name("OrlaineLocationPeekSwitch");
  get_style_context()->add_class("orlaine-peek-switch");
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("find-location-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon->get_style_context()->add_class("orlaine-peek-switch-icon");
  icon->set_valign(Gtk::ALIGN_CENTER);
  title_.set_text(hungarian_ ? "Orlaine helymeghatározás" : "Orlaine location peek");
  title_.set_xalign(0);
  title_.get_style_context()->add_class("orlaine-peek-switch-title");
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.set_lines(2);
  subtitle_.get_style_context()->add_class("orlaine-peek-switch-subtitle");
  texts_.pack_start(title_, Gtk::PACK_SHRINK);
  texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(*icon, Gtk::PACK_SHRINK);
  pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  pack_end(switch_, Gtk::PACK_SHRINK);
  switch_.property_active().signal_changed().connect([this] {
    if (syncing_) return;
    // Not tied to the row: a change under way completes in the notifier after the page closed.
    platform::state::notifierOf(scope_.container(), orlaineLocationPeekProvider).setEnabled(switch_.get_active()).detach();
  });
  scope_.listen(orlaineLocationPeekProvider, [this](const auto*, const auto&) { sync(); });
  show_all();
  sync();
}

void OrlaineLocationPeekSwitch::sync() {
  const bool on = scope_.read(orlaineLocationPeekProvider).enabled;
  syncing_ = true;
  switch_.set_active(on);
  syncing_ = false;
  if (on)
    subtitle_.set_text(hungarian_ ? "Orlaine használhatja a hozzávetőleges helyedet időjáráshoz és közeli helyekhez"
                                  : "Orlaine may use your coarse location for weather and nearby context");
  else
    subtitle_.set_text(hungarian_ ? "Orlaine nem nézheti meg a helyedet" : "Orlaine cannot peek at your location");
}

}  // namespace vantrel
