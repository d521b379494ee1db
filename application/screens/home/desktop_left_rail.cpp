/*
 * Draws the narrow left rail as a recycled list of fixed module rows, a divider and one round item
 * per visible conversation, above a footer with home, feedback and settings. Provider listeners
 * drive it: a change of the chats replaces the stored list and hands the list view a set of
 * changes, while a change of users or of the selection only binds rows again. The view works with
 * string keys and calls back for the kind, estimated height, widget and content of a row. A click
 * reports through the select callback, and the highlight follows once setSelection is called. Row
 * numbers in the view run ahead of conversation indexes by the length of the fixed head.
 */
#include "application/screens/home/desktop_left_rail.h"

#include <array>
#include <cstring>

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

#include <map>
#include <utility>

#include "application/core/common/list_change_set.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/conversation_list_changes.h"
#include "application/core/home/home_shell_model.h"
#include "application/core/home/home_texts.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"
#include "application/l10n/app_localizations.h"
#include "application/core/data/feedback_tickets_notifier.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/corner_badge_bin.h"
#include "application/widgets/kit/count_badge.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/symbolic_icon.h"
#include "application/widgets/shell/app_loader.h"
#include "engine/inner_repaint.h"

namespace vantrel {

namespace {

// The kinds of row that kindOf tells apart. Module and conversation rows use the same widget class
// and differ in what bind puts into it.
enum Kind { module, divider, conversation };
// The divider shares one key space with the module selections and the conversation ids, so this
// value must not equal any of them.
constexpr const char* kDivider = "#divider";

// The language is picked at the moment of the call. Tooltips set in the constructor keep that
// pick, while the group fallback name in bind is picked anew with each bind.
std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// A module's fixed round picture: a coloured circle with a white icon of 22.
Gtk::Widget* moduleCircle(const char* styleClass, const char* icon) {
  auto* circle = Gtk::make_managed<Gtk::Box>();
  circle->get_style_context()->add_class("rail-module");
  circle->get_style_context()->add_class(styleClass);
  auto* image = Gtk::make_managed<Gtk::Image>();
  setSymbolicIcon(*image, icon, 22);
  circle->set_center_widget(*image);
  circle->set_halign(Gtk::ALIGN_CENTER);
  circle->set_valign(Gtk::ALIGN_CENTER);
  return circle;
}

// The names are the style classes from moduleClassOf plus "home", which falls through to the last
// line together with any unknown class. A new module needs an entry here, in moduleClassOf, in
// kindOf, in kRailHead and a colour in the style sheet.
const char* moduleIconOf(const std::string& cls) {
  if (cls == "media-bank") return "folder-pictures-symbolic";
  if (cls == "board") return "applications-graphics-symbolic";
  if (cls == "notes") return "accessories-text-editor-symbolic";
  return "go-home-symbolic";
}

// A 49 × 49 round target: the avatar or a module's circle, the selection ring (a style class)
// and the unread badge.
class RailItem : public Gtk::Button {
 public:
  // The nesting is button, corner bin, ring, then the avatar and any module circles side by side
  // in the ring. The badge sits in the corner bin and not in the ring, so the ring's padding and
  // border do not move it.
  RailItem() {
    set_relief(Gtk::RELIEF_NONE);
    engine::markPlainLayout(GTK_WIDGET(gobj()));  // a button's drawing: a new count repaints from within
    get_style_context()->add_class("rail-item");
    ring_.get_style_context()->add_class("rail-ring");
    // Matches the style sheet: 44 of content plus 2.5 of padding on both sides is 49. A selected
    // ring swaps that padding for a border of 2.5, so selecting an item does not change its size.
    ring_.set_size_request(49, 49);
    ring_.pack_start(avatar_, Gtk::PACK_EXPAND_WIDGET);
    avatar_.set_halign(Gtk::ALIGN_CENTER);
    avatar_.set_valign(Gtk::ALIGN_CENTER);
    corner_.setContent(ring_);
    badge_.set_halign(Gtk::ALIGN_END);
    badge_.set_valign(Gtk::ALIGN_START);
    badge_.set_name("RailUnreadBadge");
    badge_.get_style_context()->add_class("rail-unread-badge");
    corner_.setBadge(badge_);
    add(corner_);
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_top(8);
    set_margin_bottom(8);
    // Comes before the no-show-all flags because GTK's show_all() skips a flagged widget along
    // with its children, which could leave the inside of the avatar hidden.
    show_all();
    // Only the shown picture and a badge with a count: a later show_all() leaves them as set.
    avatar_.set_no_show_all(true);
    badge_.set_no_show_all(true);
    badge_.hide();
    showModule("");
  }
  // The style class sits on the button, and the sheet's rule for a ring inside a selected item
  // draws the highlight. The field mirrors the class, so both may change only here, or the early
  // return would keep a wrong state.
  void setSelected(bool on) {
    if (on == selected) return;  // every bind asks, a new count included
    if (on) gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(gobj())), "selected");
    else gtk_style_context_remove_class(gtk_widget_get_style_context(GTK_WIDGET(gobj())), "selected");
    selected = on;
  }
  // "" shows the avatar; else one of the fixed circles. A circle is made the first time it shows:
  // the rail's conversations, most of its items, never show one.
  void showModule(const std::string& cls) {
    avatar_.set_visible(cls.empty());
    if (!cls.empty() && !modules_.count(cls)) {
      auto* c = moduleCircle(cls.c_str(), moduleIconOf(cls));
      c->show_all();
      // Without this flag a later show_all() would bring back circles that showModule has hidden.
      c->set_no_show_all(true);
      modules_[cls] = c;
      ring_.pack_start(*c, Gtk::PACK_EXPAND_WIDGET);
    }
    // An item keeps the circles of its earlier keys. One bound to the board and then to the notes
    // holds both and shows the second; with "" none matches, as an empty name never enters the
    // map.
    for (auto& [name, w] : modules_) w->set_visible(name == cls);
  }
  AvatarView avatar_{22.5};
  Gtk::Box ring_;
  CornerBadgeBin corner_;
  CountBadge badge_;
  // Does not own the circles: they are managed widgets that belong to the ring.
  std::map<std::string, Gtk::Widget*> modules_;
  // The row the item stands for now, rewritten by each bind. The footer's home button is never
  // bound and leaves it empty.
  std::string key;
  bool selected = false;
};

