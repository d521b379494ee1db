#pragma once
// The conversation page: header (or the selection bar), the banners under it, the message list
// with its scroll chrome (scroll-down button and count, jump-to-unread chip, floating date
// label) over the wallpaper, and the composer. Its state and rules are ChatScreenController's;
// this class draws them and hands user actions back. Its parts: ChatScreenHeader,
// ChatScreenBanners, ChatScreenBackdrop and ChatMessageActions; the page's own member functions
// are grouped by what they serve in chat_screen*.cpp (see the folder's README).
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "application/core/chat/screen/chat_header.h"
#include "application/core/chat/screen/chat_screen_controller.h"
#include "application/core/chat/screen/pending_shared_media_actions.h"
#include "application/core/chat/search/chat_search.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_page.h"
#include "application/screens/chat/chat_deploy_warning_bubble.h"
#include "application/screens/chat/chat_effect_layer.h"
#include "application/screens/chat/chat_keyring_notice.h"
#include "application/screens/chat/chat_header_glyphs.h"
#include "application/screens/chat/chat_message_actions.h"
#include "application/screens/chat/chat_message_list.h"
#include "application/screens/chat/chat_screen_backdrop.h"
#include "application/screens/chat/chat_screen_banners.h"
#include "application/screens/chat/chat_screen_header.h"
#include "application/screens/e2e/e2e_identity_change_notice.h"
#include "application/screens/e2e/e2e_key_mismatch_warning.h"
#include "application/screens/e2e/e2e_lock_inline_badge.h"
#include "application/core/appearance/chat_wallpaper_rotation.h"
#include "application/core/appearance/seasonal_calendar.h"
#include "application/core/media/media_quick_offer.h"
#include "application/widgets/appearance/chat_wallpaper_background.h"
#include "application/widgets/appearance/seasonal_decor_overlay.h"
#include "application/widgets/media/media_quick_offer_overlay.h"
#include "application/widgets/assistant/orlaine_location_peek_badge.h"
#include "application/widgets/assistant/orlaine_server_activity_banner.h"
#include "application/widgets/car_mode/car_altitude_bubble.h"
#include "application/widgets/car_mode/car_presence_subtitle.h"
#include "application/widgets/car_mode/car_quick_replies_bar.h"
#include "application/widgets/kit/chat_wallpaper_chrome.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/link_preview/link_preview_card_store.h"
#include "application/widgets/pets/kitten_danger_panel.h"
#include "application/widgets/pets/live_location_pinned_banner.h"
#include "application/widgets/composer/composer_view.h"
#include "application/widgets/upload/chat_background_upload_badge.h"
#include "application/widgets/voice/voice_record_sheet.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class LiveLocationMiniMapOverlay;

class AvatarView;

class ChatScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "ChatScreen";
  // A pushed chat page.
  explicit ChatScreen(const AppPage& page);
  // `embedded`: the desktop home's main panel, which gives `onClose` to clear its selection; the
  // panel's chat never pops a route.
  ChatScreen(std::string conversationId, bool embedded, std::function<void()> onClose = {});
  ~ChatScreen() override;

  const std::string& conversationId() const { return conversationId_; }
  ChatScreenController& controller() { return *controller_; }
  ChatMessageList& list() { return *list_; }
  ComposerView& composer() { return *composer_; }
  // The voice sheet above the composer, made at the first press of the microphone button.
  VoiceRecordSheet* voiceSheet() { return voiceSheet_.get(); }
  VoiceRecordPullController& voicePull() { return voicePull_; }
  // Tests give the sheet their recorder, player and folder.
  static void setVoiceSheetOptionsForTesting(std::function<VoiceRecordSheetOptions()> make);
  // What the list's bubbles share (style, plans, pictures).
  BubbleRowContext& bubbles() { return bubbles_; }

  // The application's lifecycle, by state name ("resumed", "paused", ...), for every open chat.
  static void notifyLifecycle(const std::string& state);

  // What the page shows (tests read these as a user would).
  std::string headerTitle() const { return header_.title(); }
  // The lock after the title, shown while the conversation is end-to-end encrypted.
  const E2eLockInlineBadge& headerLockBadge() const { return header_.lockBadge(); }
  const OrlaineLocationPeekBadge& headerPeekBadge() const { return header_.peekBadge(); }
  std::string headerSubtitle() const { return header_.subtitle(); }
  // The rotating subtitle of a partner who drives.
  const CarPresenceSubtitle& carSubtitle() const { return header_.carSubtitle(); }
  // The header's actions as shown, left to right, and their buttons.
  std::vector<ChatHeaderAction> headerActions() const { return header_.actions(); }
  Gtk::Button& stopReadingButton() { return header_.stopReadingButton(); }
  Gtk::Button& readAloudButton() { return header_.readAloudButton(); }
  Gtk::Button& carReadingButton() { return header_.carReadingButton(); }
  Gtk::Button& kittenPawButton() { return header_.kittenPawButton(); }
  bool readAloudIconActive() const { return header_.readAloudIconActive(); }
  bool carIconFilled() const { return header_.carIconFilled(); }
  // The header's read-aloud and car buttons, and the stop button.
  void toggleReadAloudAuto();
  void toggleCarReading();
  void stopReadAloud();
  // A tap reading from this message (what a bubble's double tap does while reading is on).
  void readAloudFrom(const Message& m);
  // The title block (picture and titles): a tap opens the contact's or the group's details.
  Gtk::Button& headerTitleButton() { return header_.titleButton(); }
  // The header's back arrow (leaves a pushed chat, closes the home's panel; none in a panel
  // without a close).
  bool headerBackShown() const { return header_.backShown(); }
  Gtk::Button& headerBackButton() { return header_.backButton(); }
  bool embedded() const { return embedded_; }
  // A nudge received for the open chat: a wave runs up through its rows for 2.02 s.
  static void playNudgeWave(const std::string& conversationId);
  bool nudgeWaveRunning() const;
  // What a long press on the title does: the nudge sheet, then the nudge.
  void nudge();
  bool selectionBarShown() const { return header_.selectionShown(); }
  std::string selectionTitle() const { return header_.selectionTitle(); }
  Gtk::Button& selectionDeleteButton() { return header_.selectionDeleteButton(); }
  Gtk::Button& selectionForwardButton() { return header_.selectionForwardButton(); }
  E2eIdentityChangeNotice& identityChangeNotice() { return *identityNotice_; }
  ChatKeyringNotice& keyringNotice() { return *keyringNotice_; }
  bool pinnedBannerShown() const { return banners_->pinnedBanner().get_visible(); }
  // The stack under the header: pet danger panel, pinned banner, live-location banner.
  KittenDangerPanel& dangerPanel() { return banners_->dangerPanel(); }
  LiveLocationPinnedBanner& liveLocationBanner() { return banners_->liveBanner(); }
  LiveLocationMiniMapOverlay& miniMap() { return *miniMap_; }
  // Car mode's quick replies above the composer and the altitude bubble over the messages.
  CarQuickRepliesBar& carQuickReplies() { return *carReplies_; }
  CarAltitudeBubble& altitudeBubble() { return *altitudeBubble_; }
  int pinnedBannerTop() const { return banners_->pinnedBanner().get_margin_top(); }
  int liveLocationBannerTop() const { return banners_->liveBanner().get_margin_top(); }
  std::string pinnedBannerText() const { return banners_->pinnedText(); }
  Gtk::Button& pinnedDismissButton() { return banners_->pinnedDismissButton(); }
  // Opens the pinned message's sheet (what a tap on the banner does).
  void openPinnedSheet();
  bool scrollDownShown() const { return scrollDownWrap_.get_visible(); }
  std::string scrollDownBadge() const { return scrollBadge_.get_visible() ? std::string(scrollBadge_.get_text()) : std::string(); }
  Gtk::Button& scrollDownButton() { return scrollDown_; }
  ChatDeployWarningBubble& deployWarning() { return deployWarning_; }
  // The conversation's photo wallpaper behind the message area (its local file, or "").
  std::string wallpaperPath() const { return wallpaper().hasPhoto() ? wallpaper().photoPath() : std::string(); }
  // The wallpaper layer and, for a playlist, its rotation (which photo, the timer).
  const ChatWallpaperBackground& wallpaper() const { return backdrop_.wallpaper(); }
  const ChatWallpaperRotation& wallpaperRotation() const { return backdrop_.rotation(); }
  bool wallpaperActive() const { return backdrop_.photoShowing(); }
  // Where the wallpaper's top edge lies, in the page's coordinates.
  int wallpaperTop() const;
  // The seasonal layer over the whole page (its selection is the chat's theme).
  SeasonalDecorOverlay& seasonalDecor() { return backdrop_.seasonalDecor(); }
  // The media quick offer's card, shown while an offer is present.
  MediaQuickOfferOverlay& quickOfferCard() { return *offerCard_; }
  bool quickOfferShown() const { return offerCard_->get_visible(); }
  int quickOfferBottom() const { return offerBottom_; }
  // Shown in chats with a bot member while the assistant works on the server for this chat.
  OrlaineServerActivityBanner& assistantBanner() { return banners_->assistantBanner(); }
  // Files dropped on the conversation (a text/uri-list); the composer sends them in the expanded
  // layout while online.
  void dropFiles(const std::string& uriList);
  ChatEffectLayer& confettiLayer() { return confetti_; }
  ChatEffectLayer& heartsLayer() { return hearts_; }
  bool floatingDateShown() const { return floatingDate_.get_visible(); }
  std::string floatingDateText() const { return floatingDate_.get_text(); }
  std::string bodyPage() const { return body_.get_visible_child_name(); }  // "loader", "empty", "list"
  // Opens the search page; the message it answers with is jumped to.
  void openSearch();
  // Opens the shared-media grid; a reply picked there starts the reply here.
  void openMediaGrid();
  Gtk::Button& mediaGridButton() { return header_.mediaGridButton(); }
  void openMessageMedia(const Message& m);
  void onGalleryPick(const SharedMediaPopResult& pick);
  // The message menu's actions, as its items call them.
  enum class MessageAction { reply, edit, del, forward, retry, select, transcribe, translate, pin, unpin };
  void runMessageAction(MessageAction action, const std::string& messageId);
  // A tap on a reply quote: the quoted message's popup, or the jump when it is not loaded.
  void showReplyPreview(const std::string& messageId);

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  // chat_screen.cpp: the page, its state and its lifecycle.
  void build();
  ChatScreenHeaderActions headerCallbacks();
  void bindState();
  void applyBubblePreferences();
  // Edge to edge the wallpaper starts at the header's top and the header turns translucent over
  // it; below the header it starts at the header's bottom edge.
  void applyWallpaperFit();
  bool paintWallpaper(const Cairo::RefPtr<Cairo::Context>& cr);
  void onChatState(const ChatState& state);
  void flushPendingList();
  void onKeyboardHostBound(bool bound);
  // `sinceShown`: the change set is taken afresh from the list's state (states were skipped).
  void showChatState(const ChatState& state, bool sinceShown = false);
  void updateTyping();
  void updateBody();
  void updateHeader();
  void openHeaderDetails();
  void updatePinnedBanner();
  void updateBannerStack();
  void updateAssistantBanner();
  void updateReadAloudTap();
  platform::Task<void> speakMessages(std::vector<Message> messages, bool group, bool replace);
  void syncRestoreConversation(std::optional<std::string> conversationId);
  void refreshChatMediaOffers();
  // The back of a pushed chat: pops its route. The close of the home's panel: its onClose.
  void leaveChat();
  void closePanel();
  void onLifecycle(const std::string& state);
  // chat_screen_list_host.cpp: the message area, its chrome, the rows and their rebinds.
  void buildMessageArea();
  void onListTap(double x, double y);
  void onControllerChanged();
  void onChrome(const ScrollChromeState& chrome);
  void onSpeakingMessage(const std::optional<std::string>& id);
  ChatRowModel modelFor(const MessageList& messages, std::size_t i) const;
  const Message* findMessage(const std::string& id) const;
  // chat_screen_actions.cpp: the bubbles' menu.
  void onBubbleAction(vantrel::MessageAction action, const Message& message);
  // chat_screen_composer.cpp: what stands around the composer.
  void buildComposer();
  ComposerInputs composerInputs() const;
  void openVoiceSheet();
  void updateCarElements();
  platform::Task<void> sendQuickReply(std::string text);
  void updateQuickOffer();
  void sendQuickOffer();
  void editQuickOffer();
  bool placeQuickOffer(Gtk::Widget* child, Gdk::Rectangle& at);
  bool onWindowKey(GdkEventKey* event);

  std::string conversationId_;
  // The hidden message ids as a set for the row models: built on first use after each change.
  mutable std::optional<std::unordered_set<std::string>> hiddenIds_;
  bool embedded_ = false;
  std::function<void()> onClose_;
  bool hungarian_ = false;
  platform::state::WatchScope scope_;
  BubbleRowContext bubbles_;  // shared by the list's bubbles; outlives the list
  sigc::connection emojiPacks_;  // plans made before the packs loaded miss their tokens
  sigc::connection windowKeys_;  // "?" reaches the window when no widget takes it
  std::unique_ptr<LinkPreviewCardStore> previewCards_;  // the rows' link cards; outlives the list
  std::unique_ptr<ChatMessageList> list_;
  std::unique_ptr<ChatScreenController> controller_;
  ChatMessageActions actions_;
  ComposerView* composer_ = nullptr;
  std::string composerReplyId_, composerEditId_;
  VoiceRecordPullController voicePull_;
  std::unique_ptr<VoiceRecordSheet> voiceSheet_;

  // Header or selection bar, and the banners under it.
  ChatScreenHeader header_;
  std::unique_ptr<ChatScreenBanners> banners_;
  std::unique_ptr<LiveLocationMiniMapOverlay> miniMap_;
  // This device's key against the account's, and refused sender keys of this conversation.
  std::unique_ptr<E2eKeyMismatchBanner> keyBanner_;
  std::unique_ptr<E2eIdentityChangeNotice> identityNotice_;
  std::unique_ptr<ChatKeyringNotice> keyringNotice_;

  // Message area, over the wallpaper that its frame paints first.
  ChatScreenBackdrop backdrop_;
  Gtk::Overlay area_;  // the message area over every page of body_
  std::unique_ptr<MediaQuickOfferOverlay> offerCard_;
  int offerBottom_ = 4;
  Gtk::Stack body_;
  Gtk::Spinner loader_;
  Gtk::Box empty_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Overlay overlay_;
  // Taps on the message list (a press and release within the drag threshold).
  Glib::RefPtr<Gtk::GestureDrag> listTap_;
  bool listTapMoved_ = false;
  Gtk::Label floatingDate_;
  Gtk::Button jumpUnread_;
  Gtk::Overlay scrollDownWrap_;
  Gtk::Button scrollDown_;
  Gtk::Label scrollBadge_;
  ChatDeployWarningBubble deployWarning_{hungarian_};
  ChatEffectLayer confetti_{ParticleSettings::party()};
  ChatEffectLayer hearts_{ParticleSettings::heart()};
  // Over the message area, which begins under the header: its top inset is 0.
  std::unique_ptr<ChatBackgroundUploadBadge> uploadBadge_;
  std::unique_ptr<CarAltitudeBubble> altitudeBubble_;
  std::unique_ptr<CarQuickRepliesBar> carReplies_;

  std::optional<std::string> shownHighlight_, shownDivider_;
  bool shownDividerVisible_ = false;
  std::set<std::string> shownSelection_;
  std::optional<std::string> shownSpeaking_;
  bool typing_ = false;
  // The list's coalescing while the in-app keyboard is bound.
  static constexpr auto kListCoalesce = std::chrono::milliseconds(90);
  bool listShown_ = false;
  std::optional<ChatState> pendingList_;
  platform::Timer listCoalesce_;
  std::optional<std::size_t> newestIncoming_;  // list position of the newest incoming message
  bool closing_ = false;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
