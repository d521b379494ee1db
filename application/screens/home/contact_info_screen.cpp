/*
 * Builds the contact page, or the assistant's variant of it for a bot, and keeps it in step with
 * shared state. The constructor lays out the rows once; after that, state listeners and finished
 * actions call refresh(), which redraws the header and switches from the providers, or
 * applyMedia(), which does the same for the media panel. User actions run as detached coroutines
 * that raise a busy flag, await a service under lifetime_, lower the flag and refresh. The
 * switches thus show stored state rather than the last click, and applying_ separates the page's
 * own writes to them from the user's. Media comes in through loadMedia(), is filtered by the
 * hidden messages of this device and ends as preview tiles.
 */
#include "application/screens/home/contact_info_screen.h"

#include <glib.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <sigc++/adaptors/track_obj.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "application/core/assistant/morning_routine.h"
#include "application/core/chat/search/chat_media_grid.h"
#include "application/core/chat/hidden_messages.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/privacy_settings_notifier.h"
#include "application/core/data/state_io.h"
#include "application/core/data/users_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/home/contact_info_rules.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/home/conversation_actions.h"
#include "application/core/home/home_texts.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/time_format.h"
#include "application/core/transport/api_provider.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/info_action_row.h"
#include "application/widgets/home/info_page_parts.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/services/media/cache/media_cache.h"
#include "application/widgets/home/avatar_view.h"
#include "application/core/common/app_fonts.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/css_colour.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/media/e2e_decrypted_media.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/upload/background_uploads_section.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/http/request.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

// The language is picked at the moment of the call. Labels filled in the constructor therefore
// keep the language the page was opened in, while texts made in refresh() are picked anew.
std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// Serves twice: as the subtitle of the encryption switch, and in refresh() as the text of the
// safety row for as long as no safety number is there.
std::string encryptionHint() {
  return tr("One of you turns this on for the chat. Both of you need to have opened Vantrel at least once so "
            "encryption keys can sync.",
            "Egyikőtök bekapcsolja a beszélgetéshez. Mindketten nyissátok meg legalább egyszer a Vantrel-t, hogy a "
            "titkosítási kulcsok szinkronizálódjanak.");
}

// A page that carries no usable ids yields two empty strings instead of a failure. The constructor
// then still builds the page, contact() is left to look up an empty id, and loadSafetyNumber()
// tests for the empty conversation id before it marks anything as looked at.
ContactInfoIds idsOf(const AppPage& page) { return contactInfoIdsOf(page).value_or(ContactInfoIds{}); }

// Stays in the cache row until measureCache() has a total, and also remains when the measuring
// breaks off on a file error.
std::string calculatingText() { return tr("Calculating…", "Számítás…"); }

// Called from the constructor before the widgets that carry these classes are made. Installing
// once is enough, since the rules are tied to class names and not to one page.
void ensureContactInfoStyles() {
  installStyleSheetOnce(R"css(
    button.contact-avatar-ring { padding: 0; border-radius: 999px; border: 2px solid white; background: none;
                                 box-shadow: none; min-height: 0; min-width: 0; }
    button.contact-camera { padding: 4px; min-height: 0; min-width: 0; border-radius: 999px; }
    .contact-media-caption { font-size: 11px; font-weight: 700; letter-spacing: 1px; }
    button.contact-media-panel { padding: 10px; }
    .contact-media-badge { background-color: rgba(0, 0, 0, 0.54); color: white; font-weight: 700; font-size: 16pt;
                           border-radius: 10px; }
    .contact-media-sealed { background-color: alpha(currentColor, 0.08); color: alpha(currentColor, 0.45);
                            border-radius: 10px; }
  )css");
}

// A video is previewed by its cleartext poster when it has one, else from the video itself.
E2eMediaViewSettings previewLook(const MediaGridItem& item, double side) {
  // `side` is the edge of a square tile in pixels and fills both width and height, so portrait and
  // landscape media take the same room in the row.
  E2eMediaViewSettings look;
  look.media = item.media;
  look.kind = item.type == "video" ? OfflineMediaKind::video : OfflineMediaKind::image;
  // Three things must hold for the poster to stand in: the item is a video, its file is not
  // encrypted, and a non-empty thumbnail address exists. An encrypted video keeps its own media
  // and the video kind even if it has a thumbnail address.
  if (item.type == "video" && !item.media.encryptedFile && item.media.thumbUrl && !item.media.thumbUrl->empty()) {
    // A fresh MediaInfo with just address and type, so nothing that describes the video file is
    // carried over to the poster. The kind must change together with it, or the image would be
    // treated as a video.
    MediaInfo poster;
    poster.url = *item.media.thumbUrl;
    poster.mimeType = "image/jpeg";
    look.media = poster;
    look.kind = OfflineMediaKind::image;
  }
  look.width = side;
  look.height = side;
  look.borderRadius = 10;
  look.compact = true;
  return look;
}

}  // namespace

