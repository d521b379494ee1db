/*
 * Shows a footer button whose look follows three providers: the setting, whether its one-shot
 * pause is running, and the seconds left. Each change calls update, which removes the button,
 * leaves it, or builds a new one. A tap runs allowOneScreenshotWithFeedback, which shows a toast
 * and then asks the setting's notifier for the pause; provider changes come back through the same
 * listeners.
 */
#include "application/widgets/privacy/allow_one_screenshot_footer_button.h"

#include <gtkmm/label.h>

#include "application/core/privacy/screen_security.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/home/home_footer_icon_button.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

Gtk::Widget* countdownBadge(int seconds) {
  installStyleSheetOnce(R"css(
    .screenshot-countdown { background-color: #DC2626; border-radius: 8px; color: #FFFFFF;
                            font-size: 9px; font-weight: 700; min-height: 16px; min-width: 16px; }
    .screenshot-countdown.wide { min-width: 18px; padding: 0 3px; }
  )css");
  auto* badge = Gtk::make_managed<Gtk::Label>(std::to_string(seconds));
  badge->set_name("ScreenshotCountdownBadge");
  badge->get_style_context()->add_class("screenshot-countdown");
  // Two digits need the wider pill: 43 gets it, 9 keeps the 16 px round badge.
  if (seconds >= 10) badge->get_style_context()->add_class("wide");
  return badge;
}

}  // namespace

platform::Task<void> allowOneScreenshotWithFeedback(Gtk::Widget& context, platform::state::ProviderContainer& container) {
  // With the setting off or a pause already running there is nothing to grant, so a repeated call
  // shows no second toast.
  if (!container.read(screenSecurityProvider) || container.read(screenSecurityOneShotProvider)) co_return;
  // Nothing here blocks a capture, so the toast promises no protection to come back.
  AppToast::info(&context, tr("Screenshots work on this device either way; the choice pauses for 43 seconds",
                              "Ezen az eszközön a képernyőkép mindig működik; a beállítás 43 másodpercre szünetel"));
  co_await platform::state::notifierOf(container, screenSecurityProvider).allowOneScreenshot();
}

AllowOneScreenshotFooterButton::AllowOneScreenshotFooterButton(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), scope_(container) {
  set_name("AllowOneScreenshotFooterButton");
  scope_.listen(screenSecurityProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(screenSecurityOneShotProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(screenSecurityOneShotSecondsRemainingProvider, [this](const auto*, const auto&) { update(); });
  update();
}

void AllowOneScreenshotFooterButton::update() {
  auto& container = scope_.container();
  const bool on = container.read(screenSecurityProvider);
  const bool running = container.read(screenSecurityOneShotProvider);
  const auto seconds = container.read(screenSecurityOneShotSecondsRemainingProvider);
  if (!on) {
    // Forgetting the shown state along with the button keeps button() and badgeSeconds() from
    // reporting something that is gone.
    shown_.reset();
    badgeSeconds_.reset();
    if (button_) discardChild(*this, *button_);
    button_ = nullptr;
    hide();
    return;
  }
  const std::pair<bool, std::optional<int>> next{running, seconds};
  // The pair holds the provider values the button is built from, so a second listener firing for
  // the same change stops here. A step from 43 to 42 seconds differs and rebuilds the button with
  // a new badge.
  if (shown_ == next && button_) return;
  shown_ = next;
  badgeSeconds_ = seconds;
  if (button_) discardChild(*this, *button_);
  HomeFooterIconButtonOptions o{running ? tr("Capture protection off for 43 seconds", "A védelem 43 másodpercig ki van kapcsolva")
                                        : tr("Allow one screenshot", "Egy képernyőkép engedélyezése"),
                                "video-display-symbolic", 0xFF7C6FF0, 0xFFEDE9FF, nullptr,
                                seconds ? countdownBadge(*seconds) : nullptr};
  if (!running) {
    o.onTap = [this] {
      auto alive = lifetime_.token();
      auto& c = scope_.container();
      // The lambda takes its inputs as parameters because those are stored in the coroutine frame,
      // while captures would live in the closure, a temporary that is gone after this statement.
      // The weak token goes to guarded along with the grant and tells whether the widget still
      // exists.
      [](Gtk::Widget& self, platform::state::ProviderContainer& c, std::weak_ptr<void> alive) -> platform::Task<void> {
        // No "protection is back on" toast: no protection was ever in force here.
        auto grant = allowOneScreenshotWithFeedback(self, c);
        co_await platform::guarded(alive, std::move(grant));
      }(*this, c, alive).detach();
    };
  }
  button_ = Gtk::make_managed<HomeFooterIconButton>(std::move(o));
  pack_start(*button_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

}  // namespace vantrel
