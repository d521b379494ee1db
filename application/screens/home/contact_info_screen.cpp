#include "application/screens/home/contact_info_screen.h"

#include <glib.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/privacy_settings_notifier.h"
#include "application/core/data/state_io.h"
#include "application/core/data/users_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/home/contact_info_rules.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/home/conversation_actions.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/time_format.h"
#include "application/core/transport/api_provider.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/info_action_row.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/css_colour.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/http/request.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

std::string encryptionHint() {
  return tr("One of you turns this on for the chat. Both of you need to have opened Vantrel at least once so "
            "encryption keys can sync.",
            "Egyikőtök bekapcsolja a beszélgetéshez. Mindketten nyissátok meg legalább egyszer a Vantrel-t, hogy a "
            "titkosítási kulcsok szinkronizálódjanak.");
}

ContactInfoIds idsOf(const AppPage& page) { return contactInfoIdsOf(page).value_or(ContactInfoIds{}); }

}  // namespace

ContactInfoScreen::ContactInfoScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      userId_(idsOf(page).userId),
      conversationId_(idsOf(page).conversationId),
      scope_(appProviderContainer()) {
  set_name("ContactInfoScreen");
  get_style_context()->add_class("app-page");
  const auto known = contact();
  bot_ = known && known->isBot;

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("app-bar-title");
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  bar->pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  list->set_margin_start(16);
  list->set_margin_end(16);
  list->set_margin_top(16);
  list->set_margin_bottom(24);
  scroller->add(*list);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

  // Header.
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  avatar_ = Gtk::make_managed<AvatarView>(46);
  avatar_->set_name("ContactInfoAvatar");
  header->pack_start(*avatar_, Gtk::PACK_SHRINK);
  name_.set_name("ContactInfoName");
  name_.set_markup("");
  name_.set_justify(Gtk::JUSTIFY_CENTER);
  name_.set_line_wrap(true);
  name_.get_style_context()->add_class("empty-state-title");
  name_.set_margin_top(8);
  header->pack_start(name_, Gtk::PACK_SHRINK);
  for (auto* l : {&presence_, &battery_, &clientsCaption_, &clientsLine_}) {
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->set_line_wrap(true);
    l->set_no_show_all(true);
    header->pack_start(*l, Gtk::PACK_SHRINK);
  }
  presence_.set_name("ContactPresenceLine");
  battery_.set_name("ContactBatteryLine");
  clientsLine_.set_name("ContactClientsLine");
  clientsCaption_.set_text(tr("Active clients", "Aktív kliensek"));
  clientsCaption_.get_style_context()->add_class("dim-label");
  list->pack_start(*header, Gtk::PACK_SHRINK);

  // Encryption and privacy, or the assistant's card.
  auto* first = static_cast<Gtk::Box*>(card());
  if (!bot_) {
    safetyRow_.set_name("SafetyNumberRow");
    auto* st = Gtk::make_managed<Gtk::Label>("Safety number");
    st->set_xalign(0);
    safetyRow_.pack_start(*st, Gtk::PACK_SHRINK);
    safetyText_.set_xalign(0);
    safetyText_.set_selectable(true);
    safetyText_.set_line_wrap(true);
    safetyRow_.pack_start(safetyText_, Gtk::PACK_SHRINK);
    safetyRow_.set_margin_start(12);
    safetyRow_.set_margin_end(12);
    safetyRow_.set_margin_top(8);
    // The row shows only with encryption on; its own children show with it.
    st->show();
    safetyText_.show();
    safetyRow_.set_no_show_all(true);
    first->pack_start(safetyRow_, Gtk::PACK_SHRINK);
    row(*first, "channel-secure-symbolic", tr("End-to-end encryption", "Végponttól végpontig titkosítás"),
        encryptionHint(), &e2e_);
    auto* nick = row(*first, "document-edit-symbolic", tr("Nickname", "Becenév"), "", nullptr);
    nick->set_name("ContactNicknameRow");
    nick->signal_clicked().connect([this] { editNickname().detach(); });
    row(*first, "view-conceal-symbolic", tr("Hide seen status", "Láttam státusz elrejtése"),
        tr("This person will not see when you are online or last active in this chat",
           "Ez a személy nem látja, ha online vagy vagy mikor voltál utoljára aktív ebben a csevegésben"),
        &hideSeen_);
  } else {
    row(*first, "view-conceal-symbolic", tr("Hide conversation from Chats", "Csevegés elrejtése a listából"),
        tr("Removes this chat from the Chats list only — your conversation stays open and you can still reach "
           "them from People",
           "Csak a Csevegések listából tűnik el — a beszélgetés megmarad, az Emberek menüből továbbra is elérhető"),
        &hiddenFromChats_);
  }
  list->pack_start(*first, Gtk::PACK_SHRINK);
  e2e_.property_active().signal_changed().connect([this] {
    if (!applying_) setE2e(e2e_.get_active()).detach();
  });
  hideSeen_.property_active().signal_changed().connect([this] {
    if (!applying_) setHideSeen(hideSeen_.get_active()).detach();
  });
  hiddenFromChats_.property_active().signal_changed().connect([this] {
    if (!applying_) setHiddenFromChats(hiddenFromChats_.get_active()).detach();
  });

  // Links.
  auto* links = static_cast<Gtk::Box*>(card());
  auto* linksRow = row(*links, "insert-link-symbolic", tr("Links in chat", "Linkek a csevegésben"),
                       tr("Websites and URLs shared in this conversation",
                          "Ebben a beszélgetésben megosztott weboldalak és URL-ek"),
                       nullptr);
  linksRow->signal_clicked().connect(
      [id = conversationId_] { pushAppPage(appNavigator(), AppPage{"ChatLinksScreen", id}).detach(); });
  list->pack_start(*links, Gtk::PACK_SHRINK);

  // On this device.
  auto* last = static_cast<Gtk::Box*>(card());
  emptyRow_ = row(*last, "edit-clear-all-symbolic", tr("Empty chat", "Csevegés ürítése"),
                  tr("Delete all messages and media on your device only",
                     "Összes üzenet és média törlése csak a te eszközödről"),
                  nullptr);
  emptyRow_->set_name("ContactEmptyChatRow");
  emptyRow_->signal_clicked().connect([this] { emptyChat().detach(); });
  if (!bot_) {
    deleteRow_ = row(*last, "user-trash-symbolic", tr("Delete chat", "Csevegés törlése"),
                     tr("Hides this chat from your list and clears messages on this device",
                        "Elrejti a csevegést a listádról és törli az üzeneteket ezen az eszközön"),
                     nullptr, true);
    deleteRow_->set_name("ContactDeleteChatRow");
    deleteRow_->signal_clicked().connect([this] { deleteChat().detach(); });
  }
  list->pack_start(*last, Gtk::PACK_SHRINK);

  scope_.listen(usersProvider, [this](const auto*, const auto&) { refresh(); });
  scope_.listen(conversationByIdProvider(conversationId_), [this](const auto*, const auto&) { refresh(); });
  scope_.listen(privacySettingsProvider, [this](const auto*, const auto&) { refresh(); });
  scope_.listen(contactNicknameProvider(userId_), [this](const auto*, const auto&) { refresh(); });
  if (bot_) scope_.listen(conversationMeStateProvider(conversationId_), [this](const auto*, const auto&) { refresh(); });
  show_all();
  loadClients();
  refresh();
}

