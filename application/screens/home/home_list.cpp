#include "application/screens/home/home_list.h"

#include <algorithm>
#include <any>
#include <chrono>

#include <glib.h>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/data/connections_notifier.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/conversation_actions.h"
#include "application/core/home/conversation_list_changes.h"
#include "application/core/home/home_feature.h"
#include "application/core/home/home_texts.h"
#include "application/core/home/people_rules.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/connection_flow.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/shell/app_dialog.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

// Person tiles made at once: more than a window's width of 76-wide tiles.
constexpr std::size_t kPeopleBatch = 30;
constexpr const char* kHeader = "#header";
constexpr const char* kRequests = "#requests";
constexpr const char* kPeople = "#people";
constexpr const char* kTitle = "#title";
constexpr const char* kState = "#state";
constexpr const char* kFooter = "#footer";
enum Kind { header, requests, people, title, conversation, state, footer };

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

Gtk::Label* label(const std::string& text, const char* cssClass = nullptr) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  if (cssClass) l->get_style_context()->add_class(cssClass);
  return l;
}

// One conversation: avatar, name (and the "AI" badge), preview, time and unread badge.
class ConversationRow : public Gtk::EventBox {
 public:
  ConversationRow() {
    set_name("ConversationRow");
    get_style_context()->add_class("home-conversation-row");
    box_.set_margin_start(8);
    box_.set_margin_end(8);
    box_.set_margin_top(3);
    box_.set_margin_bottom(3);
    box_.pack_start(avatar_, Gtk::PACK_SHRINK);
    titleRow_.pack_start(*name_, Gtk::PACK_SHRINK);
    bot_->set_text("AI");
    bot_->get_style_context()->add_class("home-bot-badge");
    titleRow_.pack_start(*bot_, Gtk::PACK_SHRINK);
    texts_.pack_start(titleRow_, Gtk::PACK_SHRINK);
    texts_.pack_start(*preview_, Gtk::PACK_SHRINK);
    texts_.set_valign(Gtk::ALIGN_CENTER);
    box_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    time_->set_xalign(1);
    badge_->get_style_context()->add_class("home-unread-badge");
    badge_->set_halign(Gtk::ALIGN_END);
    trailing_.pack_start(*time_, Gtk::PACK_SHRINK);
    trailing_.pack_start(*badge_, Gtk::PACK_SHRINK);
    trailing_.set_valign(Gtk::ALIGN_CENTER);
    badge_->set_size_request(-1, 18);
    box_.pack_end(trailing_, Gtk::PACK_SHRINK);
    add(box_);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    show_all();
  }
  AvatarView avatar_{22};
  Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Box trailing_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label* name_ = label("", "home-row-title");
  Gtk::Label* bot_ = label("");
  Gtk::Label* preview_ = label("", "home-row-preview");
  Gtk::Label* time_ = label("", "home-row-time");
  Gtk::Label* badge_ = label("");
  std::string id;
};

}  // namespace

HomeList::HomeList(platform::state::ProviderContainer& container, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), options_(std::move(options)), scope_(container) {
  set_name("HomeList");
  list_ = Gtk::make_managed<RecyclingListView>(static_cast<RowFactory&>(*this), scroll_, RecyclingListView::Options{.reversed = false});
  list_->set_vexpand(true);
  pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
  scope_.listen(visibleChatsProvider, [this](const auto*, const auto&) { onConversations(); });
  scope_.listen(usersProvider, [this](const auto*, const auto&) {
    refreshFixedRows();
    list_->rebind(keys_);
  });
  scope_.listen(connectionsProvider, [this](const auto*, const auto&) { refreshFixedRows(); });
  scope_.listen(sessionProvider, [this](const auto*, const auto&) { list_->rebind(keys_); });
  onConversations();
  show_all();
}

int HomeList::bindCount(const std::string& key) const {
  const auto it = binds_.find(key);
  return it == binds_.end() ? 0 : it->second;
}

