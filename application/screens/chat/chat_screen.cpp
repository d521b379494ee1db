#include "application/screens/chat/chat_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <utility>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/seasonal_theme.h"
#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/chat/chat_visibility.h"
#include "application/core/chat/delete_message_scope.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/hidden_messages.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/chat/screen/chat_header.h"
#include "application/core/chat/screen/chat_overlay_models.h"
#include "application/core/chat/screen/chat_pins.h"
#include "application/core/chat/screen/chat_screen_rules.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/deploy_warning_notifier.h"
#include "application/core/data/orlaine_server_activity_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/home/contact_info_rules.h"
#include "application/core/home/group_info_rules.h"
#include "application/core/keyboard/keyboard_view_inset.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/pets/live_location_mini_map.h"
#include "application/screens/media_viewer/location_viewer_screen.h"
#include "application/widgets/pets/live_location_mini_map_overlay.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/nudges/chat_nudge.h"
#include "application/core/nudges/nudge_wave_player.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/live_location_banner.h"
#include "application/core/pets/live_location_service.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/session/notify_handoff.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/session_position.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_media_grid_screen.h"
#include "application/screens/chat/chat_search_screen.h"
#include "application/screens/chat/chat_reply_preview_popup.h"
#include "application/screens/chat/chat_screen_texts.h"
#include "application/screens/chat/forward_screen.h"
#include "application/screens/media/media_save_context.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/services/media/saving/media_metadata_lines.h"
#include "application/widgets/bubbles/bubble_effect_picker.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/file_cards/file_card_host.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/link_preview/link_preview_flags.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/widgets/stickers/sticker_size_panel.h"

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

std::vector<ChatScreen*>& openScreens() {
  static std::vector<ChatScreen*> screens;
  return screens;
}

AppToastKind toastKind(ChatToastKind k) {
  switch (k) {
    case ChatToastKind::success: return AppToastKind::success;
    case ChatToastKind::error: return AppToastKind::error;
    case ChatToastKind::info: return AppToastKind::info;
    default: return AppToastKind::message;
  }
}

std::optional<AppLifecycle> lifecycleNamed(const std::string& s) {
  if (s == "resumed") return AppLifecycle::resumed;
  if (s == "inactive") return AppLifecycle::inactive;
  if (s == "hidden") return AppLifecycle::hidden;
  if (s == "paused") return AppLifecycle::paused;
  if (s == "detached") return AppLifecycle::detached;
  return std::nullopt;
}

bool appIsClosing() {
  const auto l = ChatVisibility::lifecycle();
  return l == AppLifecycle::paused || l == AppLifecycle::hidden || l == AppLifecycle::detached ||
         l == AppLifecycle::inactive;
}

void addClass(Gtk::Widget& w, const char* cls) { w.get_style_context()->add_class(cls); }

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
  )css");
}

}  // namespace

ChatScreen::ChatScreen(const AppPage& page) : ChatScreen(page.arg, false) {}

