/*
 * Shows a warning strip in a chat while the keyring is locked. Two watched values, the keyring
 * state and whether this conversation is encrypted, each fill a field and then call apply(), which
 * derives the text, the button and the strip's visibility from both fields. The button merely
 * requests the unlock; the strip goes away when a later keyring state arrives with `locked` false.
 */
#include "application/screens/chat/chat_keyring_notice.h"

#include "application/core/chat/e2e_service.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

void ensureNoticeStyle() {
  installStyleSheetOnce(
      ".keyring-locked-strip { background-color: #FFF3C4; color: #3A2E00; padding: 6px 12px; }"
      ".keyring-locked-strip label { color: #3A2E00; }"
      ".keyring-locked-strip button { padding: 2px 8px; min-height: 0; }");
}

}  // namespace

// The first sentence holds for both kinds of chat. An encrypted one gets a second sentence
// appended, which is why that text carries its own leading space.
std::string ChatKeyringNoticeTexts::lockedBody(bool encryptedChat, bool hu) {
  std::string text = hu ? "A kulcstartó zárolva van: az el nem küldött üzenetek és a piszkozatok titkosítatlanul "
                          "tárolódnak ezen az eszközön, amíg fel nem oldod."
                        : "The keyring is locked: unsent messages and drafts are stored unencrypted on this device "
                          "until it is unlocked.";
  if (encryptedChat)
    text += hu ? " Addig titkosított üzenet nem küldhető; az üzeneteid várnak, és a feloldás után elmennek."
               : " Encrypted messages can\u2019t be sent until then; yours wait and go once it is unlocked.";
  return text;
}

std::string ChatKeyringNoticeTexts::unlock(bool unlocking, bool hu) {
  if (unlocking) return hu ? "Feloldás\u2026" : "Unlocking\u2026";
  return hu ? "Feloldás" : "Unlock";
}

ChatKeyringNotice::ChatKeyringNotice(platform::state::ProviderContainer& container, std::string conversationId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), watch_(container),
      conversationId_(std::move(conversationId)) {
  ensureNoticeStyle();
  set_name("ChatKeyringNotice");
  hungarian_ = AppLocalizations::of().isHungarian();
  strip_.get_style_context()->add_class("keyring-locked-strip");
  icon_.set_from_icon_name("dialog-password-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon_.set_pixel_size(20);
  strip_.pack_start(icon_, Gtk::PACK_SHRINK);
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  strip_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  unlock_.set_relief(Gtk::RELIEF_NONE);
  unlock_.set_valign(Gtk::ALIGN_CENTER);
  unlock_.signal_clicked().connect([this] {
    tasks_.spawn(platform::state::notifierOf(container_, keyringWatchProvider).requestUnlock());
  });
  strip_.pack_end(unlock_, Gtk::PACK_SHRINK);
  // The order matters: the contents are shown once here, and the flag set next keeps a parent's
  // show_all() from revealing the strip while the keyring is unlocked. With the flag set first,
  // this show_all() would do nothing.
  strip_.show_all();
  strip_.set_no_show_all(true);
  pack_start(strip_, Gtk::PACK_SHRINK);
  // watch() returns the current value, which the apply() at the end of the constructor uses; the
  // callback brings the later ones.
  keyring_ = watch_.watch(keyringWatchProvider, [this](const KeyringWatchState& s) {
    keyring_ = s;
    apply();
  });
  encrypted_ = watch_.watch(e2eEnabledForConversationProvider(conversationId_), [this](const bool& on) {
    encrypted_ = on;
    apply();
  });
  apply();
}

void ChatKeyringNotice::apply() {
  text_.set_text(ChatKeyringNoticeTexts::lockedBody(encrypted_, hungarian_));
  unlock_.set_label(ChatKeyringNoticeTexts::unlock(keyring_.unlocking, hungarian_));
  // Insensitive while an unlock runs, so a second click cannot start another request.
  unlock_.set_sensitive(!keyring_.unlocking);
  strip_.set_visible(keyring_.locked);
}

}  // namespace vantrel