Gtk::Widget* ContactInfoScreen::card() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  box->get_style_context()->add_class("card");
  return box;
}

Gtk::Button* ContactInfoScreen::row(Gtk::Box& card, const char* icon, const std::string& title,
                                    const std::string& subtitle, Gtk::Widget* trailing, bool destructive) {
  auto* button = infoActionRow(icon, title, subtitle, trailing, destructive);
  card.pack_start(*button, Gtk::PACK_SHRINK);
  return button;
}

std::optional<AppUser> ContactInfoScreen::contact() {
  return lookupAppUser(scope_.read(usersProvider).valueOrNull(), userId_);
}

void ContactInfoScreen::refresh() {
  const auto who = contact();
  const std::string shown = contactShownName(scope_.read(contactNicknameProvider(userId_)), who ? &*who : nullptr);
  title_.set_text(shown);
  name_.set_text(shown);
  avatar_->showUser(who);
  const bool presenceAllowed = who && scope_.read(showPresenceToUserProvider(userId_));
  // Presence, battery and clients: never for a bot.
  std::string presence;
  if (!bot_ && presenceAllowed) {
    const auto& l10n = AppLocalizations::of();
    presence = formatPeoplePresenceLabel(who->inCar, l10n, who->lastSeenAt, l10n.localeName(), who->online);
  }
  presence_.set_visible(!presence.empty());
  if (!presence.empty()) {
    const bool driving = who->online && who->inCar;
    const std::string colour = driving ? "#B26A00" : who->online ? "#7C6FF0" : "#9A93B5";
    presence_.set_markup("<span foreground=\"" + colour + "\"" + (who->online ? " weight=\"600\"" : "") + ">" +
                         Glib::Markup::escape_text((driving ? "\U0001F697 " : "") + presence) + "</span>");
  }
  const bool battery = !bot_ && presenceAllowed && who->online && who->batteryPercent;
  battery_.set_visible(battery);
  if (battery) {
    const auto pct = *who->batteryPercent;
    const std::string text = std::to_string(pct) + tr("% battery", "% akku");
    battery_.set_markup("<span foreground=\"" + cssHex(contactBatteryColour(pct)) + "\">" +
                        (contactBatteryAlert(pct) ? "\u26A0 " : "") + (who->batteryCharging ? "\u26A1" : "") +
                        Glib::Markup::escape_text(text) + "</span>");
  }
  std::optional<std::string> clientsText;
  bool caption = false;
  if (!bot_ && presenceAllowed) {
    if (clients_ && !clients_->empty()) {
      std::string joined;
      for (const auto& l : *clients_) joined += (joined.empty() ? "" : ", ") + l;
      clientsText = joined;
      caption = true;
    } else if (clients_) {
      clientsText = lastKnownClientLabel(*who);
    }
  }
  clientsCaption_.set_visible(caption);
  clientsLine_.set_visible(clientsText.has_value());
  if (clientsText) clientsLine_.set_markup("<tt>" + Glib::Markup::escape_text(*clientsText) + "</tt>");

  applying_ = true;
  const auto conversation = scope_.read(conversationByIdProvider(conversationId_));
  if (!bot_) {
    const bool on = conversation && conversation->e2eEnabled;
    e2e_.set_active(on);
    e2e_.set_sensitive(conversation.has_value() && !e2eBusy_);
    const std::string hint = encryptionHint();
    safetyRow_.set_visible(on);
    if (on) {
      if (!safetyAsked_) loadSafetyNumber().detach();
      safetyText_.set_markup(safetyNumber_ ? "<tt>" + Glib::Markup::escape_text(*safetyNumber_) + "</tt>"
                                           : Glib::Markup::escape_text(hint));
    }
    const auto& privacy = scope_.read(privacySettingsProvider);
    hideSeen_.set_active(privacy.valueOrNull() && privacy.valueOrNull()->contains(userId_));
    hideSeen_.set_sensitive(privacy.valueOrNull() != nullptr);
  } else {
    const auto& me = scope_.read(conversationMeStateProvider(conversationId_));
    hiddenFromChats_.set_active(me.valueOrNull() && me.valueOrNull()->hiddenFromChats);
    hiddenFromChats_.set_sensitive(me.valueOrNull() != nullptr && !acting_);
  }
  applying_ = false;
  emptyRow_->set_sensitive(!acting_);
  if (deleteRow_) deleteRow_->set_sensitive(!acting_);
}

