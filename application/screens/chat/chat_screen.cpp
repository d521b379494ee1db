/*
 * Runs the page of one open conversation: builds its widgets, connects them to the chat's
 * providers and to a ChatScreenController, and takes it all apart on close. State comes in through
 * the listeners of bindState(); chat states pass through onChatState(), which may hold them back
 * briefly, to showChatState(), which feeds the message list. User actions come in through
 * callbacks given to the bubbles, the header and the controller. Open pages register in a shared
 * list, where lifecycle changes and nudge waves find them. A page can close while tasks or posted
 * callbacks are pending, hence the closing_ flag and the life token.
 */
#include "application/screens/chat/chat_screen.h"

#include <algorithm>
#include <utility>

#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_visibility.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/hidden_messages.h"
#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/chat/screen/chat_header.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/deploy_warning_notifier.h"
#include "application/core/data/orlaine_server_activity_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/appearance/appearance_feature.h"
#include "application/core/home/contact_info_rules.h"
#include "application/core/home/group_info_rules.h"
#include "application/core/home/incoming_share.h"
#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "application/core/chat/composer/clipboard_offer.h"
#include "application/core/media/media_quick_offer.h"
#include "application/core/nudges/chat_nudge.h"
#include "application/core/nudges/nudge_wave_player.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/live_location_service.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/notifications/notification_service.h"
#include "application/core/shell/app_navigation.h"
#include "application/screens/media_viewer/location_viewer_screen.h"
#include "application/core/shell/session_position.h"
#include "application/e2e/service/e2e_partner_memory.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_screen_read_aloud.h"
#include "application/screens/chat/forward_screen.h"
#include "application/screens/media/media_save_context.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/services/media/saving/media_metadata_lines.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/file_cards/file_card_host.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/link_preview/link_preview_flags.h"
#include "application/widgets/pets/live_location_mini_map_overlay.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "platform/system/heap_release.h"