ChatScreen::ChatScreen(std::string conversationId, bool embedded)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      conversationId_(std::move(conversationId)),
      embedded_(embedded),
      hungarian_(AppLocalizations::of().isHungarian()),
      scope_(appProviderContainer()) {
  set_name("ChatScreen");
  addClass(*this, "app-page");
  ensureChromeStyles();
  ChatRowCallbacks callbacks{
      .toggleSelected =
          [this](const std::string& id) {
            if (controller_ && controller_->selection().active()) controller_->toggleSelect(id);
          },
  };
  bubbles_.style = chatBubbleStyle(hungarian_);
  bubbles_.style.outline = scope_.container().read(bubbleOutlineSettingsProvider);
  bubbles_.emoji = std::make_shared<BubbleEmojiPlayer>();
  emojiPacks_ = EmojiCatalog::packsInstalled().connect([this] { bubbles_.replanAll(); });
  bubbles_.images = std::make_shared<BubbleImageStore>([this] { return scope_.container().read(apiClientInputProvider); });
  bubbles_.cards = std::make_shared<FileCardHost>(defaultFileCardHostDeps(
      scope_.container(), [this] { return scope_.container().read(apiClientInputProvider); },
      [this, life = life_.token()] {
        MediaSaveContext save;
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
    tasks_.spawn([&chat, id, emoji]() -> platform::Task<void> { co_await chat.react(id, emoji); });
  };
  // A tap on a reply quote.
  bubbles_.callbacks.onJumpToMessage = [this](const std::string& id) { showReplyPreview(id); };
  bubbles_.callbacks.onOpenMedia = [this](const Message& m) { openMessageMedia(m); };
  bubbles_.callbacks.onStopLiveLocation = [this](const Message& m, const std::string& sessionId) {
    tasks_.spawn(stopLiveLocationForMessage(scope_.container(), m.conversationId.empty() ? conversationId_ : m.conversationId,
                                            sessionId.empty() ? std::nullopt : std::optional<std::string>(sessionId)));
  };
  bubbles_.callbacks.onOpenPreviewImage = [](const MediaInfo& media) { openImageViewer(media).detach(); };
  bubbles_.callbacks.mediaMenuLines = [this](const Message& m) {
    return mediaMenuDetailLines(hungarian_, *m.media, scope_.container().read(apiClientInputProvider), m.type);
  };
  // The waves find rows in the list the screen shows (newest first); a folded mosaic member
  // keeps its own index.
  bubbles_.indexOf = [this](const std::string& id, const std::optional<std::string>& clientSendId) -> std::optional<int> {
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
  hooks.readAloudSwitches = [this] { return readAloudSwitches(); };
  hooks.speakMessages = [this](std::vector<Message> messages, bool group, bool replace) {
    return speakMessages(std::move(messages), group, replace);
  };
  controller_ = std::make_unique<ChatScreenController>(scope_.container(), conversationId_, list_.get(), hooks, hungarian_);
  list_->setScreen(controller_.get());
  rotation_ = std::make_unique<ChatWallpaperRotation>(
      ChatWallpaperRotationHooks{
          .localPath = [](const std::string& id) { return localPathForWallpaperId(id); },
          .ensure = [this](std::string id) { return ensureLocalWallpaperPath(scope_.container().read(apiClientInputProvider), std::move(id)); },
          .prefetch =
              [this](std::vector<std::string> ids) {
                return prefetchWallpaperPlaylist(scope_.container().read(apiClientInputProvider), std::move(ids));
              },
          .remember =
              [this](const std::string& id) {
                tasks_.spawn(setConversationWallpaperActiveId(scope_.container(), conversationId_, id));
              },
          .redraw = [this] { applyWallpaperFrame(); },
      },
      wallpaperRotationLifecycleAllowsTicks(ChatVisibility::lifecycle()));
  build();
  bindState();
  openScreens().push_back(this);
  platform::state::notifierOf(scope_.container(), recentScreenshotScannerProvider).start();
  auto life = life_.token();
  platform::state::addPostFrameCallback(
      [this] {
        NotificationService::instance().dismissConversationNotification(conversationId_);
        syncRestoreConversation(conversationId_);
      },
      [life] { return !life.expired(); });
}

ChatScreen::~ChatScreen() {
  emojiPacks_.disconnect();
  closing_ = true;
  platform::state::notifierOf(scope_.container(), recentScreenshotScannerProvider).stop();
  if (routeSub_) appRouteObserver().unsubscribe(routeSub_);
  seasonalSub_.cancel();
  rotation_.reset();
  // Leaving the chat ends its reading; the idle state follows after the frame.
  platform::state::notifierOf(scope_.container(), readAloudServiceProvider).stop(true);
  auto& screens = openScreens();
  screens.erase(std::remove(screens.begin(), screens.end(), this), screens.end());
  if (!appIsClosing()) syncRestoreConversation(std::nullopt);
  scope_.clear();
  list_->setScreen(nullptr);
  // The sheet deletes an unsent recording and detaches from the pull controller. A screen GTK
  // destroyed first has already let go of it.
  if (voiceSheet_ && voiceSheet_->get_parent() == this) remove(*voiceSheet_);
  voiceSheet_.reset();
  controller_.reset();
  // The list widget is the list object's member: out of the overlay before the overlay goes.
  overlay_.remove();
  list_.reset();
}

namespace {
std::function<VoiceRecordSheetOptions()>& voiceOptionsForTesting() {
  static std::function<VoiceRecordSheetOptions()> make;
  return make;
}
}  // namespace

void ChatScreen::setVoiceSheetOptionsForTesting(std::function<VoiceRecordSheetOptions()> make) {
  voiceOptionsForTesting() = std::move(make);
}

void ChatScreen::openVoiceSheet() {
  std::optional<std::string> replyTo;
  if (controller_->replyTo()) replyTo = controller_->replyTo()->id;
  if (!voiceSheet_) {
    VoiceRecordSheetOptions options;
    if (voiceOptionsForTesting()) options = voiceOptionsForTesting()();
    voiceSheet_ = std::make_unique<VoiceRecordSheet>(scope_.container(), voicePull_, conversationId_, replyTo,
                                                     std::move(options));
    pack_start(*voiceSheet_, Gtk::PACK_SHRINK);
    // Above the quick replies and the composer.
    reorder_child(*voiceSheet_, static_cast<int>(get_children().size()) - 3);
    voiceSheet_->show_all();
  } else {
    voiceSheet_->setReplyTo(replyTo);
  }
  voicePull_.snapOpen();
}

void ChatScreen::notifyLifecycle(const std::string& state) {
  auto screens = openScreens();
  for (auto* s : screens) s->onLifecycle(state);
}

void ChatScreen::onLifecycle(const std::string& state) {
  auto l = lifecycleNamed(state);
  if (!l) return;
  if (*l == AppLifecycle::paused || *l == AppLifecycle::hidden) syncRestoreConversation(conversationId_);
  if (*l == AppLifecycle::resumed) NotificationService::instance().dismissConversationNotification(conversationId_);
  controller_->onAppLifecycle(*l);
  rotation_->setTicksAllowed(wallpaperRotationLifecycleAllowsTicks(*l));
}

void ChatScreen::syncRestoreConversation(std::optional<std::string> conversationId) {
  // Nobody waits for it; the saved record keeps the home tab and takes the current routes.
  auto run = [](std::optional<std::string> id) -> platform::Task<void> {
    const auto saved = co_await loadSavedSessionPosition();
    auto routes = appNavigationStackObserver().stack();
    co_await saveSessionPosition(std::move(id), saved.homeTab, std::move(routes));
  };
  run(std::move(conversationId)).detach();
}

void ChatScreen::build() {
  const bool hu = hungarian_;
  // Header.
  addClass(header_, "app-bar");
  back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back_.set_relief(Gtk::RELIEF_NONE);
  back_.signal_clicked().connect([] { popAppRoute(appNavigator()); });
  back_.set_no_show_all(embedded_);
  header_.pack_start(back_, Gtk::PACK_SHRINK);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  addClass(title_, "app-bar-title");
  subtitle_.set_xalign(0);
  addClass(subtitle_, "chat-subtitle");
  lockBadge_ = Gtk::make_managed<E2eLockInlineBadge>(E2eLockInlineBadge::tooltip(hu));
  lockBadge_->set_no_show_all(true);
  titleRow_.pack_start(title_, Gtk::PACK_SHRINK);
  titleRow_.pack_start(*lockBadge_, Gtk::PACK_SHRINK);
  // Only in a chat with a bot member (updateAssistantBanner opens it), while the assistant looks.
  peekBadge_ = Gtk::make_managed<OrlaineLocationPeekBadge>(scope_.container());
  peekBadge_->setAllowed(false);
  peekBadge_->set_margin_start(6);
  titleRow_.pack_start(*peekBadge_, Gtk::PACK_SHRINK);
  titles_.pack_start(titleRow_, Gtk::PACK_SHRINK);
  titles_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  addClass(carSubtitle_, "chat-subtitle");
  carSubtitle_.set_no_show_all(true);
  titles_.pack_start(carSubtitle_, Gtk::PACK_SHRINK);
  titles_.set_valign(Gtk::ALIGN_CENTER);
  // The whole block takes the tap: the contact's page for a direct chat, the group's for a group.
  headerAvatar_ = Gtk::make_managed<AvatarView>(18);
  headerAvatar_->set_valign(Gtk::ALIGN_CENTER);
  titleBlock_.pack_start(*headerAvatar_, Gtk::PACK_SHRINK);
  titleBlock_.pack_start(titles_, Gtk::PACK_EXPAND_WIDGET);
  titleTap_.set_name("ChatHeaderTitle");
  titleTap_.set_relief(Gtk::RELIEF_NONE);
  titleTap_.set_focus_on_click(false);
  addClass(titleTap_, "chat-header-title");
  titleTap_.add(titleBlock_);
  titleTap_.signal_clicked().connect([this] {
    // The release that ends a long press is not also a tap.
    if (std::exchange(titleLongPressed_, false)) return;
    openHeaderDetails();
  });
  titleLongPress_ = Gtk::GestureLongPress::create(titleTap_);
  titleLongPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  titleLongPress_->signal_pressed().connect([this](double, double) {
    titleLongPressed_ = true;
    nudge();
  });
  header_.pack_start(titleTap_, Gtk::PACK_EXPAND_WIDGET);
  linksButton_.set_image_from_icon_name("insert-link-symbolic", Gtk::ICON_SIZE_BUTTON);
  linksButton_.set_relief(Gtk::RELIEF_NONE);
  linksButton_.set_tooltip_text(chatScreenText(ChatScreenText::sharedLinks, hu));
  linksButton_.signal_clicked().connect(
      [this] { pushAppPage(appNavigator(), AppPage{"ChatLinksScreen", conversationId_}).detach(); });
  searchButton_.set_image_from_icon_name("system-search-symbolic", Gtk::ICON_SIZE_BUTTON);
  searchButton_.set_relief(Gtk::RELIEF_NONE);
  searchButton_.set_tooltip_text(chatHeaderTooltip(ChatHeaderAction::search, hu));
  searchButton_.signal_clicked().connect([this] { openSearch(); });
  stopReading_.set_image_from_icon_name("media-playback-stop-symbolic", Gtk::ICON_SIZE_BUTTON);
  stopReading_.signal_clicked().connect([this] { stopReadAloud(); });
  readAloud_.add(readAloudGlyph_);
  readAloud_.signal_clicked().connect([this] { toggleReadAloudAuto(); });
  carReading_.add(carGlyph_);
  carReading_.signal_clicked().connect([this] { toggleCarReading(); });
  kittenPaw_.add(pawGlyph_);
  kittenPaw_.signal_clicked().connect([this] { controller_->onKittenPaw(); });
  const std::pair<Gtk::Button*, ChatHeaderAction> buttons[] = {
      {&stopReading_, ChatHeaderAction::stopReading}, {&readAloud_, ChatHeaderAction::readAloudAuto},
      {&carReading_, ChatHeaderAction::carReading},   {&searchButton_, ChatHeaderAction::search},
      {&linksButton_, ChatHeaderAction::sharedMedia}, {&kittenPaw_, ChatHeaderAction::kittenZones}};
  for (auto [button, action] : buttons) {
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_focus_on_click(false);
    button->set_size_request(40, 40);
    if (action != ChatHeaderAction::sharedMedia) button->set_tooltip_text(chatHeaderTooltip(action, hu));
    button->set_no_show_all(true);
    button->show_all_children();
    actions_.pack_start(*button, Gtk::PACK_SHRINK);
  }
  // The shared-media grid is reachable in every chat, beside the header's ruled actions.
  mediaGridButton_.set_image_from_icon_name("image-x-generic-symbolic", Gtk::ICON_SIZE_BUTTON);
  mediaGridButton_.set_relief(Gtk::RELIEF_NONE);
  mediaGridButton_.set_focus_on_click(false);
  mediaGridButton_.set_size_request(40, 40);
  mediaGridButton_.set_tooltip_text(chatHeaderTooltip(ChatHeaderAction::sharedMedia, hu));
  mediaGridButton_.signal_clicked().connect([this] { openMediaGrid(); });
  actions_.pack_start(mediaGridButton_, Gtk::PACK_SHRINK);
  actions_.set_margin_end(6);
  header_.pack_end(actions_, Gtk::PACK_SHRINK);

  addClass(selectionBar_, "app-bar");
  addClass(selectionBar_, "chat-selection-bar");
  selectionCancel_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  selectionCancel_.set_relief(Gtk::RELIEF_NONE);
  selectionCancel_.set_tooltip_text(chatScreenText(ChatScreenText::selectionCancel, hu));
  selectionCancel_.signal_clicked().connect([this] { controller_->exitSelection(); });
  selectionTitle_.set_xalign(0);
  addClass(selectionTitle_, "app-bar-title");
  selectionForward_.set_image_from_icon_name("mail-forward-symbolic", Gtk::ICON_SIZE_BUTTON);
  selectionForward_.set_relief(Gtk::RELIEF_NONE);
  selectionForward_.set_tooltip_text(chatScreenText(ChatScreenText::selectionForward, hu));
  selectionForward_.signal_clicked().connect([this] { controller_->forwardSelected(); });
  selectionDelete_.set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
  selectionDelete_.set_relief(Gtk::RELIEF_NONE);
  selectionDelete_.set_tooltip_text(chatScreenText(ChatScreenText::selectionDelete, hu));
  selectionDelete_.signal_clicked().connect([this] { tasks_.spawn(controller_->deleteSelected()); });
  selectionBar_.pack_start(selectionCancel_, Gtk::PACK_SHRINK);
  selectionBar_.pack_start(selectionTitle_, Gtk::PACK_EXPAND_WIDGET);
  selectionBar_.pack_end(selectionDelete_, Gtk::PACK_SHRINK);
  selectionBar_.pack_end(selectionForward_, Gtk::PACK_SHRINK);
  headerStack_.add(header_, "header");
  headerStack_.add(selectionBar_, "selection");
  headerStack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  headerStack_.set_homogeneous(false);
  pack_start(headerStack_, Gtk::PACK_SHRINK);


  // Pinned banner.
  addClass(pinnedBanner_, "chat-pinned");
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pinnedLabel_.set_xalign(0);
  addClass(pinnedLabel_, "chat-pinned-label");
  pinnedText_.set_xalign(0);
  pinnedText_.set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(pinnedLabel_, Gtk::PACK_SHRINK);
  texts->pack_start(pinnedText_, Gtk::PACK_SHRINK);
  pinnedRow_.pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  pinnedDismiss_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
  pinnedDismiss_.set_relief(Gtk::RELIEF_NONE);
  pinnedDismiss_.signal_clicked().connect([this] { tasks_.spawn(dismissPin()); });
  pinnedRow_.pack_end(pinnedDismiss_, Gtk::PACK_SHRINK);
  pinnedBanner_.add(pinnedRow_);
  pinnedBanner_.signal_button_press_event().connect([this](GdkEventButton* e) {
    if (e->button != 1) return false;
    openPinnedSheet();
    return true;
  });
  pinnedBanner_.set_no_show_all(true);
  pinnedBanner_.set_valign(Gtk::ALIGN_START);
  pinnedBanner_.set_size_request(-1, 56);
  pinnedRow_.show_all();
  keyBanner_ = std::make_unique<E2eKeyMismatchBanner>(scope_.container(), conversationId_);
  pack_start(*keyBanner_, Gtk::PACK_SHRINK);

  // Message area: the list under its chrome.
  overlay_.add(list_->view());
  // Seen before the rows' own gestures and never claimed, so bubbles keep their taps; a
  // scroll or drag moves past the threshold and is no tap.
  listTap_ = Gtk::GestureDrag::create(list_->view());
  listTap_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  listTap_->set_button(GDK_BUTTON_PRIMARY);
  listTap_->signal_drag_begin().connect([this](double, double) { listTapMoved_ = false; });
  listTap_->signal_drag_update().connect([this](double dx, double dy) {
    int threshold = 8;
    if (auto settings = Gtk::Settings::get_default()) threshold = settings->property_gtk_dnd_drag_threshold().get_value();
    if (std::hypot(dx, dy) >= threshold) listTapMoved_ = true;
  });
  listTap_->signal_drag_end().connect([this](double dx, double dy) {
    double x = 0, y = 0;
    if (listTapMoved_ || !listTap_->get_start_point(x, y)) return;
    onListTap(x + dx, y + dy);
  });
  floatingDate_.set_halign(Gtk::ALIGN_CENTER);
  floatingDate_.set_valign(Gtk::ALIGN_START);
  floatingDate_.set_margin_top(4);
  addClass(floatingDate_, "chat-floating-date");
  floatingDate_.set_no_show_all(true);
  overlay_.add_overlay(floatingDate_);
  overlay_.set_overlay_pass_through(floatingDate_, true);
  assistantBanner_ = std::make_unique<OrlaineServerActivityBanner>();
  assistantBanner_->set_no_show_all(true);
  overlay_.add_overlay(*assistantBanner_);
  overlay_.set_overlay_pass_through(*assistantBanner_, true);
  jumpUnread_.set_halign(Gtk::ALIGN_CENTER);
  jumpUnread_.set_valign(Gtk::ALIGN_START);
  jumpUnread_.set_margin_top(10);
  jumpUnread_.set_image_from_icon_name("go-up-symbolic", Gtk::ICON_SIZE_BUTTON);
  jumpUnread_.set_always_show_image(true);
  addClass(jumpUnread_, "chat-jump-unread");
  jumpUnread_.set_no_show_all(true);
  jumpUnread_.signal_clicked().connect([this] {
    if (auto anchor = controller_->dividerAnchorId()) tasks_.spawn(controller_->scrollToMessage(*anchor));
  });
  overlay_.add_overlay(jumpUnread_);
  scrollDown_.set_image_from_icon_name("go-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  scrollDown_.set_tooltip_text(chatScreenText(ChatScreenText::scrollToLatest, hu));
  addClass(scrollDown_, "chat-scroll-down");
  scrollDown_.signal_clicked().connect([this] { controller_->scrollToBottom(true); });
  scrollDownWrap_.add(scrollDown_);
  addClass(scrollBadge_, "chat-scroll-badge");
  scrollBadge_.set_halign(Gtk::ALIGN_END);
  scrollBadge_.set_valign(Gtk::ALIGN_START);
  scrollBadge_.set_no_show_all(true);
  scrollDownWrap_.add_overlay(scrollBadge_);
  scrollDownWrap_.set_overlay_pass_through(scrollBadge_, true);
  scrollDownWrap_.set_halign(Gtk::ALIGN_END);
  scrollDownWrap_.set_valign(Gtk::ALIGN_END);
  scrollDownWrap_.set_margin_end(12);
  scrollDownWrap_.set_margin_bottom(12);
  scrollDownWrap_.set_no_show_all(true);
  scrollDown_.show();
  overlay_.add_overlay(scrollDownWrap_);
  overlay_.add_overlay(deployWarning_);
  for (auto* layer : {&confetti_, &hearts_}) {
    overlay_.add_overlay(*layer);
    overlay_.set_overlay_pass_through(*layer, true);
  }
  // The stack under the header, each placed by its own top (chatBannerStackFor).
  dangerPanel_ = std::make_unique<KittenDangerPanel>(hu);
  dangerPanel_->set_no_show_all(true);
  overlay_.add_overlay(*dangerPanel_);
  overlay_.add_overlay(pinnedBanner_);
  liveBanner_ = std::make_unique<LiveLocationPinnedBanner>(
      hu,
      LiveLocationBannerActions{
          .open =
              [this](const Message& m) {
                if (m.location) tasks_.spawn(openLocationViewer(*m.location, conversationId_, m.id));
              },
          .jumpToMessage = [this](const std::string& id) { tasks_.spawn(controller_->scrollToMessage(id)); },
          .miniMap =
              [this](const Message& m) {
                auto& mini = platform::state::notifierOf(scope_.container(), liveLocationMiniMapProvider);
                if (mini.state().shows(conversationId_, m.id)) mini.close();
                else if (m.location) mini.open(conversationId_, *m.location, m.id);
              },
          .stop =
              [this](const Message& m) {
                platform::state::notifierOf(scope_.container(), liveLocationMiniMapProvider).close();
                // Not waited for: the row goes once the ended message reaches the chat.
                const auto session = m.location ? m.location->sessionId : std::nullopt;
                tasks_.spawn(stopLiveLocationForMessage(scope_.container(),
                                                        m.conversationId.empty() ? conversationId_ : m.conversationId,
                                                        session && !session->empty() ? session : std::nullopt));
              },
          .expired = [this] { updateBannerStack(); },
      },
      bubbles_.images);
  liveBanner_->set_no_show_all(true);
  overlay_.add_overlay(*liveBanner_);
  // Only the badge's box and its scrim take the pointer; elsewhere the list below does.
  uploadBadge_ = std::make_unique<ChatBackgroundUploadBadge>(scope_.container(), conversationId_);
  overlay_.add_overlay(*uploadBadge_);
  overlay_.set_overlay_pass_through(*uploadBadge_, true);
  // Shows itself in car mode while its setting is on; placed where it was dragged.
  altitudeBubble_ = std::make_unique<CarAltitudeBubble>(scope_.container());
  overlay_.add_overlay(*altitudeBubble_);
  overlay_.signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& at) {
        if (child != altitudeBubble_.get()) return false;
        at = altitudeBubble_->placeIn(overlay_.get_allocated_width(), overlay_.get_allocated_height())
                 .value_or(Gdk::Rectangle(0, 0, 0, 0));
        return true;
      },
      false);

  loader_.set_size_request(36, 36);
  loader_.set_halign(Gtk::ALIGN_CENTER);
  loader_.set_valign(Gtk::ALIGN_CENTER);
  loader_.start();
  auto* emptyTitle = Gtk::make_managed<Gtk::Label>(chatScreenText(ChatScreenText::noMessagesTitle, hu));
  addClass(*emptyTitle, "app-bar-title");
  auto* emptyBody = Gtk::make_managed<Gtk::Label>(chatScreenText(ChatScreenText::noMessagesBody, hu));
  emptyBody->set_line_wrap(true);
  emptyBody->set_justify(Gtk::JUSTIFY_CENTER);
  auto* emptyIcon = Gtk::make_managed<Gtk::Image>();
  emptyIcon->set_from_icon_name("mail-unread-symbolic", Gtk::ICON_SIZE_DIALOG);
  empty_.pack_start(*emptyIcon, Gtk::PACK_SHRINK);
  empty_.pack_start(*emptyTitle, Gtk::PACK_SHRINK);
  empty_.pack_start(*emptyBody, Gtk::PACK_SHRINK);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.set_margin_start(28);
  empty_.set_margin_end(28);
  body_.add(loader_, "loader");
  body_.add(empty_, "empty");
  body_.add(overlay_, "list");
  body_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  body_.set_vexpand(true);
  // Files dropped anywhere on the conversation go to the composer.
  body_.drag_dest_set({Gtk::TargetEntry("text/uri-list")}, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
  body_.signal_drag_data_received().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&, int, int, const Gtk::SelectionData& data, guint, guint) {
        dropFiles(data.get_data_as_string());
      });
  // The whole message area, whichever page it shows: the quick offer's card and the seasonal
  // decor over it (the decor lets every tap and drag through).
  area_.add(body_);
  offerCard_ = std::make_unique<MediaQuickOfferOverlay>(MediaQuickOfferActions{
      .dismiss =
          [this] {
            if (const auto offer = offerCard_->offer())
              tasks_.spawn(platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider).dismiss(*offer));
          },
      .send = [this] { sendQuickOffer(); },
      .edit = [this] { editQuickOffer(); },
      .missingFile =
          [this] {
            if (const auto offer = offerCard_->offer())
              platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider).hideMissingFile(*offer);
          },
  });
  offerCard_->set_no_show_all(true);
  offerCard_->signalOffsetChanged().connect([this] { offerCard_->queue_resize(); });
  area_.add_overlay(*offerCard_);
  area_.signal_get_child_position().connect(sigc::mem_fun(*this, &ChatScreen::placeQuickOffer), false);
  area_.add_overlay(seasonal_);
  area_.set_overlay_pass_through(seasonal_, true);
  wallFrame_.pack_start(area_, Gtk::PACK_EXPAND_WIDGET);
  wallpaper_.attach(wallFrame_);
  wallFrame_.signal_map().connect([this] { followRoute(); });
  wallFrame_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        wallpaper_.paint(cr, wallFrame_.get_allocated_width(), wallFrame_.get_allocated_height());
        return false;
      },
      false);
  pack_start(wallFrame_, Gtk::PACK_EXPAND_WIDGET);

  composer_ = Gtk::make_managed<ComposerView>(
      scope_.container(), composerInputs(),
      ComposerViewActions{
          .cancelReply = [this] { controller_->setReplyTo(std::nullopt); },
          .cancelEdit = [this] { controller_->setEditing(std::nullopt); },
          .sent =
              [this] {
                controller_->setReplyTo(std::nullopt);
                controller_->setEditing(std::nullopt);
                controller_->scheduleScrollToBottom(true, true, 2);
              },
          .voice = [this] { openVoiceSheet(); },
      });
  carReplies_ = std::make_unique<CarQuickRepliesBar>(hu, [this](std::string text) { return sendQuickReply(std::move(text)); });
  pack_start(*carReplies_, Gtk::PACK_SHRINK);
  updateCarElements();
  pack_start(*composer_, Gtk::PACK_SHRINK);
  // The mini map of a live share of this chat, across the top.
  miniMap_ = std::make_unique<LiveLocationMiniMapOverlay>(
      scope_.container(), conversationId_, hu, bubbles_.images,
      [this](const LocationInfo& location, const std::string& conv, const std::string& id) {
        tasks_.spawn(openLocationViewer(location, conv, id));
      });
  pack_start(*miniMap_, Gtk::PACK_SHRINK);
  reorder_child(*miniMap_, 0);
  show_all();
}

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
  watchMessagePreviewFlags(scope_, bubbles_.style.previews, [this] { list_->refreshAll(); });
  scope_.listen(typingForConversationProvider(conversationId_),
                [this](const std::set<std::string>*, const std::set<std::string>&) { updateTyping(); });
  scope_.listen(usersProvider, [this](const auto*, const auto&) {
    updateHeader();
    updatePinnedBanner();
    updateAssistantBanner();
    updateBannerStack();
  });
  scope_.listen(hiddenMessagesProvider(conversationId_), [this](const auto*, const std::set<std::string>& hidden) {
    hiddenIds_.reset();
    list_->setMosaicInputs(scope_.container().read(groupConsecutiveChatImagesProvider), hidden);
    list_->refreshAll();
  });
  scope_.listen(groupConsecutiveChatImagesProvider, [this](const auto*, const bool& on) {
    list_->setMosaicInputs(on, scope_.container().read(hiddenMessagesProvider(conversationId_)));
  });
  list_->setMosaicInputs(c.read(groupConsecutiveChatImagesProvider), c.read(hiddenMessagesProvider(conversationId_)));
  scope_.listen(deployWarningProvider, [this](const DeployWarning*, const DeployWarning& w) {
    deployWarning_.setWarning(w);
    onChrome(controller_->scrollChrome());
  });
  deployWarning_.setWarning(c.read(deployWarningProvider));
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
  scope_.listen(conversationMeStateProvider(conversationId_), [this](const auto*, const auto&) { updateWallpaper(); });
  updateWallpaper();
  scope_.listen(conversationByIdProvider(conversationId_), [this](const auto*, const auto&) {
    updateSeasonal();
    updateAssistantBanner();
  });
  scope_.listen(signedInUserIdProvider, [this](const auto*, const auto&) { updateSeasonal(); });
  updateSeasonal();
  scope_.listen(mediaQuickOfferProvider, [this](const auto*, const auto&) { updateQuickOffer(); });
  updateQuickOffer();
  updateAssistantBanner();
  updateHeader();
  updateReadAloudTap();
  updatePinnedBanner();
  updateBody();
  onControllerChanged();
}