// The order matters here. Rows are built first, because refresh() uses avatar_ and emptyRow_
// without a null check; listeners come next; show_all() precedes the first refresh() and
// applyMedia(), which then hide what does not apply; the loads start last.
ContactInfoScreen::ContactInfoScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      userId_(idsOf(page).userId),
      conversationId_(idsOf(page).conversationId),
      scope_(appProviderContainer()) {
  set_name("ContactInfoScreen");
  get_style_context()->add_class("app-page");
  const auto known = contact();
  // Decided once, from the user list as it is now, and it fixes the layout: rows, listeners and
  // deleteRow_ all depend on it. A contact that is not in the list at this point gets the layout
  // for a person.
  bot_ = known && known->isBot;

  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  pack_start(*infoPageBar(title_), Gtk::PACK_SHRINK);
  const auto [scroller, list] = infoPageColumn(12);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

  // Header.
  ensureContactInfoStyles();
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->set_halign(Gtk::ALIGN_CENTER);
  auto* ring = Gtk::make_managed<Gtk::Button>();
  ring->set_name("ContactInfoAvatarButton");
  ring->set_relief(Gtk::RELIEF_NONE);
  ring->get_style_context()->add_class("contact-avatar-ring");
  avatar_ = Gtk::make_managed<AvatarView>(46);
  avatar_->set_name("ContactInfoAvatar");
  ring->add(*avatar_);
  ring->signal_clicked().connect([this] { openAvatarFullSize().detach(); });
  overlay->add(*ring);
  if (!bot_) {
    camera_.set_name("ContactChangePhoto");
    camera_.get_style_context()->add_class("contact-camera");
    camera_.set_image_from_icon_name("camera-photo-symbolic", Gtk::ICON_SIZE_BUTTON);
    camera_.set_tooltip_text(tr("Change photo", "Fotó módosítása"));
    camera_.set_halign(Gtk::ALIGN_END);
    camera_.set_valign(Gtk::ALIGN_END);
    camera_.signal_clicked().connect([this] { changeAvatar().detach(); });
    overlay->add_overlay(camera_);
  }
  header->pack_start(*overlay, Gtk::PACK_SHRINK);
  name_.set_name("ContactInfoName");
  name_.set_markup("");
  name_.set_justify(Gtk::JUSTIFY_CENTER);
  name_.set_line_wrap(true);
  name_.get_style_context()->add_class("empty-state-title");
  name_.set_margin_top(8);
  header->pack_start(name_, Gtk::PACK_SHRINK);
  // These four lines are kept out of show_all(), so their visibility is set by refresh() alone.
  // Without that, empty lines would take up room in the header until the first refresh.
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
  list->pack_start(*Gtk::make_managed<BackgroundUploadsSection>(scope_.container(), BackgroundUploadsScope::chat,
                                                               conversationId_),
                   Gtk::PACK_SHRINK);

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
    // The switch is handed over as the trailing widget but stays a member of the page, so
    // refresh() can set it and the handlers below can read it.
    row(*first, "system-lock-screen-symbolic", tr("End-to-end encryption", "Végponttól végpontig titkosítás"),
        encryptionHint(), &e2e_);
    auto* nick = row(*first, "document-edit-symbolic", tr("Nickname", "Becenév"), "", nullptr);
    nick->set_name("ContactNicknameRow");
    nick->signal_clicked().connect([this] { editNickname().detach(); });
    row(*first, "view-conceal-symbolic", tr("Hide seen status", "Láttam státusz elrejtése"),
        tr("This person will not see when you are online or last active in this chat",
           "Ez a személy nem látja, ha online vagy vagy mikor voltál utoljára aktív ebben a csevegésben"),
        &hideSeen_);
  } else {
    auto* routine = row(*first, "weather-clear-symbolic", tr("Morning routine", "Reggeli rutin"),
                        tr("Orlaine sends a friendly morning message when you open the app between 4 and 10 AM. "
                           "Applies to all your devices.",
                           "Orlaine reggeli üzenetet küld, amikor 4 és 10 óra között megnyitod az alkalmazást. "
                           "Minden eszközödre érvényes."),
                        &morningRoutine_);
    routine->set_name("ContactMorningRoutineRow");
    row(*first, "view-conceal-symbolic", tr("Hide conversation from Chats", "Csevegés elrejtése a listából"),
        tr("Removes this chat from the Chats list only — your conversation stays open and you can still reach "
           "them from People",
           "Csak a Csevegések listából tűnik el — a beszélgetés megmarad, az Emberek menüből továbbra is elérhető"),
        &hiddenFromChats_);
  }
  list->pack_start(*first, Gtk::PACK_SHRINK);
  // GTK reports a change of `active` whether the user or the program caused it. refresh() raises
  // applying_ around its own set_active() calls; without this test, merely showing the stored
  // state would send it back as a new request. All four switches are connected on both kinds of
  // page, but refresh() writes just the two that belong to the kind shown.
  e2e_.property_active().signal_changed().connect([this] {
    if (!applying_) setE2e(e2e_.get_active()).detach();
  });
  hideSeen_.property_active().signal_changed().connect([this] {
    if (!applying_) setHideSeen(hideSeen_.get_active()).detach();
  });
  hiddenFromChats_.property_active().signal_changed().connect([this] {
    if (!applying_) setHiddenFromChats(hiddenFromChats_.get_active()).detach();
  });
  morningRoutine_.property_active().signal_changed().connect([this] {
    if (!applying_) setMorningRoutine(morningRoutine_.get_active()).detach();
  });

  // All media: the header row, then the panel (loader, empty text or the preview row).
  mediaHeader_.set_name("ContactMediaHeader");
  mediaHeader_.set_relief(Gtk::RELIEF_NONE);
  auto* headerLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* caption = Gtk::make_managed<Gtk::Label>(tr("ALL MEDIA", "ÖSSZES MÉDIA"));
  caption->set_xalign(0);
  caption->get_style_context()->add_class("contact-media-caption");
  caption->get_style_context()->add_class("dim-label");
  headerLine->pack_start(*caption, Gtk::PACK_EXPAND_WIDGET);
  seeAll_.set_name("ContactMediaSeeAll");
  seeAll_.pack_start(*Gtk::make_managed<Gtk::Label>(tr("See all", "Összes")), Gtk::PACK_SHRINK);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
  seeAll_.pack_start(*chevron, Gtk::PACK_SHRINK);
  // The order of these two calls matters: show_all() passes over a widget marked no-show-all, so
  // the label and chevron have to be shown before the mark is set. From then on applyMedia() shows
  // or hides the whole group by its box.
  seeAll_.show_all();
  seeAll_.set_no_show_all(true);
  headerLine->pack_end(seeAll_, Gtk::PACK_SHRINK);
  mediaHeader_.add(*headerLine);
  // The header stays clickable in every media state, so the handler itself tests for something to
  // open. While loading, after a failure or with an empty preview the click does nothing; the
  // panel below follows the same rule.
  mediaHeader_.signal_clicked().connect([this] {
    if (mediaState_ == MediaState::loaded && !preview_.empty()) openMediaGrid();
  });
  list->pack_start(mediaHeader_, Gtk::PACK_SHRINK);

  mediaPanel_.set_name("ContactMediaPanel");
  mediaPanel_.set_relief(Gtk::RELIEF_NONE);
  mediaPanel_.get_style_context()->add_class("card");
  mediaPanel_.get_style_context()->add_class("contact-media-panel");
  auto* loading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* loader = Gtk::make_managed<AppLoader>(28);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_margin_top(16);
  loader->set_margin_bottom(16);
  loading->pack_start(*loader, Gtk::PACK_SHRINK);
  mediaStack_.add(*loading, "loading");
  auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  empty->set_name("ContactMediaEmpty");
  auto* emptyIcon = Gtk::make_managed<Gtk::Image>();
  emptyIcon->set_from_icon_name("folder-pictures-symbolic", Gtk::ICON_SIZE_DIALOG);
  emptyIcon->get_style_context()->add_class("dim-label");
  empty->pack_start(*emptyIcon, Gtk::PACK_SHRINK);
  auto* emptyText = Gtk::make_managed<Gtk::Label>(
      tr("No photos or videos in this chat yet.", "Még nincs fotó vagy videó ebben a csevegésben."));
  emptyText->set_line_wrap(true);
  emptyText->set_justify(Gtk::JUSTIFY_CENTER);
  emptyText->get_style_context()->add_class("dim-label");
  empty->pack_start(*emptyText, Gtk::PACK_SHRINK);
  empty->set_margin_top(8);
  empty->set_margin_bottom(8);
  mediaStack_.add(*empty, "empty");
  // The scroller lets the row narrow with the page; the tiles are sized to its width.
  previewScroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  previewScroll_.set_propagate_natural_height(true);
  previewRow_.set_name("ContactMediaPreviewRow");
  previewScroll_.add(previewRow_);
  // Rebuilding the tiles leads to another allocation, so an unchanged width must end here. With a
  // stored width of 340, a new 340 differs by 0 and returns, while 341 differs by 1, is stored and
  // leads to a rebuild.
  previewScroll_.signal_size_allocate().connect([this](Gtk::Allocation& a) {
    if (std::abs(a.get_width() - previewWidth_) < 1) return;
    previewWidth_ = a.get_width();
    // Deferred to idle because children must not be swapped while GTK is still handing out sizes.
    // The slot is bound to the page through mem_fun, so it lapses if the page is destroyed before
    // the idle call runs.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &ContactInfoScreen::rebuildPreview));
  });
  mediaStack_.add(previewScroll_, "row");
  mediaPanel_.add(mediaStack_);
  mediaPanel_.signal_clicked().connect([this] {
    if (mediaState_ == MediaState::loaded && !preview_.empty()) openMediaGrid();
  });
  list->pack_start(mediaPanel_, Gtk::PACK_SHRINK);

  // Links.
  auto* links = static_cast<Gtk::Box*>(card());
  auto* linksRow = row(*links, "insert-link-symbolic", tr("Links in chat", "Linkek a csevegésben"),
                       tr("Websites and URLs shared in this conversation",
                          "Ebben a beszélgetésben megosztott weboldalak és URL-ek"),
                       nullptr);
  // The handler holds its own copy of the conversation id and does not capture the page, so the
  // push does not rely on any of the page's members. The wallpaper row does the same.
  linksRow->signal_clicked().connect(
      [id = conversationId_] { pushAppPage(appNavigator(), AppPage{"ChatLinksScreen", id}).detach(); });
  list->pack_start(*links, Gtk::PACK_SHRINK);

  // What this device caches of the previewed media.
  cacheCard_.set_name("ContactMediaCacheCard");
  cacheCard_.get_style_context()->add_class("card");
  // cacheSize_ is handed in here to become the subtitle label; measureCache() later replaces the
  // calculating text in it with the total.
  auto* cached = infoActionRowWithSubtitle("drive-harddisk-symbolic",
                                           tr("Cached on this device", "Gyorsítótárazva ezen az eszközön"),
                                           calculatingText(), cacheSize_);
  cached->set_name("ContactMediaCacheRow");
  cacheCard_.pack_start(*cached, Gtk::PACK_SHRINK);
  deleteMedia_ = infoActionRow("user-trash-symbolic", tr("Delete all media", "Összes média törlése"), "", nullptr, true);
  deleteMedia_->set_name("ContactDeleteAllMediaRow");
  deleteMedia_->signal_clicked().connect([this] { deleteAllMedia().detach(); });
  cacheCard_.pack_start(*deleteMedia_, Gtk::PACK_SHRINK);
  // Same order as for the "See all" group: contents are shown first, then the card is marked, so
  // the show_all() of the page leaves its visibility to applyMedia().
  cacheCard_.show_all();
  cacheCard_.set_no_show_all(true);
  list->pack_start(cacheCard_, Gtk::PACK_SHRINK);

  // On this device.
  auto* last = static_cast<Gtk::Box*>(card());
  auto* wallpaper = row(*last, "preferences-desktop-wallpaper-symbolic", tr("Wallpaper", "Háttér"),
                        tr("Only visible to you — others in this chat won't see it",
                           "Csak neked látszik — a beszélgetés többi tagja nem látja"),
                        nullptr);
  wallpaper->set_name("ContactWallpaperRow");
  wallpaper->signal_clicked().connect(
      [id = conversationId_] { pushAppPage(appNavigator(), AppPage{"WallpaperStoreScreen", id}).detach(); });
  emptyRow_ = row(*last, "edit-clear-all-symbolic", tr("Empty chat", "Csevegés ürítése"),
                  tr("Delete all messages and media on your device only",
                     "Összes üzenet és média törlése csak a te eszközödről"),
                  nullptr);
  emptyRow_->set_name("ContactEmptyChatRow");
  emptyRow_->signal_clicked().connect([this] { emptyChat().detach(); });
  // A bot's chat has no delete row. deleteRow_ then stays null, which is why refresh() tests it
  // before use while emptyRow_ needs no test.
  if (!bot_) {
    deleteRow_ = row(*last, "user-trash-symbolic", tr("Delete chat", "Csevegés törlése"),
                     tr("Hides this chat from your list and clears messages on this device",
                        "Elrejti a csevegést a listádról és törli az üzeneteket ezen az eszközön"),
                     nullptr, true);
    deleteRow_->set_name("ContactDeleteChatRow");
    deleteRow_->signal_clicked().connect([this] { deleteChat().detach(); });
  }
  list->pack_start(*last, Gtk::PACK_SHRINK);

  // Whichever of these sources changes, refresh() reads all of them again, so no listener needs to
  // know what changed. Hidden messages are the exception: they affect the media panel alone and go
  // to applyMedia().
  scope_.listen(usersProvider, [this](const auto*, const auto&) { refresh(); });
  scope_.listen(conversationByIdProvider(conversationId_), [this](const auto*, const auto&) { refresh(); });
  scope_.listen(privacySettingsProvider, [this](const auto*, const auto&) { refresh(); });
  scope_.listen(contactNicknameProvider(userId_), [this](const auto*, const auto&) { refresh(); });
  scope_.listen(contactAvatarPathProvider(userId_), [this](const auto*, const auto&) { refresh(); });
  scope_.listen(hiddenMessagesProvider(conversationId_), [this](const auto*, const auto&) { applyMedia(); });
  // refresh() reads these two providers in its bot branch only, so a person's page has no need to
  // listen to them.
  if (bot_) {
    scope_.listen(conversationMeStateProvider(conversationId_), [this](const auto*, const auto&) { refresh(); });
    scope_.listen(orlaineMorningRoutineProvider, [this](const auto*, const auto&) { refresh(); });
  }
  // Must come before applyMedia(): a Gtk::Stack switches only to a child that is visible, and this
  // call is what makes the loading, empty and row pages visible. Widgets marked no-show-all are
  // passed over.
  show_all();
  loadClients();
  refresh();
  applyMedia();
  loadMedia().detach();
}

