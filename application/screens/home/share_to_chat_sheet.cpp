/*
 * Shows a bottom sheet with the visible chats for a batch of incoming items and hands the batch to
 * the target picked. A choice comes back as the string the sheet was closed with: a conversation
 * id, or a fixed marker for the media bank; any other result sends nothing. The targets live in a
 * shared vector that the rows refill at each redraw and the coroutine reads once the sheet has
 * closed, so the id is matched against what was last on screen. The route guard hears of the
 * opening and the closing, also when the sheet throws.
 */
#include "application/screens/home/share_to_chat_sheet.h"

#include <any>
#include <memory>

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "application/core/data/conversations_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/home_texts.h"
#include "application/core/home/incoming_share_dispatch.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/delay.h"
#include "platform/state/state.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// Travels in the same string result as the conversation ids, so it must differ from every real id;
// it is tested before the id is looked up.
constexpr const char* kShareToMediaBank = "__media_bank__";

// Holds copies, so a chosen target stays usable after the sheet's widgets are gone.
struct Target {
  Conversation conversation;
  std::string title;
  std::optional<AppUser> partner;  // one-to-one: the partner's record, when the users list has it
};

// Keeps the order of the visible chats, and gives an empty list while they have no value. A group
// with no name or an empty one gets the general word; a one-to-one chat whose partner is not in
// the users list shows "..." until a later redraw finds the record.
std::vector<Target> targetsOf(platform::state::ProviderContainer& container) {
  std::vector<Target> out;
  const auto me = container.read(sessionProvider).me;
  const auto& users = container.read(usersProvider);
  const auto& chats = container.read(visibleChatsProvider);
  if (!chats.valueOrNull()) return out;
  for (const auto& c : *chats.valueOrNull()) {
    std::string title;
    std::optional<AppUser> partner;
    if (c.isGroup()) {
      title = c.name && !c.name->empty() ? *c.name : tr("Group", "Csoport");
    } else {
      partner = lookupAppUser(users.valueOrNull(), directPartnerId(c, me ? me->id : ""));
      title = partner ? partner->displayName : "...";
    }
    out.push_back({c, title, partner});
  }
  return out;
}

// The chats of the sheet, redrawn whenever the visible chats or the users change (a partner the
// users list did not hold yet gets their name and picture then). A row closes the sheet with
// its conversation's id; `latest` holds the rows as last drawn.
class ShareTargetRows : public Gtk::Box {
 public:
  ShareTargetRows(platform::state::ProviderContainer& container, std::shared_ptr<std::vector<Target>> latest)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), scope_(container), latest_(std::move(latest)) {
    set_name("ShareTargetRows");
    scope_.listen(visibleChatsProvider, [this](const auto*, const auto&) { redraw(); });
    scope_.listen(usersProvider, [this](const auto*, const auto&) { redraw(); });
    // The first drawing happens here, so the shared list is filled as soon as the rows exist and
    // does not wait for a provider to notify.
    redraw();
  }

 private:
  void redraw() {
    // The old rows go first, or the new ones would be packed below them.
    discardChildren(*this);
    *latest_ = targetsOf(scope_.container());
    for (const auto& target : *latest_) {
      auto* row = Gtk::make_managed<Gtk::Button>();
      row->set_relief(Gtk::RELIEF_NONE);
      row->set_name("ShareTarget");
      auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
      auto* avatar = Gtk::make_managed<AvatarView>(22);
      avatar->set_name("ShareTargetAvatar");
      if (target.conversation.isGroup()) avatar->showGroup(target.title, target.conversation.avatarUrl);
      else avatar->showUser(target.partner, std::nullopt, false);
      line->pack_start(*avatar, Gtk::PACK_SHRINK);
      auto* name = Gtk::make_managed<Gtk::Label>(target.title);
      name->set_name("ShareTargetTitle");
      name->set_xalign(0);
      line->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
      row->add(*line);
      // The id is copied into the handler because `target` refers into *latest_, which the next
      // redraw replaces.
      row->signal_clicked().connect([id = target.conversation.id] { closeAppBottomSheet(id); });
      pack_start(*row, Gtk::PACK_SHRINK);
    }
    // The constructor's caller shows the column once; rows made by later redraws have to be shown
    // here.
    show_all();
  }

  platform::state::WatchScope scope_;
  std::shared_ptr<std::vector<Target>> latest_;
};

}  // namespace

