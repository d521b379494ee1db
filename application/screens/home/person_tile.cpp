/*
 * Builds the button for one person, and apart from that a text key that stands for what such a
 * button shows. The constructor reads the presence setting and the users list once and sets up no
 * listener of its own, so a change in either needs a new tile. The key is made from the same two
 * reads and the same label helper, which lets a holder compare keys and replace a tile when its
 * key changes. What the constructor draws and what the key covers must therefore be kept in step.
 */
#include "application/screens/home/person_tile.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include "application/core/data/users_notifier.h"
#include "application/core/home/people_rules.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/home/home_styles.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

// The presence in words a compact tile shows, or nothing.
std::string presenceLabelText(bool chip, bool presence, const std::optional<AppUser>& current) {
  // The words depend on the language as well as on the record, which is why the key carries them
  // besides the record.
  if (chip || !presence || !current) return {};
  const auto& l10n = AppLocalizations::of();
  return formatPeoplePresenceLabel(current->inCar, l10n, current->lastSeenAt, l10n.localeName(), current->online);
}

}  // namespace

std::string PersonTile::lookKey(platform::state::ProviderContainer& container, const AppUser& person, bool chip) {
  const bool presence = container.read(showPresenceToUserProvider(person.id));
  const auto current = lookupAppUser(container.read(usersProvider).valueOrNull(), person.id);
  // A person whose presence may be shown gives "1", the record as one line of JSON, a line break,
  // then the label's words. dump() escapes line breaks inside strings, so the break marks where
  // the record ends.
  std::string key = presence ? "1" : "0";
  key += current.value_or(person).toJson().dump();
  key += '\n';
  key += presenceLabelText(chip, presence, current);
  return key;
}

PersonTile::PersonTile(platform::state::ProviderContainer& container, AppUser person, Options options)
    : container_(container), person_(std::move(person)), options_(std::move(options)) {
  ensureHomeStyles();
  set_relief(Gtk::RELIEF_NONE);
  set_name("PersonTile");
  set_tooltip_text(person_.displayName);
  const bool presence = container_.read(showPresenceToUserProvider(person_.id));
  // The record in the users list feeds the picture and the presence label, with the given person
  // standing in for the picture when the list has none. The name, the tooltip, the bot style and
  // the tap use the person passed in.
  const auto current = lookupAppUser(container_.read(usersProvider).valueOrNull(), person_.id);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, options_.chip ? 6 : 4);
  column->set_margin_top(options_.chip ? 8 : 6);
  column->set_margin_bottom(options_.chip ? 8 : 6);
  column->set_valign(Gtk::ALIGN_CENTER);
  avatar_ = Gtk::make_managed<AvatarView>(28);
  avatar_->showUser(current.value_or(person_), std::nullopt, presence);
  column->pack_start(*avatar_, Gtk::PACK_SHRINK);
  auto* first = Gtk::make_managed<Gtk::Label>(firstNameOf(person_.displayName));
  // Ellipsizing together with the cap of 9 characters keeps a long name from widening the tile.
  first->set_ellipsize(Pango::ELLIPSIZE_END);
  first->set_max_width_chars(9);
  first->set_justify(Gtk::JUSTIFY_CENTER);
  first->get_style_context()->add_class("person-tile-name");
  if (person_.isBot && !options_.chip) first->get_style_context()->add_class("bot");
  column->pack_start(*first, Gtk::PACK_SHRINK);
  // Presence in words, where it may be shown and the record is known.
  if (!options_.chip && presence && current) {
    const std::string text = presenceLabelText(options_.chip, presence, current);
    if (!text.empty()) {
      auto* seen = Gtk::make_managed<Gtk::Label>(text);
      seen->set_ellipsize(Pango::ELLIPSIZE_END);
      seen->set_max_width_chars(10);
      seen->get_style_context()->add_class("person-tile-presence");
      if (current->online) seen->get_style_context()->add_class("online");
      column->pack_start(*seen, Gtk::PACK_SHRINK);
    }
  }
  add(*column);
  // A given width wins over `fill`. With `fill` alone no size is asked for, so the parent decides.
  if (options_.width) {
    set_size_request(*options_.width, -1);
  } else if (!options_.fill) {
    set_size_request(76, -1);
  }
  signal_clicked().connect([this] {
    // The flow is detached and can outlast the tile, for instance when the People page rebuilds
    // its grid meanwhile, so the lifetime token goes along with the plain pointer.
    handlePersonTap(this, lifetime_.token(), container_, person_, options_.onConversationOpened).detach();
  });
  show_all();
}

}  // namespace vantrel
