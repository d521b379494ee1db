/*
 * Runs the home's scrolling list as one sequence of string keys: fixed rows at the head,
 * conversation ids in the middle when the list shows them, and fixed rows at the tail. Provider
 * changes arrive in `onConversations` or `refreshFixedRows`, which work out the keys again and
 * hand them to the recycling list. That list calls back into `kindOf`, `estimateHeight`, `create`
 * and `bind` to turn keys into widgets. `state_`, `conversations_` and `keys_` describe the same
 * moment and must be brought up to date before the list is told, because its callbacks read them.
 */
#include "application/screens/home/home_list.h"

#include <algorithm>
#include <any>
#include <map>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

#include <glib.h>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/common/list_change_set.h"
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
#include "application/core/data/show_offline_banner_notifier.h"
#include "application/core/data/stats_providers.h"
#include "application/core/diagnostics/device_issue_counts.h"
#include "application/core/home/home_cards_rules.h"
#include "application/core/home/home_module_slots.h"
#include "application/core/home/home_prefs.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/network/network_reachability.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_vitals.h"
#include "application/core/privacy/screen_security.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/weather/home_weather_notifier.h"
#include "application/screens/home/connection_flow.h"
#include "application/screens/home/home_cards.h"
#include "application/screens/home/home_conversation_row.h"
#include "application/screens/home/home_module_cards.h"
#include "application/screens/home/person_tile.h"
#include "application/widgets/assistant/orlaine_location_peek_badge.h"
#include "application/widgets/privacy/screen_security_off_badge.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/home/chat_list_action_menu.h"
#include "application/widgets/home/conversation_last_message_preview.h"
#include "application/widgets/home/home_loading_placeholder.h"
#include "application/widgets/home/home_no_internet_icon.h"
#include "application/widgets/home/home_styles.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/label_text.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_dialog.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

// Person tiles made at once: more than a window's width of 76-wide tiles.
constexpr std::size_t kPeopleBatch = 30;
// Fixed rows share one key space with conversation ids, and `kindOf` tells them apart by exact
// text. A new fixed key needs its own line there, otherwise it is taken for a conversation id and
// gets a conversation row.
constexpr const char* kHeader = "#header";
constexpr const char* kStatus = "#status";
constexpr const char* kSecurity = "#screenSecurity";
constexpr const char* kRequests = "#requests";
constexpr const char* kPeople = "#people";
constexpr const char* kPeopleLoading = "#peopleLoading";
constexpr const char* kTitle = "#title";
constexpr const char* kState = "#state";
constexpr const char* kListLoading = "#listLoading";
constexpr const char* kCards = "#cards";
constexpr const char* kIssues = "#issues";
constexpr const char* kStats = "#stats";
constexpr const char* kNewGroup = "#newGroup";
constexpr const char* kModules = "#modules";
constexpr const char* kFooter = "#footer";
// Unscoped so that the values pass as the plain int kinds of the row factory. The order carries no
// meaning here, since the kinds are compared by name.
enum Kind {
  header, requests, people, title, conversation, state, footer,
  status, peopleLoading, listLoading, cards, issues, stats, newGroup, security, modules,
};

// The language is chosen at the call, so text set in `create` stays as it was until the widget is
// made again, while text set in `bind` follows the next rebind.
std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// Cuts from the first to the last non-blank character: for "  hi " the first is at 2 and the last
// at 3, so 3 - 2 + 1 = 2 characters are kept. Text of blanks alone has no first character and
// gives an empty string, which callers use to choose a fallback.
std::string trimmedText(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The label is managed: the container it is packed into owns it, so the caller has to pack it
// somewhere.
Gtk::Label* label(const std::string& text, const char* cssClass = nullptr) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  if (cssClass) l->get_style_context()->add_class(cssClass);
  return l;
}

// Pango takes sizes in 1/1024 units as whole numbers, so 15.5 px becomes 15872. The absolute size
// is in device units and does not scale with the font resolution, which keeps the greeting at the
// pixel sizes of its style.
Pango::AttrList sizeAttr(double px, bool bold = false) {
  Pango::AttrList attrs;
  auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(px * PANGO_SCALE));
  attrs.insert(size);
  if (bold) {
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attrs.insert(weight);
  }
  return attrs;
}