platform::Task<void> showIncomingShareSheet(Gtk::Widget* context, platform::state::ProviderContainer& container,
                                            std::vector<IncomingShareFile> items) {
  // An empty batch leaves before the guard is told of a sheet, so there is nothing to undo on this
  // way out.
  if (items.empty()) co_return;
  ShareRouteGuard::sheetOpened();
  // Shared between this coroutine and the rows: the rows belong to the sheet, and the list is
  // still read here after it has closed.
  auto targets = std::make_shared<std::vector<Target>>();
  // `items` is a by-value parameter and so lives in the coroutine's frame. Taking it by reference
  // holds because the frame waits for the sheet, and the items are moved on only after it has
  // closed.
  auto builder = [&items, &container, targets]() -> Gtk::Widget* {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->set_name("ShareToChatSheet");
    auto* title = Gtk::make_managed<Gtk::Label>(tr("Share to chat", "Megosztás chatbe"));
    title->set_xalign(0);
    title->get_style_context()->add_class("sheet-title");
    column->pack_start(*title, Gtk::PACK_SHRINK);
    if (incomingShareIsTextOnly(items) && items.size() == 1) {
      auto* preview = Gtk::make_managed<Gtk::Label>(items.front().shareSheetPreview());
      preview->set_name("ShareTextPreview");
      preview->get_style_context()->add_class("dim-label");
      preview->set_xalign(0);
      // The limit of two lines takes effect because the label both wraps and ellipsizes; GTK
      // ignores it otherwise.
      preview->set_lines(2);
      preview->set_line_wrap(true);
      preview->set_ellipsize(Pango::ELLIPSIZE_END);
      column->pack_start(*preview, Gtk::PACK_SHRINK);
    } else {
      // What will be sent, by name.
      for (const auto& item : items) {
        // A picture file that comes with a text gives one line here, the picture's name.
        if (item.type == "text" || item.type == "galleryAlbum") continue;
        auto* name = Gtk::make_managed<Gtk::Label>(item.name);
        name->set_name("ShareFileName");
        name->set_xalign(0);
        name->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
        name->get_style_context()->add_class("dim-label");
        column->pack_start(*name, Gtk::PACK_SHRINK);
      }
    }
    // A batch of nothing but text gets no media bank row and can go to a chat only.
    if (!incomingShareIsTextOnly(items)) {
      auto* bank = Gtk::make_managed<Gtk::Button>();
      bank->set_relief(Gtk::RELIEF_NONE);
      bank->set_name("ShareToMediaBank");
      auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
      auto* icon = Gtk::make_managed<Gtk::Image>();
      icon->set_from_icon_name("folder-pictures-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
      line->pack_start(*icon, Gtk::PACK_SHRINK);
      auto* label = Gtk::make_managed<Gtk::Label>(tr("Upload to Media Bank", "Feltöltés a média bankba"));
      label->set_xalign(0);
      line->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
      bank->add(*line);
      // The result is read back with any_cast<std::string>, which needs the exact type; a const
      // char* held in a std::any would not match.
      bank->signal_clicked().connect([] { closeAppBottomSheet(std::string(kShareToMediaBank)); });
      column->pack_start(*bank, Gtk::PACK_SHRINK);
      column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // A vertically scrolling window can shrink to next to nothing, so the list gets a least
    // height.
    scroller->set_min_content_height(240);
    auto* rows = Gtk::make_managed<ShareTargetRows>(container, targets);
    scroller->add(*rows);
    column->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    column->show_all();
    return Gtk::make_managed<AppBottomSheetSurface>(*column, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::picker});
  };
  std::any picked;
  try {
    AppBottomSheetOptions options{.style = AppBottomSheetStyle::picker, .useRootNavigator = true, .useSafeArea = true};
    picked = co_await showAppBottomSheet(context, builder, options);
  } catch (...) {
    // The guard is released once on each path: here before the exception goes on, or below after a
    // normal close. Without this call a throwing sheet would leave the guard told of an opening
    // with no closing.
    ShareRouteGuard::sheetClosed();
    throw;
  }
  ShareRouteGuard::sheetClosed();
  // The pointer form of any_cast gives null for an empty result or another type instead of
  // throwing, so a dismissed sheet passes through both checks quietly.
  if (const auto* bank = std::any_cast<std::string>(&picked); bank && *bank == kShareToMediaBank) {
    co_await platform::delay(std::chrono::milliseconds(150));
    // Not awaited: the user stays where the sheet was; the upload views show the progress.
    dispatchIncomingShareToMediaBank(container, std::move(items), [] {
      AppToast::success(nullptr, AppLocalizations::of().pick("Added to Media Bank", "Hozzáadva a média bankhoz"));
    }).detach();
    co_return;
  }
  const auto* id = std::any_cast<std::string>(&picked);
  if (!id) co_return;
  std::optional<Target> chosen;
  // Looks the id up in the rows as last drawn. A redraw between the tap and this point may have
  // dropped the chat; then nothing is found and nothing is sent.
  for (const auto& t : *targets)
    if (t.conversation.id == *id) chosen = t;
  if (!chosen) co_return;
  const Target target = *chosen;
  co_await platform::delay(std::chrono::milliseconds(150));
  // The page opens on its own task, so sending starts without waiting for that task to end.
  pushChatPage(appNavigator(), target.conversation.id).detach();
  const std::string title = target.title;
  auto onSent = [title] {
    AppToast::success(nullptr, AppLocalizations::of().pick("Sent to " + title, "Elküldve: " + title));
  };
  // Awaited, unlike the media bank upload, so the caller's wait also covers the handing on of the
  // items. The callback has its own copy of the title for the toast.
  co_await dispatchIncomingShareToConversation(container, std::move(items), target.conversation, onSent);
}

}  // namespace vantrel