// The box is managed, so the container it is packed into owns it. A card that is never packed
// would have no owner.
Gtk::Widget* ContactInfoScreen::card() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  box->get_style_context()->add_class("card");
  return box;
}

// Returns the button so the caller can name it or connect a click. Rows with a switch mostly
// ignore the result, since their action hangs on the switch itself. `trailing` may be null for a
// row without one.
Gtk::Button* ContactInfoScreen::row(Gtk::Box& card, const char* icon, const std::string& title,
                                    const std::string& subtitle, Gtk::Widget* trailing, bool destructive) {
  auto* button = infoActionRow(icon, title, subtitle, trailing, destructive);
  card.pack_start(*button, Gtk::PACK_SHRINK);
  return button;
}

// Looks the user up afresh on each call, so callers get the current entry and must handle its
// absence. The result is a copy: it stays valid after the list changes but does not follow it.
std::optional<AppUser> ContactInfoScreen::contact() {
  return lookupAppUser(scope_.read(usersProvider).valueOrNull(), userId_);
}

// Redraws the header and switches entirely from current state, so it may be called at any time
// after construction and as often as needed. Busy flags are part of that state: an action sets its
// flag and calls this to grey out the controls, then clears the flag and calls it again.
void ContactInfoScreen::refresh() {
  const auto who = contact();
  // The pointer refers to the local copy in `who`, so it is good for this call only. Without a
  // user entry, null is passed and the name has to come from the nickname or the function's own
  // fallback.
  const std::string shown = contactShownName(scope_.read(contactNicknameProvider(userId_)), who ? &*who : nullptr);
  title_.set_text(shown);
  name_.set_text(shown);
  avatar_->showUser(who);
  // True only if `who` is present. The code below relies on this when it dereferences `who` after
  // testing presenceAllowed.
  const bool presenceAllowed = who && scope_.read(showPresenceToUserProvider(userId_));
  // Presence, battery and clients: never for a bot.
  std::string presence;
  if (!bot_ && presenceAllowed) {
    const auto& l10n = AppLocalizations::of();
    presence = formatPeoplePresenceLabel(who->inCar, l10n, who->lastSeenAt, l10n.localeName(), who->online);
  }
  presence_.set_visible(!presence.empty());
  if (!presence.empty()) {
    // The car colour and sign need both flags. Online and in the car gives amber with the car
    // sign; online alone gives violet; offline gives grey at normal weight and no sign, even if
    // inCar is still set.
    const bool driving = who->online && who->inCar;
    const std::string colour = driving ? "#B26A00" : who->online ? "#7C6FF0" : "#9A93B5";
    presence_.set_markup("<span foreground=\"" + colour + "\"" + (who->online ? " weight=\"600\"" : "") + ">" +
                         Glib::Markup::escape_text((driving ? "\U0001F697 " : "") + presence) + "</span>");
  }
  // batteryPercent is tested for being there, not for its value, so a reported 0 still shows as
  // "0% battery". The line goes away as soon as the person is offline.
  const bool battery = !bot_ && presenceAllowed && who->online && who->batteryPercent;
  battery_.set_visible(battery);
  if (battery) {
    const auto pct = *who->batteryPercent;
    const std::string text = std::to_string(pct) + tr("% battery", "% akku");
    battery_.set_markup("<span foreground=\"" + cssHex(contactBatteryColour(pct)) + "\">" +
                        (contactBatteryAlert(pct) ? "\u26A0 " : "") + (who->batteryCharging ? "\u26A1" : "") +
                        Glib::Markup::escape_text(text) + "</span>");
  }
  // clients_ has three cases. Not set means no answer yet, and the line stays hidden. A filled
  // list is joined under the caption, so "A" and "B" become "A, B". An empty list, which also
  // stands for a failed request, falls back to the last known client without the caption.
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
  if (clientsText) clientsLine_.set_markup(kAppMonospaceMarkupOpen + Glib::Markup::escape_text(*clientsText) + kAppMonospaceMarkupClose);

  // Must enclose every set_active() below. An early return before it is lowered would make the
  // page ignore the user's clicks on the switches.
  applying_ = true;
  const auto conversation = scope_.read(conversationByIdProvider(conversationId_));
  if (!bot_) {
    // Without a loaded conversation the switch shows off and is also insensitive, so that "off"
    // cannot be mistaken for a choice or clicked. The hide-seen and hidden-from-chats switches
    // treat missing data the same way.
    const bool on = conversation && conversation->e2eEnabled;
    e2e_.set_active(on);
    e2e_.set_sensitive(conversation.has_value() && !e2eBusy_);
    const std::string hint = encryptionHint();
    safetyRow_.set_visible(on);
    if (on) {
      // The number is asked for the first time encryption is seen on, not when the page opens.
      // safetyAsked_ keeps later refreshes from asking again; until a number arrives the row shows
      // the hint.
      if (!safetyAsked_) loadSafetyNumber().detach();
      safetyText_.set_markup(safetyNumber_ ? kAppMonospaceMarkupOpen + Glib::Markup::escape_text(*safetyNumber_) + kAppMonospaceMarkupClose
                                           : Glib::Markup::escape_text(hint));
    }
    const auto& privacy = scope_.read(privacySettingsProvider);
    hideSeen_.set_active(privacy.valueOrNull() && privacy.valueOrNull()->contains(userId_));
    hideSeen_.set_sensitive(privacy.valueOrNull() != nullptr);
  } else {
    morningRoutine_.set_active(scope_.read(orlaineMorningRoutineProvider));
    const auto& me = scope_.read(conversationMeStateProvider(conversationId_));
    hiddenFromChats_.set_active(me.valueOrNull() && me.valueOrNull()->hiddenFromChats);
    hiddenFromChats_.set_sensitive(me.valueOrNull() != nullptr && !acting_);
  }
  applying_ = false;
  camera_.set_sensitive(!acting_);
  emptyRow_->set_sensitive(!acting_);
  if (deleteRow_) deleteRow_->set_sensitive(!acting_);
}