// The greeting header: date, time-of-day greeting and first name at the greeting style's sizes,
// the no-internet mark at the right end.
class HomeHeader : public Gtk::Box {
 public:
  // Builds the fixed structure only. Margins, font sizes and texts come from `update`, so the
  // header has no text until it is first bound.
  HomeHeader(platform::state::ProviderContainer& container, bool expanded)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), peekBadge_(container), mark_(container), expanded_(expanded) {
    ensureHomeStyles();
    set_name("HomeHeader");
    for (auto* l : {&date_, &greeting_, &name_}) {
      l->set_xalign(0);
      l->set_ellipsize(Pango::ELLIPSIZE_END);
    }
    date_.get_style_context()->add_class("home-date");
    greeting_.get_style_context()->add_class("home-greeting");
    name_.get_style_context()->add_class("home-first-name");
    texts_.pack_start(date_, Gtk::PACK_SHRINK);
    // The assistant's location-peek badge 8 to the right of the greeting.
    greetingRow_.pack_start(greeting_, Gtk::PACK_SHRINK);
    greetingRow_.pack_start(peekBadge_, Gtk::PACK_SHRINK);
    texts_.pack_start(greetingRow_, Gtk::PACK_SHRINK);
    texts_.pack_start(name_, Gtk::PACK_SHRINK);
    pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    pack_end(mark_, Gtk::PACK_SHRINK);
    show_all();
  }
  // Applies the style of the greeting mode and then the texts. It is run again on a rebind and so
  // sets each property whatever the mode was before. The date and greeting are read from the clock
  // here, so they move on only when the header is bound again.
  void update(const std::optional<AppUser>& me, HomeGreetingMode mode) {
    const auto style = homeGreetingStyleFor(mode, expanded_);
    set_margin_start(style.insetLeft);
    set_margin_top(style.insetTop);
    set_margin_end(style.insetRight);
    set_margin_bottom(style.insetBottom);
    // A style with a block height reserves it rounded up, so 95.2 asks for 96 and the content is
    // not cut. Otherwise -1 takes back a height that an earlier mode may have requested.
    set_size_request(-1, style.blockHeight > 0 ? static_cast<int>(std::ceil(style.blockHeight)) : -1);
    // A fixed block always puts the texts at its top. Without one, `alignEnd` decides between the
    // bottom and the top.
    const Gtk::Align align = style.blockHeight > 0 || !style.alignEnd ? Gtk::ALIGN_START : Gtk::ALIGN_END;
    texts_.set_valign(align);
    mark_.set_valign(style.blockHeight > 0 ? Gtk::ALIGN_START : align);
    texts_.set_spacing(0);
    greetingRow_.set_margin_top(static_cast<int>(style.dateGap));
    auto dateAttrs = sizeAttr(style.dateSize);
    auto greetingAttrs = sizeAttr(style.greetingSize);
    auto nameAttrs = sizeAttr(style.nameSize, true);
    date_.set_attributes(dateAttrs);
    greeting_.set_attributes(greetingAttrs);
    name_.set_attributes(nameAttrs);
    const auto& l10n = AppLocalizations::of();
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow());
    date_.set_text(formatDatePattern(now, "EEEE, MMM d", l10n.localeName()));
    // Converts to local time, because the greeting follows the user's own hour. GLib returns null
    // when the time cannot be represented; the hour is then 12. A value that was returned is owned
    // here and must be released.
    GDateTime* local = g_date_time_new_from_unix_local(
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    const int hour = local ? g_date_time_get_hour(local) : 12;
    if (local) g_date_time_unref(local);
    greeting_.set_text(timeOfDayGreeting(hour, l10n.isHungarian()) + ",");
    // With nobody signed in the name is cleared, so a header that is bound again does not keep the
    // previous user's name.
    name_.set_text(me ? firstNameOf(me->displayName) : std::string());
  }
  HomeNoInternetOverlay& mark() { return mark_; }

 private:
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box greetingRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label date_, greeting_, name_;
  OrlaineLocationPeekBadge peekBadge_;
  HomeNoInternetOverlay mark_;
  bool expanded_;
};

// The people row: the title, then either a horizontal scroller (batched tiles) or a fixed row
// (one centred tile, or two to four sharing the width), 118 high; the desktop strip always
// scrolls, 104 high, under the English title "People". It fades in when it first shows.
class PeopleRow : public HomeContentFadeIn {
 public:
  // Makes both forms of the row, the scroller and the fixed one, and leaves them hidden.
  // `setScrolling` later shows one of them, so a change of layout needs no new row widget.
  explicit PeopleRow(bool desktop) : strip(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureHomeStyles();
    strip.set_name("PeopleStrip");
    auto* t = label(desktop ? std::string("People") : tr("People", "Emberek"), "home-section-title");
    t->set_margin_start(desktop ? 28 : 20);
    t->set_margin_end(20);
    t->set_margin_top(6);
    t->set_margin_bottom(8);
    strip.pack_start(*t, Gtk::PACK_SHRINK);
    const int height = desktop ? 104 : 118;
    const int inset = desktop ? 24 : 16;
    // Vertical scrolling is off, so the wheel and drags over the strip have no vertical range of
    // their own here.
    scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller.set_size_request(-1, height);
    scrollRow.set_margin_start(inset);
    scrollRow.set_margin_end(inset);
    scroller.add(scrollRow);
    fixedRow.set_size_request(-1, height);
    fixedRow.set_margin_start(16);
    fixedRow.set_margin_end(16);
    strip.pack_start(scroller, Gtk::PACK_SHRINK);
    strip.pack_start(fixedRow, Gtk::PACK_SHRINK);
    // Keeps a `show_all` from above from revealing both forms at once; from here on their
    // visibility belongs to `setScrolling`.
    scroller.set_no_show_all(true);
    fixedRow.set_no_show_all(true);
    strip.show_all();
    pack_start(strip, Gtk::PACK_EXPAND_WIDGET);
    show();
  }
  // Shows one form and hides the other. The inner row is shown by hand because `show_all` stops at
  // the scroller, which is marked to be left out, and never reaches its child.
  void setScrolling(bool on) {
    scrolling = on;
    scroller.set_visible(on);
    scrollRow.show();
    fixedRow.set_visible(!on);
  }
  // The tiles made, by what they show: a bind that finds the same people keeps them.
  std::map<std::string, Gtk::Widget*> scrollTiles;
  // The look keys of the tiles in the fixed row, in order. `bindPeople` compares them as a whole
  // and keeps the tiles when nothing differs.
  std::vector<std::string> fixedKeys;
  // Empty until the first bind, so that bind sees a different layout whatever it is and sets up
  // the visible form.
  std::optional<MobilePeopleRowLayout> layout;
  Gtk::Box strip;
  Gtk::ScrolledWindow scroller;
  Gtk::Box scrollRow{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Box fixedRow{Gtk::ORIENTATION_HORIZONTAL, 0};
  bool scrolling = true;
};

}  // namespace

