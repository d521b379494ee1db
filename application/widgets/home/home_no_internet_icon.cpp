/*
 * Shows or hides one icon as deviceHasNoInternetProvider changes. The constructor watches the
 * provider, and both the value it gets at once and the later ones go through update(), which sets
 * tooltip and visibility together. The overlay only places that icon beside the weather chip.
 */
#include "application/widgets/home/home_no_internet_icon.h"

#include "application/core/network/network_reachability.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

HomeNoInternetIcon::HomeNoInternetIcon(platform::state::ProviderContainer& container) : scope_(container) {
  set_name("HomeNoInternetIcon");
  // Held by the box and not the image, so the chip beside it does not shift when the image is
  // hidden.
  set_size_request(20, 20);
  icon_.set_from_icon_name("network-wireless-offline-symbolic", Gtk::ICON_SIZE_BUTTON);
  icon_.set_pixel_size(20);
  icon_.set_opacity(0.9);
  icon_.get_style_context()->add_class("home-no-internet");
  // Keeps a parent's show_all() from revealing the image while there is a connection.
  icon_.set_no_show_all(true);
  pack_start(icon_, Gtk::PACK_SHRINK);
  update(scope_.watch(deviceHasNoInternetProvider, [this](bool v) { update(v); }));
}

void HomeNoInternetIcon::update(bool noInternet) {
  const auto& l10n = AppLocalizations::of();
  set_tooltip_text(noInternet ? l10n.pick("No internet connection", "Nincs internetkapcsolat") : "");
  icon_.set_visible(noInternet);
}

HomeNoInternetOverlay::HomeNoInternetOverlay(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), icon_(container), chip_(container) {
  set_name("HomeNoInternetOverlay");
  set_valign(Gtk::ALIGN_START);
  icon_.set_margin_top(4);
  icon_.set_margin_end(6);  // its left edge 26 left of the chip's
  icon_.set_valign(Gtk::ALIGN_START);
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(chip_, Gtk::PACK_SHRINK);
  show();
  icon_.show();
}

}  // namespace vantrel