void ContactInfoScreen::loadClients() {
  if (bot_) return;
  fetchClients().detach();
}

platform::Task<void> ContactInfoScreen::fetchClients() {
  auto api = scope_.read(apiProvider);
  if (!api) co_return;
  try {
    auto call = apiGet(*api, "/api/users/" + platform::http::pathSegment(userId_) + "/clients");
    auto res = co_await platform::guarded(lifetime_, std::move(call));
    clients_ = activeClientLabels(res.data);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // The last known label stands in.
    g_debug("contact clients not loaded: %s", e.what());
    clients_ = std::vector<std::string>{};
  }
  refresh();
}

platform::Task<void> ContactInfoScreen::loadSafetyNumber() {
  safetyAsked_ = true;
  try {
    auto& e2e = installE2eAccountService(scope_.container());
    auto number = e2e.safetyNumberFor(userId_);
    safetyNumber_ = co_await platform::guarded(lifetime_, std::move(number));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("safety number not computed: %s", e.what());
  }
  refresh();
}

platform::Task<void> ContactInfoScreen::setE2e(bool on) {
  if (e2eBusy_) co_return;
  e2eBusy_ = true;
  refresh();
  try {
    auto& e2e = installE2eAccountService(scope_.container());
    auto change = on ? e2e.enableE2e(conversationId_) : e2e.disableE2e(conversationId_);
    co_await platform::guarded(lifetime_, std::move(change));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const E2ePartnerKeysMissing&) {
    AppToast::error(this, tr("Your contact has not opened Vantrel yet. Ask them to sign in, then turn encryption on again.",
                             "A partnered még nem nyitotta meg a Vantrel-t. Kérd meg, hogy jelentkezzen be, majd kapcsold be "
                             "újra a titkosítást."));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
  e2eBusy_ = false;
  refresh();  // the switch shows the conversation's real state
}

platform::Task<void> ContactInfoScreen::setHideSeen(bool on) {
  try {
    auto change = platform::state::notifierOf(scope_.container(), privacySettingsProvider).setHideSeenFrom(userId_, on);
    co_await platform::guarded(lifetime_, std::move(change));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // Not reported here; the switch goes back to the list as the server keeps it.
    g_message("hide seen status not changed: %s", e.what());
  }
  refresh();
}

platform::Task<void> ContactInfoScreen::setHiddenFromChats(bool on) {
  if (acting_) co_return;
  acting_ = true;
  refresh();
  try {
    auto change = platform::state::notifierOf(scope_.container(), conversationsProvider).setHiddenFromChats(conversationId_, on);
    co_await platform::guarded(lifetime_, std::move(change));
    scope_.container().invalidate(conversationMeStateProvider(conversationId_));
    AppToast::success(this, on ? tr("Hidden from Chats list", "Elrejtve a Csevegések listában")
                               : tr("Shown in Chats list again", "Újra látható a Csevegések listában"));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, tr("Could not change whether this chat shows in the list",
                             "Nem sikerült módosítani, hogy látszik-e a csevegés a listában"));
  }
  acting_ = false;
  refresh();
}