// Builds the list, subscribes to the state its rows depend on, and then calls `onConversations`
// once by hand to give the list its first keys. The subscriptions come first so that no change
// falls between the first reading and the listening.
HomeList::HomeList(platform::state::ProviderContainer& container, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), options_(std::move(options)), scope_(container) {
  set_name("HomeList");
  list_ = Gtk::make_managed<RecyclingListView>(static_cast<RowFactory&>(*this), scroll_, RecyclingListView::Options{.reversed = false});
  list_->set_vexpand(true);
  // Pull to refresh belongs to the compact home. The indicator wraps the list and needs its
  // distance from the top to know when a pull may begin.
  if (options_.compact) {
    refresh_ = Gtk::make_managed<VantrelRefreshIndicator>([this] { return refresh(); }, *list_, [list = list_] {
      // A reversed list's top is its far end.
      const auto& layout = list->layout();
      const double fromTop = list->options().reversed ? layout.maxOffset() - layout.offset() : layout.offset();
      return std::max(0.0, fromTop);
    });
    pack_start(*refresh_, Gtk::PACK_EXPAND_WIDGET);
  } else {
    pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
  }
  // Changes of the conversations take their own path, which can hand the list a set of differences
  // instead of a whole new set of keys.
  scope_.listen(visibleChatsProvider, [this](const auto*, const auto&) { onConversations(); });
  // Names, avatars and bot marks come from the users, so the conversation rows are bound again
  // too. The fixed rows go first, because `keys()` must already describe the new sequence when the
  // rebind is asked for.
  scope_.listen(usersProvider, [this](const auto*, const auto&) {
    refreshFixedRows();
    list_->rebind(keys());
  });
  // The cached answer has to be dropped before the keys are worked out, otherwise `computeKeys`
  // would reuse the one from the old connections.
  scope_.listen(connectionsProvider, [this](const auto*, const auto&) {
    requestsBanner_.reset();
    refreshFixedRows();
  });
  // The partner of a direct chat is found by leaving out the user's own id, so a new session can
  // change names and avatars on the conversation rows.
  scope_.listen(sessionProvider, [this](const auto*, const auto&) { list_->rebind(keys()); });
  // The rows' presence labels show only while the people panel is hidden.
  scope_.listen(hidePeoplePanelOnHomeProvider, [this](const auto*, const auto&) { list_->rebind(keys()); });
  // Previews written before the emoji packs loaded may hold tokens known only now.
  EmojiCatalog::packsInstalled().connect(sigc::track_obj([this] { list_->rebind(keys()); }, *this));
  // Airplane mode decides nothing but the status row, which the expanded list does not have.
  if (options_.compact) scope_.listen(airplaneModeProvider, [this](const auto*, const auto&) { refreshFixedRows(); });
  scope_.listen(showOfflineBannerProvider, [this](const auto*, const auto&) { refreshFixedRows(); });
  scope_.listen(appFeatureFlagsProvider, [this](const auto*, const auto&) { refreshFixedRows(); });
  scope_.listen(actionableDeviceIssueCountProvider, [this](const auto*, const auto&) { refreshFixedRows(); });
  scope_.listen(screenSecurityEffectiveProvider, [this](const auto*, const auto&) { refreshFixedRows(); });
  scope_.listen(homeModuleSlotsProvider, [this](const auto*, const auto&) { refreshFixedRows(); });
  scope_.listen(homeGreetingModeProvider, [this](const auto*, const auto&) { refreshFixedRows(); });
  if (!options_.compact)
    scope_.listen(homeModuleCardsInputsProvider, [this](const auto*, const auto&) { refreshFixedRows(); });
  // This first call must reach `setKeys` even if the state does not change by it; `keysGiven_` is
  // still false and prevents the early return.
  onConversations();
  show_all();
}

// Reloads the home's data one step after another. It can outlive the tab, so the lifetime token is
// taken before the first wait, and after each wait `onScreen` is asked before anything else is
// touched. The lifetime is tested first there, because `get_mapped` needs a living widget.
platform::Task<void> HomeList::refresh() {
  using platform::guarded;
  using platform::state::notifierOf;
  auto& c = container_;
  const auto life = lifetime_.token();
  // Each step waits for the one before; once the tab is gone or off screen the rest is skipped.
  auto onScreen = [this, life] { return !life.expired() && get_mapped(); };
  co_await guarded(life, notifierOf(c, sessionProvider).forceReconnect());
  if (!onScreen()) co_return;
  // Started without waiting, so the weather does not hold up the steps after it.
  notifierOf(c, homeWeatherProvider).maybeRefreshIfStale();
  co_await guarded(life, notifierOf(c, vetraneWeightDiffsProvider).refresh());
  if (!onScreen()) co_return;
  co_await guarded(life, notifierOf(c, kittenTrackingProvider).ensureLoaded());
  if (!onScreen()) co_return;
  co_await guarded(life, notifierOf(c, kittenVitalsHistoryProvider).refreshPetsIfStale(true));
  if (!onScreen()) co_return;
  co_await guarded(life, notifierOf(c, conversationsProvider).refreshList());
  if (!onScreen()) co_return;
  co_await guarded(life, notifierOf(c, usersProvider).refreshUsers());
  if (!onScreen()) co_return;
  co_await guarded(life, notifierOf(c, connectionsProvider).refreshConnections());
  if (!onScreen()) co_return;
  // Comes last and is reached only if the tab stayed on screen throughout; the activity figures
  // are then read anew after the other data.
  c.invalidate(appStatsProvider);
}

// Tells how many times `bind` ran for a key, and 0 for a key that was not bound. The count belongs
// to the key, not to the widget, so it goes on when a recycled widget takes over.
int HomeList::bindCount(const std::string& key) const {
  const auto it = binds_.find(key);
  return it == binds_.end() ? 0 : it->second;
}

