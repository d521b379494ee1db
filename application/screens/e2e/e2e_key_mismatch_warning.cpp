/*
 * Warns the user when the key on this device differs from the account's key, once as a dialog
 * after start-up and continuously as a strip above a chat. Both read e2eKeyNicknameStatusProvider:
 * the dialog reads it once when asked to show, while the strip watches it and redraws on each
 * change. What the buttons open comes in as a set of callbacks, so the same flow runs with the
 * socket and navigator defaults or with others passed in. Waits tied to a view go through
 * platform::guarded with that view's lifetime, so a flow does not go on for a closed page.
 */
#include "application/screens/e2e/e2e_key_mismatch_warning.h"

#include <gdkmm/screen.h>
#include <gtkmm/stylecontext.h>

#include <any>
#include <chrono>

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"
#include "application/core/transport/socket_service.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/service/e2e_sender_warning.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/e2e/settings_e2e_key_screen.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/delay.h"
#include "platform/async/errors.h"

namespace vantrel {

using platform::Task;

namespace {

// Shared by the dialog and the strip, so both warnings carry the same icon.
constexpr const char* kKeyOffIcon = "channel-insecure-symbolic";

// Each banner's constructor calls this, so the rules are in place before the strip takes its
// class.
void ensureBannerStyle() {
  installStyleSheetOnce(
      ".e2e-mismatch-strip { background-color: #FFDAD6; color: #410002; padding: 6px 12px; }"
      ".e2e-mismatch-strip label { color: #410002; }"
      ".e2e-mismatch-strip button { padding: 2px 8px; min-height: 0; }");
}

std::string pick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Both flags are needed: with compared false, a mismatch value of true still gives false, so
// nothing warns before a comparison has been made.
bool mismatchDue(const E2eKeyNicknameStatus& s) { return s.compared && s.mismatch; }

}  // namespace

std::string E2eKeyMismatchTexts::dialogTitle(bool hu) {
  return pick(hu, "Encryption keys don\u2019t match", "A titkosítási kulcsok nem egyeznek");
}

std::string E2eKeyMismatchTexts::dialogBody(const E2eKeyNicknameStatus& s, bool hu) {
  // The key screen's mismatch text is this same sentence.
  return E2eKeyScreenTexts::mismatchBody(s, hu);
}

std::string E2eKeyMismatchTexts::bannerText(const E2eKeyNicknameStatus& s, bool hu) {
  // The account's nickname is optional; value_or keeps the sentence buildable without it, where
  // value() would throw.
  const std::string account = s.accountNickname.value_or("");
  if (hu)
    return "A kulcsoknak egyezniük kell \u2014 ez az eszköz: " + s.deviceNickname + ", a fiók: " + account +
           ". Koppints a szinkronhoz.";
  return "Keys must match \u2014 this device is " + s.deviceNickname + ", account is " + account + ". Tap to sync.";
}

std::string E2eKeyMismatchTexts::senderBannerText(E2eSenderWarningKind kind, bool hu) {
  // The two cases with their own text return directly. unknownKey breaks out to the last return,
  // which also answers for a value outside the listed ones, so every path yields a text.
  switch (kind) {
    case E2eSenderWarningKind::reflected:
      return pick(hu,
                  "The server sent back one of your own messages as if your contact had written it, so it was not "
                  "shown. Tap to check the keys.",
                  "A szerver a te egyik üzenetedet úgy küldte vissza, mintha a partnered írta volna, ezért nem "
                  "jelent meg. Koppints a kulcsok ellenőrzéséhez.");
    case E2eSenderWarningKind::headerMismatch:
      return pick(hu,
                  "A message here names another key than the one that opened it. Tap to check the keys.",
                  "Egy itteni üzenet más kulcsot nevez meg, mint amelyik megnyitotta. Koppints a kulcsok "
                  "ellenőrzéséhez.");
    case E2eSenderWarningKind::unknownKey:
      break;
  }
  return pick(hu,
              "A message here was sealed with a key this device never saw your contact publish, so it was not "
              "shown. Tap to check the keys.",
              "Egy itteni üzenetet olyan kulccsal zártak le, amelyet ez az eszköz sosem látott a partnered "
              "kulcsai között, ezért nem jelent meg. Koppints a kulcsok ellenőrzéséhez.");
}

std::string E2eKeyMismatchTexts::notNow(bool hu) { return pick(hu, "Not now", "Most nem"); }
std::string E2eKeyMismatchTexts::recovery(bool hu) {
  return pick(hu, "Recovery phrase & backup", "Helyreállító mondat és mentés");
}
std::string E2eKeyMismatchTexts::linkDevice(bool hu) { return pick(hu, "Link another device", "Másik eszköz csatolása"); }

// The returned callbacks hold a reference to the container, not a copy, so the container must
// outlive the set and whatever keeps it, such as a banner.
E2eKeyMismatchActions defaultE2eKeyMismatchActions(platform::state::ProviderContainer& c) {
  E2eKeyMismatchActions a;
  a.sendShowRequest = [&c]() -> Task<void> {
    auto socket = c.read(socketProvider);
    // No socket ends the request quietly rather than with an error; openE2eLinkDeviceScan then
    // goes on to the link page.
    if (!socket) co_return;
    auto t = socket->emitWithAck("e2e:link:show-request", nlohmann::json::object());
    co_await std::move(t);
  };
  a.openLinkDevice = [](bool sent) -> Task<void> {
    // The page argument is text, so the flag travels as this word. E2eLinkDeviceScreen compares
    // its argument with exactly the same spelling; change both together.
    auto t = pushAppPage(appNavigator(), AppPage{AppRoutes::kLinkDeviceType, sent ? "showRequestSent" : ""});
    co_await std::move(t);
  };
  a.openBackup = []() -> Task<void> {
    auto t = pushAppPage(appNavigator(), AppPage{"SettingsE2eBackupScreen", ""});
    co_await std::move(t);
  };
  a.openKeySettings = []() -> Task<void> {
    auto t = pushAppPage(appNavigator(), AppPage{std::string(SettingsE2eKeyScreen::kPageType), ""});
    co_await std::move(t);
  };
  return a;
}

// The actions are taken by value so that the coroutine frame keeps the callbacks alive: a running
// lambda coroutine reads its captures from the closure it was called on.
Task<void> openE2eLinkDeviceScan(std::weak_ptr<void> alive, E2eKeyMismatchActions actions) {
  if (actions.sendShowRequest) {
    try {
      auto t = actions.sendShowRequest();
      co_await std::move(t);
    } catch (...) {
      // Without the realtime connection the link page still opens.
    }
  }
  // The request above is awaited without a guard, so the view may have closed in the meantime; the
  // lifetime is therefore tested by hand before a page is pushed.
  if (alive.expired() || !actions.openLinkDevice) co_return;
  auto open = actions.openLinkDevice(true);
  co_await platform::guarded(alive, std::move(open));
}

Task<void> maybeShowE2eKeyMismatchDialog(Gtk::Widget* context, std::weak_ptr<void> alive,
                                         platform::state::ProviderContainer& container, E2eKeyMismatchActions actions) {
  auto& status = platform::state::notifierOf(container, e2eKeyNicknameStatusProvider);
  const E2eKeyNicknameStatus s = container.read(e2eKeyNicknameStatusProvider);
  // A due mismatch, no snooze and a living view are all required. The status was read once above,
  // so the dialog's text describes the same state that was tested here.
  if (!mismatchDue(s) || status.snoozed() || alive.expired()) co_return;
  const bool hu = AppLocalizations::of().isHungarian();
  AppDialogSpec spec;
  spec.title = E2eKeyMismatchTexts::dialogTitle(hu);
  spec.message = E2eKeyMismatchTexts::dialogBody(s, hu);
  spec.iconName = kKeyOffIcon;
  spec.accent = "#E35D6A";
  // The buttons only close the dialog with a word; the chosen work starts below, after the dialog
  // has gone, so no page is pushed from inside a click handler.
  spec.actions.push_back(
      {E2eKeyMismatchTexts::notNow(hu), [] { closeAppDialog(std::string("later")); }, AppDialogActionStyle::text, {}});
  spec.actions.push_back({E2eKeyMismatchTexts::recovery(hu), [] { closeAppDialog(std::string("recovery")); },
                          AppDialogActionStyle::cancel, {}});
  spec.actions.push_back({E2eKeyMismatchTexts::linkDevice(hu), [] { closeAppDialog(std::string("link")); },
                          AppDialogActionStyle::primary, kE2eLinkDeviceIcon});
  auto shown = showAppDialog(context, std::move(spec), /*barrierDismissible*/ false);
  const std::any result = co_await platform::guarded(alive, std::move(shown));
  // The pointer form of any_cast gives null for an empty result or another type instead of
  // throwing. An any holding a const char* would also fail here, so the words must be passed as
  // std::string.
  const std::string* choice = std::any_cast<std::string>(&result);
  // Closing without a choice counts the same as "later". This is the only branch that snoozes:
  // after "link" or "recovery" a later call may show the dialog again if the keys still differ.
  if (!choice || *choice == "later") {
    status.snoozeDialogForSession();
  } else if (*choice == "link") {
    auto scan = openE2eLinkDeviceScan(alive, actions);
    co_await platform::guarded(alive, std::move(scan));
  } else if (*choice == "recovery" && actions.openBackup) {
    auto open = actions.openBackup();
    co_await platform::guarded(alive, std::move(open));
  }
}

// Convenience form with the default actions; the lifetime is moved on because the inner coroutine
// takes its own copy of everything it needs.
Task<void> maybeShowE2eKeyMismatchDialog(Gtk::Widget* context, std::weak_ptr<void> alive,
                                         platform::state::ProviderContainer& container) {
  auto t = maybeShowE2eKeyMismatchDialog(context, std::move(alive), container, defaultE2eKeyMismatchActions(container));
  co_await std::move(t);
}

Task<void> checkE2eKeyMismatchAfterStart(Gtk::Widget* context, std::weak_ptr<void> alive,
                                         platform::state::ProviderContainer& container) {
  // Nothing is asked or shown before the home page's first frame; a home closed by then ends the
  // flow here.
  co_await platform::guarded(alive, afterHomeFirstFrame());
  try {
    auto refresh = installE2eAccountService(container).refreshKeyNicknameStatus();
    co_await platform::guarded(alive, std::move(refresh));
  } catch (const platform::OwnerGone&) {
    // The catch-all below would swallow this too, and the flow would carry on for a view that no
    // longer exists. It must stay ahead of that handler.
    throw;
  } catch (...) {
  }
  // This pause runs after a failed refresh as well; the dialog then judges by whatever status the
  // provider holds.
  auto wait = platform::delay(std::chrono::milliseconds(600));
  co_await platform::guarded(alive, std::move(wait));
  auto show = maybeShowE2eKeyMismatchDialog(context, alive, container);
  co_await platform::guarded(alive, std::move(show));
}

E2eKeyMismatchBanner::E2eKeyMismatchBanner(platform::state::ProviderContainer& container, std::string conversationId,
                                           E2eKeyMismatchActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), watch_(container), conversationId_(std::move(conversationId)),
      actions_(std::move(actions)) {
  ensureBannerStyle();
  set_name("E2eKeyMismatchBanner");
  hungarian_ = AppLocalizations::of().isHungarian();
  strip_.get_style_context()->add_class("e2e-mismatch-strip");
  icon_.set_from_icon_name(kKeyOffIcon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon_.set_pixel_size(20);
  strip_.pack_start(icon_, Gtk::PACK_SHRINK);
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  // A Gtk::Label has no window of its own to receive button presses, so it sits in an event box
  // that does.
  textBox_.add(text_);
  textBox_.signal_button_press_event().connect([this](GdkEventButton* e) {
    // Only the primary button counts; returning false lets other presses travel on to the parent
    // widgets.
    if (e->button != 1) return false;
    activateText();
    return true;
  });
  strip_.pack_start(textBox_, Gtk::PACK_EXPAND_WIDGET);
  link_.set_label(E2eKeyMismatchTexts::linkDevice(hungarian_));
  link_.set_relief(Gtk::RELIEF_NONE);
  link_.set_valign(Gtk::ALIGN_CENTER);
  // tasks_.lifetime() serves as the alive token, so the scan flow does not push the link page once
  // the banner's task scope has ended.
  link_.signal_clicked().connect([this] { tasks_.spawn(openE2eLinkDeviceScan(tasks_.lifetime(), actions_)); });
  strip_.pack_end(link_, Gtk::PACK_SHRINK);
  // The order matters: show_all does nothing on a widget already marked no-show-all. The children
  // are shown first, then the mark keeps a parent's show_all from revealing the strip, whose
  // visibility belongs to apply().
  strip_.show_all();
  strip_.set_no_show_all(true);
  pack_start(strip_, Gtk::PACK_SHRINK);
  // watch() hands back the present value and the callback brings later ones, so status_ is filled
  // before the first apply().
  status_ = watch_.watch(e2eKeyNicknameStatusProvider, [this](const E2eKeyNicknameStatus& s) {
    status_ = s;
    apply();
  });
  if (!conversationId_.empty()) {
    // Reduces the map for all conversations to this chat's entry, or nothing. The callback below
    // captures the lambda by copy because it runs long after the constructor's locals are gone.
    auto kindIn = [this](const std::map<std::string, E2eSenderWarningKind>& all) -> std::optional<E2eSenderWarningKind> {
      auto it = all.find(conversationId_);
      if (it == all.end()) return std::nullopt;
      return it->second;
    };
    senderWarning_ = kindIn(watch_.watch(e2eSenderWarningProvider, [this, kindIn](const auto& all) {
      senderWarning_ = kindIn(all);
      apply();
    }));
  }
  // The values returned by watch() were only stored, so this call sets the strip's first state.
  apply();
}

E2eKeyMismatchBanner::E2eKeyMismatchBanner(platform::state::ProviderContainer& container, std::string conversationId)
    : E2eKeyMismatchBanner(container, std::move(conversationId), defaultE2eKeyMismatchActions(container)) {}

void E2eKeyMismatchBanner::activateText() {
  // Calling an empty std::function would throw, so a banner without this action ignores the tap.
  if (!actions_.openKeySettings) return;
  tasks_.spawn(actions_.openKeySettings());
}

// Decides text and visibility from both sources. With equal keys and a sender warning, the strip
// shows that warning without the link button; with differing keys the comparison's text and the
// button win. With neither, the old text stays in the label but the strip is hidden.
void E2eKeyMismatchBanner::apply() {
  const bool keys = mismatchDue(status_);
  // The device/account comparison comes first: linking also fixes what the other warning hints at.
  if (keys)
    text_.set_text(E2eKeyMismatchTexts::bannerText(status_, hungarian_));
  else if (senderWarning_)
    text_.set_text(E2eKeyMismatchTexts::senderBannerText(*senderWarning_, hungarian_));
  link_.set_visible(keys);
  strip_.set_visible(keys || senderWarning_.has_value());
}

}  // namespace vantrel
