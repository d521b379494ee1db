/*
 * Lays out a group's page once, in the constructor, and from then on refresh() repaints it from
 * the providers whenever the users, this conversation or the session change. Button handlers look
 * up the group or the signed-in user at the moment of the click and start a detached coroutine.
 * The coroutines send their requests and then reload the conversation list, so a new name or
 * member reaches the widgets through the listeners and is not written into them by hand. Waits on
 * dialogs, the picker and the server go through platform::guarded with lifetime_, and OwnerGone is
 * passed on while other exceptions end as a toast.
 */
#include "application/screens/home/group_info_screen.h"

#include <glib.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_io.h"
#include "application/core/data/users_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/transport/api_provider.h"
#include "application/core/upload/media_service.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/info_action_row.h"
#include "application/widgets/home/info_page_parts.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/upload/background_uploads_section.h"
#include "platform/http/request.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

// The language is chosen at the moment of the call. A label filled in the constructor therefore
// keeps the language it was built with, while the texts set in refresh() are chosen again on each
// repaint.
std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }
// For texts put together at run time, such as the question that names the member to remove; both
// versions are built before one is picked.
std::string tr(const std::string& en, const std::string& hu) { return AppLocalizations::of().pick(en, hu); }


// A plain member leaves the switch and meets the last return, and so does any role without a case
// of its own: a role added to the enum later reads as "Member" until it gets a line here.
std::string memberSubtitle(GroupMemberRole role) {
  switch (role) {
    case GroupMemberRole::admin: return tr("Group admin", "Csoport admin");
    case GroupMemberRole::bot: return tr("AI Member", "MI tag");
    case GroupMemberRole::member: break;
  }
  return tr("Member", "Tag");
}

// The button is managed, so the container it is packed into owns it; the caller adds the name and
// the click handler. Centring it keeps it from stretching to the full height of the row.
Gtk::Button* iconButton(const char* icon, const std::string& tooltip) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  b->set_relief(Gtk::RELIEF_NONE);
  b->set_tooltip_text(tooltip);
  b->set_valign(Gtk::ALIGN_CENTER);
  return b;
}

}  // namespace

