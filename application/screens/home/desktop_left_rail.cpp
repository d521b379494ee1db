#include "application/screens/home/desktop_left_rail.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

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
#include "application/widgets/home/avatar_view.h"

namespace vantrel {

namespace {

enum Kind { module, divider, conversation };
constexpr const char* kDivider = "#divider";

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// A 49 × 49 round target: the avatar, the selection ring (a style class) and the unread badge.
class RailItem : public Gtk::Button {
 public:
  RailItem() {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("rail-item");
    overlay_.add(avatar_);
    badge_.set_halign(Gtk::ALIGN_END);
    badge_.set_valign(Gtk::ALIGN_START);
    badge_.get_style_context()->add_class("home-unread-badge");
    overlay_.add_overlay(badge_);
    add(overlay_);
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_top(8);
    set_margin_bottom(8);
    show_all();
  }
  void setSelected(bool on) {
    if (on) get_style_context()->add_class("selected");
    else get_style_context()->remove_class("selected");
    selected = on;
  }
  AvatarView avatar_{22.5};
  Gtk::Overlay overlay_;
  Gtk::Label badge_;
  std::string key;
  bool selected = false;
};

}  // namespace

DesktopLeftRail::DesktopLeftRail(platform::state::ProviderContainer& container, Select select)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), select_(std::move(select)), scope_(container) {
  set_name("DesktopLeftRail");
  get_style_context()->add_class("desktop-left-rail");
  set_hexpand(false);
  list_ = Gtk::make_managed<RecyclingListView>(static_cast<RowFactory&>(*this), scroll_,
                                               RecyclingListView::Options{.reversed = false, .leadingPadding = 12,
                                                                          .trailingPadding = 12});
  list_->set_vexpand(true);
  pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
  auto* home = Gtk::make_managed<Gtk::Button>();
  home->set_name("RailHome");
  home->set_image_from_icon_name("go-home-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  home->set_tooltip_text(tr("Home", "Kezdőlap"));
  home->signal_clicked().connect([this] { select_(std::nullopt); });
  auto* feedback = Gtk::make_managed<Gtk::Button>();
  feedback->set_image_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  feedback->set_tooltip_text(tr("Bugs & feature requests", "Hibák és funkciókérések"));
  feedback->signal_clicked().connect([] { pushAppPage(appNavigator(), AppPage{"FeedbackScreen", ""}).detach(); });
  auto* settings = Gtk::make_managed<Gtk::Button>();
  settings->set_name("RailSettings");
  settings->set_image_from_icon_name("emblem-system-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  settings->set_tooltip_text(tr("Settings", "Beállítások"));
  settings->signal_clicked().connect([] {
    if (auto page = pageForRoute("settings")) pushAppPage(appNavigator(), *page).detach();
  });
  for (auto* b : {home, feedback, settings}) {
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_halign(Gtk::ALIGN_CENTER);
    footer_.pack_start(*b, Gtk::PACK_SHRINK);
  }
  auto* line = Gtk::make_managed<Gtk::Separator>();
  footer_.pack_start(*line, Gtk::PACK_SHRINK);
  footer_.reorder_child(*line, 1);
  footer_.set_margin_top(4);
  footer_.set_margin_bottom(10);
  pack_end(footer_, Gtk::PACK_SHRINK);
  scope_.listen(visibleChatsProvider, [this](const auto*, const auto&) { onConversations(); });
  scope_.listen(usersProvider, [this](const auto*, const auto&) { list_->rebind(keys_); });
  onConversations();
  show_all();
}

void DesktopLeftRail::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 110;
}

void DesktopLeftRail::setSelection(const std::optional<std::string>& selection) {
  if (selection == selection_) return;
  std::vector<std::string> touched;
  auto keyOf = [](const std::optional<std::string>& s) { return s.value_or(""); };
  touched.push_back(keyOf(selection_));
  touched.push_back(keyOf(selection));
  selection_ = selection;
  list_->rebind(touched);
}

void DesktopLeftRail::onConversations() {
  const auto& value = container_.read(visibleChatsProvider);
  ConversationList next = value.valueOrNull() ? *value.valueOrNull() : ConversationList();
  const auto changes = conversationListChanges(conversations_, next);
  const bool hadRows = !keys_.empty();
  conversations_ = std::move(next);
  std::vector<std::string> keys;
  if (value.valueOrNull()) {
    keys = {kHomeSelectionMediaBank, kHomeSelectionBoard, kHomeSelectionNotes, kDivider};
    for (const auto& c : conversations_) keys.push_back(c.id);
  }
  const bool sameFrame = hadRows && !keys.empty();
  keys_ = std::move(keys);
  if (sameFrame) {
    // Also without a changed row: the order alone may have changed (a merged push first, then
    // the refreshed list).
    list_->applyChanges(changes, ListKeys::of(keys_));
  } else {
    list_->setKeys(keys_);
  }
}

int DesktopLeftRail::kindOf(const std::string& key) const {
  if (key == kDivider) return divider;
  if (key == kHomeSelectionMediaBank || key == kHomeSelectionBoard || key == kHomeSelectionNotes) return module;
  return conversation;
}

double DesktopLeftRail::estimateHeight(const std::string& key) const { return kindOf(key) == divider ? 25 : 65; }

Gtk::Widget* DesktopLeftRail::create(int kind) {
  if (kind == divider) {
    auto* s = Gtk::make_managed<Gtk::Separator>();
    s->set_margin_start(12);
    s->set_margin_end(12);
    s->set_margin_top(12);
    s->set_margin_bottom(12);
    s->show();
    return s;
  }
  auto* item = Gtk::make_managed<RailItem>();
  item->signal_clicked().connect([this, item] { select_(item->key); });
  return item;
}

void DesktopLeftRail::bind(Gtk::Widget& widget, const std::string& key) {
  if (kindOf(key) == divider) return;
  auto& item = static_cast<RailItem&>(widget);
  item.key = key;
  item.set_name("RailItem");
  item.setSelected(selection_ == key);
  if (kindOf(key) == module) {
    item.avatar_.showGroup(key == kHomeSelectionMediaBank ? "Media Bank" : key == kHomeSelectionBoard ? "Board" : "Notes");
    item.badge_.hide();
    return;
  }
  const auto record = conversations_.find(key);
  if (!record) return;
  const Conversation& c = *record;
  if (c.isGroup()) {
    item.avatar_.showGroup(c.name && !c.name->empty() ? *c.name : tr("Group", "Csoport"), c.avatarUrl);
  } else {
    const auto me = container_.read(sessionProvider).me;
    const auto& users = container_.read(usersProvider);
    const auto partner = lookupAppUser(users.valueOrNull(), directPartnerId(c, me ? me->id : ""));
    const bool presence = partner && container_.read(showPresenceToUserProvider(partner->id));
    item.avatar_.showUser(partner, std::nullopt, presence);
  }
  const auto badge = railBadgeText(c.unreadCount);
  item.badge_.set_text(badge.value_or(""));
  item.badge_.set_visible(badge.has_value());
}

}  // namespace vantrel
