/*
 * Carries a tap on a person through to a chat, a connection request or an answer to one, and shows
 * the two sheets that lead there. Waits on requests, dialogs and sheets go through
 * platform::guarded with the view's token, and OwnerGone is passed on so that a vanished view is
 * not touched. Dialogs and sheets answer with a std::any, where a missing or differently typed
 * value means they were dismissed. A person picked or accepted in a sheet goes through
 * handlePersonTap(), which decides what comes next. The container is held by reference across the
 * waits and must outlive the flow.
 */
#include "application/screens/home/connection_flow.h"

#include <algorithm>
#include <any>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "application/core/data/connections_notifier.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/home/people_rules.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

namespace {

// The middle part of both request dialogs. It is shown here because GTK 3 widgets start hidden.
Gtk::Widget* personContent(const AppUser& person, const std::string& text) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  auto* avatar = Gtk::make_managed<AvatarView>(28);
  avatar->showUser(person);
  box->pack_start(*avatar, Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_max_width_chars(36);
  box->pack_start(*label, Gtk::PACK_SHRINK);
  box->show_all();
  return box;
}

// The language is looked up at each call, so a rebuilt sheet follows the present setting.
std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// The start-conversation sheet's body: it follows the session and the users list while open.
// A row's tap closes the sheet with the person.
class StartConversationBody : public Gtk::Box {
 public:
  // Both listeners ignore the values they are given and rebuild from a fresh read, so a change in
  // either provider redraws the sheet from the current state of both.
  StartConversationBody(platform::state::ProviderContainer& container, int maxListHeight)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), scope_(container), maxListHeight_(maxListHeight) {
    set_name("StartConversationSheet");
    scope_.listen(sessionProvider, [this](const auto*, const auto&) { rebuild(); });
    scope_.listen(usersProvider, [this](const auto*, const auto&) { rebuild(); });
    rebuild();
  }

 private:
  static Gtk::Label* note(const std::string& text, bool muted) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->set_line_wrap(true);
    l->set_margin_start(24);
    l->set_margin_end(24);
    l->set_margin_top(24);
    l->set_margin_bottom(24);
    if (muted) l->get_style_context()->add_class("dim-label");
    return l;
  }

  void rebuild() {
    discardChildren(*this);
    const auto me = scope_.read(sessionProvider).me;
    if (!me) return;  // nobody signed in: an empty sheet
    auto* title = Gtk::make_managed<Gtk::Label>(tr("People", "Emberek"));
    title->get_style_context()->add_class("sheet-title");
    title->set_xalign(0);
    pack_start(*title, Gtk::PACK_SHRINK);
    const auto& users = scope_.read(usersProvider);
    // An error counts only when there is no list to show; people already loaded stay visible after
    // a failed reload. With neither a value nor an error the ring is shown.
    if (!users.valueOrNull() && users.hasError()) {
      pack_start(*note(tr("Could not load people", "Nem sikerült betölteni az embereket"), false), Gtk::PACK_SHRINK);
    } else if (!users.valueOrNull()) {
      auto* ring = Gtk::make_managed<AppLoader>(24);
      ring->set_halign(Gtk::ALIGN_CENTER);
      ring->set_margin_top(32);
      ring->set_margin_bottom(32);
      pack_start(*ring, Gtk::PACK_SHRINK);
    } else {
      people_ = sortedActivePeople(*users.valueOrNull(), me->id);
      if (people_.empty()) {
        pack_start(*note(tr("No contacts to show yet.", "Még nincs megjeleníthető kapcsolat."), true),
                   Gtk::PACK_SHRINK);
      } else {
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        // The sheet is as tall as its rows when there are few, and the list starts to scroll once
        // they exceed maxListHeight_.
        scroller->set_propagate_natural_height(true);
        scroller->set_max_content_height(maxListHeight_);
        auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        rows->set_margin_start(8);
        rows->set_margin_end(8);
        rows->set_margin_bottom(16);
        for (std::size_t i = 0; i < people_.size(); ++i) {
          // Lines go between rows only: three people give two lines.
          if (i > 0) {
            auto* line = Gtk::make_managed<Gtk::Separator>();
            line->set_margin_start(72);
            rows->pack_start(*line, Gtk::PACK_SHRINK);
          }
          const AppUser& person = people_[i];
          auto* row = Gtk::make_managed<Gtk::Button>();
          row->set_relief(Gtk::RELIEF_NONE);
          row->set_name("StartConversationRow");
          row->get_style_context()->add_class("app-sheet-row");
          auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
          auto* avatar = Gtk::make_managed<AvatarView>(22);
          // The mark only where the person's presence may be seen.
          avatar->showUser(person, std::nullopt, scope_.read(showPresenceToUserProvider(person.id)));
          line->pack_start(*avatar, Gtk::PACK_SHRINK);
          auto* name = Gtk::make_managed<Gtk::Label>(person.displayName);
          name->set_xalign(0);
          name->set_ellipsize(Pango::ELLIPSIZE_END);
          line->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
          row->add(*line);
          // The person is captured by copy, since people_ is replaced on each rebuild. It reaches
          // the opener as an AppUser inside a std::any, and the cast there must name exactly that
          // type.
          row->signal_clicked().connect([person] { closeAppBottomSheet(person); });
          rows->pack_start(*row, Gtk::PACK_SHRINK);
        }
        scroller->add(*rows);
        pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
      }
    }
    show_all();
  }

  platform::state::WatchScope scope_;
  int maxListHeight_;
  std::vector<AppUser> people_;
};