namespace vantrel {

namespace {

// A picture's or video's menu lines, from the media file's details.
platform::Task<std::vector<MessageMenuDetailLine>> mediaMenuDetailLines(bool hungarian, MediaInfo media,
                                                                       std::shared_ptr<ApiClient> api, std::string type) {
  auto build = buildMediaMetadataMenuLines(hungarian, hungarian ? "hu" : "en", std::move(media), std::move(api),
                                           std::move(type));
  const std::vector<MediaMetadataLine> lines = co_await std::move(build);
  std::vector<MessageMenuDetailLine> out;
  for (const auto& l : lines) out.push_back({l.label, l.value, l.icon, l.compactMetadata});
  co_return out;
}

// The ChatScreens now alive, in order of construction. The constructor appends and the destructor
// removes, so the pointers are not owned and must not be kept beyond that.
std::vector<ChatScreen*>& openScreens() {
  static std::vector<ChatScreen*> screens;
  return screens;
}

AppToastKind toastKind(ChatToastKind k) {
  switch (k) {
    case ChatToastKind::success: return AppToastKind::success;
    case ChatToastKind::error: return AppToastKind::error;
    case ChatToastKind::info: return AppToastKind::info;
    // Kinds without a case of their own are shown as a plain message.
    default: return AppToastKind::message;
  }
}

// An unknown name gives no value, and onLifecycle() then ignores the call.
std::optional<AppLifecycle> lifecycleNamed(const std::string& s) {
  if (s == "resumed") return AppLifecycle::resumed;
  if (s == "inactive") return AppLifecycle::inactive;
  if (s == "hidden") return AppLifecycle::hidden;
  if (s == "paused") return AppLifecycle::paused;
  if (s == "detached") return AppLifecycle::detached;
  return std::nullopt;
}

// True in four of the five states that lifecycleNamed() knows, inactive included; resumed is the
// one that is not. The destructor uses it to tell a page closed by the user from one going down
// with the app.
bool appIsClosing() {
  const auto l = ChatVisibility::lifecycle();
  return l == AppLifecycle::paused || l == AppLifecycle::hidden || l == AppLifecycle::detached ||
         l == AppLifecycle::inactive;
}

// The page's own chrome styles (the rows carry theirs).
void ensureChromeStyles() {
  installStyleSheetOnce(R"css(
    .chat-floating-date { background-color: #E8E8ED; color: #3C3C43; border-radius: 14px; padding: 5px 12px;
                          font-size: 12px; font-weight: 600; }
    .chat-jump-unread { background-image: none; background-color: #7C6FF0; color: #FFFFFF; border-radius: 20px;
                        font-weight: 700; font-size: 13px; padding: 4px 14px; }
    .chat-scroll-down { border-radius: 22px; min-width: 40px; min-height: 40px; }
    .chat-scroll-badge { background-color: #7C6FF0; color: #FFFFFF; border-radius: 9px; padding: 0 5px;
                         font-size: 10px; font-weight: 700; }
    .chat-pinned { background-color: #F5F3FF; border-bottom: 1px solid #E0DCFB; padding: 4px 10px; }
    .chat-pinned-label { color: #7C6FF0; font-size: 11px; font-weight: 700; }
    .chat-subtitle { font-size: 11px; opacity: 0.7; }
    .chat-selection-bar { background-color: #EEF3FE; }
    .chat-header-over-wallpaper .app-bar { background-color: alpha(@theme_base_color, 0.55); border-bottom-color: transparent; }
  )css");
}

}  // namespace

// A page opened as a route: not embedded and given no close handler, so leaveChat() is its way
// out.
ChatScreen::ChatScreen(const AppPage& page) : ChatScreen(page.arg, false) {}

// The order in the body matters. The bubble settings are filled in before the list is made from
// them, the list exists before the controller that gets its pointer, and both exist before build()
// and bindState(), which use them.
ChatScreen::ChatScreen(std::string conversationId, bool embedded, std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      conversationId_(std::move(conversationId)),
      embedded_(embedded),
      onClose_(std::move(onClose)),
      hungarian_(AppLocalizations::of().isHungarian()),
      scope_(appProviderContainer()),
      actions_(*this, scope_.container(), conversationId_, hungarian_),
      header_(scope_.container(), conversationId_, embedded_, static_cast<bool>(onClose_), hungarian_, headerCallbacks()),
      backdrop_(scope_.container(), conversationId_) {
  set_name("ChatScreen");
  get_style_context()->add_class("app-page");
  ensureChromeStyles();
  ChatRowCallbacks callbacks{
      .toggleSelected =
          [this](const std::string& id) {
            // Rows can exist before the controller does, hence the null test. Outside selection
            // mode this callback does nothing.
            if (controller_ && controller_->selection().active()) controller_->toggleSelect(id);
          },
  };
  bubbles_.style = chatBubbleStyle(hungarian_);
  bubbles_.style.outline = scope_.container().read(bubbleOutlineSettingsProvider);
  applyBubblePreferences();
  bubbles_.emoji = std::make_shared<BubbleEmojiPlayer>();
  // The signal belongs to the emoji catalog, not to this page, so the connection is kept and cut
  // in the destructor.
  emojiPacks_ = EmojiCatalog::packsInstalled().connect([this] { bubbles_.replanAll(); });
  bubbles_.images = std::make_shared<BubbleImageStore>([this] { return scope_.container().read(apiClientInputProvider); });
  bubbles_.cards = std::make_shared<FileCardHost>(defaultFileCardHostDeps(
      scope_.container(), [this] { return scope_.container().read(apiClientInputProvider); },
      [this, life = life_.token()] {
        MediaSaveContext save;
        // Captures the token alone, so the question can still be answered once the page is gone.
        save.isShown = [life] { return !life.expired(); };
        save.toast = [this](const std::string& kind, const std::string& text) {
          AppToast::show(this, text, kind == "error" ? AppToastKind::error : kind == "success" ? AppToastKind::success : AppToastKind::info);
        };
        return save;
      }));
  // A card's label read later (a diagnostic capture's header) plans its row again.
  bubbles_.cards->signalReplan().connect([this](const std::string& id) { bubbles_.replan(id); });
  bubbles_.style.previews = readMessagePreviewFlags(scope_);
  previewCards_ = std::make_unique<LinkPreviewCardStore>(bubbles_, [this] { return scope_.container().read(apiClientInputProvider); });
  bubbles_.callbacks.onAction = [this](vantrel::MessageAction a, const Message& m) { onBubbleAction(a, m); };
  bubbles_.callbacks.onReact = [this](const std::string& id, const std::string& emoji) {
    auto& chat = platform::state::notifierOf(scope_.container(), chatProvider(conversationId_));
    // The strings are copied into the lambda because the references passed in need not outlive
    // this call, while the reaction may still be under way.
    tasks_.spawn([&chat, id, emoji]() -> platform::Task<void> { co_await chat.react(id, emoji); });
  };
  // A tap on a reply quote.
  bubbles_.callbacks.onJumpToMessage = [this](const std::string& id) { showReplyPreview(id); };
  bubbles_.callbacks.onOpenMedia = [this](const Message& m) { openMessageMedia(m); };
  bubbles_.callbacks.onStopLiveLocation = [this](const Message& m, const std::string& sessionId) {
    // A message that names no conversation is taken to belong to this one, and an empty session id
    // is passed on as none.
    tasks_.spawn(stopLiveLocationForMessage(scope_.container(), m.conversationId.empty() ? conversationId_ : m.conversationId,
                                            sessionId.empty() ? std::nullopt : std::optional<std::string>(sessionId)));
  };
  // Captures nothing and is detached, so the viewer does not depend on this page staying open.
  bubbles_.callbacks.onOpenPreviewImage = [](const MediaInfo& media) { openImageViewer(media).detach(); };
  bubbles_.callbacks.mediaMenuLines = [this](const Message& m) {
    return mediaMenuDetailLines(hungarian_, *m.media, scope_.container().read(apiClientInputProvider), m.type);
  };
  // The waves find rows in the list the screen shows (newest first); a folded mosaic member
  // keeps its own index.
  bubbles_.indexOf = [this](const std::string& id, const std::optional<std::string>& clientSendId) -> std::optional<int> {
    // Called through bubbles_, which is set up before the list exists. Three lookups follow: the
    // id, the client send id used as an id, and a scan for a message carrying that client send id.
    // A row that still knows its message under the sending id is thus found after the message has
    // taken another one.
    if (!list_) return std::nullopt;
    const MessageList& messages = list_->state().messages;
    if (auto i = messages.indexOf(id)) return static_cast<int>(*i);
    if (!clientSendId) return std::nullopt;
    if (auto i = messages.indexOf(*clientSendId)) return static_cast<int>(*i);
    int k = 0;
    for (const Message& m : messages) {
      if (m.clientSendId == clientSendId) return k;
      ++k;
    }
    return std::nullopt;
  };
  list_ = std::make_unique<ChatMessageList>(
      [this](const MessageList& messages, std::size_t i) { return modelFor(messages, i); }, callbacks, bubbles_);
  // The controller gets the list pointer and these hooks, not the page itself, so toasts, dialogs
  // and effects it wants go through here.
  ChatScreenHooks hooks;
  hooks.changed = [this] { onControllerChanged(); };
  hooks.chromeChanged = [this](const ScrollChromeState& c) { onChrome(c); };
  hooks.toast = [this](ChatToastKind kind, const std::string& text) { AppToast::show(this, text, toastKind(kind)); };
  hooks.confirmDelete = [this](ChatDeleteDialog d) {
    return showAppConfirmDialog(this, d.title, d.confirm, d.message, d.cancel, true, "user-trash-symbolic");
  };
  hooks.openForward = [](std::vector<Message> messages) { openForwardScreen(std::move(messages)); };
  // Rebound now: a row bound before the controller knew the message was fresh starts entering.
  hooks.enterAnimationAdded = [this](const std::string& id) {
    if (list_) list_->refresh({id});
  };
  hooks.playEffects = [this](const ChatEffectsToPlay& e) {
    // Car reading mode has no particle layers.
    if (scope_.container().read(carReadingModeProvider)) return;
    if (e.confetti) confetti_.play();
    if (e.hearts) hearts_.play();
  };
  // Read afresh at each call, so the controller sees the switches as they are then.
  hooks.readAloudSwitches = [this] { return chatReadAloudSwitches(scope_.container()); };
  hooks.speakMessages = [this](std::vector<Message> messages, bool group, bool replace) {
    return speakMessages(std::move(messages), group, replace);
  };
  hooks.deferHeavyWork = [] { return ShareRouteGuard::deferHeavyWork(); };
  hooks.refreshMediaOffers = [this] { refreshChatMediaOffers(); };
  controller_ = std::make_unique<ChatScreenController>(scope_.container(), conversationId_, list_.get(), hooks, hungarian_);
  // List and controller point at each other. The controller took the list in its constructor, and
  // this closes the circle; the destructor has to open it again.
  list_->setScreen(controller_.get());
  // Widgets come before bindings, because bindState() pushes first values straight into the list,
  // the composer and the banners.
  build();
  bindState();
  openScreens().push_back(this);
  // Paired with the stop() in the destructor.
  platform::state::notifierOf(scope_.container(), recentScreenshotScannerProvider).start();
  auto life = life_.token();
  // Waits for a frame, by which time the page may already be closed; the token then keeps the
  // callback from touching it.
  platform::state::addPostFrameCallback(
      [this] {
        NotificationService::instance().dismissConversationNotification(conversationId_);
        syncRestoreConversation(conversationId_);
      },
      [life] { return !life.expired(); });
}

ChatScreen::~ChatScreen() {
  emojiPacks_.disconnect();
  windowKeys_.disconnect();
  // From here on, methods that late callbacks may reach return early, among them
  // flushPendingList(), updateBannerStack() and speakMessages().
  closing_ = true;
  platform::state::notifierOf(scope_.container(), recentScreenshotScannerProvider).stop();
  backdrop_.stop();
  // Leaving the chat ends its reading; the idle state follows after the frame.
  platform::state::notifierOf(scope_.container(), readAloudServiceProvider).stop(true);
  // This page leaves the list before the check further down for other pages of the same chat, so
  // it does not count itself.
  auto& screens = openScreens();
  screens.erase(std::remove(screens.begin(), screens.end(), this), screens.end());
  // When the user leaves the chat, the saved position forgets it. When the app itself is going
  // down, the record is left alone and can still name this chat at the next start.
  if (!appIsClosing()) syncRestoreConversation(std::nullopt);
  // The listeners write to the list, the controller and the banners, so they are dropped before
  // those are destroyed.
  scope_.clear();
  // The list lets go of the controller before the controller is destroyed, and the controller goes
  // before the list whose raw pointer it was given. Another order would leave one of them with a
  // dangling pointer.
  list_->setScreen(nullptr);
  // The sheet deletes an unsent recording and detaches from the pull controller. A screen GTK
  // destroyed first has already let go of it.
  if (voiceSheet_ && voiceSheet_->get_parent() == this) remove(*voiceSheet_);
  voiceSheet_.reset();
  controller_.reset();
  // The list widget is the list object's member: out of the overlay before the overlay goes.
  overlay_.remove();
  list_.reset();
  // The last page of this chat to close leaves only the newest messages loaded: a read-through
  // is not kept, and the next open lays out a first page, not the whole history.
  auto& container = scope_.container();
  // The same chat can be open twice, for example as a route and in a panel. The first page to
  // close finds the other one in the list and leaves the history loaded; the second trims it. The
  // exists() test comes first, so chat state is not created just to be trimmed.
  if (!appIsClosing() && container.exists(chatProvider(conversationId_)) &&
      std::none_of(screens.begin(), screens.end(), [this](const ChatScreen* s) { return s->conversationId_ == conversationId_; }))
    platform::state::notifierOf(container, chatProvider(conversationId_)).keepNewestPage();
  // The page's pictures, rows and layouts were freed across the main heap and the decoders'
  // arenas, where glibc keeps them resident: handed back once the next page has settled.
  platform::releaseFreedHeapWhenQuiet();
}

void ChatScreen::notifyLifecycle(const std::string& state) {
  // A copy, so a screen that registers itself during the loop does not invalidate the iteration.
  auto screens = openScreens();
  for (auto* s : screens) s->onLifecycle(state);
}

// Going to the background saves this chat as the one to restore, and coming back clears its
// notification, as opening the page does. The controller and the backdrop then hear of every state
// with a known name.
void ChatScreen::onLifecycle(const std::string& state) {
  auto l = lifecycleNamed(state);
  if (!l) return;
  if (*l == AppLifecycle::paused || *l == AppLifecycle::hidden) syncRestoreConversation(conversationId_);
  if (*l == AppLifecycle::resumed) NotificationService::instance().dismissConversationNotification(conversationId_);
  controller_->onAppLifecycle(*l);
  backdrop_.setLifecycle(*l);
}

void ChatScreen::leaveChat() {
  // An embedded chat is not a route of its own, so a pop here would remove some other page.
  if (closing_ || embedded_) return;
  popAppRoute(appNavigator());
}

// The panel's owner discards this screen when it clears its selection: after the current event.
void ChatScreen::closePanel() {
  if (closing_ || !onClose_) return;
  auto life = life_.token();
  // The handler is copied into the callback because running it may destroy this screen and its
  // onClose_ with it. If the screen is gone before the frame ends, the handler is not called.
  platform::state::addPostFrameCallback([close = onClose_] { close(); }, [life] { return !life.expired(); });
}

// While the in-app keyboard serves a field, the offers wait: they would cover what is typed.
void ChatScreen::refreshChatMediaOffers() {
  if (closing_) return;
  auto& c = scope_.container();
  if (c.read(inAppKeyboardHostBoundProvider)) return;
  auto& peek = platform::state::notifierOf(c, composerClipboardPeekProvider);
  tasks_.spawn([&peek] { return peek.refresh(); });
  platform::state::notifierOf(c, recentScreenshotScannerProvider).scan();
}

// Saves which chat to reopen; no value means none. The record is written whole, so the home tab is
// loaded first and written back unchanged, and the routes are taken after that wait, as they stand
// by then.
void ChatScreen::syncRestoreConversation(std::optional<std::string> conversationId) {
  // Nobody waits for it; the saved record keeps the home tab and takes the current routes.
  auto run = [](std::optional<std::string> id) -> platform::Task<void> {
    const auto saved = co_await loadSavedSessionPosition();
    auto routes = appNavigationStackObserver().stack();
    co_await saveSessionPosition(std::move(id), saved.homeTab, std::move(routes));
  };
  // The lambda captures nothing and takes the id by value, so the detached coroutine holds its own
  // copy. The destructor relies on this when it starts a save while the page is going away.
  run(std::move(conversationId)).detach();
}

// Called from the constructor's initialiser list, before the controller and the composer exist.
// The lambdas therefore capture this and look the members up when a button is pressed.
ChatScreenHeaderActions ChatScreen::headerCallbacks() {
  return {
      .openDetails = [this] { openHeaderDetails(); },
      .nudge = [this] { nudge(); },
      .openLinks = [this] { pushAppPage(appNavigator(), AppPage{"ChatLinksScreen", conversationId_}).detach(); },
      .openSearch = [this] { openSearch(); },
      .openMediaGrid = [this] { openMediaGrid(); },
      .stopReading = [this] { stopReadAloud(); },
      .toggleReadAloud = [this] { toggleReadAloudAuto(); },
      .toggleCarReading = [this] { toggleCarReading(); },
      .kittenPaw = [this] { controller_->onKittenPaw(); },
      .cancelSelection = [this] { controller_->exitSelection(); },
      .forwardSelected = [this] { controller_->forwardSelected(); },
      .deleteSelected = [this] { tasks_.spawn(controller_->deleteSelected()); },
      .leaveChat =
          [this] {
            // An open composer panel closes first.
            if (composer_ && composer_->handleSystemBack()) return;
            leaveChat();
          },
      .closePanel = [this] { closePanel(); },
  };
}

// Top to bottom: the mini map, the header, the key banner, the keyring notice, the message area over its backdrop,
// the car's quick replies and the composer (the voice sheet goes above them when it opens).
void ChatScreen::build() {
  pack_start(header_, Gtk::PACK_SHRINK);
  keyBanner_ = std::make_unique<E2eKeyMismatchBanner>(scope_.container(), conversationId_);
  pack_start(*keyBanner_, Gtk::PACK_SHRINK);
  identityNotice_ = std::make_unique<E2eIdentityChangeNotice>(
      scope_.container(), conversationId_, E2eIdentityChangeNotice::Actions{.openSafetyNumber = [this] { openHeaderDetails(); }});
  pack_start(*identityNotice_, Gtk::PACK_SHRINK);
  keyringNotice_ = std::make_unique<ChatKeyringNotice>(scope_.container(), conversationId_);
  pack_start(*keyringNotice_, Gtk::PACK_SHRINK);
  buildMessageArea();
  pack_start(backdrop_, Gtk::PACK_EXPAND_WIDGET);
  buildComposer();
  // The mini map of a live share of this chat, across the top.
  miniMap_ = std::make_unique<LiveLocationMiniMapOverlay>(
      scope_.container(), conversationId_, hungarian_,
      [this](const LocationInfo& location, const std::string& conv, const std::string& id) {
        tasks_.spawn(openLocationViewer(location, conv, id));
      });
  pack_start(*miniMap_, Gtk::PACK_SHRINK);
  // Packed last and then moved to the front, which puts it above the header.
  reorder_child(*miniMap_, 0);
  backdrop_.hostedBy(*this);
  // Connected with false, so it runs before GTK's own drawing of the page and the wallpaper ends
  // up beneath the child widgets.
  signal_draw().connect(sigc::mem_fun(*this, &ChatScreen::paintWallpaper), false);
  backdrop_.signalChanged().connect([this] { applyWallpaperFit(); });
  show_all();
}

// Where the wallpaper starts, in the page's own coordinates. Both allocations share the parent's
// origin, so the page's y is subtracted: with the page at 80 and a 48 high header at 100, edge to
// edge gives 20 and below the header gives 20 + 48 = 68.
int ChatScreen::wallpaperTop() const {
  const auto h = header_.get_allocation();
  const int top = h.get_y() - get_allocation().get_y();
  const bool below = scope_.container().read(wallpaperFitModeProvider) == WallpaperFitMode::belowHeader;
  return below ? top + h.get_height() : top;
}

// The header turns translucent only when a photo is showing and the fit mode lets it run
// underneath. Runs again when the backdrop or the mode changes; the redraw is needed either way,
// since the mode also moves wallpaperTop().
void ChatScreen::applyWallpaperFit() {
  const bool over = backdrop_.photoShowing() &&
                    scope_.container().read(wallpaperFitModeProvider) == WallpaperFitMode::edgeToEdge;
  auto ctx = header_.get_style_context();
  if (over)
    ctx->add_class("chat-header-over-wallpaper");
  else
    ctx->remove_class("chat-header-over-wallpaper");
  queue_draw();
}

bool ChatScreen::paintWallpaper(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto b = backdrop_.get_allocation();
  // The backdrop's lower edge, shifted into page coordinates in the same way as in wallpaperTop().
  const double bottom = b.get_y() + b.get_height() - get_allocation().get_y();
  backdrop_.paintHosted(cr, wallpaperTop(), get_allocated_width(), bottom);
  // False lets the draw signal go on to the default handler, which draws the children over the
  // wallpaper.
  return false;
}

// The bubbles' text size and weight and the compact thumbnails follow their preferences.
void ChatScreen::applyBubblePreferences() {
  auto& c = scope_.container();
  bubbles_.style.fontSize = c.read(chatBubbleFontSizeProvider);
  bubbles_.style.fontWeight = c.read(chatBubbleFontWeightProvider);
  bubbles_.style.compactThumbs = c.read(compactChatMediaThumbnailsProvider);
  auto screen = Gdk::Screen::get_default();
  // Worked out from the shorter side of the screen, so 1920x1080 and 1080x1920 give the same cap.
  // Without a default screen the side is passed as 0.
  bubbles_.style.compactCap = compactThumbnailCap(screen ? std::min(screen->get_width(), screen->get_height()) : 0);
}

// The listeners bring later changes, and the direct calls among them and at the end set the first
// values. Something that must be right when the page opens needs both.
void ChatScreen::bindState() {
  auto& c = scope_.container();
  scope_.listen(chatProvider(conversationId_), [this](const ChatState*, const ChatState& next) { onChatState(next); });
  scope_.listen(conversationByIdProvider(conversationId_), [this](const std::optional<Conversation>*, const std::optional<Conversation>&) {
    updateHeader();
    updatePinnedBanner();
    // The composer's end-to-end flag and members follow the conversation.
    composer_->setInputs(composerInputs());
  });
  scope_.listen(bubbleOutlineSettingsProvider, [this](const auto*, const BubbleOutlineSettings& outline) {
    bubbles_.style.outline = outline;
    list_->refreshAll();
  });
  // The parameters are generic because the three providers below hold values of different types;
  // the new value is ignored and all three are read again together.
  auto restyle = [this](const auto*, const auto&) {
    applyBubblePreferences();
    list_->refreshAll();
  };
  scope_.listen(chatBubbleFontSizeProvider, restyle);
  scope_.listen(chatBubbleFontWeightProvider, restyle);
  scope_.listen(compactChatMediaThumbnailsProvider, restyle);
  watchMessagePreviewFlags(scope_, bubbles_.style.previews, [this] { list_->refreshAll(); });
  // The lock badge waits while the partner's new key is not looked at.
  scope_.listen(e2eIdentityChangeProvider, [this](const auto*, const auto&) { updateHeader(); });
  scope_.listen(inAppKeyboardHostBoundProvider, [this](const bool*, const bool& bound) { onKeyboardHostBound(bound); });
  scope_.listen(typingForConversationProvider(conversationId_),
                [this](const std::set<std::string>*, const std::set<std::string>&) { updateTyping(); });
  scope_.listen(usersProvider, [this](const auto*, const auto&) {
    updateHeader();
    updatePinnedBanner();
    updateAssistantBanner();
    updateBannerStack();
  });
  scope_.listen(hiddenMessagesProvider(conversationId_), [this](const auto*, const std::set<std::string>& hidden) {
    // The old set is dropped before the rows are refreshed, so the refresh cannot pick it up.
    hiddenIds_.reset();
    list_->setMosaicInputs(scope_.container().read(groupConsecutiveChatImagesProvider), hidden);
    list_->refreshAll();
  });
  scope_.listen(groupConsecutiveChatImagesProvider, [this](const auto*, const bool& on) {
    // The list takes both mosaic inputs at once, so this listener and the one above each read the
    // half that did not change.
    list_->setMosaicInputs(on, scope_.container().read(hiddenMessagesProvider(conversationId_)));
  });
  list_->setMosaicInputs(c.read(groupConsecutiveChatImagesProvider), c.read(hiddenMessagesProvider(conversationId_)));
  scope_.listen(deployWarningProvider, [this](const DeployWarning*, const DeployWarning& w) {
    deployWarning_.setWarning(w);
    // The scroll state is unchanged; it is passed through again so that the page's chrome is laid
    // out with the new warning in mind.
    onChrome(controller_->scrollChrome());
  });
  deployWarning_.setWarning(c.read(deployWarningProvider));
  // Typing is settled before the first chat state, because showChatState() hands typing_ to the
  // list along with the messages.
  typing_ = false;
  updateTyping();
  onChatState(c.read(chatProvider(conversationId_)));
  // Reading aloud and car mode: the header's actions, the bubbles' tap, the spoken bubble.
  auto header = [this](const auto*, const auto&) {
    updateHeader();
    updateReadAloudTap();
  };
  scope_.listen(readAloudServiceProvider, header);
  scope_.listen(readAloudSettingsProvider, header);
  scope_.listen(carReadingPrefsProvider, header);
  scope_.listen(carReadingPrefsProvider, [this](const auto*, const auto&) { updateCarElements(); });
  voicePull_.addListener([this] { updateCarElements(); });
  updateCarElements();
  scope_.listen(carReadingModeProvider, [this](const bool*, const bool& on) {
    updateCarElements();
    updateHeader();
    updateReadAloudTap();
    // The composer lets go of its input method before speech starts (it keeps nothing yet).
    (void)on;
  });
  scope_.listen(readAloudSpeakingMessageIdProvider,
                [this](const auto*, const std::optional<std::string>& id) { onSpeakingMessage(id); });
  // The pets' panel and the live-location shares.
  auto pets = [this](const auto*, const auto&) {
    updateHeader();
    updateBannerStack();
  };
  scope_.listen(kittenTrackingProvider, pets);
  scope_.listen(kittenDangerPanelProvider, pets);
  scope_.listen(orlaineServerActivityProvider, [this](const auto*, const auto&) { updateAssistantBanner(); });
  scope_.listen(conversationMeStateProvider(conversationId_), [this](const auto*, const auto&) { backdrop_.refreshWallpaper(); });
  backdrop_.refreshWallpaper();
  scope_.listen(wallpaperFitModeProvider, [this](const auto*, const auto&) { applyWallpaperFit(); });
  applyWallpaperFit();
  scope_.listen(conversationByIdProvider(conversationId_), [this](const auto*, const auto&) {
    backdrop_.refreshSeasonal();
    updateAssistantBanner();
  });
  scope_.listen(signedInUserIdProvider, [this](const auto*, const auto&) { backdrop_.refreshSeasonal(); });
  backdrop_.refreshSeasonal();
  scope_.listen(mediaQuickOfferProvider, [this](const auto*, const auto&) { updateQuickOffer(); });
  updateQuickOffer();
  updateAssistantBanner();
  updateHeader();
  updateReadAloudTap();
  updatePinnedBanner();
  updateBody();
  onControllerChanged();
}

// While the in-app keyboard serves a field, the list takes structural changes at most every
// 90 ms and drops those that change nothing it shows; a change in place shows at once.
void ChatScreen::onChatState(const ChatState& state) {
  // Without a bound keyboard, or before anything has been shown, the state goes straight through.
  // It is newer than whatever was held back, so the timer and the held state are dropped.
  if (!scope_.container().read(inAppKeyboardHostBoundProvider) || !listShown_) {
    listCoalesce_.cancel();
    pendingList_.reset();
    showChatState(state);
    return;
  }
  // Compared with what the list shows rather than with the provider's previous value, because
  // states in between may never have reached the list.
  const ChatState& shown = list_->state();
  const ChatListSlice was{shown.messages, shown.loading, shown.loadingMore};
  const ChatListSlice next{state.messages, state.loading, state.loadingMore};
  if (chatListSliceUnchanged(was, next)) return;
  // The rows keep their places, so there is nothing to wait for. This state also supersedes the
  // held one.
  if (chatListSliceInPlace(was, next)) {
    listCoalesce_.cancel();
    pendingList_.reset();
    showChatState(state, true);
    return;
  }
  // Only the newest state is kept, and a running timer is not restarted. Changes at 0, 30 and 60
  // ms lead to one update at about 90 ms with the state from 60, so steady traffic cannot put the
  // update off for ever.
  pendingList_ = state;
  if (!listCoalesce_.isActive()) listCoalesce_ = platform::Timer::once(kListCoalesce, [this] { flushPendingList(); });
}

void ChatScreen::flushPendingList() {
  listCoalesce_.cancel();
  auto pending = std::move(pendingList_);
  // A moved-from optional still counts as holding a value, so it has to be emptied explicitly.
  pendingList_.reset();
  if (!pending || closing_) return;
  const ChatState& shown = list_->state();
  if (chatListSliceUnchanged({shown.messages, shown.loading, shown.loadingMore},
                             {pending->messages, pending->loading, pending->loadingMore}))
    return;
  // States may have been skipped on the way here, so the changes are worked out again from what
  // the list shows.
  showChatState(*pending, true);
}

void ChatScreen::onKeyboardHostBound(bool bound) {
  // Binding needs no work here, since onChatState() asks for the flag each time.
  if (bound || closing_) return;
  // Unbound: the live list at once.
  listCoalesce_.cancel();
  // The provider's current state, read next, already covers anything held back.
  pendingList_.reset();
  showChatState(scope_.container().read(chatProvider(conversationId_)), true);
}

// given.changes describes the step from the state before it, which is wrong for a list that never
// saw that state. If the list shows A, B was held back and C arrives, C carries the changes from B
// to C while the list needs those from A to C; sinceShown asks for that second set. The state is
// copied only in that case.
void ChatScreen::showChatState(const ChatState& given, bool sinceShown) {
  // A state that skipped others carries the changes from what the list shows.
  ChatState rediffed;
  if (sinceShown) {
    rediffed = given;
    rediffed.changes = diffMessageLists(list_->state().messages, given.messages);
  }
  const ChatState& state = sinceShown ? rediffed : given;
  listShown_ = true;
  // Index of the newest message that is neither deleted nor the user's own, or empty if there is
  // none. For own, deleted, incoming, listed newest first, it becomes 2.
  newestIncoming_.reset();
  const auto me = scope_.container().read(signedInUserIdProvider);
  std::size_t k = 0;
  for (const Message& m : state.messages) {
    if (!m.deleted && m.senderId != me) {
      newestIncoming_ = k;
      break;
    }
    ++k;
  }
  list_->setState(state, typing_);
  updateBody();
  updateBannerStack();
}

// The header is refreshed even when the flag stays the same, because one person may stop typing as
// another starts.
void ChatScreen::updateTyping() {
  const auto me = scope_.container().read(signedInUserIdProvider);
  auto typers = scope_.container().read(typingForConversationProvider(conversationId_));
  // The user's own id can be in the set, and typing on one's own side must not show as the
  // partner's.
  typers.erase(me);
  const bool typing = !typers.empty();
  if (typing != typing_) {
    typing_ = typing;
    list_->setTyping(typing);
    // In a chat without messages this switches between the empty page and the list, which has the
    // typing row to show.
    updateBody();
  }
  updateHeader();
}

// Picks one of three pages. The list wins as soon as there is a message or someone is typing;
// otherwise the loader shows while loading and the empty page after that.
void ChatScreen::updateBody() {
  const auto& s = list_->state();
  const char* page = s.messages.empty() && !typing_ ? (s.loading ? "loader" : "empty") : "list";
  if (body_.get_visible_child_name() != page) body_.set_visible_child(page);
  // A running spinner animates its style on every frame even on a page not shown, and so kept
  // the window's frame clock busy with nothing to draw: it spins only while its page shows.
  const bool spinning = std::string_view(page) == "loader";
  if (loader_.property_active() != spinning) spinning ? loader_.start() : loader_.stop();
}

// ---- header and banners -------------------------------------------------------------------

void ChatScreen::updateHeader() { header_.refresh(chatPetTrackingAvailable(scope_.container())); }

// Asks first and sends only after a clear yes. The sheet opens during a cooldown too, with the
// time left as its message, and an attempt made then gets no toast.
void ChatScreen::nudge() {
  auto run = [this]() -> platform::Task<void> {
    const bool hu = hungarian_;
    // Decides once whether the sheet needs a countdown; the text itself is computed anew at each
    // step below.
    const auto left = nudgeCooldownLeft(conversationId_);
    auto ask = showAppConfirmDialog(this, nudgeText(NudgeText::sheetTitle, hu), nudgeText(NudgeText::send, hu),
                                    left ? nudgeCooldownText(*left, hu) : std::string{},
                                    nudgeText(NudgeText::cancel, hu), false, "face-wink-symbolic");
    // A running cooldown counts down on the sheet.
    auto* layer = ModalLayer::top();
    // Looks for the dialog before its answer is awaited, so this depends on the call above having
    // opened it already. Without a cooldown, or with something else on top, the pointer stays null
    // and no countdown is attached.
    if (auto* sheet = left && layer ? dynamic_cast<AppDialog*>(layer->child()) : nullptr) {
      sheet->followMessage(
          [id = conversationId_, hu] {
            // Uses the copied id and language instead of the page. Once the cooldown has run out,
            // the message becomes empty.
            const auto rest = nudgeCooldownLeft(id);
            return rest ? nudgeCooldownText(*rest, hu) : std::string{};
          },
          std::chrono::seconds(1));
    }
    const auto confirmed = co_await std::move(ask);
    // A sheet dismissed without an answer has no value and counts as a no.
    if (!confirmed.value_or(false)) co_return;
    auto sending = sendChatNudge(scope_.container(), conversationId_);
    const NudgeOutcome outcome = co_await std::move(sending);
    switch (outcome) {
      case NudgeOutcome::sent: AppToast::show(this, nudgeText(NudgeText::sent, hu)); break;
      case NudgeOutcome::notConnected: AppToast::error(this, nudgeText(NudgeText::connect, hu)); break;
      case NudgeOutcome::failed: AppToast::error(this, nudgeText(NudgeText::failed, hu)); break;
      case NudgeOutcome::coolingDown: break;  // the sheet said how long is left
    }
  };
  tasks_.spawn(run);
}

// Starts the wave once, at the first open page of the conversation, and stops looking: the player
// works by conversation id, so a second page of the same chat must not start it again. With no
// such page open, nothing plays.
void ChatScreen::playNudgeWave(const std::string& conversationId) {
  // Each row of the chat moves by its own place in the list (the newest first), not the area.
  for (auto* s : openScreens())
    if (s->conversationId_ == conversationId && !s->closing_) {
      NudgeWavePlayer::instance().playWave(conversationId);
      return;
    }
}

bool ChatScreen::nudgeWaveRunning() const { return NudgeWavePlayer::instance().playing(conversationId_); }

// A group leads to its info page and a direct chat to the partner's contact page. Nothing opens
// while the conversation is not loaded or no partner can be named. The identity notice uses this
// too, as its way to the safety number.
void ChatScreen::openHeaderDetails() {
  auto& c = scope_.container();
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  if (!conversation) return;
  if (conversation->isGroup()) {
    pushAppPage(appNavigator(), groupInfoPage(conversationId_)).detach();
    return;
  }
  const std::string partner = chatPartnerId(*conversation, c.read(signedInUserIdProvider));
  if (!partner.empty()) pushAppPage(appNavigator(), contactInfoPage(partner, conversationId_)).detach();
}

void ChatScreen::updatePinnedBanner() {
  // The bubbles keep the pinned id next to their callbacks, so it is brought up to date together
  // with the banner.
  bubbles_.callbacks.pinnedMessageId = banners_->refreshPinned();
  updateBannerStack();
}

void ChatScreen::openPinnedSheet() {
  auto sheet = banners_->pinnedSheet();
  if (!sheet) return;
  // The sheet's data moves into the lambda, so a jump goes to the message that was pinned when the
  // sheet opened, even if the pin changes meanwhile.
  auto run = [this, sheet = std::move(*sheet)]() -> platform::Task<void> {
    auto shown = showAppDialog(this, sheet.spec);
    const std::any choice = co_await shown;
    // Closing the sheet without choosing gives no string, and nothing is done.
    const auto* s = std::any_cast<std::string>(&choice);
    if (!s) co_return;
    if (*s == "jump") co_await controller_->scrollToMessage(sheet.messageId);
    if (*s == "dismiss") co_await actions_.dismissPin();
  };
  tasks_.spawn(run);
}

void ChatScreen::updateAssistantBanner() {
  if (closing_ || !banners_) return;
  // One call does both jobs: it refreshes the banner, and its answer decides whether the header's
  // peek badge may show.
  header_.peekBadge().setAllowed(banners_->refreshAssistant());
}

void ChatScreen::updateBannerStack() {
  if (closing_ || !banners_ || !controller_) return;
  // The messages come from the list and not from the provider, so the banners match what is on
  // screen while a newer state is held back.
  banners_->refreshStack(list_->state().messages, controller_->kittenPawReveal());
}

// ---- reading aloud ------------------------------------------------------------------------

// The bubbles take a double tap as "read from here" only while reading on tap is in force.
void ChatScreen::updateReadAloudTap() {
  // The presence of the callback is itself the switch, so turning the mode off means clearing it.
  // One that is already set is left in place.
  if (readAloudAutoActive(chatReadAloudSwitches(scope_.container()))) {
    if (!bubbles_.callbacks.onReadAloudTap) bubbles_.callbacks.onReadAloudTap = [this](const Message& m) { readAloudFrom(m); };
  } else {
    bubbles_.callbacks.onReadAloudTap = nullptr;
  }
}

void ChatScreen::readAloudFrom(const Message& m) {
  const auto conversation = scope_.container().read(conversationByIdProvider(conversationId_));
  // A conversation that is not loaded is treated as a direct chat.
  controller_->onReadAloudTap(m, conversation && conversation->isGroup());
}

// The messages are taken by value because a coroutine keeps its parameters in its own frame, where
// they outlast the caller.
platform::Task<void> ChatScreen::speakMessages(std::vector<Message> messages, bool group, bool replace) {
  if (closing_) co_return;
  ChatReadAloudContext chat{.group = group, .hungarian = hungarian_};
  if (const auto conversation = scope_.container().read(conversationByIdProvider(conversationId_)))
    chat.endToEnd = conversation->e2eEnabled;
  // Gathers the text of every message the list holds, not just those to be read, and skips
  // messages without text.
  for (const auto& m : list_->state().messages)
    if (m.text) chat.loadedTexts.push_back(*m.text);
  auto reading = speakChatMessages(scope_.container(), std::move(messages), replace, std::move(chat));
  // The wait is tied to the page's life token, since reading can take longer than the page stays
  // open.
  co_await platform::guarded(life_, std::move(reading));
}

void ChatScreen::toggleReadAloudAuto() { toggleChatReadAloudAuto(scope_.container()); }

void ChatScreen::toggleCarReading() { toggleChatCarReading(scope_.container()); }

void ChatScreen::stopReadAloud() { stopChatReadAloud(scope_.container()); }

}  // namespace vantrel
