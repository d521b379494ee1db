/*
 * Lets the user pick a conversation and sends it copies of a set of messages. The messages can't
 * travel in a page's string argument, so openForwardScreen parks them in a map and pushes a page
 * carrying only their key, which the page's constructor trades back for the messages. The rows are
 * rebuilt from the chat and user providers and mirror targets_ one to one. A tap goes through
 * forwardTo to the coroutine run, which sends, shows a toast and closes the page if everything was
 * sent.
 */
#include "application/screens/chat/forward_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/stylecontext.h>

#include <map>

#include "application/core/chat/screen/chat_forward.h"
#include "application/core/chat/screen/chat_header.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/shell/app_navigation.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_screen_texts.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

// Messages waiting for their forward page, by the page's argument.
std::map<std::string, std::vector<Message>>& pendingForwards() {
  // The map has no lock, so pages must be opened and built on the same thread.
  static std::map<std::string, std::vector<Message>> pending;
  return pending;
}

// Moves the messages out and erases the entry, so a key works once. An unknown or already used key
// gives an empty list, and the page then opens with nothing to forward.
std::vector<Message> takePending(const std::string& key) {
  auto& p = pendingForwards();
  auto it = p.find(key);
  if (it == p.end()) return {};
  auto messages = std::move(it->second);
  p.erase(it);
  return messages;
}

}  // namespace

void openForwardScreen(std::vector<Message> messages) {
  static int serial = 0;
  const std::string key = std::to_string(++serial);
  // Stored before the push, because the page's constructor looks the key up. The first call uses
  // "1", the next "2", so two pages opened in a row don't mix their messages.
  pendingForwards()[key] = std::move(messages);
  pushAppPage(appNavigator(), AppPage{std::string(ForwardScreen::kPageType), key}).detach();
}

ForwardScreen::ForwardScreen(const AppPage& page) : ForwardScreen(takePending(page.arg)) {}

ForwardScreen::ForwardScreen(std::vector<Message> messages)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), messages_(forwardOrder(std::move(messages))), scope_(appProviderContainer()) {
  set_name("ForwardScreen");
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back->set_tooltip_text(AppLocalizations::of().isHungarian() ? "Vissza" : "Back");
  back->set_relief(Gtk::RELIEF_NONE);
  back->signal_clicked().connect([] { popAppRoute(appNavigator()); });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  title_.set_text(forwardScreenTitle(messages_.size()));
  title_.get_style_context()->add_class("app-bar-title");
  bar->pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(rows_);
  pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  // The row's position is used as an index into targets_, which holds because rebuildRows appends
  // one row per target in the same order. A row outside the list reports -1, which becomes a huge
  // unsigned number and fails the range check.
  rows_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    const auto i = static_cast<std::size_t>(row->get_index());
    if (i < targets_.size()) forwardTo(targets_[i].first);
  });
  scope_.listen(visibleChatsProvider, [this](const auto*, const auto&) { rebuildRows(); });
  scope_.listen(usersProvider, [this](const auto*, const auto&) { rebuildRows(); });
  rebuildRows();
  show_all();
}

void ForwardScreen::rebuildRows() {
  auto& c = scope_.container();
  const bool hu = AppLocalizations::of().isHungarian();
  const auto me = c.read(signedInUserIdProvider);
  const auto& chats = c.read(visibleChatsProvider);
  // Cleared before the check, so chats without a value give an empty list and not stale rows.
  targets_.clear();
  if (chats.hasValue()) {
    for (const auto& conv : chats.value()) {
      std::string title;
      if (conv.type == "group") {
        title = conv.name && !conv.name->empty() ? *conv.name : chatScreenText(ChatScreenText::groupFallback, hu);
      } else {
        const auto partner = c.read(userByIdProvider(chatPartnerId(conv, me)));
        // Stands in for a partner who isn't known yet; the usersProvider listener rebuilds the
        // rows when the users change.
        title = partner ? partner->displayName : "...";
      }
      targets_.emplace_back(conv.id, title);
    }
  }
  // The list box wraps each appended label in a row of its own, so the children destroyed here are
  // those rows, with their labels inside.
  for (auto* child : rows_.get_children()) gtk_widget_destroy(child->gobj());
  for (const auto& [id, title] : targets_) {
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_xalign(0);
    label->set_margin_start(16);
    label->set_margin_top(12);
    label->set_margin_bottom(12);
    rows_.append(*label);
  }
  rows_.show_all();
}

void ForwardScreen::forwardTo(const std::string& conversationId) {
  if (forwarding_) return;
  std::string title;
  for (const auto& [id, t] : targets_)
    if (id == conversationId) title = t;
  // run takes both strings by value: the id passed in may refer into targets_, which a rebuild
  // during the send would clear.
  tasks_.spawn(run(conversationId, title));
}

platform::Task<void> ForwardScreen::run(std::string conversationId, std::string title) {
  forwarding_ = true;
  auto sending = forwardMessages(scope_.container(), conversationId, messages_);
  const auto report = co_await sending;
  forwarding_ = false;
  const auto toast = forwardToast(report, title, AppLocalizations::of().isHungarian());
  switch (toast.kind) {
    case ForwardToastKind::success: AppToast::success(this, toast.text); break;
    case ForwardToastKind::info: AppToast::info(this, toast.text); break;
    case ForwardToastKind::error: AppToast::error(this, toast.text); break;
  }
  // The pop comes after the toast, which still needs this page, and nothing touches members after
  // it. A partial or failed send leaves the page open.
  if (report.everythingSent()) popAppRoute(appNavigator());
}

}  // namespace vantrel