// Finds or fails to find the direct conversation first, and only then decides how to show it. A
// failure ends in a toast here, so callers need no handler of their own for it.
platform::Task<void> openChat(Gtk::Widget* context, std::weak_ptr<void> view,
                              platform::state::ProviderContainer& container, std::string userId,
                              ConversationOpened onOpened) {
  try {
    auto& conversations = platform::state::notifierOf(container, conversationsProvider);
    Conversation c = co_await platform::guarded(view, conversations.openDirect(userId));
    // A callback takes over the showing of the chat; an empty one means the chat opens as a page
    // of its own.
    if (onOpened) {
      onOpened(c.id);
    } else {
      // A new page even when one of this chat is open already.
      PushOptions o;
      o.routeName = AppRoutes::chat(c.id);
      o.backFallback = homeScreenPage();
      // Detached, so the flow ends once the page is pushed and does not wait for the chat to be
      // closed.
      pushAppPage(appNavigator(), chatScreenPage(c.id), o).detach();
    }
  } catch (const platform::OwnerGone&) {
    // The view is gone and context may be gone with it, so this must stay ahead of the handler
    // below, which puts a toast on context.
    throw;
  } catch (const std::exception& e) {
    AppToast::error(context, apiErrorMessage(e));
  }
}

// The person is taken by value because the name is needed again after the wait. The success toast
// comes only when the request has gone through.
platform::Task<void> sendRequest(Gtk::Widget* context, std::weak_ptr<void> view,
                                 platform::state::ProviderContainer& container, AppUser person) {
  try {
    co_await platform::guarded(view, platform::state::notifierOf(container, connectionsProvider).requestConnection(person.id));
    AppToast::success(context, "Connection request sent to " + person.displayName);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    AppToast::error(context, apiErrorMessage(e));
  }
}

// Asks how to answer a pending request and carries out the choice. Closing the dialog without a
// button leaves the request pending.
platform::Task<void> answerIncoming(Gtk::Widget* context, std::weak_ptr<void> view,
                                    platform::state::ProviderContainer& container, AppUser person,
                                    std::string connectionId) {
  AppDialogSpec spec;
  spec.title = "Connection request";
  spec.iconName = "contact-new-symbolic";
  spec.content = personContent(person, person.displayName + " wants to connect with you.");
  // The answers are wrapped in std::string because the any_cast below looks for that type; a bare
  // literal would be stored as const char* and taken for a dismissal. The words must match the
  // comparisons further down.
  spec.actions = {
      {"Silently decline", [] { closeAppDialog(std::string("silent")); }, AppDialogActionStyle::text},
      {"Decline", [] { closeAppDialog(std::string("decline")); }, AppDialogActionStyle::cancel},
      {"Accept", [] { closeAppDialog(std::string("accept")); }, AppDialogActionStyle::primary},
  };
  std::any answer = co_await platform::guarded(view, showAppDialog(context, std::move(spec)));
  const auto* choice = std::any_cast<std::string>(&answer);
  if (!choice) co_return;
  auto& connections = platform::state::notifierOf(container, connectionsProvider);
  try {
    if (*choice == "accept") {
      co_await platform::guarded(view, connections.acceptConnection(connectionId));
      AppToast::success(context, "Connected with " + person.displayName);
      // Left empty so that openChat() pushes a page, as this flow is given no callback of its own.
      ConversationOpened asPage;
      co_await openChat(context, view, container, person.id, asPage);
    } else if (*choice == "decline") {
      co_await platform::guarded(view, connections.declineConnection(connectionId));
      AppToast::show(context, "Connection declined");
    } else {
      // The silent answer sends the extra flag and shows no toast, unlike the plain decline above.
      co_await platform::guarded(view, connections.declineConnection(connectionId, true));
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    AppToast::error(context, apiErrorMessage(e));
  }
}

}  // namespace