// Works out which rows exist and in which order; the order of the pushes is the order on screen.
// It leaves `keys_` alone, so callers can compare the result with the current keys before
// replacing them. It reads `state_`, which must be up to date first.
HomeList::Keys HomeList::computeKeys() const {
  Keys out;
  auto& keys = out.head;
  const HomeModuleSlots slots = container_.read(homeModuleSlotsProvider);
  if (container_.read(homeGreetingModeProvider) != HomeGreetingMode::hidden) keys.push_back(kHeader);
  // The row is a notice that the protection is off, so it appears when the effective value is
  // false.
  if (!container_.read(screenSecurityEffectiveProvider)) keys.push_back(kSecurity);
  // The expanded home shows its offline bar above the panel, not in the list.
  if (options_.compact && homeStatusBannerFor(container_.read(airplaneModeProvider),
                                              container_.read(showOfflineBannerProvider)) != HomeStatusBanner::none)
    keys.push_back(kStatus);
  const auto& users = container_.read(usersProvider);
  const auto me = container_.read(sessionProvider).me;
  if (slots.people) {
    // Neither a value nor an error means still loading, which shows the placeholder. An error
    // without a value shows no people row at all, and a loaded list shows one only if somebody in
    // it, other than the user, counts as active.
    if (!users.valueOrNull() && !users.hasError()) {
      keys.push_back(kPeopleLoading);
    } else if (users.valueOrNull() && me && hasActivePeople(*users.valueOrNull(), me->id)) {
      keys.push_back(kPeople);
    }
  }
  // Whether there is a banner is kept after the first reading, since this method runs for many
  // unrelated changes. The listener on connections empties the cache; any other input added to
  // this answer would have to do the same.
  if (!requestsBanner_) {
    const auto& conns = container_.read(connectionsProvider);
    requestsBanner_ = conns.hasData() && connectionRequestsBannerText(*conns.valueOrNull());
  }
  if (*requestsBanner_) keys.push_back(kRequests);
  // Both are needed: the feature switched on and at least one actionable issue. With the switch on
  // and a count of 0 there is no row.
  const bool issues = container_.read(appFeatureFlagsProvider).issuesUiEnabled &&
                      container_.read(actionableDeviceIssueCountProvider) > 0;
  if (options_.conversationRows) {
    keys.push_back(kTitle);
    if (state_ == ListState::data) {
      // The conversation rows come next, read from the list itself.
      out.rows = true;
    } else if (state_ == ListState::loading) {
      // The number of slots comes from the list size saved earlier. When it gives 0 slots the row
      // is left out, so no empty placeholder takes up space.
      if (initialHomeChatLoadingSlotCount(preloadedLastVisibleChatCount()) > 0) keys.push_back(kListLoading);
    } else {
      keys.push_back(kState);
    }
  } else {
    // Without conversation rows only the empty state has a row here, the one that offers to start
    // a chat; loading and error add none.
    if (state_ == ListState::empty) keys.push_back(kState);
    if (issues) keys.push_back(kIssues);
    if (!homeModuleCardsNow(container_, true).empty()) keys.push_back(kModules);
    if (slots.activity) keys.push_back(kStats);
    // Held back while the conversations load, so it does not appear and then get pushed around as
    // the state settles.
    if (slots.newGroup && state_ != ListState::loading) keys.push_back(kNewGroup);
  }
  if (options_.compact) {
    out.tail.push_back(kCards);
    if (issues) out.tail.push_back(kIssues);
    out.tail.push_back(kFooter);
  }
  return out;
}

// Writes the full sequence into one reused member and returns a reference to it. The next call
// overwrites it, so a caller that needs the keys for longer must copy them. With 3 head keys, 2
// conversations and 3 tail keys it holds 8 entries, the ids at positions 3 and 4.
const std::vector<std::string>& HomeList::keys() const {
  auto& all = allKeys_;
  all = keys_.head;
  if (keys_.rows) {
    all.reserve(all.size() + conversations_.size() + keys_.tail.size());
    for (const auto& c : conversations_) all.push_back(c.id);
  }
  all.insert(all.end(), keys_.tail.begin(), keys_.tail.end());
  return all;
}

// Gives the list a view of the keys through functions instead of a copy. The functions hold `this`
// and the counts taken now, so they hold good only until `keys_` or `conversations_` changes;
// build the view after both were replaced.
ListKeys HomeList::listKeys() const {
  // Read in place: 2,000 conversation ids are not copied for each change of the list.
  const std::size_t head = keys_.head.size();
  const std::size_t rows = keys_.rows ? conversations_.size() : 0;
  ListKeys out;
  out.size = head + rows + keys_.tail.size();
  // With 3 head keys, 10 rows and 2 tail keys the size is 15: position 12 is conversation 9 and
  // position 13 is the first tail key. The views point into the stored strings, and a position at
  // or past the size is not checked.
  out.keyAt = [this, head, rows](std::size_t i) -> std::string_view {
    if (i < head) return keys_.head[i];
    if (i < head + rows) return conversations_[i - head].id;
    return keys_.tail[i - head - rows];
  };
  // The few fixed keys are compared one by one before the conversations are asked. A tail key lies
  // after the rows, so its own position is moved by both counts.
  out.indexOf = [this, head, rows](const std::string& key) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < head; ++i)
      if (keys_.head[i] == key) return i;
    for (std::size_t i = 0; i < keys_.tail.size(); ++i)
      if (keys_.tail[i] == key) return head + rows + i;
    // While the list is loading, empty or in error no conversation row is listed, so an id has no
    // position even if a record of it exists.
    if (!rows) return std::nullopt;
    // The list's index names the first row of an id; a later duplicate has no row of its own.
    const auto at = conversations_.indexOf(key);
    if (!at) return std::nullopt;
    return head + *at;
  };
  return out;
}