// page.arg must be the conversation's id: every lookup and request of the page is made with it,
// and it does not change afterwards.
GroupInfoScreen::GroupInfoScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), conversationId_(page.arg), scope_(appProviderContainer()) {
  set_name("GroupInfoScreen");
  get_style_context()->add_class("app-page");

  pack_start(*infoPageBar(title_), Gtk::PACK_SHRINK);

  // Without the group: one centred line.
  auto* gone = Gtk::make_managed<Gtk::Label>(tr("You are no longer in this group", "Már nem vagy tagja ennek a csoportnak"));
  gone->set_name("GroupGoneText");
  gone->set_justify(Gtk::JUSTIFY_CENTER);
  gone->set_line_wrap(true);
  // refresh() switches between the pages "gone" and "group" by these names, and showsGroup()
  // compares with the second one, so a renamed page has to be renamed in all of those places.
  stack_.add(*gone, "gone");

  const auto [scroller, list] = infoPageColumn(8);
  stack_.add(*scroller, "group");
  pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);

  // The picture with the admin's camera button over its lower right.
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->set_halign(Gtk::ALIGN_CENTER);
  avatar_ = Gtk::make_managed<AvatarView>(40);
  avatar_->set_name("GroupInfoAvatar");
  overlay->add(*avatar_);
  camera_.set_name("GroupChangePhoto");
  camera_.get_style_context()->add_class("circular");
  camera_.set_halign(Gtk::ALIGN_END);
  camera_.set_valign(Gtk::ALIGN_END);
  camera_.set_tooltip_text(tr("Change photo", "Fotó módosítása"));
  // The slot stays inside the button for good; refresh() swaps only what is in it, the camera icon
  // or a loader.
  camera_.add(cameraSlot_);
  camera_.signal_clicked().connect([this] { changeAvatar().detach(); });
  // The admin controls are kept out of show_all(), here and below, so that refresh() alone decides
  // whether they are seen. For a group that is already gone refresh() returns early, and they
  // simply stay hidden.
  camera_.set_no_show_all(true);
  overlay->add_overlay(camera_);
  list->pack_start(*overlay, Gtk::PACK_SHRINK);

  removePhoto_.set_name("GroupRemovePhoto");
  removePhoto_.set_label(tr("Remove group photo", "Csoportfotó eltávolítása"));
  removePhoto_.set_relief(Gtk::RELIEF_NONE);
  removePhoto_.set_halign(Gtk::ALIGN_CENTER);
  removePhoto_.set_no_show_all(true);
  removePhoto_.signal_clicked().connect([this] { removeAvatar().detach(); });
  list->pack_start(removePhoto_, Gtk::PACK_SHRINK);

  auto* nameLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  nameLine->set_halign(Gtk::ALIGN_CENTER);
  name_.set_name("GroupInfoName");
  name_.set_line_wrap(true);
  name_.set_justify(Gtk::JUSTIFY_CENTER);
  name_.get_style_context()->add_class("empty-state-title");
  nameLine->pack_start(name_, Gtk::PACK_SHRINK);
  renameButton_.set_name("GroupRename");
  renameButton_.set_image_from_icon_name("document-edit-symbolic", Gtk::ICON_SIZE_BUTTON);
  renameButton_.set_relief(Gtk::RELIEF_NONE);
  renameButton_.set_tooltip_text(tr("Rename group", "Csoport átnevezése"));
  renameButton_.set_no_show_all(true);
  renameButton_.signal_clicked().connect([this] {
    // The stored name is passed on, not the text on the label, so a group without a name opens the
    // question with an empty field.
    const auto group = scope_.read(conversationByIdProvider(conversationId_));
    if (group) rename(group->name.value_or("")).detach();
  });
  nameLine->pack_start(renameButton_, Gtk::PACK_SHRINK);
  list->pack_start(*nameLine, Gtk::PACK_SHRINK);

  count_.set_name("GroupMemberCount");
  count_.get_style_context()->add_class("dim-label");
  list->pack_start(count_, Gtk::PACK_SHRINK);

  list->pack_start(*Gtk::make_managed<BackgroundUploadsSection>(scope_.container(), BackgroundUploadsScope::chat,
                                                               conversationId_),
                   Gtk::PACK_SHRINK);
  list->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

  addRow_ = infoActionRow("contact-new-symbolic", tr("Add members", "Tagok hozzáadása"), "");
  addRow_->set_name("GroupAddMembers");
  // show_all() passes over a widget flagged this way together with everything inside it, so
  // without this call the row would later appear blank.
  addRow_->get_child()->show_all();  // the row alone shows and hides
  addRow_->set_no_show_all(true);
  addRow_->signal_clicked().connect([this] {
    const auto group = scope_.read(conversationByIdProvider(conversationId_));
    const auto& users = scope_.read(usersProvider);
    // Nothing opens until the users have loaded, since the candidates come from that list.
    if (!group || !users.valueOrNull()) return;
    const auto me = scope_.read(sessionProvider).me;
    // The candidates are worked out at the click, not taken from the last repaint. The view is a
    // temporary, but addMembers() takes the list by value and so keeps its own copy through the
    // dialog.
    addMembers(groupInfoViewFor(*group, me ? me->id : "", *users.valueOrNull(), "").candidates).detach();
  });
  list->pack_start(*addRow_, Gtk::PACK_SHRINK);
  list->pack_start(members_, Gtk::PACK_SHRINK);

  list->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  auto* wallpaper = infoActionRow("preferences-desktop-wallpaper-symbolic", tr("Wallpaper", "Háttér"),
                              tr("Only visible to you — others in this chat won't see it",
                                 "Csak neked látszik — a beszélgetés többi tagja nem látja"));
  wallpaper->set_name("GroupWallpaper");
  // The id is captured instead of the page, so the handler needs nothing from this object.
  wallpaper->signal_clicked().connect(
      [id = conversationId_] { pushAppPage(appNavigator(), AppPage{"WallpaperStoreScreen", id}).detach(); });
  list->pack_start(*wallpaper, Gtk::PACK_SHRINK);
  auto* leaveRow =
      infoActionRow("application-exit-symbolic", tr("Leave group", "Kilépés a csoportból"), "", nullptr, true);
  leaveRow->set_name("GroupLeave");
  leaveRow->signal_clicked().connect([this] {
    const auto me = scope_.read(sessionProvider).me;
    if (me) leave(me->id).detach();
  });
  list->pack_start(*leaveRow, Gtk::PACK_SHRINK);

  // The listeners ignore the values they are handed and refresh() reads all three sources again,
  // so it does not matter which of them changes first.
  scope_.listen(usersProvider, [this](const auto*, const auto&) { refresh(); });
  scope_.listen(conversationByIdProvider(conversationId_), [this](const auto*, const auto&) { refresh(); });
  scope_.listen(sessionProvider, [this](const auto*, const auto&) { refresh(); });
  // This has to come before refresh(): a Gtk::Stack switches only to a child that is itself
  // visible, so choosing the page first would have no effect.
  show_all();
  refresh();
}

