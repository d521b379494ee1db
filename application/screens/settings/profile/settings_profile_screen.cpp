/*
 * Shows the signed-in user and runs each profile change as a detached coroutine. A flow asks the
 * user where needed, builds a JSON body with just the changed fields and sends it through
 * patchProfile(), which puts the server's answer into sessionProvider. The watch set in the
 * constructor then calls sync(), which writes name, email, photo, voice and the remove row, so the
 * flows leave those widgets alone. Waits can outlast the page: dialog waits go through
 * platform::guarded with life_, while patchProfile() and useAvatar() hold a weak token and test it
 * after resuming.
 */
#include "application/screens/settings/profile/settings_profile_screen.h"

#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <nlohmann/json.hpp>

#include "application/core/common/app_provider_container.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/upload_private_files.h"
#include "application/screens/capture/editors/avatar_crop_screen.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/home/info_page_parts.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }
bool hungarian() { return AppLocalizations::of().isHungarian(); }

void installProfileStyles() {
  installStyleSheetOnce(R"css(
    .profile-header { border-radius: 24px; padding: 28px 16px; border: 1px solid #E9E4F5;
                      background-image: linear-gradient(135deg, #EDE9FF, #FDEAF2); }
    .profile-name { font-size: 22px; font-weight: 700; color: #1A1430; }
    .profile-email { font-size: 13px; color: #6B6390; }
  )css");
}

// The entry is managed, so the container the caller packs it into owns it and destroys it.
Gtk::Entry* secretField(const std::string& placeholder) {
  auto* e = Gtk::make_managed<Gtk::Entry>();
  e->set_visibility(false);
  e->set_invisible_char(U'•');
  e->set_placeholder_text(placeholder);
  // Like every field: the built-in keyboard's type where it serves, and the text toolbar, which
  // offers no Copy on a field that hides its text.
  prepareEditableField(*e, KeyboardType::visiblePassword);
  return e;
}

}  // namespace

// Creates the widgets first and only then registers the watch and calls sync(), because sync()
// uses avatar_, removeRow_ and voice_ without null checks.
SettingsProfileScreen::SettingsProfileScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installProfileStyles();
  set_name(std::string(kPageType));
  const bool hu = hungarian();
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(32);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  header->get_style_context()->add_class("profile-header");
  avatar_ = Gtk::make_managed<AvatarView>(46);
  avatar_->set_halign(Gtk::ALIGN_CENTER);
  header->pack_start(*avatar_, Gtk::PACK_SHRINK);
  name_.get_style_context()->add_class("profile-name");
  name_.set_margin_top(14);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  header->pack_start(name_, Gtk::PACK_SHRINK);
  email_.get_style_context()->add_class("profile-email");
  email_.set_margin_top(2);
  header->pack_start(email_, Gtk::PACK_SHRINK);
  column->pack_start(*header, Gtk::PACK_SHRINK);

  auto* card = Gtk::make_managed<SettingsCard>();
  card->set_margin_top(20);
  photoRows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  photoRows_->pack_start(*Gtk::make_managed<SettingsNavTile>("image-x-generic-symbolic",
                                                             tr(hu, "Change photo", "Fotó módosítása"), std::nullopt,
                                                             [this] {
                                                               // busy_ is true while a photo is being uploaded, so
                                                               // a tap during that time starts no second pick.
                                                               if (!busy_) changeAvatar().detach();
                                                             },
                                                             false),
                         Gtk::PACK_SHRINK);
  removeRow_ = Gtk::make_managed<SettingsNavTile>("image-missing-symbolic", tr(hu, "Remove avatar", "Avatar eltávolítása"),
                                                  std::nullopt, [this] { removeAvatar().detach(); }, false);
  // Keeps the page's show_all() from revealing this row; sync() alone decides whether it shows.
  removeRow_->set_no_show_all(true);
  auto* removeDivider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
  photoRows_->pack_start(*removeDivider, Gtk::PACK_SHRINK);
  photoRows_->pack_start(*removeRow_, Gtk::PACK_SHRINK);
  card->addRow(*photoRows_);
  card->addDivider();
  auto* voiceBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  voiceBox->pack_start(*Gtk::make_managed<SettingsListTile>(*settingsPastelIcon("audio-speakers-symbolic", "ProfileVoiceSex"),
                                                            *settingsTileTitle(tr(hu, "Read-aloud voice", "Felolvasó hang")),
                                                            std::nullopt),
                       Gtk::PACK_SHRINK);
  // "Not set" is a real choice with the value std::nullopt, not a missing selection. It is also
  // what the picker starts with until sync() puts in the session's value.
  voice_ = Gtk::make_managed<SettingsChoicePicker<std::optional<std::string>>>(
      std::vector<SettingsChoice<std::optional<std::string>>>{
          {std::nullopt, tr(hu, "Not set", "Nincs beállítva"), "dialog-question-symbolic"},
          {std::string("female"), tr(hu, "Female", "Női"), "avatar-default-symbolic"},
          {std::string("male"), tr(hu, "Male", "Férfi"), "avatar-default-symbolic"}},
      std::nullopt, [this](const std::optional<std::string>& v) { setVoiceSex(v).detach(); });
  voice_->set_margin_start(16);
  voice_->set_margin_end(16);
  voice_->set_margin_bottom(12);
  voiceBox->pack_start(*voice_, Gtk::PACK_SHRINK);
  card->addRow(*voiceBox);
  card->addDivider();
  card->addRow(*Gtk::make_managed<SettingsNavTile>("contact-new-symbolic",
                                                   tr(hu, "Change display name", "Megjelenített név módosítása"),
                                                   std::nullopt, [this] { changeName().detach(); }, false));
  card->addDivider();
  card->addRow(*Gtk::make_managed<SettingsNavTile>("dialog-password-symbolic", tr(hu, "Change password", "Jelszó módosítása"),
                                                   std::nullopt, [this] { changePassword().detach(); }, false));
  column->pack_start(*card, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(tr(hu, "Profile", "Profil"), *scroller), Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // A successful patch reaches the widgets by this route: updateMe() changes the session, and the
  // watch calls sync().
  scope_.watch(sessionProvider, [this](const SessionState&) { sync(); });
  sync();
  // The divider before "Remove avatar" shows with the row.
  dividerSync_ = removeRow_->property_visible().signal_changed().connect(
      [this, removeDivider] { removeDivider->set_visible(removeRow_->get_visible()); });
  // The signal reports later changes only, and sync() has already run by now, so the starting
  // state is copied by hand. Without this the divider would stay visible from show_all() for a
  // user with no photo.
  removeDivider->set_visible(removeRow_->get_visible());
}

// Children are torn down after this body; the row hidden then must not reach a freed divider.
SettingsProfileScreen::~SettingsProfileScreen() { dividerSync_.disconnect(); }

// Copies the session's user into the widgets. With no user in the session it returns early and
// leaves what was last shown.
void SettingsProfileScreen::sync() {
  const auto& me = scope_.read(sessionProvider).me;
  if (!me) return;
  avatar_->showUser(*me);
  name_.set_text(me->displayName);
  email_.set_text(me->email);
  // The row keeps out of the page's show_all; shown here with its children.
  removeRow_->set_no_show_all(false);
  if (me->avatarUrl)
    removeRow_->show_all();
  else
    removeRow_->hide();
  // Set again so that a later show_all() on a parent cannot bring the row back for a user without
  // a photo.
  removeRow_->set_no_show_all(true);
  voice_->setValue(me->voiceSex);
}

// Sends the changed fields and stores the returned user in the session. Failures are not caught
// here: they pass to the calling flow, which shows the toast. With applyAlways false, an answer
// that arrives after the page has closed is dropped; with true, it still updates the session.
platform::Task<void> SettingsProfileScreen::patchProfile(nlohmann::json body, bool applyAlways) {
  const std::weak_ptr<void> alive = life_.token();  // `this` may be gone once the answer is in
  // Read from the global container, as is the notifier below, because scope_ belongs to the page
  // and this coroutine can go on after the page is gone.
  auto api = appProviderContainer().read(apiProvider);
  // Tasks are made before they are awaited (no temporaries inside a co_await).
  auto request = api->http().patch("/api/users/me/profile", std::move(body));
  // Awaited without platform::guarded, since with applyAlways the lines below have to run even
  // when the page no longer exists.
  auto answer = co_await std::move(request);
  // A change sent just before leaving still lands; only a new photo reaches the session then.
  if (!applyAlways && alive.expired()) co_return;
  // An answer without "user" leaves the session, and so the page, as it was.
  if (answer.data.contains("user"))
    platform::state::notifierOf(appProviderContainer(), sessionProvider).updateMe(AppUser::fromJson(answer.data["user"]));
}

platform::Task<void> SettingsProfileScreen::changeName() {
  const bool hu = hungarian();
  const auto& me = scope_.read(sessionProvider).me;
  if (!me) co_return;
  // Copied before the dialog opens: `me` refers into the session state, which can change while the
  // user types.
  const std::string current = me->displayName;
  TextQuestion question;
  question.title = tr(hu, "Display name", "Megjelenített név");
  question.iconName = "contact-new-symbolic";
  question.fieldName = "profileNameField";
  question.text = current;
  question.placeholder = tr(hu, "Your name", "A neved");
  auto ask = askText(*this, std::move(question));
  auto answer = co_await platform::guarded(life_, std::move(ask));
  // No answer means there is no text to save, so the flow ends silently.
  if (!answer) co_return;
  std::string trimmed = *answer;
  // Trims both ends: "  Ann " becomes "Ann " here and "Ann" after the next line. For a text of
  // blanks only, npos makes this erase everything; the next search also gives npos, npos + 1 wraps
  // to 0, and erasing an empty string from 0 does nothing.
  trimmed.erase(0, trimmed.find_first_not_of(" \t\n\r"));
  trimmed.erase(trimmed.find_last_not_of(" \t\n\r") + 1);
  // A blank or unchanged name ends the flow before any request is sent.
  if (trimmed.empty() || trimmed == current) co_return;
  nlohmann::json body;
  body["displayName"] = trimmed;
  try {
    auto patch = patchProfile(std::move(body));
    co_await platform::guarded(life_, std::move(patch));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

// Picking the value the session already holds sends nothing, and neither does a pick with no user
// in the session.
platform::Task<void> SettingsProfileScreen::setVoiceSex(std::optional<std::string> voice) {
  const auto& me = scope_.read(sessionProvider).me;
  if (!me || me->voiceSex == voice) co_return;
  try {
    nlohmann::json body;
    // A default-constructed json is null, so "Not set" is sent as {"voiceSex": null} and "Female"
    // as {"voiceSex": "female"}. The key is present either way, which lets a choice be taken back.
    body["voiceSex"] = voice ? nlohmann::json(*voice) : nlohmann::json();
    auto patch = patchProfile(std::move(body));
    co_await platform::guarded(life_, std::move(patch));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

// The server checks the current password; the confirmation catches a typing slip in the new one
// before anything is sent.
platform::Task<void> SettingsProfileScreen::changePassword() {
  const bool hu = hungarian();
  auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* current = secretField(tr(hu, "Current password", "Jelenlegi jelszó"));
  auto* next = secretField(tr(hu, "Min 8 characters", "Legalább 8 karakter"));
  auto* again = secretField(tr(hu, "New password again", "Új jelszó még egyszer"));
  current->set_name("profileCurrentPassword");
  next->set_name("profileNewPassword");
  again->set_name("profileNewPasswordAgain");
  for (auto* f : {current, next, again}) fields->pack_start(*f, Gtk::PACK_SHRINK);
  fields->show_all();
  // The dialog hands its result over as std::any, so the any_cast below must name exactly this
  // type. Any other content, or none, gives a null pointer and counts as cancelled.
  struct Answer {
    std::string current, next, again;
  };
  AppDialogSpec spec;
  spec.title = tr(hu, "New password", "Új jelszó");
  spec.iconName = "dialog-password-symbolic";
  spec.content = fields;
  spec.actions = {
      {tr(hu, "Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel},
      {tr(hu, "Save", "Mentés"),
       [current, next, again] {
         // The three texts are copied into Answer before closeAppDialog() runs, so the result does
         // not depend on the entries, which belong to the dialog's content.
         closeAppDialog(Answer{current->get_text(), next->get_text(), again->get_text()});
       },
       AppDialogActionStyle::primary},
  };
  // Focus is requested from an idle callback because the entry is not in any window yet; the
  // callback runs once control is back in the main loop.
  Glib::signal_idle().connect_once(sigc::mem_fun(*current, &Gtk::Widget::grab_focus));
  auto dialog = showAppDialog(this, std::move(spec));
  // Must stay in scope to the end of the flow, because `a` points into it.
  const std::any result = co_await platform::guarded(life_, std::move(dialog));
  const auto* a = std::any_cast<Answer>(&result);
  // Cancelling and saving with an empty new password end the same way, with no message and no
  // request.
  if (!a || a->next.empty()) co_return;
  if (a->next != a->again) {
    AppToast::error(this, tr(hu, "The new passwords do not match", "Az új jelszavak nem egyeznek"));
    co_return;
  }
  try {
    nlohmann::json body;
    // Only the new and the current password are sent; the repeated one has done its work in the
    // comparison above.
    body["password"] = a->next;
    body["currentPassword"] = a->current;
    auto patch = patchProfile(std::move(body));
    co_await platform::guarded(life_, std::move(patch));
    // Reached only when the patch did not throw, so a rejected current password ends in the error
    // toast instead.
    AppToast::success(this, tr(hu, "Password changed", "Jelszó megváltoztatva"));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

platform::Task<void> SettingsProfileScreen::removeAvatar() {
  const bool hu = hungarian();
  auto ask = showAppConfirmDialog(this, tr(hu, "Remove avatar?", "Avatar eltávolítása?"), tr(hu, "Delete", "Törlés"),
                                  tr(hu, "Your profile photo will be removed.", "A profilképed eltávolításra kerül."),
                                  tr(hu, "Cancel", "Mégse"), true, "avatar-default-symbolic");
  auto answer = co_await platform::guarded(life_, std::move(ask));
  // The answer is an optional: a dialog closed without a choice and an explicit "Cancel" both
  // differ from optional(true), so only a clear yes goes on.
  if (answer != std::optional<bool>(true)) co_return;
  try {
    nlohmann::json body;
    body["avatarUrl"] = "";
    auto patch = patchProfile(std::move(body));
    co_await platform::guarded(life_, std::move(patch));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

// The pick is tied to the page, so leaving during it ends the flow there. No path means nothing
// was chosen.
platform::Task<void> SettingsProfileScreen::changeAvatar() {
  auto pick = pickPictureFile(*this);
  auto path = co_await platform::guarded(life_, std::move(pick));
  if (!path) co_return;
  auto use = cropAndUseAvatar(std::move(*path));
  co_await std::move(use);
}

// Takes a picked file through crop, upload and cleanup. A crop that gives no file ends the flow
// with nothing to upload or delete.
platform::Task<void> SettingsProfileScreen::cropAndUseAvatar(std::string picked) {
  auto crop = AvatarCropScreen::open(std::move(picked));
  auto cropped = co_await platform::guarded(life_, std::move(crop));
  if (!cropped) co_return;
  auto use = useAvatar(*cropped);
  // Awaited without platform::guarded so that the cropped file is deleted below even when the page
  // closes during the upload. useAvatar() turns std::exception failures into a toast, so a failed
  // upload gets to the deletion too.
  co_await std::move(use);
  UploadPrivateFiles::removeQuietly(*cropped);
}

// Two requests in order: the upload yields a URL, and the patch then makes that URL the avatar. If
// the upload fails, the profile is not touched.
platform::Task<void> SettingsProfileScreen::useAvatar(std::string path) {
  const bool hu = hungarian();
  // The photo is applied even when the page has closed meanwhile; `this` is touched only while
  // the page lives.
  const std::weak_ptr<void> alive = life_.token();
  // Set before the first wait, so the "Change photo" row already refuses taps when this coroutine
  // first suspends.
  busy_ = true;
  try {
    // Lives in the coroutine frame, so it exists for the whole upload.
    MediaService media(appProviderContainer().read(apiProvider));
    MediaUploadOptions options;
    options.uploadKind = "image";
    auto upload = media.uploadFile(std::move(path), std::move(options));
    auto info = co_await std::move(upload);
    nlohmann::json body;
    body["avatarUrl"] = info.url;
    // true is applyAlways: the new photo reaches the session, and with it the other views, even if
    // this page has closed.
    auto patch = patchProfile(std::move(body), true);
    co_await std::move(patch);
    if (!alive.expired()) AppToast::success(this, tr(hu, "Profile photo updated", "Profilkép frissítve"));
  } catch (const std::exception& e) {
    if (!alive.expired()) AppToast::error(this, apiErrorMessage(e));
  }
  // Runs after success and after a caught failure alike; without it one failed upload would block
  // "Change photo" until the page is reopened.
  if (!alive.expired()) busy_ = false;
}

}  // namespace vantrel