// Expects a key that kindOf has called a module, since everything unmatched becomes the notes.
const char* moduleClassOf(const std::string& key) {
  if (key == kHomeSelectionMediaBank) return "media-bank";
  if (key == kHomeSelectionBoard) return "board";
  return "notes";
}

// A footer action: a 45 circle with its icon, its label as the tooltip, and the two corner
// badges (open feature requests top left in orange, open bugs top right in red).
class RailActionItem : public Gtk::Button {
 public:
  RailActionItem(const std::string& label, const char* icon) {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("rail-action");
    set_tooltip_text(label);
    auto* circle = Gtk::make_managed<Gtk::Box>();
    circle->get_style_context()->add_class("rail-action-circle");
    circle->set_halign(Gtk::ALIGN_CENTER);
    circle->set_valign(Gtk::ALIGN_CENTER);
    auto* image = Gtk::make_managed<Gtk::Image>();
    setSymbolicIcon(*image, icon, 22);
    circle->set_center_widget(*image);
    box_.set_size_request(49, 49);
    box_.pack_start(*circle, Gtk::PACK_EXPAND_WIDGET);
    overlay_.add(box_);
    for (auto* b : {&features, &bugs}) {
      b->get_style_context()->add_class("rail-corner-badge");
      b->set_valign(Gtk::ALIGN_START);
      // Set before show_all() below, so both badges start hidden and appear only through
      // setCounts.
      b->set_no_show_all(true);
      overlay_.add_overlay(*b);
    }
    features.get_style_context()->add_class("features");
    features.set_name("RailFeatureBadge");
    features.set_halign(Gtk::ALIGN_START);
    bugs.get_style_context()->add_class("bugs");
    bugs.set_name("RailBugBadge");
    bugs.set_halign(Gtk::ALIGN_END);
    add(overlay_);
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_top(8);
    set_margin_bottom(8);
    show_all();
  }
  void setCounts(const RailTicketCounts& counts) {
    // A badge hides when there is no count and also when railBadgeText gives no text for it. Its
    // old text is cleared in both cases.
    auto show = [](Gtk::Label& l, const std::optional<std::int64_t>& n) {
      const auto text = n ? railBadgeText(*n) : std::nullopt;
      l.set_text(text.value_or(""));
      l.set_visible(text.has_value());
    };
    show(features, counts.openFeatureRequests);
    show(bugs, counts.openBugs);
  }
  Gtk::Label features, bugs;