// For a bot clients_ stays unset, which refresh() shows as no line at all.
void ContactInfoScreen::loadClients() {
  if (bot_) return;
  fetchClients().detach();
}

platform::Task<void> ContactInfoScreen::fetchClients() {
  auto api = scope_.read(apiProvider);
  // Leaving here keeps clients_ unset, so neither clients nor the last known label appear. That
  // differs from a failed request, which stores an empty list below.
  if (!api) co_return;
  try {
    // The user id goes through pathSegment() so that a character with a meaning in addresses
    // cannot change the path.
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
  // Set before the first await, because refresh() may run again while the number is computed and
  // starts this coroutine whenever the flag is down. It stays set after a failure too, so the
  // closing refresh() cannot start an endless round of attempts.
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
  // Without a number the user has seen just the hint, so the contact's key must not be marked as
  // looked at.
  if (!safetyNumber_ || conversationId_.empty()) co_return;
  // The number is on screen: a changed key of the contact has now been looked at.
  try {
    auto seen = installE2eAccountService(scope_.container()).safetyNumberLookedAt(conversationId_, userId_);
    co_await platform::guarded(lifetime_, std::move(seen));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("safety number not marked as seen: %s", e.what());
  }
}

// The refresh() right after raising the flag puts the switch back to the stored value and greys it
// out. If encryption is off and the user turns it on, the switch therefore drops back to off until
// the conversation itself reports the change. applying_ is up during that write, so it does not
// start a second request.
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

// Has no busy flag: the switch stays usable during the request. The closing refresh() runs after
// success and failure alike and sets the switch from the privacy list.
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
  // acting_ is shared with the avatar change, emptying and deleting, so one of these excludes the
  // others. A second call returns without a message; refresh() has greyed out the controls by
  // then.
  if (acting_) co_return;
  acting_ = true;
  refresh();
  try {
    auto change = platform::state::notifierOf(scope_.container(), conversationsProvider).setHiddenFromChats(conversationId_, on);
    co_await platform::guarded(lifetime_, std::move(change));
    // The hidden flag shown by the switch comes from this provider and not from the conversation
    // list, so it has to be read again. Its listener then calls refresh() with the new value.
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
  TextQuestion question;
  question.title = tr("Nickname", "Becenév");
  question.iconName = "contact-new-symbolic";
  question.fieldName = "ContactNicknameField";
  // The field starts with the stored nickname, else the display name, else empty, so the user
  // edits what is already in use.
  question.text = stored.value_or(who ? who->displayName : "");
  question.placeholder = tr("Display name for this chat", "Megjelenített név ehhez a csevegéshez");
  auto ask = askText(*this, std::move(question));
  const auto text = co_await platform::guarded(lifetime_, std::move(ask));
  // No value means the question was dismissed, and nothing is stored. An empty text is not the
  // same thing: it is a given answer and goes on to setNickname().
  if (!text) co_return;
  ContactPrefs{}.setNickname(userId_, *text);
  // The nickname is written past the state container, so the provider has to be told to read it
  // again. The page's listener then renames the title and header through refresh().
  scope_.container().invalidate(contactNicknameProvider(userId_));
}

platform::Task<void> ContactInfoScreen::emptyChat() {
  if (acting_) co_return;
  acting_ = true;
  refresh();
  // The task gets a token of the page's lifetime besides the page pointer, and the await here is
  // guarded as well, so both sides can notice that the page has closed in the meantime.
  auto run = emptyChatOnDevice(this, lifetime_.token(), conversationId_, scope_.container());
  const bool done = co_await platform::guarded(lifetime_, std::move(run));
  acting_ = false;
  refresh();
  // A false result leaves the user on this page with the rows usable again. The flag is lowered
  // before the pop, while the page is still there to be redrawn.
  if (done) popAppRoute(appNavigator());  // back in the emptied chat
}

// Runs like emptyChat() but leaves two routes on success, since the chat beneath this page is the
// one just deleted. The pops come last: nothing after them touches the page.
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

platform::Task<void> ContactInfoScreen::setMorningRoutine(bool on) {
  // The switch stands as set even when the server cannot be told.
  auto change = platform::state::notifierOf(scope_.container(), orlaineMorningRoutineProvider).setEnabled(on);
  co_await platform::guarded(lifetime_, std::move(change));
}

platform::Task<void> ContactInfoScreen::loadMedia() {
  // Each load takes the next number and compares it after its awaits. If load 1 is still waiting
  // when load 2 starts, the counter stands at 2, so load 1 drops its answer and cannot overwrite
  // the newer one.
  const int generation = ++mediaGeneration_;
  mediaState_ = MediaState::loading;
  applyMedia();
  auto api = scope_.read(apiProvider);
  // Starts as failed and becomes loaded only after the last step has succeeded, so an error at
  // whatever point is published as a failure without the catch clause having to set it.
  MediaState next = MediaState::failed;
  std::vector<MediaGridItem> items;
  try {
    // Thrown inside the try on purpose of flow: a missing api then takes the same path as a failed
    // request and ends in the failed state, instead of leaving the loader on screen.
    if (!api) throw std::runtime_error("not signed in");
    auto fetch = fetchChatMedia(api, conversationId_);
    auto listed = co_await platform::guarded(lifetime_, std::move(fetch));
    // An encrypted chat's listing carries no keys: the tiles take them from this device's copy
    // of each message, and an item this device cannot open is never handed to a decoder.
    auto resolve = resolveChatMediaGridItems(scope_.container(), conversationId_, std::move(listed));
    const auto resolved = co_await platform::guarded(lifetime_, std::move(resolve));
    sealed_.clear();
    for (const auto& r : resolved) {
      // Sealed items stay in the list and count towards the preview; their message ids are noted
      // so that rebuildPreview() draws a lock for them instead of a thumbnail.
      if (r.access == GridMediaAccess::sealed) sealed_.insert(r.item.messageId);
      items.push_back(r.item);
    }
    next = MediaState::loaded;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("contact media not loaded: %s", e.what());
  }
  if (generation != mediaGeneration_) co_return;
  mediaItems_ = std::move(items);
  mediaState_ = next;
  applyMedia();
}

// Derives the whole panel from mediaItems_, mediaState_ and the hidden messages. mediaItems_ is
// kept unfiltered, so a change in what is hidden needs no new request: the listener calls this and
// the filter runs again.
void ContactInfoScreen::applyMedia() {
  preview_ = visibleContactMedia(mediaItems_, scope_.read(hiddenMessagesProvider(conversationId_)));
  const bool any = mediaState_ == MediaState::loaded && !preview_.empty();
  seeAll_.set_visible(any);
  // A failed load and an empty chat both end on the "empty" page. Ten loaded items that are all
  // hidden do so too, because the test is on the filtered list.
  mediaStack_.set_visible_child(mediaState_ == MediaState::loading ? "loading" : any ? "row" : "empty");
  cacheCard_.set_visible(any);
  if (any && !cacheMeasureStarted_) measureCache();
  rebuildPreview();
}

void ContactInfoScreen::rebuildPreview() {
  const bool any = mediaState_ == MediaState::loaded && !preview_.empty();
  // 360 stands in for the width until the first allocation has reported one; the size handler then
  // stores the real width and queues another rebuild.
  const auto layout = contactMediaPreviewLayout(any ? preview_.size() : 0, previewWidth_ > 0 ? previewWidth_ : 360);
  // Rounded down so the tiles together cannot outgrow the width the layout was computed for: a
  // side of 86.7 becomes 86, not 87.
  const int side = static_cast<int>(std::floor(layout.side));
  // The key names all that decides the look of the row. With side 86, messages a and b shown and 3
  // more left it is "86|a|b+3". The same key means the tiles on screen still fit and are kept,
  // which spares their thumbnails a reload; if 3 drops to 2, the key differs and the badge is
  // redrawn.
  std::string key = std::to_string(side);
  for (std::size_t i = 0; i < layout.shown; ++i) key += '|' + preview_[i].messageId;
  key += '+' + std::to_string(layout.remaining);
  if (key == builtPreview_) return;
  builtPreview_ = key;
  discardChildren(previewRow_);
  tiles_ = layout.shown;
  badge_ = contactMediaRemainingBadge(layout.remaining);
  for (std::size_t i = 0; i < layout.shown; ++i) {
    auto* tile = Gtk::make_managed<Gtk::Overlay>();
    tile->set_size_request(side, side);
    Gtk::Widget* thumb = nullptr;
    // The lock is a plain icon, so the thumbnail maker is never called for a message this device
    // cannot open.
    if (sealed_.contains(preview_[i].messageId)) {
      auto* locked = Gtk::make_managed<Gtk::Image>();
      locked->set_from_icon_name("system-lock-screen-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
      locked->set_name("ContactMediaSealed");
      locked->get_style_context()->add_class("contact-media-sealed");
      thumb = locked;
    } else {
      thumb = makeE2eDecryptedMediaThumb(previewLook(preview_[i], side));
    }
    thumb->set_size_request(side, side);
    tile->add(*thumb);
    // The badge for the remaining items lies over the last tile only. With 4 tiles shown that is
    // index 3, as 3 + 1 equals 4. An empty badge text means nothing is left over, and the tile
    // stays uncovered.
    if (i + 1 == layout.shown && !badge_.empty()) {
      auto* veil = Gtk::make_managed<Gtk::Label>(badge_);
      veil->set_name("ContactMediaBadge");
      veil->get_style_context()->add_class("contact-media-badge");
      tile->add_overlay(*veil);
    }
    previewRow_.pack_start(*tile, Gtk::PACK_SHRINK);
  }
  previewRow_.show_all();
}

bool ContactInfoScreen::mediaCacheCardShown() const { return cacheCard_.get_visible(); }

std::string ContactInfoScreen::cacheSizeText() const { return cacheSize_ ? std::string(cacheSize_->get_text()) : ""; }

void ContactInfoScreen::measureCache() {
  // Raised before the idle call is queued, because applyMedia() may run several times before that
  // call gets its turn and would queue the same work again.
  cacheMeasureStarted_ = true;
  // Only the cache's index and file lengths: nothing is downloaded or read.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this, urls = contactMediaCacheUrls(preview_), api = scope_.read(apiProvider)] {
        std::int64_t total = 0;
        for (const auto& url : urls) {
          const auto file = MediaCache::cachedFile(api, url);
          // Media that is not in the cache adds nothing and is no error. With files of 1000 and
          // 500 bytes and a third item uncached, the total is 1500; with nothing cached the row
          // shows the text for 0.
          if (!file) continue;
          std::error_code ec;
          const auto size = std::filesystem::file_size(*file, ec);
          if (ec) {
            g_debug("media cache size not measured: %s", ec.message().c_str());
            return;  // "Calculating…" stays
          }
          total += static_cast<std::int64_t>(size);
        }
        cacheBytes_ = total;
        if (cacheSize_) cacheSize_->set_text(formatCacheBytes(total));
      },
      *this));
}