// Can run any number of times: the setters overwrite what was there, the camera slot is emptied
// before it is filled, and rebuildMembers() leaves unchanged rows alone.
void GroupInfoScreen::refresh() {
  const auto group = scope_.read(conversationByIdProvider(conversationId_));
  // Only the title and the visible page change here. The hidden group page keeps its rows and
  // membersKey_ together, so the two still agree if the group comes back.
  if (!group) {
    title_.set_text("");
    stack_.set_visible_child("gone");
    return;
  }
  title_.set_text(tr("Group info", "Csoport adatai"));
  stack_.set_visible_child("group");
  const auto me = scope_.read(sessionProvider).me;
  // Signed out, the view is worked out for an empty id instead of being skipped, so the page still
  // paints.
  const std::string meId = me ? me->id : "";
  const auto& users = scope_.read(usersProvider);
  // Takes the place of the user list until it has loaded, so the name and the picture do not wait
  // for it.
  static const std::vector<AppUser> kNone;
  const auto view = groupInfoViewFor(*group, meId, users.valueOrNull() ? *users.valueOrNull() : kNone,
                                     tr("Group", "Csoport"));
  avatar_->showGroup(view.shownName, group->avatarUrl);
  name_.set_text(view.shownName);
  // The number is that of the rows below, because both come from view.members: five entries give
  // "5 members" or "5 tag".
  count_.set_text(std::to_string(view.members.size()) + tr(" members", " tag"));
  camera_.set_visible(view.iAmAdmin);
  camera_.set_sensitive(!uploading_);
  // Each repaint puts a new icon or loader in, so without emptying the slot first they would pile
  // up side by side.
  discardChildren(cameraSlot_);
  if (uploading_) cameraSlot_.pack_start(*Gtk::make_managed<AppLoader>(14), Gtk::PACK_SHRINK);
  else {
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("camera-photo-symbolic", Gtk::ICON_SIZE_BUTTON);
    cameraSlot_.pack_start(*icon, Gtk::PACK_SHRINK);
  }
  cameraSlot_.show_all();
  // A missing address and an empty one both mean no picture; removeAvatar() saves the empty form.
  removePhoto_.set_visible(view.iAmAdmin && group->avatarUrl && !group->avatarUrl->empty());
  removePhoto_.set_sensitive(!uploading_);
  renameButton_.set_visible(view.iAmAdmin);
  addRow_->set_visible(view.iAmAdmin && !view.candidates.empty());
  rebuildMembers(view, *group, meId);
}

