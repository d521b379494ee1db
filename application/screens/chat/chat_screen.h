#pragma once
// The conversation page: header (or the selection bar), the pinned banner, the message list
// with its scroll chrome (scroll-down button and count, jump-to-unread chip, floating date
// label), and the input row. Its state and rules are ChatScreenController's;
// this class draws them and hands user actions back.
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
#include "application/screens/chat/chat_header_glyphs.h"
#include "application/screens/chat/chat_message_list.h"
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
  explicit ChatScreen(const AppPage& page);
  ChatScreen(std::string conversationId, bool embedded);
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
  std::string headerTitle() const { return title_.get_text(); }
  // The lock after the title, shown while the conversation is end-to-end encrypted.
  const E2eLockInlineBadge& headerLockBadge() const { return *lockBadge_; }
  const OrlaineLocationPeekBadge& headerPeekBadge() const { return *peekBadge_; }
  std::string headerSubtitle() const { return carSubtitle_.get_visible() ? carSubtitle_.get_text() : subtitle_.get_text(); }
  // The rotating subtitle of a partner who drives.
  const CarPresenceSubtitle& carSubtitle() const { return carSubtitle_; }
  // The header's actions as shown, left to right, and their buttons.
  std::vector<ChatHeaderAction> headerActions() const { return shownActions_; }
  Gtk::Button& stopReadingButton() { return stopReading_; }
  Gtk::Button& readAloudButton() { return readAloud_; }
  Gtk::Button& carReadingButton() { return carReading_; }
  Gtk::Button& kittenPawButton() { return kittenPaw_; }
  bool readAloudIconActive() const { return readAloudGlyph_.active(); }
  bool carIconFilled() const { return carGlyph_.active(); }
  // The header's read-aloud and car buttons, and the stop button.
  void toggleReadAloudAuto();
  void toggleCarReading();
  void stopReadAloud();
  // A tap reading from this message (what a bubble's double tap does while reading is on).
  void readAloudFrom(const Message& m);
  // The title block (picture and titles): a tap opens the contact's or the group's details.
  Gtk::Button& headerTitleButton() { return titleTap_; }
  // A nudge received for the open chat: a wave runs up through its rows for 2.02 s.
  static void playNudgeWave(const std::string& conversationId);
  bool nudgeWaveRunning() const;
  // What a long press on the title does: the nudge sheet, then the nudge.
  void nudge();
  bool selectionBarShown() const { return headerStack_.get_visible_child_name() == "selection"; }
  std::string selectionTitle() const { return selectionTitle_.get_text(); }
  Gtk::Button& selectionDeleteButton() { return selectionDelete_; }
  Gtk::Button& selectionForwardButton() { return selectionForward_; }
  E2eKeyMismatchBanner& keyMismatchBanner() { return *keyBanner_; }
  bool pinnedBannerShown() const { return pinnedBanner_.get_visible(); }
  // The stack under the header: pet danger panel, pinned banner, live-location banner.
  KittenDangerPanel& dangerPanel() { return *dangerPanel_; }
  LiveLocationPinnedBanner& liveLocationBanner() { return *liveBanner_; }
  LiveLocationMiniMapOverlay& miniMap() { return *miniMap_; }
  // Car mode's quick replies above the composer and the altitude bubble over the messages.
  CarQuickRepliesBar& carQuickReplies() { return *carReplies_; }
  CarAltitudeBubble& altitudeBubble() { return *altitudeBubble_; }
  int pinnedBannerTop() const { return pinnedBanner_.get_margin_top(); }
  int liveLocationBannerTop() const { return liveBanner_->get_margin_top(); }
  std::string pinnedBannerText() const { return pinnedText_.get_text(); }
  Gtk::Button& pinnedDismissButton() { return pinnedDismiss_; }
  // Opens the pinned message's sheet (what a tap on the banner does).
  void openPinnedSheet();
  bool scrollDownShown() const { return scrollDownWrap_.get_visible(); }
  std::string scrollDownBadge() const { return scrollBadge_.get_visible() ? std::string(scrollBadge_.get_text()) : std::string(); }
  Gtk::Button& scrollDownButton() { return scrollDown_; }
  bool jumpToUnreadShown() const { return jumpUnread_.get_visible(); }
  std::string jumpToUnreadText() const { return jumpUnread_.get_label(); }
  ChatDeployWarningBubble& deployWarning() { return deployWarning_; }
  // The conversation's photo wallpaper behind the message area (its local file, or "").
  std::string wallpaperPath() const { return wallpaper_.hasPhoto() ? wallpaper_.photoPath() : std::string(); }
  // The wallpaper layer and, for a playlist, its rotation (which photo, the timer).
  const ChatWallpaperBackground& wallpaper() const { return wallpaper_; }
  const ChatWallpaperRotation& wallpaperRotation() const { return *rotation_; }
  bool wallpaperActive() const { return wallFrame_.photoShowing(); }
  // The seasonal layer over the whole page (its selection is the chat's theme).
  SeasonalDecorOverlay& seasonalDecor() { return seasonal_; }
  // The media quick offer's card, shown while an offer is present.
  MediaQuickOfferOverlay& quickOfferCard() { return *offerCard_; }
  bool quickOfferShown() const { return offerCard_->get_visible(); }
  int quickOfferBottom() const { return offerBottom_; }
  // Shown in chats with a bot member while the assistant works on the server for this chat.
  OrlaineServerActivityBanner& assistantBanner() { return *assistantBanner_; }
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
  Gtk::Button& mediaGridButton() { return mediaGridButton_; }
  void openMessageMedia(const Message& m);
  void onGalleryPick(const SharedMediaPopResult& pick);
  // The message menu's actions, as its items call them.
  enum class MessageAction { reply, edit, del, forward, retry, select, transcribe, translate, pin, unpin };
  void runMessageAction(MessageAction action, const std::string& messageId);
  // A tap on a reply quote: the quoted message's popup, or the jump when it is not loaded.
  void showReplyPreview(const std::string& messageId);

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void build();
  void onListTap(double x, double y);
  void bindState();
  void onChatState(const ChatState& state);
  void onControllerChanged();
  void onChrome(const ScrollChromeState& chrome);
  void updateHeader();
  void updateReadAloudTap();
  void onSpeakingMessage(const std::optional<std::string>& id);
  platform::Task<void> speakMessages(std::vector<Message> messages, bool group, bool replace);
  std::string senderDisplayName(const std::string& userId) const;
  ReadAloudSwitches readAloudSwitches() const;
  bool petTrackingAvailable() const;
  void openHeaderDetails();
  void updatePinnedBanner();
  void updateBannerStack();
  void updateAssistantBanner();
  void updateWallpaper();
  void applyWallpaperFrame();
  void followRoute();
  void updateSeasonal();
  void updateQuickOffer();
  void sendQuickOffer();
  void editQuickOffer();
  bool placeQuickOffer(Gtk::Widget* child, Gdk::Rectangle& at);
  void updateTyping();
  void updateBody();
  void onBubbleAction(vantrel::MessageAction action, const Message& message);
  ComposerInputs composerInputs() const;
  void updateCarElements();
  platform::Task<void> sendQuickReply(std::string text);
  ChatRowModel modelFor(const MessageList& messages, std::size_t i) const;
  const Message* findMessage(const std::string& id) const;
  platform::Task<void> pin(Message message);
  platform::Task<void> dismissPin();
  platform::Task<void> deleteOne(Message message);
  platform::Task<void> retry(Message message);
  platform::Task<void> changeStickerSize(Message message);
  platform::Task<void> changeBubbleEffect(Message message);
  platform::Task<void> saveMessageMedia(Message message);
  platform::Task<void> transcribe(Message message);
  platform::Task<void> translate(Message message);
  void openVoiceSheet();
  void syncRestoreConversation(std::optional<std::string> conversationId);
  void onLifecycle(const std::string& state);
  bool hungarian() const { return hungarian_; }

  std::string conversationId_;
  // The hidden message ids as a set for the row models: built on first use after each change.
  mutable std::optional<std::unordered_set<std::string>> hiddenIds_;
  bool embedded_ = false;
  bool hungarian_ = false;
  platform::state::WatchScope scope_;
  BubbleRowContext bubbles_;  // shared by the list's bubbles; outlives the list
  sigc::connection emojiPacks_;  // plans made before the packs loaded miss their tokens
  std::unique_ptr<LinkPreviewCardStore> previewCards_;  // the rows' link cards; outlives the list
  std::unique_ptr<ChatMessageList> list_;
  std::unique_ptr<ChatScreenController> controller_;
  ComposerView* composer_ = nullptr;
  std::string composerReplyId_, composerEditId_;
  VoiceRecordPullController voicePull_;
  std::unique_ptr<VoiceRecordSheet> voiceSheet_;

  // Header and selection bar.
  Gtk::Stack headerStack_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button back_;
  Gtk::Button titleTap_;
  Glib::RefPtr<Gtk::GestureLongPress> titleLongPress_;
  // Taps on the message list (a press and release within the drag threshold).
  Glib::RefPtr<Gtk::GestureDrag> listTap_;
  bool listTapMoved_ = false;
  bool titleLongPressed_ = false;
  Gtk::Box titleBlock_{Gtk::ORIENTATION_HORIZONTAL, 10};
  AvatarView* headerAvatar_ = nullptr;
  Gtk::Box titles_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label title_, subtitle_;
  E2eLockInlineBadge* lockBadge_ = nullptr;
  OrlaineLocationPeekBadge* peekBadge_ = nullptr;
  CarPresenceSubtitle carSubtitle_;
  Gtk::Button searchButton_, linksButton_, mediaGridButton_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Button stopReading_, readAloud_, carReading_, kittenPaw_;
  ChatHeaderGlyph readAloudGlyph_{ChatHeaderGlyph::Kind::readAloud};
  ChatHeaderGlyph carGlyph_{ChatHeaderGlyph::Kind::car};
  ChatHeaderGlyph pawGlyph_{ChatHeaderGlyph::Kind::paw};
  std::vector<ChatHeaderAction> shownActions_;
  std::optional<std::string> shownSpeaking_;
  Gtk::Box selectionBar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button selectionCancel_;
  Gtk::Label selectionTitle_;
  Gtk::Button selectionForward_, selectionDelete_;

  // Search panel.

  // Pinned banner.
  Gtk::EventBox pinnedBanner_;
  Gtk::Box pinnedRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label pinnedLabel_, pinnedText_;
  Gtk::Button pinnedDismiss_;
  std::unique_ptr<OrlaineServerActivityBanner> assistantBanner_;
  std::unique_ptr<KittenDangerPanel> dangerPanel_;
  std::unique_ptr<LiveLocationPinnedBanner> liveBanner_;
  std::unique_ptr<LiveLocationMiniMapOverlay> miniMap_;
  // This device's key against the account's, and refused sender keys of this conversation.
  std::unique_ptr<E2eKeyMismatchBanner> keyBanner_;

  // Message area, over the wallpaper that its frame paints first.
  ChatWallpaperChrome wallFrame_;
  ChatWallpaperBackground wallpaper_;
  int wallpaperRequest_ = 0;
  std::unique_ptr<ChatWallpaperRotation> rotation_;
  ChatWallpaperSettings wallSettings_;
  // The active photo's local file, for the id it was looked up for.
  std::optional<std::string> wallLocalFor_, wallLocalPath_;
  // The page route the chat lies on; another page over it stops the rotation.
  const AppRoute* route_ = nullptr;
  std::uint64_t routeSub_ = 0;
  Gtk::Overlay area_;  // the message area over every page of body_
  SeasonalDecorOverlay seasonal_;
  std::optional<std::optional<std::string>> seasonalPartner_;
  platform::Subscription seasonalSub_;
  std::unique_ptr<MediaQuickOfferOverlay> offerCard_;
  int offerBottom_ = 4;
  Gtk::Stack body_;
  Gtk::Spinner loader_;
  Gtk::Box empty_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Overlay overlay_;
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
  bool typing_ = false;
  std::optional<std::size_t> newestIncoming_;  // list position of the newest incoming message
  bool closing_ = false;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