// Decides in two stages. What is already known locally comes first, and a tap that leads nowhere
// or straight to a chat ends there. Otherwise the link state is awaited, and its step selects a
// dialog, a message or the chat. The person is held by value, as the widget that was tapped may
// vanish during a wait.
platform::Task<void> handlePersonTap(Gtk::Widget* context, std::weak_ptr<void> view,
                                     platform::state::ProviderContainer& container, AppUser person,
                                     ConversationOpened onOpened) {
  const auto me = container.read(sessionProvider).me;
  auto& connections = platform::state::notifierOf(container, connectionsProvider);
  // The order matters: me is tested before its id is read. When signed out, or when the tap is on
  // oneself, the result is false without asking the notifier.
  const bool connected = me && person.id != me->id && connections.isConnectedWith(person.id);
  const auto start = decidePersonTap(me, person, connected);
  if (start == PersonTapStart::nothing) co_return;
  if (start == PersonTapStart::openChat) {
    co_await openChat(context, view, container, person.id, onOpened);
    co_return;
  }
  // Declared outside the try because the switch needs it. The handler covers only this lookup; the
  // steps that send something report their own failures.
  LinkState state;
  try {
    state = co_await platform::guarded(view, connections.linkStateWith(person.id));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    AppToast::error(context, apiErrorMessage(e));
    co_return;
  }
  switch (linkStateStep(state)) {
    case LinkStateStep::openChat:
      co_await openChat(context, view, container, person.id, onOpened);
      break;
    case LinkStateStep::answerIncoming:
      // The id is dereferenced unchecked, so linkStateStep() may return this step only when a
      // connection id is present; a pending request without one belongs to missingConnection.
      co_await answerIncoming(context, view, container, person, *state.connectionId);
      break;
    case LinkStateStep::missingConnection:
      // Nothing is shown to the user here, since there is no id to answer with; only the log tells
      // of it.
      g_message("connection flow: pending_incoming without a connection id");
      break;
    case LinkStateStep::alreadyRequested:
      // Shows the same message as a fresh request, but sends nothing.
      AppToast::success(context, "Connection request sent to " + person.displayName);
      break;
    case LinkStateStep::askAgain: {
      auto again = co_await platform::guarded(
          view, showAppConfirmDialog(context, "Connection declined", "Request again",
                                     person.displayName + " declined your connection request. Send another request?",
                                     std::string("Cancel"), false, "view-refresh-symbolic"));
      // Closing the dialog without an answer counts as "no", so a new request needs an explicit
      // yes.
      if (again.value_or(false)) co_await sendRequest(context, view, container, person);
      break;
    }
    case LinkStateStep::requestDialog: {
      AppDialogSpec spec;
      spec.title = "Request connection";
      spec.iconName = "contact-new-symbolic";
      spec.content = personContent(person, "Send a connection request to " + person.displayName +
                                               "? You can chat once they accept.");
      // The answers are plain bools, matching the any_cast<bool> below.
      spec.actions = {
          {"Cancel", [] { closeAppDialog(false); }, AppDialogActionStyle::cancel},
          {"Send request", [] { closeAppDialog(true); }, AppDialogActionStyle::primary},
      };
      std::any answer = co_await platform::guarded(view, showAppDialog(context, std::move(spec)));
      const auto* yes = std::any_cast<bool>(&answer);
      // Two ways to decline: a null pointer when the dialog was dismissed, and false from
      // "Cancel".
      if (yes && *yes) co_await sendRequest(context, view, container, person);
      break;
    }
  }
}

