/*
 * Joins the shelf and the personal vault in one stack and keeps the title, the lock button and the
 * realm switcher in step with the realm shown. inVault_ is the one source of truth: openVault()
 * and openShelf() change it and call apply(), which derives the rest from it and from the vault
 * session. A tick callback feeds the switcher its pulse independently of those changes.
 */
#include "application/screens/media/media_bank_hub_screen.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "application/core/shell/app_page.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media/media_bank_screen.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/media/media_bank_realm_switcher.h"

namespace vantrel {

namespace {

// The selectors must match the widget name and the style class set in the constructor; GTK ignores
// a rule that matches nothing.
const char* kCss = R"(
#MediaBankHubScreen { background: @app_page; }
.media-bank-hub-title { font-weight: bold; font-size: 22px; letter-spacing: -0.3px; }
)";

const std::string& tr(const std::string& en, const std::string& hu) { return AppLocalizations::of().pick(en, hu); }

}  // namespace

MediaBankHubScreen::MediaBankHubScreen(platform::state::ProviderContainer& container, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), scope_(container) {
  installStyleSheetOnce(kCss);
  set_name("MediaBankHubScreen");
  titleRow_.set_size_request(-1, 40);
  titleRow_.set_margin_start(onBack ? 4 : 16);
  back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back_.set_relief(Gtk::RELIEF_NONE);
  back_.set_tooltip_text(tr("Back", "Vissza"));
  back_.set_no_show_all(true);
  back_.set_visible(static_cast<bool>(onBack));
  // The move comes after the margin and visibility tests above, because a moved-from function can
  // no longer tell whether a callback was given.
  if (onBack) back_.signal_clicked().connect(std::move(onBack));
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("media-bank-hub-title");
  lock_.set_image_from_icon_name("changes-prevent-symbolic", Gtk::ICON_SIZE_BUTTON);
  lock_.set_relief(Gtk::RELIEF_NONE);
  lock_.set_tooltip_text(tr("Lock vault", "Zárolás"));
  lock_.set_no_show_all(true);
  lock_.signal_clicked().connect(
      [this] { platform::state::notifierOf(scope_.container(), personalVaultSessionProvider).lock(); });
  titleRow_.pack_start(back_, Gtk::PACK_SHRINK);
  titleRow_.pack_start(title_, Gtk::PACK_SHRINK);
  titleRow_.pack_start(lock_, Gtk::PACK_SHRINK);
  pack_start(titleRow_, Gtk::PACK_SHRINK);

  switcher_ = Gtk::make_managed<MediaBankRealmSwitcher>(tr("Shelf", "Polc"), tr("Vault", "Széf"),
                                                       [this] { openShelf(); }, [this] { openVault(); });
  pack_start(*switcher_, Gtk::PACK_SHRINK);

  shelf_ = Gtk::make_managed<MediaBankScreen>(container, [this] { openVault(); });
  realms_.add(*shelf_, "shelf");
  // The vault realm is the vault's own page; until it is registered the shell's placeholder shows.
  vault_ = buildPageWidget({"PersonalVaultScreen", ""});
  // The box keeps vault_ non-null, so the stack has a "vault" child to switch to.
  if (!vault_) vault_ = Gtk::make_managed<Gtk::Box>();
  realms_.add(*vault_, "vault");
  realms_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  pack_start(realms_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Must follow show_all(), since a GTK stack switches only to a child that is itself visible.
  realms_.set_visible_child("shelf");

  pulseStart_ = g_get_monotonic_time();
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    // With animations off the seal holds still at the start of its swing.
    auto settings = Gtk::Settings::get_default();
    const bool animate = !settings || settings->property_gtk_enable_animations().get_value();
    const gint64 t = clock->get_frame_time() - pulseStart_;
    // The position in the swing, from 0 up to but not including 1: 800,000 µs into a 3,200,000 µs
    // pulse gives 0.25, and so does 4,000,000 µs.
    const double next = animate ? static_cast<double>(t % kSealPulseUs) / kSealPulseUs : 0.0;
    // With animations off the value stays 0 and the switcher is left alone. Returning true keeps
    // the callback installed, so the swing resumes if the setting changes.
    if (next == pulse_) return true;
    pulse_ = next;
    switcher_->set(inVault_, pulse_);
    return true;
  });
  scope_.listen(personalVaultSessionProvider, [this](const auto*, const auto&) { apply(); });
  apply();
}

// The tick callback captures `this`, so it is removed before the members it uses are destroyed.
MediaBankHubScreen::~MediaBankHubScreen() { removeTickCallback(*this, tick_); }

void MediaBankHubScreen::apply() {
  const bool unlocked = scope_.read(personalVaultSessionProvider).unlocked();
  title_.set_text(inVault_ ? tr("Vault", "Széf") : tr("Media Bank", "Média bank"));
  lock_.set_visible(inVault_ && unlocked);
  // Passes the current pulse along, so that a change of realm or lock state does not restart the
  // swing.
  switcher_->set(inVault_, pulse_);
  realms_.set_visible_child(inVault_ ? "vault" : "shelf");
}

void MediaBankHubScreen::openVault() {
  if (inVault_) return;
  inVault_ = true;
  apply();
}

void MediaBankHubScreen::openShelf() {
  if (!inVault_) return;
  inVault_ = false;
  // The shelf hears of the return before the session is locked, and inVault_ is already false by
  // then, so an apply() caused by the lock draws the shelf.
  shelf_->onLeftVault();
  apply();
  platform::state::notifierOf(scope_.container(), personalVaultSessionProvider).lock();
}

// In the vault this answers false without asking the hidden shelf, whose selection then stays as
// it was.
bool MediaBankHubScreen::handleBack() { return !inVault_ && shelf_->handleBack(); }

}  // namespace vantrel