// Takes in a new conversation list. If there were rows before and there still are, the list gets
// the differences, which keeps the work small for a single new message. Any other change of state
// hands over the complete keys.
void HomeList::onConversations() {
  const auto& value = container_.read(visibleChatsProvider);
  const ListState before = state_;
  ConversationList next = value.valueOrNull() ? *value.valueOrNull() : ConversationList();
  // A value that is still held wins over a failure or a reload: the rows stay on screen during
  // both. Error is reported only when there is nothing to show, and loading only when there is
  // neither a value nor an error.
  state_ = value.hasData() ? (next.empty() ? ListState::empty : ListState::data)
           : value.hasError() && !value.valueOrNull() ? ListState::error
           : value.valueOrNull() ? (next.empty() ? ListState::empty : ListState::data)
                                 : ListState::loading;
  // The size is kept for the loading placeholder's slot count. A list that is not complete yet is
  // not saved, because its smaller number would give too few slots.
  if (value.hasData() && next.complete()) saveLastVisibleChatCount(static_cast<int>(next.size()));
  if (!options_.conversationRows && state_ == before && keysGiven_) {
    // No row shows a conversation: only the list's state (empty, loading) could have changed a row.
    // The first call gives the list its rows whatever the state: the greeting does not wait for
    // the conversations to load.
    conversations_ = std::move(next);
    return;
  }
  // Compares the old list with the new one, so it must run before `conversations_` is replaced
  // below. The same holds for the two questions about the order.
  const auto changes = conversationListChanges(conversations_, next);
  // The rows that kept their order, when the list says: a replaced record moves nothing, a
  // record moved first leaves the rows before and after its old place in their order.
  std::optional<std::vector<std::pair<std::size_t, std::size_t>>> kept;
  const bool sameOrder = next.sameOrderSince(conversations_);
  const auto movedFrom = next.movedToFrontSince(conversations_);
  conversations_ = std::move(next);
  // Comes after `state_` and `conversations_` were set. The result is held apart from `keys_` so
  // that the old and new fixed rows can still be compared.
  Keys keys = computeKeys();
  if (before == ListState::data && state_ == ListState::data) {
    // The kept runs are positions counted from one common head size. If a fixed row came or went,
    // the positions before and after no longer match, so the runs are left out and the list has to
    // find the order itself.
    const bool sameFixed = keys.head == keys_.head && keys.tail == keys_.tail && keys.rows == keys_.rows;
    keys_ = std::move(keys);
    const std::size_t head = keys_.head.size();
    if (sameFixed) kept = keptRunsOf(head, conversations_.size(), sameOrder, movedFrom);
    // Built only now, because the view records the sizes of the new keys and the new
    // conversations.
    auto listed = listKeys();
    listed.keptRuns = std::move(kept);
    // Also without a changed row: the order alone may have changed (a merged push first, then
    // the refreshed list).
    list_->applyChanges(changes, listed);
    return;
  }
  // The path for the first call and for a change between loading, empty, error and data. Here rows
  // of whole groups come or go, so the list gets all its keys.
  keys_ = std::move(keys);
  list_->setKeys(this->keys());
  keysGiven_ = true;
  // These two rows can keep their key while their content depends on the state: going from error
  // to empty leaves the state row in place but needs another text and button, and the cards must
  // learn that loading ended.
  list_->rebind({kState, kCards});
}

// Replaces the keys only when a fixed row came, went or moved. The header and the people row are
// bound again in either case, because their content can change while the keys stay the same; the
// banners and cards watch their own state.
void HomeList::refreshFixedRows() {
  auto keys = computeKeys();
  if (keys.head != keys_.head || keys.tail != keys_.tail || keys.rows != keys_.rows) {
    keys_ = std::move(keys);
    list_->setKeys(this->keys());
  }
  list_->rebind({kHeader, kPeople});
}

// Anything that is not one of the fixed keys is a conversation id, so an unknown key does not fail
// here but ends up as a conversation row.
int HomeList::kindOf(const std::string& key) const {
  if (key == kHeader) return header;
  if (key == kRequests) return requests;
  if (key == kPeople) return people;
  if (key == kTitle) return title;
  if (key == kState) return state;
  if (key == kFooter) return footer;
  if (key == kStatus) return status;
  if (key == kSecurity) return security;
  if (key == kPeopleLoading) return peopleLoading;
  if (key == kListLoading) return listLoading;
  if (key == kCards) return cards;
  if (key == kIssues) return issues;
  if (key == kStats) return stats;
  if (key == kNewGroup) return newGroup;
  if (key == kModules) return modules;
  return conversation;
}

// Heights in pixels by kind, given without making a widget. The loading row grows with its slots,
// 80 for each, so 6 slots are taken as 480.
double HomeList::estimateHeight(const std::string& key) const {
  switch (kindOf(key)) {
    case header: return 96;
    case requests: return 56;
    case people: return 150;
    case title: return 36;
    case state: return 160;
    case footer: return 100;
    case status: return 64;
    case security: return 32;
    case peopleLoading: return 150;
    case listLoading: return 80.0 * initialHomeChatLoadingSlotCount(preloadedLastVisibleChatCount());
    case cards: return 160;
    case issues: return 56;
    case stats: return 110;
    case newGroup: return 80;
    case modules: return 120;
    default: return 64;
  }
}

// A conversation row's labels take new text only when it differs (a label queues its own paint
// then), the badge's opacity and the bot mark paint themselves, and the avatar repaints only
// when its look changes.
bool HomeList::rebindPaintsItsChanges(int kind) const { return kind == conversation; }