 private:
  Gtk::Box box_;
  Gtk::Overlay overlay_;
};

}  // namespace

// The class names here must match those added in the code above. Minimum sizes leave out padding
// and border: the home circle is 43 plus a border of 1 on both sides, which makes the same 45 as
// the borderless module circles.
const char* DesktopLeftRail::styleSheet() {
  return R"css(
    button.rail-item, button.rail-action { padding: 0; min-height: 0; min-width: 0; border: none;
                                            background: none; box-shadow: none; }
    .rail-ring { border-radius: 999px; border: none; padding: 2.5px; min-width: 44px; min-height: 44px; }
    button.rail-item.selected .rail-ring { border: 2.5px solid #7C6FF0; padding: 0; }
    .rail-module { border-radius: 999px; min-width: 45px; min-height: 45px; color: #FFFFFF; }
    .rail-module.media-bank { background-color: #1B9AAA; }
    .rail-module.board { background-color: #FF9800; }
    .rail-module.notes { background-color: #C83290; }
    .rail-module.home { background-color: rgba(124, 111, 240, 0.14); border: 1px solid rgba(124, 111, 240, 0.28);
                        color: rgba(124, 111, 240, 0.92); min-width: 43px; min-height: 43px; }
    .rail-action-circle { border-radius: 999px; min-width: 43px; min-height: 43px; background-color: #FFFFFF;
                          border: 1px solid rgba(202, 196, 208, 0.55); color: #49454F; }
    .rail-unread-badge { background-color: #E53935; color: #FFFFFF; border-radius: 10px; min-width: 16px;
                         min-height: 16px; padding: 1px 4px; font-size: 9pt; font-weight: 700; }
    .rail-corner-badge { color: #FFFFFF; border-radius: 9px; min-width: 17px; min-height: 17px; padding: 2px 5px;
                         border: 1.5px solid #FFFFFF; font-size: 9.5pt; font-weight: 700; }
    .rail-corner-badge.bugs { background-color: #E53935; box-shadow: 0 1px 4px rgba(229, 57, 53, 0.35); }
    .rail-corner-badge.features { background-color: #EF8A2E; box-shadow: 0 1px 4px rgba(239, 138, 46, 0.35); }
  )css";
}

// Builds the body and footer, registers the listeners, then calls the same handlers once directly
// so that the rail starts from the state the providers already hold.
DesktopLeftRail::DesktopLeftRail(platform::state::ProviderContainer& container, Select select)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), select_(std::move(select)), scope_(container) {
  installStyleSheetOnce(styleSheet());
  set_name("DesktopLeftRail");
  engine::markPlainLayout(GTK_WIDGET(gobj()));
  engine::markPlainLayout(GTK_WIDGET(body_.gobj()));
  get_style_context()->add_class("desktop-left-rail");
  set_hexpand(false);
  // The view gets this object as its row factory and calls create, bind, kindOf and the height
  // estimate on it.
  list_ = Gtk::make_managed<RecyclingListView>(static_cast<RowFactory&>(*this), scroll_,
                                               RecyclingListView::Options{.reversed = false, .leadingPadding = 12,
                                                                          .trailingPadding = 12});
  list_->set_vexpand(true);
  // The body: the loader while the list loads, only Retry when it failed, else the entries.
  auto* loader = Gtk::make_managed<AppLoader>(28);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader, "loading");
  retry_ = Gtk::make_managed<Gtk::Button>();
  retry_->set_name("RailRetry");
  retry_->set_relief(Gtk::RELIEF_NONE);
  retry_->set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  retry_->set_tooltip_text("Retry");
  retry_->set_halign(Gtk::ALIGN_CENTER);
  retry_->set_valign(Gtk::ALIGN_CENTER);
  // The refresh is not awaited. The body leaves the error page when visibleChatsProvider reports a
  // change and onConversations picks the page again.
  retry_->signal_clicked().connect([this] {
    platform::state::notifierOf(container_, conversationsProvider).refreshList().detach();
  });
  body_.add(*retry_, "error");
  body_.add(*list_, "data");
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  home_ = Gtk::make_managed<RailItem>();
  home_->set_name("RailHome");
  home_->set_tooltip_text(tr("Home", "Kezdőlap"));
  static_cast<RailItem*>(home_)->showModule("home");
  // No selection stands for home; setSelection reads an empty value the same way.
  home_->signal_clicked().connect([this] { select_(std::nullopt); });
  auto* line = Gtk::make_managed<Gtk::Separator>();
  line->set_margin_start(12);
  line->set_margin_end(12);
  line->set_margin_top(10);
  line->set_margin_bottom(10);
  auto* feedback = Gtk::make_managed<RailActionItem>(tr("Bugs & feature requests", "Hibák és funkciókérések"),
                                                     "dialog-warning-symbolic");
  feedback->set_name("RailFeedback");
  feedback->signal_clicked().connect([] { pushAppPage(appNavigator(), AppPage{"FeedbackScreen", ""}).detach(); });
  feedback_ = feedback;
  auto* settings = Gtk::make_managed<RailActionItem>(tr("Settings", "Beállítások"), "emblem-system-symbolic");
  settings->set_name("RailSettings");
  settings->signal_clicked().connect([] {
    if (auto page = pageForRoute("settings")) pushAppPage(appNavigator(), *page).detach();
  });
  footer_.pack_start(*home_, Gtk::PACK_SHRINK);
  footer_.pack_start(*line, Gtk::PACK_SHRINK);
  footer_.pack_start(*feedback, Gtk::PACK_SHRINK);
  footer_.pack_start(*settings, Gtk::PACK_SHRINK);
  footer_.set_margin_top(4);
  footer_.set_margin_bottom(10);
  pack_end(footer_, Gtk::PACK_SHRINK);
  scope_.listen(visibleChatsProvider, [this](const auto*, const auto&) { onConversations(); });
  // Names, pictures and presence come from the user records, but the set and order of rows do not,
  // so binding the present keys again is enough.
  scope_.listen(usersProvider, [this](const auto*, const auto&) { list_->rebind(keys()); });
  scope_.listen(feedbackTicketsProvider, [this](const auto*, const auto&) { onTickets(); });
  scope_.listen(sessionProvider, [this](const auto*, const auto&) { footer_.set_visible(signedIn()); });
  // Shown first: the stack ignores a hidden child made visible, so a list loaded before the rail
  // was built would keep the loader up.
  show_all();
  onConversations();
  onTickets();
  // Has to follow show_all(), which would make the footer visible for a signed-out session too.
  footer_.set_visible(signedIn());
  // setSelection returns early when nothing changes, so a first call for home would not light this
  // button. The constructor does it instead.
  static_cast<RailItem*>(home_)->setSelected(true);
}

bool DesktopLeftRail::signedIn() const { return container_.read(sessionProvider).me.has_value(); }

void DesktopLeftRail::onTickets() {
  // Loading or failed: no badges.
  const auto& tickets = container_.read(feedbackTicketsProvider);
  // A value still held during a reload or beside an error does not count either, so the badges
  // disappear rather than show old numbers.
  const bool usable = tickets.valueOrNull() && !tickets.hasError() && !tickets.isLoading();
  ticketCounts_ = usable ? railTicketCounts(*tickets.valueOrNull()) : RailTicketCounts{};
  static_cast<RailActionItem*>(feedback_)->setCounts(ticketCounts_);
}

std::string DesktopLeftRail::bodyState() const { return body_.get_visible_child_name(); }

// Minimum and natural width are equal, so the rail's request stays 110 whatever its rows would ask
// for.
void DesktopLeftRail::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 110;
}

// Binds just the two rows whose highlight changes. Going from home to a chat "c1" gives the keys
// "" and "c1"; the empty one stands for home, whose button is set directly. The new selection is
// stored before the rebind because bind compares each key with it.
void DesktopLeftRail::setSelection(const std::optional<std::string>& selection) {
  if (selection == selection_) return;
  std::vector<std::string> touched;
  auto keyOf = [](const std::optional<std::string>& s) { return s.value_or(""); };
  touched.push_back(keyOf(selection_));
  touched.push_back(keyOf(selection));
  selection_ = selection;
  static_cast<RailItem*>(home_)->setSelected(!selection_.has_value());
  list_->rebind(touched);
}

namespace {
// The fixed rows in display order. Their number, 4, is the offset between a conversation's index
// and its row.
constexpr std::array<const char*, 4> kRailHead = {kHomeSelectionMediaBank, kHomeSelectionBoard, kHomeSelectionNotes,
                                                  kDivider};
}  // namespace

// Refills one shared buffer and returns a reference to it, so the result holds only until the next
// call. Before the chats have loaded it is empty, without even the fixed rows.
const std::vector<std::string>& DesktopLeftRail::keys() const {
  allKeys_.clear();
  if (!rows_) return allKeys_;
  allKeys_.reserve(kRailHead.size() + conversations_.size());
  allKeys_.insert(allKeys_.end(), kRailHead.begin(), kRailHead.end());
  for (const auto& c : conversations_) allKeys_.push_back(c.id);
  return allKeys_;
}

// The functions in the result read conversations_ when they are called, and the key views point
// into it. The result must therefore be made after the list is replaced and dropped before the
// next replacement.
ListKeys DesktopLeftRail::listKeys() const {
  // Read in place: 2,000 conversation ids are not copied for each change of the list.
  constexpr std::size_t head = kRailHead.size();
  ListKeys out;
  out.size = rows_ ? head + conversations_.size() : 0;
  // Row 0 is the first module, row 3 the divider and row 6 the conversation at index 2. The index
  // is not checked, so callers must stay below size.
  out.keyAt = [this](std::size_t i) -> std::string_view {
    return i < head ? std::string_view(kRailHead[i]) : std::string_view(conversations_[i - head].id);
  };
  out.indexOf = [this](const std::string& key) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < head; ++i)
      if (key == kRailHead[i]) return i;
    // The list's index names the first row of an id; a later duplicate has no row of its own.
    const auto at = conversations_.indexOf(key);
    if (!at) return std::nullopt;
    return head + *at;
  };
  return out;
}

// Moves the rail from the old list to the new one: compare the two, replace the stored list,
// choose the body page, then update the view.
void DesktopLeftRail::onConversations() {
  const auto& value = container_.read(visibleChatsProvider);
  ConversationList next = value.valueOrNull() ? *value.valueOrNull() : ConversationList();
  // This comparison and the two order checks below need the old list, so they run before
  // conversations_ is overwritten.
  const auto changes = conversationListChanges(conversations_, next);
  const bool hadRows = rows_;
  // The rows that kept their order, when the list says: a replaced record moves nothing, a
  // record moved first leaves the rows before and after its old place in their order.
  const bool sameOrder = next.sameOrderSince(conversations_);
  const auto movedFrom = next.movedToFrontSince(conversations_);
  conversations_ = std::move(next);
  // A loaded but empty list still counts as having rows: the modules and the divider show without
  // any conversation.
  rows_ = value.valueOrNull() != nullptr;
  // Asked of the stack itself (it ignores a hidden child made visible); most changes keep "data".
  const char* shown = value.valueOrNull() ? "data" : value.hasError() ? "error" : "loading";
  const char* now = gtk_stack_get_visible_child_name(body_.gobj());
  if (!now || std::strcmp(now, shown) != 0) gtk_stack_set_visible_child_name(body_.gobj(), shown);
  // With no rows before or none now there is nothing to carry over, so the view gets the whole key
  // list, which is empty when the rows are gone.
  if (!hadRows || !rows_) {
    list_->setKeys(keys());
    return;
  }
  constexpr std::size_t head = kRailHead.size();
  // Made after the replacement, so positions and keys describe the new list. The head length goes
  // into the kept runs because the view counts rows, not conversations.
  auto listed = listKeys();
  listed.keptRuns = keptRunsOf(head, conversations_.size(), sameOrder, movedFrom);
  // Also without a changed row: the order alone may have changed (a merged push first, then
  // the refreshed list).
  list_->applyChanges(changes, listed);
}

// Any key that is not one of the fixed ones counts as a conversation, whether or not a record
// exists for it.
int DesktopLeftRail::kindOf(const std::string& key) const {
  if (key == kDivider) return divider;
  if (key == kHomeSelectionMediaBank || key == kHomeSelectionBoard || key == kHomeSelectionNotes) return module;
  return conversation;
}

// A divider takes margins of 12 above and below plus 1 for the line, 25 in all. An item takes its
// 49 plus margins of 8 on both sides, 65. Changes to those sizes belong here too.
double DesktopLeftRail::estimateHeight(const std::string& key) const { return kindOf(key) == divider ? 25 : 65; }

bool DesktopLeftRail::rebindPaintsItsChanges(int kind) const { return kind != divider; }

Gtk::Widget* DesktopLeftRail::create(int kind) {
  if (kind == divider) {
    auto* s = Gtk::make_managed<Gtk::Separator>();
    s->set_margin_start(12);
    s->set_margin_end(12);
    s->set_margin_top(12);
    s->set_margin_bottom(12);
    // The separator needs its own show(), while a RailItem shows itself in its constructor.
    s->show();
    return s;
  }
  auto* item = Gtk::make_managed<RailItem>();
  item->set_name("RailItem");
  // Connected once per widget, so it reads the key at the time of the click; a key captured here
  // would go stale when the item is bound to another row.
  item->signal_clicked().connect([this, item] { select_(item->key); });
  return item;
}

// The widget may still carry another row's state, so the module and conversation branches both set
// the picture and the badge. The divider leaves before the cast, as its widget is not a RailItem.
void DesktopLeftRail::bind(Gtk::Widget& widget, const std::string& key) {
  if (kindOf(key) == divider) return;
  auto& item = static_cast<RailItem&>(widget);
  item.key = key;
  // An empty selection equals no key, so no row is highlighted while home is selected.
  item.setSelected(selection_ == key);
  if (kindOf(key) == module) {
    item.showModule(moduleClassOf(key));
    item.badge_.hide();
    return;
  }
  item.showModule("");
  const auto record = conversations_.find(key);
  if (!record) return;
  const Conversation& c = *record;
  if (c.isGroup()) {
    item.avatar_.showGroup(c.name && !c.name->empty() ? *c.name : tr("Group", "Csoport"), c.avatarUrl);
  } else {
    const auto me = container_.read(sessionProvider).me;
    const auto& users = container_.read(usersProvider);
    const auto partner = lookupAppUser(users.valueOrNull(), directPartnerId(c, me ? me->id : ""));
    // The partner is tested first because its id is read next. While the user record is not there
    // yet no presence shows, and the usersProvider listener binds the row again when users change.
    const bool presence = partner && container_.read(showPresenceToUserProvider(partner->id));
    item.avatar_.showUser(partner, std::nullopt, presence);
  }
  const auto badge = railBadgeText(c.unreadCount);
  item.badge_.setText(badge.value_or(""));
  item.badge_.set_visible(badge.has_value());
}

}  // namespace vantrel
