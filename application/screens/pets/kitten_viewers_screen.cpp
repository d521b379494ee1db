/*
 * Shows every other non-bot user as a checkbox row and stores the ticked ones as one list. The
 * constructor builds the app bar and the scrolled list, then spawns load(), which fills selected_
 * from the server. rebuild() draws the rows from selected_ and the users provider, each toggle
 * writes back into selected_, and save() sends it whole. The flags loading_, saving_ and loaded_
 * decide what can be seen and pressed. Both coroutines await their request through guarded() with
 * lifetime_, so they do not go on with a screen that is gone.
 */
#include "application/screens/pets/kitten_viewers_screen.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_io.h"
#include "application/core/data/users_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/kitten_zone_texts.h"
#include "application/screens/pets/kitten_zone_map_page.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

std::string t(KittenZoneText k) { return kittenZoneText(k); }

}  // namespace

KittenViewersScreen::KittenViewersScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  set_name("KittenViewersScreen");
  installKittenZoneStyles();
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  bar->get_style_context()->add_class("kitten-zone-appbar");
  auto* title = Gtk::make_managed<Gtk::Label>(t(KittenZoneText::viewersTitle));
  title->set_xalign(0);
  title->get_style_context()->add_class("kitten-zone-title");
  auto* saveBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  saveRing_.set_size_request(18, 18);
  saveBox->pack_start(saveRing_, Gtk::PACK_SHRINK);
  save_.set_label(t(KittenZoneText::save));
  save_.set_relief(Gtk::RELIEF_NONE);
  save_.signal_clicked().connect([this] { tasks_.spawn(save()); });
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  bar->pack_start(*saveBox, Gtk::PACK_SHRINK);
  bar->pack_start(save_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(16);
  list_.set_margin_bottom(16);
  scroll->add(list_);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.set_vexpand(true);
  body->pack_start(spinner_, Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
  // A change of the users throws the rows away and draws them again. Unsaved ticks survive this
  // because they live in selected_, not in the check buttons.
  scope_.listen(usersProvider, [this](const auto*, const auto&) { rebuild(); });
  show_all();
  saveRing_.hide();
  // show_all() has just made both spinners visible. This call sets them by the flags again, and
  // loading_ starts as true, so the first thing shown is the loading spinner and not an empty
  // list.
  rebuild();
  tasks_.spawn(load());
}

platform::Task<void> KittenViewersScreen::load() {
  loading_ = true;
  rebuild();
  try {
    auto api = scope_.read(apiProvider);
    if (!api) throw std::runtime_error("not signed in");
    auto call = apiGet(*api, "/api/tractive/admin/viewers");
    const auto response = co_await platform::guarded(lifetime_, std::move(call));
    // Collected apart from selected_, so a failure halfway leaves the selection as it was. An id
    // that is not a string is kept as its JSON text: the number 42 becomes "42".
    std::vector<std::string> ids;
    if (response.data.is_object())
      if (const auto it = response.data.find("viewerUserIds"); it != response.data.end() && it->is_array())
        for (const auto& id : *it) ids.push_back(id.is_string() ? id.get<std::string>() : id.dump());
    selected_ = std::move(ids);
    // Set only once the answer has been read. After a failed load it stays false, which keeps the
    // save button insensitive and makes save() refuse.
    loaded_ = true;
  } catch (const platform::OwnerGone&) {
    // Passed on so that the lines after the handlers, which touch members and widgets, do not run.
    throw;
  } catch (const std::exception& e) {
    g_debug("Kitten viewers load failed: %s", e.what());
  }
  // Success and failure both come here, so the spinner ends either way. After a failed load the
  // people are still listed, with nothing ticked.
  loading_ = false;
  rebuild();
}

platform::Task<void> KittenViewersScreen::save() {
  // Without the stored list the selection is no one's choice: saving it would empty the list.
  if (saving_ || loading_) co_return;
  if (!loaded_) {
    AppToast::show(this, t(KittenZoneText::viewersNotLoaded), AppToastKind::error);
    co_return;
  }
  // Raised before the first co_await, so a second click during the request leaves at the check
  // above.
  saving_ = true;
  refreshSave();
  bool ok = false;
  try {
    auto api = scope_.read(apiProvider);
    if (!api) throw std::runtime_error("not signed in");
    // The body takes its own copy of the ids, so ticks changed during the request are not part of
    // it. Ids that came with the stored list but have no row here, such as a bot's, are still in
    // selected_ and go back with the rest. With "7" and "9" selected the body is
    // {"viewerUserIds":["7","9"]}.
    nlohmann::ordered_json body{{"viewerUserIds", selected_}};
    auto call = apiPutInOrder(*api, "/api/tractive/admin/viewers", body);
    co_await platform::guarded(lifetime_, std::move(call));
    ok = true;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("Kitten viewers save failed: %s", e.what());
  }
  saving_ = false;
  refreshSave();
  AppToast::show(this, t(ok ? KittenZoneText::viewersSaved : KittenZoneText::viewersNotSaved),
                 ok ? AppToastKind::success : AppToastKind::error);
}

void KittenViewersScreen::refreshSave() {
  // Saving needs a list that has loaded and no request under way. During a save the ring takes the
  // button's place.
  save_.set_sensitive(!loading_ && !saving_ && loaded_);
  save_.set_visible(!saving_);
  saveRing_.set_visible(saving_);
  if (saving_) saveRing_.start();
  else saveRing_.stop();
}

void KittenViewersScreen::rebuild() {
  refreshSave();
  spinner_.set_visible(loading_);
  if (loading_) spinner_.start();
  else spinner_.stop();
  // get_children() returns a vector of its own, so removing inside the loop does not disturb the
  // iteration.
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  // These pointers led to the check buttons just deleted. They are dropped before the early return
  // below, so checkFor() finds nothing while the list loads.
  checks_.clear();
  titles_.clear();
  list_.set_visible(!loading_);
  if (loading_) return;
  auto* intro = Gtk::make_managed<Gtk::Label>(t(KittenZoneText::viewersIntro));
  intro->set_line_wrap(true);
  intro->set_xalign(0);
  intro->set_margin_bottom(16);
  list_.pack_start(*intro, Gtk::PACK_SHRINK);
  std::vector<AppUser> people;
  // Without a session user no one is left out as oneself.
  const auto& me = scope_.read(sessionProvider).me;
  if (const auto* users = scope_.read(usersProvider).valueOrNull())
    for (const auto& u : *users)
      if (!u.isBot && (!me || u.id != me->id)) people.push_back(u);
  // Sorts copies, so the provider's own order is untouched. std::sort is not stable: two people
  // with the same name may come in either order.
  std::sort(people.begin(), people.end(), [](const AppUser& a, const AppUser& b) { return a.displayName < b.displayName; });
  for (const auto& u : people) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* avatar = Gtk::make_managed<AvatarView>(20);
    avatar->showUser(u);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* name = Gtk::make_managed<Gtk::Label>(u.displayName);
    auto* mail = Gtk::make_managed<Gtk::Label>(u.email);
    name->get_style_context()->add_class("kitten-zone-row-title");
    mail->get_style_context()->add_class("kitten-zone-row-subtitle");
    for (auto* l : {name, mail}) {
      l->set_xalign(0);
      l->set_ellipsize(Pango::ELLIPSIZE_END);
      lines->pack_start(*l, Gtk::PACK_SHRINK);
    }
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    // Set before the handler is connected, so drawing a row does not count as a toggle.
    check->set_active(std::find(selected_.begin(), selected_.end(), u.id) != selected_.end());
    check->set_valign(Gtk::ALIGN_CENTER);
    // The id is copied into the handler because people ends with this function. Looking it up
    // first keeps it from being added twice. Order is not kept: unticking and ticking "7" again
    // turns ["7","9"] into ["9","7"].
    check->signal_toggled().connect([this, check, id = u.id] {
      const auto it = std::find(selected_.begin(), selected_.end(), id);
      if (check->get_active() && it == selected_.end()) selected_.push_back(id);
      else if (!check->get_active() && it != selected_.end()) selected_.erase(it);
    });
    row->pack_start(*avatar, Gtk::PACK_SHRINK);
    row->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*check, Gtk::PACK_SHRINK);
    list_.pack_start(*row, Gtk::PACK_SHRINK);
    checks_.emplace_back(u.id, check);
    titles_.push_back(u.displayName);
  }
  // Also the case while the users have no value yet; the listener draws the list again when they
  // arrive.
  if (people.empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>(t(KittenZoneText::noOtherUsers));
    none->get_style_context()->add_class("kitten-zone-empty");
    list_.pack_start(*none, Gtk::PACK_SHRINK);
  }
  list_.show_all();
}

// Gives nullptr for a person without a row. The pointer holds until the next rebuild(), which
// deletes the button.
Gtk::CheckButton* KittenViewersScreen::checkFor(const std::string& userId) {
  for (const auto& [id, c] : checks_)
    if (id == userId) return c;
  return nullptr;
}

std::vector<std::string> KittenViewersScreen::rowTitles() const { return titles_; }

}  // namespace vantrel