// Makes the widget of a kind without data; `bind` fills in what depends on the key. A conversation
// row can be given another key later, so its handlers look at `row->id` when the event comes and
// must not capture an id here.
Gtk::Widget* HomeList::create(int kind) {
  switch (kind) {
    case conversation: {
      auto* row = Gtk::make_managed<HomeConversationRow>(container_);
      // Remembers where the press began and clears a long press left over from before. Returning
      // false lets the event go on to other handlers.
      row->signal_button_press_event().connect([row](GdkEventButton* e) {
        row->press = std::pair(e->x, e->y);
        row->longPressed = false;
        return false;
      });
      // A long press, by touch or with the mouse, opens the menu as a secondary click does.
      row->longPress = Gtk::GestureLongPress::create(*row);
      row->longPress->set_propagation_phase(Gtk::PHASE_BUBBLE);
      // The record is looked up at this moment, as the conversation may have left the list since
      // the row was bound; then nothing opens. The flag is set before the menu opens, so the
      // release that follows is recognised.
      row->longPress->signal_pressed().connect([this, row](double, double) {
        const auto record = conversations_.find(row->id);
        if (!record) return;
        row->longPressed = true;
        openActions(*record, row);
      });
      row->signal_button_release_event().connect([this, row](GdkEventButton* e) {
        // A tap, not a drag: the pull to refresh (or a swipe) that ends on a row opens nothing.
        const auto press = std::exchange(row->press, std::nullopt);
        // Both marks are taken and reset on each release, so neither affects the next press. The
        // release after a long press is used up here and does not open the chat behind the menu.
        if (std::exchange(row->longPressed, false)) return true;
        // Compares press and release with GTK's drag threshold, which is 8 pixels by default:
        // pressing at y 20 and letting go at y 60 is a drag and opens nothing. Returning false
        // leaves the release to others.
        if (press && gtk_drag_check_threshold(GTK_WIDGET(row->gobj()), static_cast<int>(press->first),
                                               static_cast<int>(press->second), static_cast<int>(e->x),
                                               static_cast<int>(e->y)))
          return false;
        const auto record = conversations_.find(row->id);
        if (!record) return false;
        // The secondary button opens the menu, the primary one the chat, provided a handler was
        // given. A release of another button does nothing but is still used up.
        if (e->button == 3) {
          openActions(*record, row);
        } else if (e->button == 1 && options_.openConversation) {
          options_.openConversation(row->id);
        }
        return true;
      });
      return row;
    }
    case header: return Gtk::make_managed<HomeHeader>(container_, !options_.compact);
    case status: return Gtk::make_managed<HomeStatusBannerSlot>(container_, true);
    case security: {
      auto* badge = Gtk::make_managed<ScreenSecurityOffBadge>();
      const int inset = options_.compact ? 20 : 28;
      badge->set_margin_start(inset);
      badge->set_margin_end(inset);
      badge->set_margin_bottom(8);
      return badge;
    }
    case requests: return Gtk::make_managed<ConnectionRequestsBanner>(container_);
    case peopleLoading: return Gtk::make_managed<HomePeopleStripPlaceholder>();
    // The slot count is fixed when the widget is made; binding this row again does not change it.
    case listLoading:
      return Gtk::make_managed<HomeConversationListPlaceholder>(
          initialHomeChatLoadingSlotCount(preloadedLastVisibleChatCount()));
    case cards: return Gtk::make_managed<MobileHomeCards>(container_);
    case issues: return Gtk::make_managed<IssuesHomeBanner>(container_);
    case stats: return Gtk::make_managed<HomeStatsBar>(container_);
    case newGroup: return Gtk::make_managed<HomeContentFadeIn>(Gtk::make_managed<NewGroupAction>());
    case modules: return Gtk::make_managed<HomeModuleCards>(container_, true);
    case footer: return Gtk::make_managed<MobileHomeFooterActions>(container_);
    case people: {
      auto* row = Gtk::make_managed<PeopleRow>(!options_.compact);
      // Near the end of what is made, the next batch of tiles.
      auto more = [this, row] {
        // The threshold is 240 before the end. Thirty compact tiles of 76 with gaps of 6 and
        // insets of 16 make 2486, so in a 400 wide view the next batch comes from position 1846
        // on. It passes the whole larger prefix; tiles already made are kept by key.
        const auto adj = row->scroller.get_hadjustment();
        if (row->scrolling && peopleShown_ < peopleIds_.size() &&
            adj->get_value() + adj->get_page_size() >= adj->get_upper() - 240)
          addPeopleTiles(row->scrollRow, row->scrollTiles, peopleUpTo(peopleShown_ + kPeopleBatch));
      };
      // The value changes when the user scrolls. The signal below it also fires when the content
      // or the view changes size, so a wide window goes on adding batches until it is filled,
      // without a scroll.
      row->scroller.get_hadjustment()->signal_value_changed().connect(more);
      row->scroller.get_hadjustment()->signal_changed().connect(more);
      return row;
    }
    case title: {
      auto* t = label(tr("Chats", "Csevegések"), "home-section-title");
      t->set_margin_start(20);
      t->set_margin_top(8);
      t->set_margin_bottom(4);
      t->show();
      return t;
    }
    // The one kind left for this branch is the state row. `bind` reaches the label and the button
    // by their position in the box, so the text must stay the first child and the button the
    // second.
    default: {
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      box->set_name("HomeListState");
      box->set_margin_top(40);
      box->set_margin_bottom(40);
      auto* text = Gtk::make_managed<Gtk::Label>();
      text->set_justify(Gtk::JUSTIFY_CENTER);
      box->pack_start(*text, Gtk::PACK_SHRINK);
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->set_halign(Gtk::ALIGN_CENTER);
      // What the button does is decided at the click from the current state, not when the row was
      // bound: retry after an error, start a chat when the list is empty, nothing otherwise.
      button->signal_clicked().connect([this, button] {
        if (state_ == ListState::error) {
          platform::state::notifierOf(container_, conversationsProvider).refreshList().detach();
        } else if (state_ == ListState::empty) {
          // Compact: the chat opens as a page; expanded: it is selected into the panel.
          ConversationOpened opened = options_.compact ? ConversationOpened{} : options_.openConversation;
          showStartConversationSheet(this, lifetime_.token(), container_, std::move(opened)).detach();
        }
        (void)button;
      });
      box->pack_start(*button, Gtk::PACK_SHRINK);
      box->show_all();
      return box;
    }
  }
}

// A filling tile gets no width of its own, since the row shares out the space; otherwise the given
// width applies. Only the expanded home passes its open handler on.
Gtk::Widget* HomeList::makePersonTile(const AppUser& person, int width, bool fill) {
  PersonTile::Options o;
  if (!fill) o.width = width;
  o.fill = fill;
  o.chip = !options_.compact;
  if (!options_.compact && options_.openConversation) o.onConversationOpened = options_.openConversation;
  return Gtk::make_managed<PersonTile>(container_, person, std::move(o));
}