void ChatScreen::onChatState(const ChatState& state) {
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

void ChatScreen::updateTyping() {
  const auto me = scope_.container().read(signedInUserIdProvider);
  auto typers = scope_.container().read(typingForConversationProvider(conversationId_));
  typers.erase(me);
  const bool typing = !typers.empty();
  if (typing != typing_) {
    typing_ = typing;
    list_->setTyping(typing);
    updateBody();
  }
  updateHeader();
}

void ChatScreen::updateBody() {
  const auto& s = list_->state();
  const char* page = s.messages.empty() && !typing_ ? (s.loading ? "loader" : "empty") : "list";
  if (body_.get_visible_child_name() != page) body_.set_visible_child(page);
}

void ChatScreen::updateHeader() {
  auto& c = scope_.container();
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  const auto me = c.read(signedInUserIdProvider);
  auto typers = c.read(typingForConversationProvider(conversationId_));
  typers.erase(me);
  ChatHeaderInputs in;
  in.conversation = conversation ? &*conversation : nullptr;
  in.me = me;
  std::vector<AppUser> users;
  const auto& all = c.read(usersProvider);
  if (all.hasValue()) users.assign(all.value().begin(), all.value().end());
  in.userById = [users](const std::string& id) -> const AppUser* {
    for (const auto& u : users)
      if (u.id == id) return &u;
    return nullptr;
  };
  in.anyoneTyping = !typers.empty();
  in.embedded = embedded_;
  in.hungarian = hungarian_;
  in.locale = hungarian_ ? "hu" : "en";
  const ReadAloudState& reading = c.read(readAloudServiceProvider);
  in.readAloudSpeakingOrQueued = reading.isSpeaking || reading.queueLength > 0;
  const ReadAloudPrefs& aloud = c.read(readAloudSettingsProvider);
  const CarReadingPrefs& car = c.read(carReadingPrefsProvider);
  const CarAltitudeUnit altitudeUnit = car.altitudeUnit;
  in.carMode = c.read(carReadingModeProvider);
  in.carIconShown = car.showChatIcon;
  in.carTtsEnabled = car.tts;
  in.readAloudEnabled = aloud.enabled;
  in.readAloudIconShown = aloud.showChatIcon;
  in.readAloudAuto = aloud.autoEnabled;
  in.petTrackingAvailable = petTrackingAvailable();
  if (!conversation) {
    title_.set_text("");
    subtitle_.hide();
    lockBadge_->hide();
    carSubtitle_.hide();
    return;
  }
  const auto model = chatHeaderFor(in);
  if (model.isGroup) {
    headerAvatar_->showGroup(model.title, conversation->avatarUrl);
  } else {
    const auto partner = model.partnerId ? in.userById(*model.partnerId) : nullptr;
    headerAvatar_->showUser(partner ? std::optional<AppUser>(*partner) : std::nullopt, model.title,
                            partner && c.read(showPresenceToUserProvider(partner->id)));
  }
  title_.set_text(model.title);
  lockBadge_->set_visible(model.endToEnd);
  shownActions_ = model.actions;
  auto shows = [&](ChatHeaderAction a) { return std::find(model.actions.begin(), model.actions.end(), a) != model.actions.end(); };
  stopReading_.set_visible(shows(ChatHeaderAction::stopReading));
  readAloud_.set_visible(shows(ChatHeaderAction::readAloudAuto));
  carReading_.set_visible(shows(ChatHeaderAction::carReading));
  searchButton_.set_visible(true);
  linksButton_.set_visible(shows(ChatHeaderAction::sharedMedia));
  kittenPaw_.set_visible(shows(ChatHeaderAction::kittenZones));
  readAloudGlyph_.setActive(model.readAloudIconActive);
  carGlyph_.setActive(in.carMode);
  // A driving partner's known altitude or speed takes turns with the presence line.
  const AppUser* driver = model.showCarPresence && model.partnerId ? in.userById(*model.partnerId) : nullptr;
  const bool driving = driver && model.subtitle && !model.subtitleIsTyping;
  subtitle_.set_visible(model.subtitle.has_value() && !driving);
  if (model.subtitle) subtitle_.set_text(*model.subtitle);
  if (driving)
    carSubtitle_.setInputs({*model.subtitle, driver->altitudeMeters, driver->speedKmh}, altitudeUnit, hungarian_);
  carSubtitle_.set_visible(driving);
}

void ChatScreen::nudge() {
  auto run = [this]() -> platform::Task<void> {
    const bool hu = hungarian_;
    const auto left = nudgeCooldownLeft(conversationId_);
    auto ask = showAppConfirmDialog(this, nudgeText(NudgeText::sheetTitle, hu), nudgeText(NudgeText::send, hu),
                                    left ? nudgeCooldownText(*left, hu) : std::string{},
                                    nudgeText(NudgeText::cancel, hu), false, "face-wink-symbolic");
    // A running cooldown counts down on the sheet.
    auto* layer = ModalLayer::top();
    if (auto* sheet = left && layer ? dynamic_cast<AppDialog*>(layer->child()) : nullptr) {
      sheet->followMessage(
          [id = conversationId_, hu] {
            const auto rest = nudgeCooldownLeft(id);
            return rest ? nudgeCooldownText(*rest, hu) : std::string{};
          },
          std::chrono::seconds(1));
    }
    const auto confirmed = co_await std::move(ask);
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
  auto& c = scope_.container();
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  std::optional<PinnedBannerModel> banner;
  bubbles_.callbacks.pinnedMessageId = conversation ? conversation->pinnedMessageId : std::nullopt;
  if (conversation) {
    std::optional<std::string> sender;
    if (conversation->pinnedSenderId)
      if (auto u = c.read(userByIdProvider(*conversation->pinnedSenderId))) sender = u->displayName;
    banner = pinnedBannerFor(*conversation, sender, hungarian_);
  }
  pinnedBanner_.set_visible(banner.has_value());
  updateBannerStack();
  if (!banner) return;
  pinnedLabel_.set_text(pinnedMessageTexts(hungarian_).label);
  pinnedText_.set_text(banner->previewLine);
  pinnedDismiss_.set_tooltip_text(pinnedMessageTexts(hungarian_).dismiss);
}

void ChatScreen::openPinnedSheet() {
  const auto conversation = scope_.container().read(conversationByIdProvider(conversationId_));
  if (!conversation) return;
  const auto banner = pinnedBannerFor(*conversation, std::nullopt, hungarian_);
  if (!banner) return;
  const auto texts = pinnedMessageTexts(hungarian_);
  const std::string id = banner->messageId;
  AppDialogSpec spec;
  spec.title = texts.label;
  spec.message = banner->previewText;
  spec.iconName = "view-pin-symbolic";
  spec.actions = {
      {texts.cancel, [] { closeAppDialog(std::string("cancel")); }, AppDialogActionStyle::cancel, {}},
      {texts.dismiss, [] { closeAppDialog(std::string("dismiss")); }, AppDialogActionStyle::destructive, {}},
      {texts.jumpTo, [] { closeAppDialog(std::string("jump")); }, AppDialogActionStyle::primary, {}},
  };
  auto run = [this, spec, id]() -> platform::Task<void> {
    auto shown = showAppDialog(this, spec);
    const std::any choice = co_await shown;
    const auto* s = std::any_cast<std::string>(&choice);
    if (!s) co_return;
    if (*s == "jump") co_await controller_->scrollToMessage(id);
    if (*s == "dismiss") co_await dismissPin();
  };
  tasks_.spawn(run);
}

platform::Task<void> ChatScreen::pin(Message message) {
  auto pinning = pinChatMessage(scope_.container(), conversationId_, std::move(message));
  const auto error = co_await pinning;
  if (error) AppToast::error(this, *error);
}

platform::Task<void> ChatScreen::dismissPin() {
  auto dismissing = dismissPinnedMessage(scope_.container(), conversationId_);
  const auto error = co_await dismissing;
  if (error) AppToast::error(this, *error);
}

platform::Task<void> ChatScreen::deleteOne(Message message) {
  const auto me = scope_.container().read(signedInUserIdProvider);
  const bool forMeOnly = !me.empty() && deletesMessageForMeOnly(message, me);
  const auto texts = deleteDialogTexts(hungarian_);
  auto ask = showAppConfirmDialog(this, texts.title, texts.confirm, singleDeleteMessage(forMeOnly, hungarian_),
                                  texts.cancel, true, "user-trash-symbolic");
  const auto ok = co_await ask;
  if (!ok || !*ok) co_return;
  auto& chat = platform::state::notifierOf(scope_.container(), chatProvider(conversationId_));
  try {
    co_await chat.deleteMessage(message.id);
  } catch (const std::exception&) {
    AppToast::error(this, chatScreenText(ChatScreenText::deleteFailed, hungarian_));
  }
}

platform::Task<void> ChatScreen::retry(Message message) {
  auto& chat = platform::state::notifierOf(scope_.container(), chatProvider(conversationId_));
  try {
    co_await chat.retrySend(message.id);
  } catch (const std::exception&) {
    AppToast::error(this, chatScreenText(ChatScreenText::retryFailed, hungarian_));
  }
}

// The size sheet opens at the sticker's current size; its answer goes to the server through the
// controller, which shows it at once.
platform::Task<void> ChatScreen::changeStickerSize(Message message) {
  if (!message.sticker) co_return;
  auto sheet = showStickerSizePanel(this, StickerSizePanelMode::apply, *message.sticker, message.effectiveStickerSize());
  const std::optional<StickerRef> chosen = co_await std::move(sheet);
  if (!chosen || !chosen->size) co_return;
  auto& chat = platform::state::notifierOf(scope_.container(), chatProvider(conversationId_));
  try {
    co_await chat.setStickerSize(message.id, *chosen->size);
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

platform::Task<void> ChatScreen::changeBubbleEffect(Message message) {
  auto sheet = showBubbleEffectPicker(this);
  const std::optional<BubbleEffect> chosen = co_await std::move(sheet);
  if (!chosen) co_return;
  auto& chat = platform::state::notifierOf(scope_.container(), chatProvider(conversationId_));
  try {
    co_await chat.setBubbleEffect(message.id, bubbleEffectWireName(*chosen));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

platform::Task<void> ChatScreen::saveMessageMedia(Message message) {
  auto api = scope_.container().read(apiClientInputProvider);
  MediaSaveContext context = screenMediaSaveContext(this, life_.token(), api);
  if (message.type == "galleryAlbum" && message.galleryAlbum) {
    auto save = saveGalleryAlbumToDevice(std::move(context), *message.galleryAlbum);
    co_await std::move(save);
  } else if (message.media) {
    auto save = saveMediaToDevice(std::move(context), api, *message.media, message.type);
    co_await std::move(save);
  }
}

platform::Task<void> ChatScreen::transcribe(Message message) {
  AppToast::info(this, chatScreenText(ChatScreenText::transcribing, hungarian_));
  auto& chat = platform::state::notifierOf(scope_.container(), chatProvider(conversationId_));
  std::string text;
  try {
    text = co_await chat.transcribe(message.id);
  } catch (const std::exception& e) {
    AppToast::hide();
    AppToast::error(this, apiErrorMessage(e));
    co_return;
  }
  AppToast::hide();
  if (text.empty()) AppToast::error(this, chatScreenText(ChatScreenText::transcribeEmpty, hungarian_));
}

platform::Task<void> ChatScreen::translate(Message message) {
  AppToast::info(this, chatScreenText(ChatScreenText::translating, hungarian_));
  auto& chat = platform::state::notifierOf(scope_.container(), chatProvider(conversationId_));
  std::string text;
  try {
    text = co_await chat.translate(message.id, hungarian_ ? "hu" : "en");
  } catch (const std::exception& e) {
    AppToast::hide();
    AppToast::error(this, apiErrorMessage(e));
    co_return;
  }
  AppToast::hide();
  if (text.empty()) AppToast::error(this, chatScreenText(ChatScreenText::translateEmpty, hungarian_));
}

void ChatScreen::onControllerChanged() {
  if (closing_) return;
  // Rows whose highlight, divider or selection changed are bound again; nothing else. A mosaic's
  // member is shown by its mosaic's row.
  std::vector<std::string> rebind;
  const ChatImageMosaicPlan& mosaics = list_->mosaicPlan();
  const auto& hl = controller_->highlightedId();
  if (hl != shownHighlight_) {
    if (shownHighlight_) rebind.push_back(mosaics.visibleMessageId(*shownHighlight_));
    if (hl) rebind.push_back(mosaics.visibleMessageId(*hl));
    shownHighlight_ = hl;
  }
  const auto& anchor = controller_->dividerAnchorId();
  if (anchor != shownDivider_ || controller_->dividerVisible() != shownDividerVisible_) {
    if (shownDivider_) rebind.push_back(mosaics.visibleMessageId(*shownDivider_));
    if (anchor) rebind.push_back(mosaics.visibleMessageId(*anchor));
    shownDivider_ = anchor;
    shownDividerVisible_ = controller_->dividerVisible();
  }
  const auto& sel = controller_->selection();
  std::set<std::string> nowSelected(sel.ids().begin(), sel.ids().end());
  const bool modeChanged = nowSelected.empty() != shownSelection_.empty();
  if (modeChanged) {
    list_->refreshAll();
  } else {
    for (const auto& id : nowSelected)
      if (!shownSelection_.contains(id)) rebind.push_back(id);
    for (const auto& id : shownSelection_)
      if (!nowSelected.contains(id)) rebind.push_back(id);
  }
  shownSelection_ = std::move(nowSelected);
  if (!rebind.empty()) list_->refresh(rebind);
  headerStack_.set_visible_child(sel.active() ? "selection" : "header");
  if (sel.active()) selectionTitle_.set_text(vantrel::selectionTitle(sel.size(), hungarian_));
  // The composer hears of a new reply or edit target only when it changed (it moves the focus).
  const std::string replyId = controller_->replyTo() ? controller_->replyTo()->id : std::string();
  const std::string editId = controller_->editing() ? controller_->editing()->id : std::string();
  if (replyId != composerReplyId_ || editId != composerEditId_) {
    composerReplyId_ = replyId;
    composerEditId_ = editId;
    composer_->setInputs(composerInputs());
  }
  onChrome(controller_->scrollChrome());
  updateBannerStack();
}

void ChatScreen::onChrome(const ScrollChromeState& chrome) {
  if (closing_) return;
  // The quick offer's card takes the corner while it shows.
  const bool offerShown = offerCard_ && offerCard_->get_visible();
  scrollDownWrap_.set_visible(chrome.showScrollDown && !offerShown);
  if (offerShown) offerCard_->queue_resize();
  // The deploy card takes the bottom strip: the button moves up over it.
  scrollDownWrap_.set_margin_bottom(scope_.container().read(deployWarningProvider).active ? 64 : 12);
  const auto badge = formatScrollDownBadgeCount(chrome.unreadBelow);
  scrollBadge_.set_visible(chrome.showScrollDown && badge.has_value());
  if (badge) scrollBadge_.set_text(*badge);
  const bool dateShown = chrome.floatingDateVisible && chrome.floatingDateLabel && !chrome.floatingDateLabel->empty();
  floatingDate_.set_visible(dateShown);
  if (chrome.floatingDateLabel) floatingDate_.set_text(*chrome.floatingDateLabel);
  const bool jump = controller_->showJumpToUnread();
  jumpUnread_.set_visible(jump);
  if (jump) jumpUnread_.set_label(vantrel::jumpToUnreadText(controller_->dividerUnreadCount(), hungarian_));
}

const Message* ChatScreen::findMessage(const std::string& id) const {
  const auto& messages = list_->state().messages;
  if (auto i = messages.indexOf(id)) return &messages[*i];
  return nullptr;
}

ChatRowModel ChatScreen::modelFor(const MessageList& messages, std::size_t i) const {
  auto& c = scope_.container();
  const Message& m = messages[i];
  ChatRowModel r;
  r.hungarian = hungarian_;
  const ChatImageMosaicPlan& mosaics = list_->mosaicPlan();
  if (!hiddenIds_) {
    const auto& hiddenList = c.read(hiddenMessagesProvider(conversationId_));
    hiddenIds_.emplace(hiddenList.begin(), hiddenList.end());
  }
  const std::unordered_set<std::string>& hidden = *hiddenIds_;
  // A message hidden on this device, or a picture its mosaic shows, takes no space.
  if (mosaics.isHiddenChild(m.id) || hidden.count(m.id)) {
    r.folded = true;
    return r;
  }
  const auto me = c.read(signedInUserIdProvider);
  // A mosaic's row stands for its members, which follow it (older) in the list: its older
  // neighbour is the one past its oldest member.
  const auto groupIt = mosaics.groups.find(m.id);
  const ChatImageMosaicGroup* group = groupIt == mosaics.groups.end() ? nullptr : &groupIt->second;
  const std::size_t last = group ? i + group->messages.size() - 1 : i;
  const Message& first = group ? *group->messages.front() : m;
  // Day chips and run ends look past hidden messages; whether a run starts (and a sender's name
  // shows) is decided by the older neighbour itself, hidden or not.
  const Message* older = visibleOlderMessage(messages, last, hidden);
  const Message* olderNeighbour = last + 1 < messages.size() ? &messages[last + 1] : nullptr;
  const Message* newer = visibleNewerMessage(messages, i, hidden);
  const bool dayStarts =
      chatMessageStartsDaySection(m.createdAt, older ? std::optional<Timestamp>(older->createdAt) : std::nullopt);
  if (dayStarts) r.dayChip = chatDateChipText(m.createdAt, hungarian_);
  const bool newerStartsDay = newer && chatMessageStartsDaySection(newer->createdAt, m.createdAt);
  BubbleRowInput& in = r.bubble;
  in.message = messages.pointer(i);
  in.isMine = !me.empty() && m.senderId == me;
  in.viewerId = me;
  in.conversationId = conversationId_;
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  in.isE2eConversation = conversation && conversation->e2eEnabled;
  in.carMode = c.read(carReadingModeProvider);
  // A day chip breaks a run of one sender's bubbles as a change of sender does.
  in.startsGroup = dayStarts || !sameBubbleGroup(first, olderNeighbour);
  in.endsGroup = !newer || newerStartsDay || !sameBubbleGroup(*newer, &m);
  const bool isGroupChat = conversation && conversation->type == "group";
  if (isGroupChat && !in.isMine && in.startsGroup) {
    if (auto u = c.read(userByIdProvider(m.senderId))) {
      in.showSenderName = true;
      in.senderName = u->displayName;
    }
  }
  if (m.replyTo) {
    if (auto j = messages.indexOf(m.replyTo->messageId)) in.replyMessage = messages.pointer(*j);
  }
  if (m.replyTo && m.replyTo->senderId) {
    if (*m.replyTo->senderId == me)
      in.replySenderName = hungarian_ ? "Te" : "You";
    else if (auto u = c.read(userByIdProvider(*m.replyTo->senderId)))
      in.replySenderName = u->displayName;
  }
  if (group) in.mosaicMessages = group->messages;
  // Seen once the other side wrote after it.
  in.hasLaterIncoming = in.isMine && newestIncoming_ && *newestIncoming_ < i;
  const std::optional<std::string> highlight = controller_ ? controller_->highlightedId() : std::nullopt;
  in.highlighted = highlight && mosaics.visibleMessageId(*highlight) == m.id;
  // The bubble being read aloud stands out while its setting is on.
  if (shownSpeaking_ && c.read(readAloudSettingsProvider).showSpeakingHighlight &&
      mosaics.visibleMessageId(*shownSpeaking_) == m.id)
    in.highlighted = true;
  const std::optional<std::string> anchor = controller_ ? controller_->dividerAnchorId() : std::nullopt;
  r.divider = anchor && mosaics.visibleMessageId(*anchor) == m.id;
  r.dividerVisible = controller_ && controller_->dividerVisible();
  r.selecting = controller_ && controller_->selection().active();
  r.selected = controller_ && controller_->selection().contains(m.id);
  BubbleMotionInput& motion = r.motion;
  motion.animationsEnabled = c.read(chatBubbleAnimationsEnabledProvider) && !in.carMode;
  motion.animateEnter = controller_ && controller_->shouldAnimateEnter(m);
  // The newest incoming arrival takes the typing indicator's place.
  if (motion.animateEnter && i == 0 && !in.isMine)
    motion.typingSlotHeight = chatIncomingOneLineSlotHeight(in.endsGroup, !in.startsGroup, bubbles_.style.fontSize);
  return r;
}

// With the keyboard up, a tap in the band just above it keeps the keyboard (and the panel state).
void ChatScreen::onListTap(double x, double y) {
  if (!composer_ || !composer_->hasOpenAccessoryPanel()) return;
  const bool keyboardOpen = measureComposerKeyboardHeight(scope_.container().read(keyboardViewInsetProvider), std::nullopt) > 0;
  const auto& view = list_->view();
  if (keepKeyboardOnTap(keyboardOpen, view.get_allocated_width(), view.get_allocated_height(), x, y)) return;
  composer_->dismissAccessoryPanelsOnChatTap();
}

// The desktop's back (Escape): an open composer panel closes first; a shown keyboard is the
// keyboard host's to close; otherwise the page goes.
bool ChatScreen::on_key_press_event(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Escape || (event->state & gtk_accelerator_get_default_mod_mask()) != 0)
    return Gtk::Box::on_key_press_event(event);
  if (composer_ && composer_->handleSystemBack()) return true;
  if (measureComposerKeyboardHeight(scope_.container().read(keyboardViewInsetProvider), std::nullopt) > 0)
    return Gtk::Box::on_key_press_event(event);
  if (embedded_ || closing_) return Gtk::Box::on_key_press_event(event);
  popAppRoute(appNavigator());
  return true;
}

ComposerInputs ChatScreen::composerInputs() const {
  ComposerInputs in;
  in.conversationId = conversationId_;
  in.conversation = scope_.container().read(conversationByIdProvider(conversationId_));
  if (controller_) {
    in.replyTarget = controller_->replyTo();
    in.editTarget = controller_->editing();
  }
  return in;
}

void ChatScreen::onBubbleAction(vantrel::MessageAction action, const Message& message) {
  using B = vantrel::MessageAction;
  switch (action) {
    case B::reply: runMessageAction(MessageAction::reply, message.id); break;
    case B::edit: runMessageAction(MessageAction::edit, message.id); break;
    case B::del: runMessageAction(MessageAction::del, message.id); break;
    case B::forward: runMessageAction(MessageAction::forward, message.id); break;
    case B::retry: runMessageAction(MessageAction::retry, message.id); break;
    case B::select: runMessageAction(MessageAction::select, message.id); break;
    case B::transcribe: runMessageAction(MessageAction::transcribe, message.id); break;
    case B::translate: runMessageAction(MessageAction::translate, message.id); break;
    case B::pin: runMessageAction(MessageAction::pin, message.id); break;
    case B::unpin: runMessageAction(MessageAction::unpin, message.id); break;
    case B::changeSize: tasks_.spawn(changeStickerSize(message)); break;
    case B::addAnimation: tasks_.spawn(changeBubbleEffect(message)); break;
    case B::save: tasks_.spawn(saveMessageMedia(message)); break;
  }
}

void ChatScreen::runMessageAction(MessageAction action, const std::string& messageId) {
  const Message* found = findMessage(messageId);
  if (!found) {
    AppToast::show(this, chatScreenText(ChatScreenText::originalNotFound, hungarian_));
    return;
  }
  const Message m = *found;
  switch (action) {
    case MessageAction::reply: controller_->setReplyTo(m); break;
    case MessageAction::edit: controller_->setEditing(m); break;
    case MessageAction::retry: tasks_.spawn(retry(m)); break;
    case MessageAction::transcribe: tasks_.spawn(transcribe(m)); break;
    case MessageAction::translate: tasks_.spawn(translate(m)); break;
    case MessageAction::select: controller_->selectMessage(m); break;
    case MessageAction::pin: tasks_.spawn(pin(m)); break;
    case MessageAction::unpin: tasks_.spawn(dismissPin()); break;
    case MessageAction::forward: openForwardScreen({m}); break;
    case MessageAction::del: tasks_.spawn(deleteOne(m)); break;
  }
}

void ChatScreen::showReplyPreview(const std::string& messageId) {
  const Message* found = findMessage(messageId);
  // Not loaded: the jump loads older pages until it can reveal the message; no popup.
  if (!found) {
    tasks_.spawn([this, messageId]() -> platform::Task<void> { co_await controller_->scrollToMessage(messageId); });
    return;
  }
  tasks_.spawn([this, message = *found]() -> platform::Task<void> {
    auto shown = showChatReplyPreview(this, scope_.container(), message, bubbles_.images, hungarian_);
    const bool go = co_await std::move(shown);
    if (go) co_await controller_->scrollToMessage(message.id);
  });
}

// A picture or video opens the gallery over the chat's loaded media at that message; a file opens
// in its viewer.
void ChatScreen::openMessageMedia(const Message& m) {
  if (!m.media) return;
  auto& c = scope_.container();
  const auto me = c.read(signedInUserIdProvider);
  if (m.type == "image" || m.type == "video") {
    auto items = chatGalleryItems(list_->state().messages, c.read(hiddenMessagesProvider(conversationId_)), me);
    if (const auto at = galleryIndexOf(items, m.id)) {
      tasks_.spawn([this, items = std::move(items), at = *at]() mutable -> platform::Task<void> {
        auto open = openChatMediaGalleryFromTile(std::move(items), at, conversationId_);
        const auto pick = co_await std::move(open);
        if (pick) onGalleryPick(*pick);
      });
    } else if (m.type == "video") {
      openVideoPlayer(*m.media, m.id).detach();
    } else {
      openImageViewer(*m.media).detach();
    }
    return;
  }
  if (m.type != "file") return;
  // Only my own sends have a local copy; a peer's URL is never a path.
  std::optional<std::string> local;
  if (!me.empty() && m.senderId == me) local = SentMediaLocalRegistry::instance().lookup(m.media->url, m.id);
  openMediaFile(this, *m.media, m.id, std::move(local)).detach();
}

void ChatScreen::onGalleryPick(const SharedMediaPopResult& pick) {
  if (pick.reply) tasks_.spawn(controller_->handleSharedMediaAction(pick.messageId));
  else runMessageAction(MessageAction::forward, pick.messageId);
}

void ChatScreen::openMediaGrid() {
  // A reply chosen in the grid (or in the gallery opened from it) comes back as its result.
  tasks_.spawn([this]() -> platform::Task<void> {
    auto open = openChatMediaGrid(conversationId_);
    const auto pick = co_await std::move(open);
    if (pick) co_await controller_->handleSharedMediaAction(pick->messageId);
  });
}

void ChatScreen::openSearch() {
  // The search page answers with the tapped message, which the list then jumps to.
  auto run = [this]() -> platform::Task<void> {
    auto pushed = pushAppPage(appNavigator(), AppPage{std::string(ChatSearchScreen::kPageType), conversationId_});
    const std::any result = co_await std::move(pushed);
    if (const auto* m = std::any_cast<Message>(&result)) co_await controller_->openSearchResult(*m, std::nullopt);
  };
  tasks_.spawn(run);
}

// ---- reading aloud ------------------------------------------------------------------------

ReadAloudSwitches ChatScreen::readAloudSwitches() const {
  auto& c = scope_.container();
  const ReadAloudPrefs& aloud = c.read(readAloudSettingsProvider);
  ReadAloudSwitches s;
  s.carMode = c.read(carReadingModeProvider);
  s.carTtsEnabled = c.read(carReadingPrefsProvider).tts;
  s.enabled = aloud.enabled;
  s.autoEnabled = aloud.autoEnabled;
  s.othersOnly = aloud.opponentOnly;
  return s;
}

// The bubbles take a double tap as "read from here" only while reading on tap is in force.
void ChatScreen::updateReadAloudTap() {
  if (readAloudAutoActive(readAloudSwitches())) {
    if (!bubbles_.callbacks.onReadAloudTap) bubbles_.callbacks.onReadAloudTap = [this](const Message& m) { readAloudFrom(m); };
  } else {
    bubbles_.callbacks.onReadAloudTap = nullptr;
  }
}

void ChatScreen::readAloudFrom(const Message& m) {
  const auto conversation = scope_.container().read(conversationByIdProvider(conversationId_));
  controller_->onReadAloudTap(m, conversation && conversation->isGroup());
}

std::string ChatScreen::senderDisplayName(const std::string& userId) const {
  auto& c = scope_.container();
  if (const auto nick = c.read(contactNicknameProvider(userId)); nick && !nick->empty()) return *nick;
  if (const auto u = c.read(userByIdProvider(userId))) return u->displayName;
  return {};
}

platform::Task<void> ChatScreen::speakMessages(std::vector<Message> messages, bool group, bool replace) {
  auto& c = scope_.container();
  const std::string me = c.read(signedInUserIdProvider);
  if (closing_ || me.empty()) co_return;
  const ReadAloudPrefs aloud = c.read(readAloudSettingsProvider);
  ReadAloudBatch batch;
  batch.me = me;
  batch.isGroup = group;
  batch.appLanguage = hungarian_ ? "hu" : "en";
  batch.mode = readAloudLanguageModeFromStorage(aloud.languageMode);
  batch.introduceSender = aloud.introduceSender;
  batch.opponentOnly = aloud.opponentOnly;
  batch.slangNormalize = aloud.slangNormalize;
  std::map<std::string, std::string> names;
  for (const auto& m : messages) names.emplace(m.senderId, senderDisplayName(m.senderId));
  batch.senderName = [names](const std::string& id) {
    const auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
  };
  batch.labels = readAloudCarSpeechLabels(batch.appLanguage, batch.mode, hungarian_);
  batch.introLabels = readAloudIntroLabels(batch.mode, hungarian_);
  auto& service = platform::state::notifierOf(c, readAloudServiceProvider);
  if (!replace) batch.lastSpokenSenderId = service.lastSpokenSenderId();
  batch.messages = std::move(messages);
  auto items = buildReadAloudSpeechItems(batch);
  if (items.empty()) co_return;
  auto reading = replace ? service.replaceQueue(std::move(items)) : service.appendSequential(std::move(items));
  co_await platform::guarded(life_, std::move(reading));
}

void ChatScreen::toggleReadAloudAuto() {
  auto& c = scope_.container();
  auto& service = platform::state::notifierOf(c, readAloudServiceProvider);
  auto warmOrStop = [&](bool on) {
    if (on) service.warmUp().detach();
    else service.stop();
  };
  if (c.read(carReadingModeProvider)) {
    const bool on = !c.read(carReadingPrefsProvider).tts;
    warmOrStop(on);
    platform::state::notifierOf(c, carReadingPrefsProvider).setTtsEnabled(on);
  } else {
    const bool on = !c.read(readAloudSettingsProvider).autoEnabled;
    warmOrStop(on);
    platform::state::notifierOf(c, readAloudSettingsProvider).setAutoEnabled(on);
  }
}

void ChatScreen::toggleCarReading() {
  auto& c = scope_.container();
  auto& service = platform::state::notifierOf(c, readAloudServiceProvider);
  auto& car = platform::state::notifierOf(c, carReadingPrefsProvider);
  const bool on = !c.read(carReadingModeProvider);
  if (on) {
    car.setManualOff(false);
    service.warmUp().detach();
  } else {
    service.stop();
    car.setManualOff(true);
  }
  car.setMode(on);
}

void ChatScreen::stopReadAloud() { platform::state::notifierOf(scope_.container(), readAloudServiceProvider).stop(); }

void ChatScreen::onSpeakingMessage(const std::optional<std::string>& id) {
  if (closing_) return;
  std::vector<std::string> rebind;
  const ChatImageMosaicPlan& mosaics = list_->mosaicPlan();
  if (shownSpeaking_) rebind.push_back(mosaics.visibleMessageId(*shownSpeaking_));
  if (id) rebind.push_back(mosaics.visibleMessageId(*id));
  const bool changedTo = id && id != shownSpeaking_;
  shownSpeaking_ = id;
  if (!rebind.empty()) list_->refresh(rebind);
  if (changedTo && scope_.container().read(readAloudSettingsProvider).showSpeakingHighlight)
    tasks_.spawn(controller_->ensureSpeakingMessageVisible(*id));
}

void ChatScreen::playNudgeWave(const std::string& conversationId) {
  // Each row of the chat moves by its own place in the list (the newest first), not the area.
  for (auto* s : openScreens())
    if (s->conversationId_ == conversationId && !s->closing_) {
      NudgeWavePlayer::instance().playWave(conversationId);
      return;
    }
}

bool ChatScreen::nudgeWaveRunning() const { return NudgeWavePlayer::instance().playing(conversationId_); }

// The settings of the moment, and the active photo's local file (downloaded on demand).
void ChatScreen::updateWallpaper() {
  auto& c = scope_.container();
  const auto& me = c.read(conversationMeStateProvider(conversationId_));
  const ConversationMeState* state = me.valueOrNull();
  ChatWallpaperSettings next;
  if (state) {
    next.activeId = resolveChatWallpaperId(*state);
    next.playlist = resolveChatWallpaperPlaylist(*state);
    next.shuffle = resolveChatWallpaperShuffle(*state);
    next.rotateSeconds = resolveChatWallpaperRotateSeconds(*state);
    wallpaper_.setLook(resolveChatWallpaperOpacity(*state), resolveChatWallpaperDimTint(*state), 0);
  }
  wallSettings_ = next;
  if (next.activeId != wallLocalFor_) {
    wallLocalFor_ = next.activeId;
    wallLocalPath_.reset();
    if (next.activeId) {
      const int request = ++wallpaperRequest_;
      tasks_.spawn([this, id = *next.activeId, request]() -> platform::Task<void> {
        auto ensure = ensureLocalWallpaperPath(scope_.container().read(apiClientInputProvider), id);
        const auto path = co_await platform::guarded(life_, std::move(ensure));
        if (request != wallpaperRequest_ || closing_) co_return;  // a newer setting won
        wallLocalPath_ = path;
        applyWallpaperFrame();
      });
    }
  }
  applyWallpaperFrame();
}

void ChatScreen::applyWallpaperFrame() {
  if (closing_ || !rotation_) return;
  ChatWallpaperSettings s = wallSettings_;
  s.localPath = wallLocalFor_ == s.activeId ? wallLocalPath_ : std::nullopt;
  const auto frame = rotation_->frame(s);
  auto screen = Gdk::Screen::get_default();
  const int decode = screen ? std::max(screen->get_width(), screen->get_height()) * get_scale_factor() : 1920;
  wallpaper_.setPhoto(frame.file, decode, frame.key);
  // Panels over the chat turn translucent for a photo, also while a playlist's first one loads.
  wallFrame_.setPhotoShowing(s.activeId && (s.localPath || s.playlist.size() >= 2));
  wallFrame_.queue_draw();
}

// The page route this chat lies on: another page pushed over it pauses the playlist.
void ChatScreen::followRoute() {
  const AppRoute* found = nullptr;
  for (const auto& r : appNavigator().routes())
    if (r->widget && (r->widget == this || is_ancestor(*r->widget))) found = r.get();
  if (!found || found == route_) return;
  if (routeSub_) appRouteObserver().unsubscribe(routeSub_);
  route_ = found;
  routeSub_ = appRouteObserver().subscribe(found, [this](bool covered) {
    if (!closing_ && rotation_) rotation_->setRouteVisible(!covered);
  });
}

// The theme of this chat, keyed by the partner: the first other member, none in a group.
void ChatScreen::updateSeasonal() {
  if (closing_) return;
  auto& c = scope_.container();
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  const auto me = c.read(signedInUserIdProvider);
  std::optional<std::string> partner;
  if (conversation && conversation->type != "group")
    for (const auto& id : conversation->members)
      if (id != me) {
        partner = id;
        break;
      }
  if (seasonalPartner_ && *seasonalPartner_ == partner) return;
  seasonalPartner_ = partner;
  seasonalSub_ = c.listen(
      chatSeasonalThemeProvider(partner),
      [this](const auto*, const std::optional<SeasonalThemeSelection>& selection) { seasonal_.setSelection(selection); });
  seasonal_.setSelection(c.read(chatSeasonalThemeProvider(partner)));
}

void ChatScreen::updateQuickOffer() {
  if (closing_ || !offerCard_) return;
  const auto& offer = scope_.container().read(mediaQuickOfferProvider);
  if (offer) offerCard_->setOffer(*offer);
  offerCard_->set_visible(offer.has_value());
  onChrome(controller_->scrollChrome());
}

// 4 from the right, 4 from the bottom (56 over the deploy card), moved by the card's drag.
bool ChatScreen::placeQuickOffer(Gtk::Widget* child, Gdk::Rectangle& at) {
  if (!offerCard_ || child != offerCard_.get()) return false;
  int minW = 0, natW = 0, minH = 0, natH = 0;
  child->get_preferred_width(minW, natW);
  child->get_preferred_height(minH, natH);
  offerBottom_ = scope_.container().read(deployWarningProvider).active ? 56 : 4;
  const int w = area_.get_allocated_width(), h = area_.get_allocated_height();
  at.set_x(w - 4 - natW + static_cast<int>(std::lround(offerCard_->offset())));
  at.set_y(h - offerBottom_ - natH);
  at.set_width(natW);
  at.set_height(natH);
  return true;
}

// Send dismisses the offer and the file goes out as an image message through the composer.
void ChatScreen::sendQuickOffer() {
  const auto offer = offerCard_->offer();
  if (!offer || !composer_) return;
  tasks_.spawn(platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider).dismiss(*offer));
  composer_->sendMediaFile(offer->path, "image", offer->displayName);
}

// The picture opens in the media preview; sending from there dismisses the offer.
void ChatScreen::editQuickOffer() {
  const auto offer = offerCard_->offer();
  if (!offer || !composer_) return;
  auto& notifier = platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider);
  if (!offer->hasLocalFile()) {
    notifier.hideMissingFile(*offer);
    return;
  }
  tasks_.spawn([this, offer = *offer]() -> platform::Task<void> {
    auto open = composer_->openMediaPreview(offer.displayName, false, offer.path);
    const bool sent = co_await platform::guarded(life_, std::move(open));
    if (sent) co_await platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider).dismiss(offer);
  });
}

void ChatScreen::dropFiles(const std::string& uriList) {
  if (composer_) composer_->handleUriListDrop(uriList);
}

void ChatScreen::updateAssistantBanner() {
  if (closing_ || !assistantBanner_) return;
  auto& c = scope_.container();
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  const auto me = c.read(signedInUserIdProvider);
  bool bot = false;
  if (conversation)
    for (const auto& id : conversation->members)
      if (id != me)
        if (const auto u = c.read(userByIdProvider(id)); u && u->isBot) bot = true;
  if (peekBadge_) peekBadge_->setAllowed(bot);
  const auto& activities = c.read(orlaineServerActivityProvider);
  const auto it = activities.find(conversationId_);
  const bool active = bot && it != activities.end();
  assistantBanner_->update(orlaineActivityTitle(active ? std::optional(it->second.title) : std::nullopt, hungarian_),
                           active ? it->second.detail : std::nullopt, active);
}

bool ChatScreen::petTrackingAvailable() const {
  auto& c = scope_.container();
  return c.read(kittenDangerPanelProvider) && c.read(kittenTrackingProvider).trackingAvailable();
}

void ChatScreen::updateCarElements() {
  if (closing_ || !carReplies_) return;
  auto& c = scope_.container();
  const CarReadingPrefs& car = c.read(carReadingPrefsProvider);
  carReplies_->setReplies(car.quickReplies, car.quickReplySize);
  carReplies_->setWanted(c.read(carReadingModeProvider) && voicePull_.phase() == VoiceSheetPhase::closed);
}

platform::Task<void> ChatScreen::sendQuickReply(std::string text) {
  // Only a composer on screen sends.
  if (closing_ || !composer_ || !composer_->get_mapped()) co_return;
  co_await composer_->sendPresetText(std::move(text));
}

void ChatScreen::updateBannerStack() {
  if (closing_ || !dangerPanel_ || !liveBanner_ || !controller_) return;
  auto& c = scope_.container();
  const KittenTrackingState& pets = c.read(kittenTrackingProvider);
  const bool enabled = petTrackingAvailable();
  const auto now = nowTimestamp();
  std::vector<ChatPetStatus> statuses;
  for (const auto& p : pets.pets)
    statuses.push_back({p.id, enabled && kittenPetOutsideSafeZone(p, pets.geofences, pets.mapPositionPrefs(), now)});
  const std::string me = c.read(signedInUserIdProvider);
  // Only the chunks whose summaries hold a live share are looked at: a publish does not pass
  // over the whole chat.
  std::vector<Message> live;
  const MessageList& messages = list_->state().messages;
  for (std::size_t c = 0; c < messages.chunkCount(); ++c) {
    if (!messages.summary(c).holdsLiveLocation) continue;
    for (const auto& m : messages.chunk(c))
      if (m->location && m->location->isLive) live.push_back(*m);
  }
  const auto shares = activeLiveLocationMessages(live, me, now);
  const auto stack =
      chatBannerStackFor(0, enabled, controller_->kittenPawReveal(), statuses, pinnedBanner_.get_visible(), !shares.empty());
  std::vector<TractivePet> shown;
  for (const auto& id : stack.petsShown)
    for (const auto& p : pets.pets)
      if (p.id == id) shown.push_back(p);
  dangerPanel_->update(stack.dangerPanelVisible, shown, pets.geofences, pets.mapPositionPrefs());
  if (stack.pinnedBannerTop) pinnedBanner_.set_margin_top(static_cast<int>(*stack.pinnedBannerTop));
  liveBanner_->set_margin_top(static_cast<int>(stack.liveLocationBannerTop.value_or(0)));
  liveBanner_->update(shares, me, [this](const std::string& id) { return senderDisplayName(id); });
}

}  // namespace vantrel