platform::Task<void> ContactInfoScreen::deleteAllMedia() {
  if (deletingMedia_) co_return;
  auto ask = showAppConfirmDialog(
      this, tr("Delete media from this device?", "Média törlése erről az eszközről?"), tr("Delete", "Törlés"),
      tr("Photos and videos will be removed from this chat on your device only. Other participants are not affected.",
         "A fotók és videók csak a te eszközödről törlődnek ebből a csevegésből. A többi résztvevőt nem érinti."),
      tr("Cancel", "Mégse"), true, "folder-pictures-symbolic");
  const auto answer = co_await platform::guarded(lifetime_, std::move(ask));
  // Checked again after the dialog, because the flag goes up only once the user has confirmed and
  // another run may have started while this one waited. A dismissed dialog gives no value and
  // counts as a refusal.
  if (!answer || !*answer || deletingMedia_) co_return;
  deletingMedia_ = true;
  deleteMedia_->set_sensitive(false);
  auto api = scope_.read(apiProvider);
  std::exception_ptr failure;
  try {
    // All of the chat's media, not only the first page the preview holds.
    if (!api) throw std::runtime_error("not signed in");
    auto fetch = fetchAllChatMedia(api, conversationId_);
    const auto items = co_await platform::guarded(lifetime_, std::move(fetch));
    const ContactPrefs prefs;
    for (const auto& item : items) {
      // Hidden first, then evicted: the message leaves the preview even if there is nothing in the
      // cache to remove. Video and poster are cached under separate addresses, so both are
      // evicted, and empty addresses are skipped.
      prefs.hideMessage(conversationId_, item.messageId);
      if (!item.media.url.empty()) MediaCache::evictUrl(api, item.media.url);
      if (item.media.thumbUrl && !item.media.thumbUrl->empty()) MediaCache::evictUrl(api, *item.media.thumbUrl);
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (...) {
    // The failure is kept instead of thrown on at once, so that the provider is invalidated and
    // the row becomes usable again first. Rethrowing afterwards skips the success toast and the
    // pop, and the page stays open.
    failure = std::current_exception();
  }
  // What was hidden before a failure stays hidden.
  scope_.container().invalidate(hiddenMessagesProvider(conversationId_));
  deletingMedia_ = false;
  deleteMedia_->set_sensitive(true);
  if (failure) std::rethrow_exception(failure);  // no toast: the global error hooks take it
  AppToast::success(this, tr("Media removed from this device", "Média eltávolítva erről az eszközről"));
  popAppRoute(appNavigator());  // back to the chat
}

void ContactInfoScreen::openMediaGrid() {
  pushAppPage(appNavigator(), AppPage{"ChatMediaGridScreen", conversationId_}).detach();
}

}  // namespace vantrel