// Turns the first ids of the stored order into users again. The pointers and the map's views point
// into the current users list, so use them at once and do not keep them past a change of users.
std::vector<const AppUser*> HomeList::peopleUpTo(std::size_t upTo) const {
  const std::size_t n = std::min(upTo, peopleIds_.size());
  std::vector<const AppUser*> out;
  const auto* users = container_.read(usersProvider).valueOrNull();
  if (!users || n == 0) return out;
  std::unordered_map<std::string_view, const AppUser*> byId;
  byId.reserve(users->size());
  for (const auto& u : *users) byId.emplace(u.id, &u);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto it = byId.find(peopleIds_[i]);
    // Stops at the first id that is gone instead of skipping it. The result stays a prefix of
    // `peopleIds_`, so position i still matches `peopleKeys_[i]`; a skipped person would pair all
    // later ones with the wrong key.
    if (it == byId.end()) break;
    out.push_back(it->second);
  }
  return out;
}

// Adds only the keys that are not there yet: with 30 stored and 60 people given it makes 30 more.
// Existing keys are not checked again, so the people must be in the order of `peopleIds_`, and
// `bindPeople` has to empty the keys first when users change.
void HomeList::ensurePeopleKeys(const std::vector<const AppUser*>& people) {
  peopleKeys_.reserve(people.size());
  while (peopleKeys_.size() < people.size())
    peopleKeys_.push_back(PersonTile::lookKey(container_, *people[peopleKeys_.size()], !options_.compact));
}

// Takes the complete prefix that should be visible, not just the new people. The children are
// matched by look key, so tiles whose key is already there stay and the others are made or
// dropped. For 75 people the row goes from 30 to 60 to 75.
void HomeList::addPeopleTiles(Gtk::Box& row, std::map<std::string, Gtk::Widget*>& shown,
                              const std::vector<const AppUser*>& people) {
  ensurePeopleKeys(people);
  const std::size_t n = people.size();
  const std::vector<std::string> keys(peopleKeys_.begin(), peopleKeys_.begin() + static_cast<std::ptrdiff_t>(n));
  std::map<std::string, const AppUser*> byKey;
  // On a repeated key the first person stays, as `emplace` does not replace an entry.
  for (std::size_t i = 0; i < n; ++i) byKey.emplace(keys[i], people[i]);
  syncKeyedChildren(row, shown, keys, [&](const std::string& key) { return makePersonTile(*byKey.at(key), 76, false); });
  peopleShown_ = n;
}

// Reads the active people anew, resets the order and keys that the batches share, and then fills
// the form that suits their number. The ids must be stored before any tile is added, because later
// batches are cut from them.
void HomeList::bindPeople(Gtk::Widget& widget) {
  auto& row = static_cast<PeopleRow&>(widget);
  const auto me = container_.read(sessionProvider).me;
  const auto* users = container_.read(usersProvider).valueOrNull();
  // A row that was scrolled on keeps its length: if 60 tiles were made, a rebind makes 60 again
  // and the content does not shrink under the user. The first bind starts with one batch.
  const std::size_t keep = std::max(peopleShown_, kPeopleBatch);
  // Read from the list as it is now; later batches look their people up by id (peopleUpTo).
  std::vector<const AppUser*> people;
  if (users) people = activePeopleInOrder(*users, me ? me->id : "");
  peopleIds_.clear();
  peopleIds_.reserve(people.size());
  for (const AppUser* person : people) peopleIds_.push_back(person->id);
  // A change of users or of the fixed rows remakes only the tiles that would look different.
  // Keys are made for the people that get tiles, not for every user: each costs lookups in the
  // users and connections lists, and thousands of them made every bind of this row take tens of ms.
  peopleKeys_.clear();
  // The desktop strip always scrolls; the compact row centres one tile, shares the width among
  // two to four, and scrolls from five.
  const auto layout = options_.compact ? mobilePeopleRowLayout(peopleIds_.size()) : MobilePeopleRowLayout::scrolling;
  // Tiles of one layout are not reused in another, since their width or filling differs. The
  // records of the tiles are cleared together with the widgets, or they would point to widgets
  // that are gone.
  if (row.layout != layout) {
    // A removed managed child is not freed by its parent; each tile goes with its widgets.
    discardChildren(row.scrollRow);
    discardChildren(row.fixedRow);
    row.scrollTiles.clear();
    row.fixedKeys.clear();
    row.layout = layout;
    row.setScrolling(layout == MobilePeopleRowLayout::scrolling);
  }
  if (layout == MobilePeopleRowLayout::scrolling) {
    // The smaller number is needed, because a resize beyond the end would fill up with null
    // pointers that are later dereferenced.
    people.resize(std::min(keep, people.size()));
    addPeopleTiles(row.scrollRow, row.scrollTiles, people);
    return;
  }
  // The fixed forms hold few people, so all tiles are made at once and there is no next batch.
  peopleShown_ = people.size();
  ensurePeopleKeys(people);
  // Equal keys in equal order mean that the tiles would look the same, so they stay as they are.
  if (row.fixedKeys == peopleKeys_) return;
  discardChildren(row.fixedRow);
  row.fixedKeys = peopleKeys_;
  // Shared tiles fill equal parts of the width; a single tile keeps its own 76 and sits in the
  // middle.
  const bool shared = layout == MobilePeopleRowLayout::shared;
  row.fixedRow.set_homogeneous(shared);
  for (const AppUser* person : people) {
    auto* tile = makePersonTile(*person, 76, shared);
    if (shared) {
      row.fixedRow.pack_start(*tile, Gtk::PACK_EXPAND_WIDGET);
    } else {
      tile->set_halign(Gtk::ALIGN_CENTER);
      row.fixedRow.set_center_widget(*tile);
    }
  }
  row.fixedRow.show_all();
}

