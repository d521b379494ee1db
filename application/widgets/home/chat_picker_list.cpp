/*
 * Fills a vertical box with one button per visible chat and fills it again from scratch whenever
 * the chats or the users change. Each pass reads the current lists from the watch scope, works out
 * a title for each chat and records id, title and button in the rows. A click passes the row's id
 * and title to the callback.
 */
#include "application/widgets/home/chat_picker_list.h"

#include <gtkmm/label.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/container_children.h"

namespace vantrel {

ChatPickerList::ChatPickerList(Options options, PickFn onPick)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      scope_(appProviderContainer()),
      options_(options),
      onPick_(std::move(onPick)) {
  // The listeners only cover later changes, so the constructor makes the first fill itself.
  scope_.listen(visibleChatsProvider, [this](const auto*, const auto&) { rebuild(); });
  scope_.listen(usersProvider, [this](const auto*, const auto&) { rebuild(); });
  rebuild();
}

void ChatPickerList::rebuild() {
  // Buttons and rows go together, before the early return, because the rows hold plain pointers to
  // the buttons.
  discardChildren(*this);
  rows_.clear();
  const auto* list = scope_.read(visibleChatsProvider).valueOrNull();
  if (!list) return;  // loading or failed: an empty list
  const bool hu = AppLocalizations::of().isHungarian();
  const auto& users = scope_.read(usersProvider);
  const auto me = scope_.read(signedInUserInputProvider);
  const std::string myId = me ? me->id : std::string();
  for (const auto& c : *list) {
    std::string name;
    AvatarView* avatar = options_.avatarSize > 0 ? Gtk::make_managed<AvatarView>(options_.avatarSize) : nullptr;
    if (c.type == "group") {
      name = c.name && !c.name->empty() ? *c.name : std::string(hu ? "Csoport" : "Group");
      if (avatar) avatar->showGroup(name, c.avatarUrl);
    } else {
      // Starting from one's own id covers a chat with no other member: {me} stays me, while {me,
      // A, B} gives A, the first other one.
      std::string other = myId;
      for (const auto& m : c.members)
        if (m != myId) {
          other = m;
          break;
        }
      const auto user = lookupAppUser(users.valueOrNull(), other);
      name = user ? user->displayName : "...";
      if (avatar) avatar->showUser(user);
    }
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* label = Gtk::make_managed<Gtk::Label>(name);
    label->set_xalign(0);
    if (options_.ellipsize) label->set_ellipsize(Pango::ELLIPSIZE_END);
    if (avatar) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
      row->pack_start(*avatar, Gtk::PACK_SHRINK);
      row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
      b->add(*row);
    } else {
      b->add(*label);
    }
    b->set_relief(Gtk::RELIEF_NONE);
    const std::string id = c.id;
    // Id and name are captured by value, since the loop's reference to the chat does not last
    // until a click.
    b->signal_clicked().connect([this, id, name] {
      auto pick = onPick_;  // the pick may destroy this list
      if (pick) pick(id, name);
    });
    pack_start(*b, Gtk::PACK_SHRINK);
    rows_.push_back({id, name, b});
  }
  show_all();
}

}  // namespace vantrel