std::vector<std::string> HomeList::computeKeys() const {
  std::vector<std::string> keys;
  if (preloadedHomeStartupPrefs().greetingMode != HomeGreetingMode::hidden) keys.push_back(kHeader);
  const auto& conns = container_.read(connectionsProvider);
  if (conns.hasData() && connectionRequestsBannerText(*conns.valueOrNull())) keys.push_back(kRequests);
  const auto& users = container_.read(usersProvider);
  const auto me = container_.read(sessionProvider).me;
  if (!preloadedHomeStartupPrefs().hidePeoplePanelOnHome && users.hasData() && me &&
      !sortedActivePeople(*users.valueOrNull(), me->id).empty())
    keys.push_back(kPeople);
  if (options_.conversationRows) {
    keys.push_back(kTitle);
    if (state_ == ListState::data) {
      for (const auto& c : conversations_) keys.push_back(c.id);
    } else {
      keys.push_back(kState);
    }
  } else if (state_ == ListState::empty) {
    keys.push_back(kState);
  }
  if (options_.compact) keys.push_back(kFooter);
  return keys;
}

void HomeList::onConversations() {
  const auto& value = container_.read(visibleChatsProvider);
  const ListState before = state_;
  std::vector<Conversation> next;
  if (const auto* list = value.valueOrNull()) next.assign(list->begin(), list->end());
  state_ = value.hasData() ? (next.empty() ? ListState::empty : ListState::data)
           : value.hasError() && !value.valueOrNull() ? ListState::error
           : value.valueOrNull() ? (next.empty() ? ListState::empty : ListState::data)
                                 : ListState::loading;
  const auto changes = conversationListChanges(conversations_, next);
  conversations_ = std::move(next);
  byId_.clear();
  for (const auto& c : conversations_) byId_.emplace(c.id, &c);
  auto keys = computeKeys();
  if (before == ListState::data && state_ == ListState::data) {
    keys_ = std::move(keys);
    if (!changes.empty()) list_->applyChanges(changes, ListKeys::of(keys_));
    return;
  }
  keys_ = std::move(keys);
  list_->setKeys(keys_);
  list_->rebind({kState});
}

void HomeList::refreshFixedRows() {
  auto keys = computeKeys();
  if (keys != keys_) {
    keys_ = std::move(keys);
    list_->setKeys(keys_);
  }
  list_->rebind({kHeader, kRequests, kPeople});
}

int HomeList::kindOf(const std::string& key) const {
  if (key == kHeader) return header;
  if (key == kRequests) return requests;
  if (key == kPeople) return people;
  if (key == kTitle) return title;
  if (key == kState) return state;
  if (key == kFooter) return footer;
  return conversation;
}

double HomeList::estimateHeight(const std::string& key) const {
  switch (kindOf(key)) {
    case header: return 96;
    case requests: return 56;
    case people: return 150;
    case title: return 36;
    case state: return 160;
    case footer: return 100;
    default: return 64;
  }
}