// Fills a widget with the data of a key. The widget may have shown another key before, so a
// property set in one case has to be reset in the other: the presence text, the bot mark and the
// badge are written on each conversation bind, also when they are empty.
void HomeList::bind(Gtk::Widget& widget, const std::string& key) {
  ++binds_[key];
  const auto me = container_.read(sessionProvider).me;
  const std::string meId = me ? me->id : "";
  const auto& users = container_.read(usersProvider);
  const std::vector<AppUser>* userList = users.valueOrNull();
  switch (kindOf(key)) {
    case conversation: {
      auto& row = static_cast<HomeConversationRow&>(widget);
      // Stored before anything else, since the row's press and release handlers find their
      // conversation through it.
      row.id = key;
      const auto record = conversations_.find(key);
      if (!record) return;
      const Conversation& c = *record;
      std::string name, presenceText;
      bool bot = false, online = false;
      if (c.isGroup()) {
        name = c.name && !c.name->empty() ? *c.name : tr("Group", "Csoport");
        row.avatar_.showGroup(name, c.avatarUrl);
      } else {
        const auto other = lookupAppUser(userList, directPartnerId(c, meId));
        // A partner who is not in the users list shows as "..."; the listener on users binds the
        // rows again once the list changes.
        name = other ? other->displayName : "...";
        bot = other && other->isBot;
        const bool presence = other && container_.read(showPresenceToUserProvider(other->id));
        row.avatar_.showUser(other, std::nullopt, presence);
        // Beside the name only while the people panel is hidden: the strip shows it otherwise.
        if (presence && container_.read(hidePeoplePanelOnHomeProvider)) {
          const auto& l10n = AppLocalizations::of();
          presenceText = formatPeoplePresenceLabel(other->inCar, l10n, other->lastSeenAt, l10n.localeName(), other->online);
          online = other->online;
        }
      }
      row.showPresence(presenceText, online);
      setLabelTextIfChanged(*row.name_, name);
      row.bot_->set_visible(bot);
      const std::string fallback = bot ? tr("Say hi to ", "Írj neki: ") + name : std::string("Say hi!");
      // Looked up in the typing state itself: the family's element of each conversation would be
      // made for every row bound and kept, one per conversation a sweep of the list passed.
      const auto& typing = container_.read(typingProvider);
      const auto typers = typing.find(c.id);
      // An entry with nobody in it counts as not typing, so the preview goes back to the last
      // message.
      const bool typed = typers != typing.end() && !typers->second.empty();
      row.preview_.update(c, typed ? std::optional<std::string>("typing...") : std::nullopt, fallback);
      setLabelTextIfChanged(*row.time_, c.lastMessageAt ? formatMessageTime(*c.lastMessageAt) : std::string());
      const auto badge = unreadBadgeText(c.unreadCount);
      setLabelTextIfChanged(*row.badge_, badge.value_or(""));
      // The badge is made transparent instead of hidden, so it keeps its place and the row has the
      // same height with and without unread messages.
      row.badge_->set_opacity(badge ? 1 : 0);
      break;
    }
    case header:
      static_cast<HomeHeader&>(widget).update(me, container_.read(homeGreetingModeProvider));
      break;
    case people:
      bindPeople(widget);
      break;
    case cards:
      // The cards cannot see this list's state themselves, so it is passed on at each bind;
      // `onConversations` asks for one when the state changes.
      static_cast<MobileHomeCards&>(widget).setConversationsLoading(state_ == ListState::loading);
      break;
    case state: {
      // The box is the one made in `create`, with the label first and the button second; the casts
      // rely on that order.
      auto children = static_cast<Gtk::Box&>(widget).get_children();
      auto* text = static_cast<Gtk::Label*>(children[0]);
      auto* button = static_cast<Gtk::Button*>(children[1]);
      // The hint must fit what is on screen: it points to the people above only if their slot is
      // switched on, and to the button otherwise.
      const bool peopleSlot = container_.read(homeModuleSlotsProvider).people;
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
        // No action makes sense while loading, so the button is hidden; the other two branches
        // show it again on the same widget.
        text->set_text(tr("Loading…", "Betöltés…"));
        button->hide();
      }
      break;
    }
    default:
      break;
  }
}

// Builds the menu's card from the same name and fallback rules as the row, then attaches the
// actions. The menu outlives this call, so what its callbacks need is copied into them and not
// taken from `c`.
void HomeList::openActions(const Conversation& c, Gtk::Widget* row) {
  const auto me = container_.read(sessionProvider).me;
  const auto& users = container_.read(usersProvider);
  const auto other = c.isGroup() ? std::nullopt : lookupAppUser(users.valueOrNull(), directPartnerId(c, me ? me->id : ""));
  const bool bot = other && other->isBot;
  ChatListActionMenuOptions menu;
  auto* avatar = Gtk::make_managed<AvatarView>(22);
  if (c.isGroup()) {
    menu.title = c.name && !c.name->empty() ? *c.name : tr("Group", "Csoport");
    avatar->showGroup(menu.title, c.avatarUrl);
  } else {
    menu.title = other ? other->displayName : "...";
    avatar->showUser(other, std::nullopt, false);  // no online mark on the card
  }
  menu.avatar = avatar;
  const std::string fallback = bot ? tr("Say hi to ", "Írj neki: ") + menu.title : std::string("Say hi!");
  // A preview of blanks alone is treated like a missing one and gives way to the "Say hi" text, so
  // the card has no blank subtitle.
  const std::string preview = trimmedText(c.lastMessagePreview.value_or(""));
  menu.subtitle = preview.empty() ? fallback : preview;
  menu.emptyLabel = tr("Empty chat", "Csevegés ürítése");
  menu.deleteLabel = tr("Delete chat", "Csevegés törlése");
  const std::string id = c.id;
  // The callbacks run when the user chooses, perhaps after the list was destroyed. The weak token
  // is tested before anything reaches through `this`.
  const std::weak_ptr<void> alive = lifetime_.token();
  // The list is the context of the dialogs that follow: a recycled row may be gone by then.
  menu.onEmpty = [this, id, alive] {
    if (alive.expired()) return;
    emptyChatOnDevice(this, lifetime_.token(), id, container_).detach();
  };
  // A chat with a bot can be emptied but not deleted: its menu gets no delete callback.
  if (!bot) {
    menu.onDelete = [this, id, alive] {
      if (alive.expired()) return;
      deleteConversationOnDevice(this, lifetime_.token(), id, container_).detach();
    };
  }
  showChatListActionMenu(row, std::move(menu)).detach();
}

}  // namespace vantrel