// Shows the people sheet, waits for a pick and continues as if that person had been tapped in the
// view that opened it. Dismissing the sheet ends the flow with nothing done.
platform::Task<void> showStartConversationSheet(Gtk::Widget* context, std::weak_ptr<void> view,
                                                platform::state::ProviderContainer& container,
                                                ConversationOpened onOpened) {
  // 55 % of the window's height as it is when the sheet opens.
  int windowHeight = 0;
  if (context) {
    // get_toplevel() returns the topmost ancestor even when the widget is not in a window, so the
    // result is checked to be a real toplevel before its height is used.
    if (auto* top = context->get_toplevel(); top && top->get_is_toplevel()) windowHeight = top->get_allocated_height();
  }
  // A window 800 high allows 440. One 200 high would give 110 and is raised to 120, as is the 0
  // left when there is no window.
  const int maxListHeight = std::max(120, static_cast<int>(windowHeight * 0.55));
  // The container is captured by reference, while the height is fixed at this moment; resizing the
  // window later does not change the limit.
  auto builder = [&container, maxListHeight]() -> Gtk::Widget* {
    auto* body = Gtk::make_managed<StartConversationBody>(container, maxListHeight);
    return Gtk::make_managed<AppBottomSheetSurface>(*body, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::picker});
  };
  AppBottomSheetOptions options{.style = AppBottomSheetStyle::picker, .useSafeArea = true};
  const std::function<Gtk::Widget*()> build = builder;
  auto sheet = showAppBottomSheet(context, build, options);
  std::any picked = co_await platform::guarded(view, std::move(sheet));
  const auto* person = std::any_cast<AppUser>(&picked);
  if (!person) co_return;
  // The row went with the sheet; the flow goes on with the view that opened it.
  auto flow = handlePersonTap(context, view, container, *person, std::move(onOpened));
  co_await std::move(flow);
}

// Lists the requests as they are when the sheet opens; unlike the people sheet, it does not follow
// later changes. With none pending, no sheet appears.
platform::Task<void> showIncomingConnectionsSheet(Gtk::Widget* context, std::weak_ptr<void> view,
                                                  platform::state::ProviderContainer& container) {
  auto& connections = platform::state::notifierOf(container, connectionsProvider);
  const auto requests = connections.incomingPending();
  if (requests.empty()) co_return;
  // The builder holds its own copy of the requests, as the list is also needed here after the
  // sheet has closed.
  auto builder = [requests]() -> Gtk::Widget* {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* title = Gtk::make_managed<Gtk::Label>("Connection requests");
    title->get_style_context()->add_class("sheet-title");
    title->set_xalign(0);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    for (const auto& r : requests) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
      auto* avatar = Gtk::make_managed<AvatarView>(22);
      avatar->showUser(r.otherUser);
      row->pack_start(*avatar, Gtk::PACK_SHRINK);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      auto* name = Gtk::make_managed<Gtk::Label>(r.otherUser.displayName);
      name->set_xalign(0);
      auto* sub = Gtk::make_managed<Gtk::Label>("Wants to connect");
      sub->set_xalign(0);
      sub->get_style_context()->add_class("dim-label");
      texts->pack_start(*name, Gtk::PACK_SHRINK);
      texts->pack_start(*sub, Gtk::PACK_SHRINK);
      row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
      struct Button {
        const char* icon;
        const char* tip;
        const char* answer;
      };
      for (const Button& b : {Button{"view-conceal-symbolic", "Silently decline", "silent"},
                              Button{"window-close-symbolic", "Decline", "decline"},
                              Button{"emblem-ok-symbolic", "Accept", "accept"}}) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_image_from_icon_name(b.icon, Gtk::ICON_SIZE_BUTTON);
        button->set_tooltip_text(b.tip);
        button->set_name(std::string("request-") + b.answer);
        // Answer and request travel back as one string, such as "decline:r42". The answer words
        // hold no colon, so the first colon always ends the word.
        const std::string answer = std::string(b.answer) + ":" + r.id;
        button->signal_clicked().connect([answer] { closeAppBottomSheet(answer); });
        row->pack_start(*button, Gtk::PACK_SHRINK);
      }
      column->pack_start(*row, Gtk::PACK_SHRINK);
    }
    column->show_all();
    return Gtk::make_managed<AppBottomSheetSurface>(*column, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::picker});
  };
  std::any picked = co_await platform::guarded(view, showAppBottomSheet(context, builder, AppBottomSheetStyle::picker));
  const auto* choice = std::any_cast<std::string>(&picked);
  if (!choice) co_return;
  // Split at the first colon, so an id may contain colons itself: "accept:a:7" has it at 6 and
  // gives "accept" and "a:7".
  const auto colon = choice->find(':');
  const std::string answer = choice->substr(0, colon);
  const std::string id = choice->substr(colon + 1);
  // Failures here reach the global error hooks, as the sheet reports nothing itself.
  if (answer == "accept") {
    co_await platform::guarded(view, connections.acceptConnection(id));
    // The person is found again in the copied list by request id. The tap flow then judges the
    // link afresh instead of assuming that a chat can be opened.
    for (const auto& r : requests) {
      ConversationOpened asPage;
      if (r.id == id) co_await handlePersonTap(context, view, container, r.otherUser, asPage);
    }
  } else {
    // Everything other than "accept" declines, and the flag is true only for the silent answer.
    co_await platform::guarded(view, connections.declineConnection(id, answer == "silent"));
  }
}

}  // namespace vantrel