// Compares a text key of the wanted rows with the key of the rows on screen and rebuilds all of
// them or none.
void GroupInfoScreen::rebuildMembers(const GroupInfoView& view, const Conversation& group, const std::string& me) {
  // Rows are made again only when something they show changed.
  std::string key = view.iAmAdmin ? "A|" : "M|";
  // An admin who sees one online member with id 7, name Ann and no picture gets "A|7:Ann:r:1:|",
  // where r is the role's number. Any further detail a row is to show must be added here as well,
  // or a change in that detail alone would leave the old row standing.
  for (const auto& u : view.members)
    key += u.id + ':' + u.displayName + ':' + std::to_string(static_cast<int>(groupMemberRole(group, u))) + ':' +
           std::to_string(u.online) + ':' + u.avatarUrl.value_or("") + '|';
  // A built key holds at least "A|" or "M|", while membersKey_ starts out empty, so the first call
  // gets past this line even with no members.
  if (key == membersKey_) return;
  membersKey_ = key;
  discardChildren(members_);
  // Refilled in the same loop as the rows, which keeps memberNames() in the order shown.
  shownMembers_.clear();
  for (const auto& u : view.members) {
    shownMembers_.push_back(u.displayName);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_name("GroupMemberRow");
    row->set_margin_top(4);
    row->set_margin_bottom(4);
    auto* avatar = Gtk::make_managed<AvatarView>(22);
    avatar->showUser(u, std::nullopt, true);
    row->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* nameLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* name = Gtk::make_managed<Gtk::Label>(u.displayName);
    name->set_name("GroupMemberName");
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    nameLine->pack_start(*name, Gtk::PACK_SHRINK);
    // The mark follows isBot, while the line under the name follows groupMemberRole(); the two are
    // decided separately.
    if (u.isBot) {
      auto* robot = Gtk::make_managed<Gtk::Label>("\U0001F916");
      robot->get_style_context()->add_class("dim-label");
      nameLine->pack_start(*robot, Gtk::PACK_SHRINK);
    }
    texts->pack_start(*nameLine, Gtk::PACK_SHRINK);
    auto* subtitle = Gtk::make_managed<Gtk::Label>(memberSubtitle(groupMemberRole(group, u)));
    subtitle->set_name("GroupMemberRole");
    subtitle->set_xalign(0);
    subtitle->get_style_context()->add_class("dim-label");
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    texts->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (groupMemberRemovable(view, u, me)) {
      auto* remove = iconButton("list-remove-symbolic", tr("Remove from group", "Eltávolítás a csoportból"));
      remove->set_name("GroupRemoveMember");
      if (auto* image = remove->get_image()) image->get_style_context()->add_class("destructive-ink");
      // The id and the name are copied because u belongs to a view that ends with refresh(), long
      // before the button is clicked.
      remove->signal_clicked().connect(
          [this, id = u.id, shown = u.displayName] { removeMember(id, shown).detach(); });
      row->pack_end(*remove, Gtk::PACK_SHRINK);
    }
    members_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  members_.show_all();
}

// Nothing is painted here: the new list reaches the page through its conversation listener.
// Whatever the reload throws goes on to the caller.
platform::Task<void> GroupInfoScreen::reloadList() {
  auto reload = platform::state::notifierOf(scope_.container(), conversationsProvider).refreshList();
  co_await platform::guarded(lifetime_, std::move(reload));
}

// Shared by the picture and the name changes; body carries just the fields to change. It finishes
// only after the list has been reloaded, and it leaves errors, including the one for a missing
// session, to the caller's toast.
platform::Task<void> GroupInfoScreen::patchGroup(nlohmann::json body) {
  auto api = scope_.read(apiProvider);
  if (!api) throw std::runtime_error("not signed in");
  auto call = apiPatch(*api, "/api/conversations/" + platform::http::pathSegment(conversationId_), std::move(body));
  co_await platform::guarded(lifetime_, std::move(call));
  co_await reloadList();
}

platform::Task<void> GroupInfoScreen::changeAvatar() {
  // The flag is still false while the picker is open, so changeAvatarFrom() tests it once more
  // after that wait.
  if (uploading_) co_return;
  auto picked = pickPictureFile(*this);
  const auto path = co_await platform::guarded(lifetime_, std::move(picked));
  if (!path || path->empty()) co_return;
  auto run = changeAvatarFrom(*path);
  co_await std::move(run);
}

platform::Task<void> GroupInfoScreen::changeAvatarFrom(std::string path) {
  if (uploading_) co_return;
  // Raised before the first wait, so a second call finds it set and returns; the repaint then
  // shows the loader and greys out both picture buttons.
  uploading_ = true;
  refresh();
  try {
    auto api = scope_.read(apiProvider);
    if (!api) throw std::runtime_error("not signed in");
    MediaService media(api);
    auto upload = media.uploadFile(std::move(path));
    // The upload has to finish first, because the group is patched with the address it returns.
    const MediaInfo uploaded = co_await platform::guarded(lifetime_, std::move(upload));
    auto patch = patchGroup(nlohmann::json{{"avatarUrl", uploaded.url}});
    co_await std::move(patch);
    AppToast::success(this, tr("Group photo updated", "Csoportfotó frissítve"));
  } catch (const platform::OwnerGone&) {
    // With the page gone, the toast and the lines after the handlers would touch destroyed
    // widgets, so the exception leaves the coroutine here.
    throw;
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
  // Reached after success and after a reported error alike. The reload inside patchGroup()
  // repainted while the flag was still set, so one more refresh() is needed to bring the camera
  // icon back.
  uploading_ = false;
  refresh();
}

platform::Task<void> GroupInfoScreen::removeAvatar() {
  auto ask = showAppConfirmDialog(this, tr("Remove group photo?", "Csoportfotó eltávolítása?"), tr("Delete", "Törlés"),
                                  tr("The group photo will be removed.", "A csoport fotója eltávolításra kerül."),
                                  tr("Cancel", "Mégse"), true, "image-missing-symbolic");
  const auto confirmed = co_await platform::guarded(lifetime_, std::move(ask));
  // A dialog closed without an answer counts as a no.
  if (!confirmed.value_or(false)) co_return;
  try {
    auto patch = patchGroup(nlohmann::json{{"avatarUrl", ""}});
    co_await std::move(patch);
    AppToast::success(this, tr("Group photo removed", "Csoportfotó eltávolítva"));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

platform::Task<void> GroupInfoScreen::rename(std::string current) {
  TextQuestion question;
  question.title = tr("Rename group", "Csoport átnevezése");
  question.iconName = "document-edit-symbolic";
  question.fieldName = "GroupRenameField";
  // Copied, not moved, because current is compared with the answer further down.
  question.text = current;
  auto ask = askText(*this, std::move(question));
  const auto answer = co_await platform::guarded(lifetime_, std::move(ask));
  if (!answer) co_return;
  // Both names are compared trimmed: if the group is called "Trip " and the answer is "Trip", they
  // are equal and no request is sent.
  const std::string name = trimmedText(*answer);
  // The list keeps an over-long name cut to its start: saving it unchanged must not cut it on the
  // server too.
  if (name.empty() || name == trimmedText(current)) co_return;
  try {
    auto patch = patchGroup(nlohmann::json{{"name", name}});
    co_await std::move(patch);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

// Shows one tick box per candidate and sends the ticked ids in a single request once the dialog is
// confirmed.
platform::Task<void> GroupInfoScreen::addMembers(std::vector<AppUser> candidates) {
  // Shared between the tick boxes and this coroutine, so the list lives until the last of them
  // lets go, whichever ends first.
  auto selection = std::make_shared<std::vector<std::string>>();
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_size_request(320, 360);
  auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  for (const auto& u : candidates) {
    auto* check = Gtk::make_managed<Gtk::CheckButton>(u.displayName);
    check->set_name("GroupCandidate");
    check->signal_toggled().connect([check, selection, id = u.id] {
      // Removing before adding keeps an id from appearing twice and makes unticking work with the
      // same code. Ticking a, then b, then unticking and ticking a again leaves b, a.
      std::erase(*selection, id);
      if (check->get_active()) selection->push_back(id);  // in the order they were ticked
    });
    rows->pack_start(*check, Gtk::PACK_SHRINK);
  }
  scroller->add(*rows);
  scroller->show_all();
  AppDialogSpec spec;
  spec.title = tr("Add members", "Tagok hozzáadása");
  spec.iconName = "contact-new-symbolic";
  spec.content = scroller;
  spec.actions = {
      {tr("Cancel", "Mégse"), [] { closeAppDialog(false); }, AppDialogActionStyle::cancel},
      {tr("Add", "Hozzáadás"), [] { closeAppDialog(true); }, AppDialogActionStyle::primary},
  };
  auto dialog = showAppDialog(this, std::move(spec));
  const std::any answer = co_await platform::guarded(lifetime_, std::move(dialog));
  // The pointer form of any_cast gives null when the answer holds no bool, where the other form
  // would throw; a dialog closed in some other way is thus a cancel.
  const auto* yes = std::any_cast<bool>(&answer);
  if (!yes || !*yes || selection->empty()) co_return;
  try {
    auto api = scope_.read(apiProvider);
    if (!api) throw std::runtime_error("not signed in");
    auto call = apiPost(*api, "/api/conversations/" + platform::http::pathSegment(conversationId_) + "/members",
                        nlohmann::json{{"memberIds", *selection}});
    co_await platform::guarded(lifetime_, std::move(call));
    auto reload = reloadList();
    co_await std::move(reload);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

// Serves both removeMember() and leave(), which differ in whose id they pass and in whether they
// look at the result.
platform::Task<bool> GroupInfoScreen::dropMember(std::string userId) {
  try {
    auto api = scope_.read(apiProvider);
    if (!api) throw std::runtime_error("not signed in");
    auto call = apiDelete(*api, "/api/conversations/" + platform::http::pathSegment(conversationId_) + "/members/" +
                                    platform::http::pathSegment(userId));
    co_await platform::guarded(lifetime_, std::move(call));
    auto reload = reloadList();
    co_await std::move(reload);
    co_return true;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
  co_return false;
}

platform::Task<void> GroupInfoScreen::removeMember(std::string userId, std::string displayName) {
  auto ask = showAppConfirmDialog(this, tr("Remove " + displayName + "?", "Eltávolítod: " + displayName + "?"),
                                  tr("Remove", "Eltávolítás"), {}, tr("Cancel", "Mégse"), true,
                                  "list-remove-symbolic");
  const auto confirmed = co_await platform::guarded(lifetime_, std::move(ask));
  if (!confirmed.value_or(false)) co_return;
  // The result is not needed: an error has already been shown, and after a success the reloaded
  // list redraws the rows.
  auto drop = dropMember(std::move(userId));
  co_await std::move(drop);
}

platform::Task<void> GroupInfoScreen::leave(std::string me) {
  auto ask = showAppConfirmDialog(this, tr("Leave this group?", "Kilépsz a csoportból?"), tr("Leave", "Kilépés"), {},
                                  tr("Cancel", "Mégse"), true, "application-exit-symbolic");
  const auto confirmed = co_await platform::guarded(lifetime_, std::move(ask));
  if (!confirmed.value_or(false)) co_return;
  auto drop = dropMember(std::move(me));
  const bool dropped = co_await std::move(drop);
  // After a failure the page stays open with the toast on it.
  if (!dropped) co_return;
  // Back on the home, which also closes the group's chat.
  popToHome(appNavigator());
}

}  // namespace vantrel