Gtk::Widget* HomeList::create(int kind) {
  switch (kind) {
    case conversation: {
      auto* row = Gtk::make_managed<ConversationRow>();
      row->signal_button_release_event().connect([this, row](GdkEventButton* e) {
        const auto it = byId_.find(row->id);
        if (it == byId_.end()) return false;
        if (e->button == 3) {
          openActions(*it->second, row);
        } else if (e->button == 1 && options_.openConversation) {
          options_.openConversation(row->id);
        }
        return true;
      });
      return row;
    }
    case header: {
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      box->set_name("HomeHeader");
      box->set_margin_start(20);
      box->set_margin_top(16);
      box->set_margin_end(16);
      box->set_margin_bottom(6);
      box->pack_start(*label("", "home-date"), Gtk::PACK_SHRINK);
      box->pack_start(*label("", "home-greeting"), Gtk::PACK_SHRINK);
      box->pack_start(*label("", "home-first-name"), Gtk::PACK_SHRINK);
      box->show_all();
      return box;
    }
    case requests: {
      auto* b = Gtk::make_managed<Gtk::Button>();
      b->set_name("ConnectionRequestsBanner");
      b->get_style_context()->add_class("home-banner");
      b->set_margin_start(16);
      b->set_margin_end(16);
      b->set_margin_top(8);
      b->signal_clicked().connect([this, b] {
        showIncomingConnectionsSheet(b, lifetime_.token(), container_).detach();
      });
      b->show_all();
      return b;
    }
    case people: {
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      box->set_name("PeopleStrip");
      auto* t = label(tr("People", "Emberek"), "home-section-title");
      t->set_margin_start(20);
      box->pack_start(*t, Gtk::PACK_SHRINK);
      auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
      scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
      scroller->set_size_request(-1, 118);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      row->set_margin_start(16);
      row->set_margin_end(16);
      scroller->add(*row);
      // Near the end of what is made, the next batch of tiles.
      auto more = [this, scroller, row] {
        const auto adj = scroller->get_hadjustment();
        if (peopleShown_ < people_.size() && adj->get_value() + adj->get_page_size() >= adj->get_upper() - 240)
          addPeopleTiles(*row, peopleShown_ + kPeopleBatch);
      };
      scroller->get_hadjustment()->signal_value_changed().connect(more);
      scroller->get_hadjustment()->signal_changed().connect(more);
      box->pack_start(*scroller, Gtk::PACK_SHRINK);
      box->show_all();
      return box;
    }
    case title: {
      auto* t = label(tr("Chats", "Csevegések"), "home-section-title");
      t->set_margin_start(20);
      t->set_margin_top(8);
      t->set_margin_bottom(4);
      t->show();
      return t;
    }
    case state: {
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      box->set_name("HomeListState");
      box->set_margin_top(40);
      box->set_margin_bottom(40);
      auto* text = Gtk::make_managed<Gtk::Label>();
      text->set_justify(Gtk::JUSTIFY_CENTER);
      box->pack_start(*text, Gtk::PACK_SHRINK);
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->set_halign(Gtk::ALIGN_CENTER);
      button->signal_clicked().connect([this, button] {
        if (state_ == ListState::error) {
          platform::state::notifierOf(container_, conversationsProvider).refreshList().detach();
        } else if (state_ == ListState::empty) {
          // The start-conversation road: the people of the strip or the People page.
          if (auto page = pageForRoute("settings/people")) pushAppPage(appNavigator(), *page).detach();
        }
        (void)button;
      });
      box->pack_start(*button, Gtk::PACK_SHRINK);
      box->show_all();
      return box;
    }
    default: {
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      box->set_name("HomeFooter");
      box->set_homogeneous(true);
      box->set_margin_start(32);
      box->set_margin_end(32);
      box->set_margin_top(10);
      box->set_margin_bottom(42);
      struct Entry {
        const char* icon;
        std::string label;
        AppPage page;
        Gtk::Align align;
      };
      const Entry entries[] = {
          {"dialog-warning-symbolic", tr("Bugs & feature requests", "Hibák és funkciókérések"), {"FeedbackScreen", ""},
           Gtk::ALIGN_START},
          {"emblem-system-symbolic", tr("Settings", "Beállítások"), pageForRoute("settings").value_or(AppPage{"SettingsScreen", ""}),
           Gtk::ALIGN_CENTER},
          {"applications-graphics-symbolic", tr("Board", "Tábla"), {"BoardScreen", ""}, Gtk::ALIGN_END},
      };
      for (const auto& e : entries) {
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_image_from_icon_name(e.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
        b->set_tooltip_text(e.label);
        b->set_halign(e.align);
        b->get_style_context()->add_class("home-footer-button");
        const AppPage page = e.page;
        b->signal_clicked().connect([page] { pushAppPage(appNavigator(), page).detach(); });
        box->pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
      }
      box->show_all();
      return box;
    }
  }
}

void HomeList::addPeopleTiles(Gtk::Box& row, std::size_t upTo) {
  for (; peopleShown_ < std::min(upTo, people_.size()); ++peopleShown_) {
    const AppUser& person = people_[peopleShown_];
    auto* tile = Gtk::make_managed<Gtk::Button>();
    tile->set_relief(Gtk::RELIEF_NONE);
    tile->set_name("PersonTile");
    tile->set_tooltip_text(person.displayName);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* avatar = Gtk::make_managed<AvatarView>(28);
    avatar->showUser(person, std::nullopt, container_.read(showPresenceToUserProvider(person.id)));
    column->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* first = Gtk::make_managed<Gtk::Label>(firstNameOf(person.displayName));
    first->set_ellipsize(Pango::ELLIPSIZE_END);
    first->set_max_width_chars(9);
    column->pack_start(*first, Gtk::PACK_SHRINK);
    tile->add(*column);
    tile->set_size_request(76, -1);
    tile->signal_clicked().connect([this, tile, person] {
      ConversationOpened opened;
      if (!options_.compact && options_.openConversation) opened = options_.openConversation;
      handlePersonTap(tile, lifetime_.token(), container_, person, opened).detach();
    });
    row.pack_start(*tile, Gtk::PACK_SHRINK);
  }
  row.show_all();
}

void HomeList::bind(Gtk::Widget& widget, const std::string& key) {
  ++binds_[key];
  const auto me = container_.read(sessionProvider).me;
  const std::string meId = me ? me->id : "";
  const auto& users = container_.read(usersProvider);
  const std::vector<AppUser>* userList = users.valueOrNull();
  switch (kindOf(key)) {
    case conversation: {
      auto& row = static_cast<ConversationRow&>(widget);
      row.id = key;
      const auto it = byId_.find(key);
      if (it == byId_.end()) return;
      const Conversation& c = *it->second;
      std::string name;
      bool bot = false;
      if (c.isGroup()) {
        name = c.name && !c.name->empty() ? *c.name : tr("Group", "Csoport");
        row.avatar_.showGroup(name);
      } else {
        const auto other = lookupAppUser(userList, directPartnerId(c, meId));
        name = other ? other->displayName : "...";
        bot = other && other->isBot;
        const bool presence = other && container_.read(showPresenceToUserProvider(other->id));
        row.avatar_.showUser(other, std::nullopt, presence);
      }
      row.name_->set_text(name);
      row.bot_->set_visible(bot);
      const std::string fallback = bot ? tr("Say hi to ", "Írj neki: ") + name : std::string("Say hi!");
      std::string preview = c.lastMessagePreview.value_or("");
      if (c.e2eEnabled && c.lastMessageAt && (preview.empty() || preview == "\U0001F512 Encrypted message"))
        preview = tr("Encrypted message", "Titkosított üzenet");
      const auto& typing = container_.read(typingForConversationProvider(c.id));
      row.preview_->set_text(!typing.empty() ? std::string("typing...") : preview.empty() ? fallback : preview);
      row.time_->set_text(c.lastMessageAt ? formatMessageTime(*c.lastMessageAt) : std::string());
      const auto badge = unreadBadgeText(c.unreadCount);
      row.badge_->set_text(badge.value_or(""));
      row.badge_->set_opacity(badge ? 1 : 0);
      break;
    }
    case header: {
      auto children = static_cast<Gtk::Box&>(widget).get_children();
      const auto& l10n = AppLocalizations::of();
      const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow());
      static_cast<Gtk::Label*>(children[0])->set_text(formatDatePattern(now, "EEEE, MMM d", l10n.localeName()));
      GDateTime* local = g_date_time_new_from_unix_local(
          std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
      const int hour = local ? g_date_time_get_hour(local) : 12;
      if (local) g_date_time_unref(local);
      static_cast<Gtk::Label*>(children[1])->set_text(timeOfDayGreeting(hour, l10n.isHungarian()) + ",");
      static_cast<Gtk::Label*>(children[2])->set_text(me ? firstNameOf(me->displayName) : std::string());
      break;
    }
    case requests: {
      const auto& conns = container_.read(connectionsProvider);
      const auto text = conns.valueOrNull() ? connectionRequestsBannerText(*conns.valueOrNull()) : std::nullopt;
      static_cast<Gtk::Button&>(widget).set_label(text.value_or(""));
      break;
    }
    case people: {
      auto* scroller = static_cast<Gtk::ScrolledWindow*>(static_cast<Gtk::Box&>(widget).get_children()[1]);
      auto* row = static_cast<Gtk::Box*>(static_cast<Gtk::Bin*>(scroller->get_child())->get_child());
      // A removed managed child is not freed by its parent; each tile goes with its widgets.
      for (auto* child : row->get_children()) delete child;
      const std::size_t keep = std::max(peopleShown_, kPeopleBatch);
      peopleShown_ = 0;
      people_ = userList ? sortedActivePeople(*userList, meId) : std::vector<AppUser>{};
      addPeopleTiles(*row, keep);
      break;
    }
    case state: {
      auto children = static_cast<Gtk::Box&>(widget).get_children();
      auto* text = static_cast<Gtk::Label*>(children[0]);
      auto* button = static_cast<Gtk::Button*>(children[1]);
      const bool peopleSlot = !preloadedHomeStartupPrefs().hidePeoplePanelOnHome;
      if (state_ == ListState::error) {
        text->set_text("Could not load data");
        button->set_label("Retry");
        button->show();
      } else if (state_ == ListState::empty) {
        text->set_text(peopleSlot ? tr("No chats yet.\nTap someone above to start talking.",
                                       "Még nincs csevegés.\nKoppints valakire fent, hogy elkezdj beszélgetni.")
                                  : tr("No chats yet.\nTap here to pick someone.",
                                       "Még nincs csevegés.\nKoppints ide, hogy válassz valakit."));
        button->set_label(tr("Start new chat", "Új csevegés"));
        button->show();
      } else {
        text->set_text(tr("Loading…", "Betöltés…"));
        button->hide();
      }
      break;
    }
    default:
      break;
  }
}

void HomeList::openActions(const Conversation& c, Gtk::Widget* row) {
  const auto me = container_.read(sessionProvider).me;
  const auto& users = container_.read(usersProvider);
  const auto other = c.isGroup() ? std::nullopt : lookupAppUser(users.valueOrNull(), directPartnerId(c, me ? me->id : ""));
  const bool bot = other && other->isBot;
  AppDialogSpec spec;
  spec.title = c.isGroup() ? c.name.value_or(tr("Group", "Csoport")) : other ? other->displayName : "...";
  spec.message = c.lastMessagePreview.value_or("");
  spec.iconName = "mail-unread-symbolic";
  spec.actions.push_back({tr("Empty chat", "Csevegés ürítése"), [] { closeAppDialog(std::string("empty")); },
                          AppDialogActionStyle::primary});
  if (!bot) {
    spec.actions.push_back({tr("Delete chat", "Csevegés törlése"), [] { closeAppDialog(std::string("delete")); },
                            AppDialogActionStyle::destructive});
  }
  const std::string id = c.id;
  auto run = [](HomeList* self, Gtk::Widget* context, std::string conversationId,
                AppDialogSpec dialog) -> platform::Task<void> {
    std::any picked = co_await platform::guarded(self->lifetime_, showAppDialog(context, std::move(dialog)));
    const auto* choice = std::any_cast<std::string>(&picked);
    if (!choice) co_return;
    if (*choice == "empty")
      co_await emptyChatOnDevice(context, self->lifetime_.token(), conversationId, self->container_);
    else
      co_await deleteConversationOnDevice(context, self->lifetime_.token(), conversationId, self->container_);
  };
  run(this, row, id, std::move(spec)).detach();
}

}  // namespace vantrel