platform::Task<void> ContactInfoScreen::editNickname() {
  if (bot_) co_return;
  const auto who = contact();
  const auto stored = ContactPrefs{}.nickname(userId_);
  auto* field = Gtk::make_managed<Gtk::Entry>();
  field->set_name("ContactNicknameField");
  field->set_text(stored.value_or(who ? who->displayName : ""));
  field->set_placeholder_text(tr("Display name for this chat", "Megjelenített név ehhez a csevegéshez"));
  field->set_activates_default(true);
  field->show();
  AppDialogSpec spec;
  spec.title = tr("Nickname", "Becenév");
  spec.iconName = "contact-new-symbolic";
  spec.content = field;
  spec.actions = {
      {tr("Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel},
      {tr("Save", "Mentés"), [field] { closeAppDialog(std::string(field->get_text())); }, AppDialogActionStyle::primary},
  };
  // The field takes the focus once shown; the connection ends with the field.
  Glib::signal_idle().connect_once(sigc::mem_fun(*field, &Gtk::Widget::grab_focus));
  auto dialog = showAppDialog(this, std::move(spec));
  std::any answer = co_await platform::guarded(lifetime_, std::move(dialog));
  const auto* text = std::any_cast<std::string>(&answer);
  if (!text) co_return;
  ContactPrefs{}.setNickname(userId_, *text);
  scope_.container().invalidate(contactNicknameProvider(userId_));
}

platform::Task<void> ContactInfoScreen::emptyChat() {
  if (acting_) co_return;
  acting_ = true;
  refresh();
  auto run = emptyChatOnDevice(this, lifetime_.token(), conversationId_, scope_.container());
  const bool done = co_await platform::guarded(lifetime_, std::move(run));
  acting_ = false;
  refresh();
  if (done) popAppRoute(appNavigator());  // back in the emptied chat
}

platform::Task<void> ContactInfoScreen::deleteChat() {
  if (acting_) co_return;
  acting_ = true;
  refresh();
  auto run = deleteConversationOnDevice(this, lifetime_.token(), conversationId_, scope_.container());
  const bool done = co_await platform::guarded(lifetime_, std::move(run));
  acting_ = false;
  refresh();
  if (done) {
    // This page and the chat beneath it.
    popAppRoute(appNavigator());
    popAppRoute(appNavigator());
  }
}

}  // namespace vantrel
