/*
 * Builds and refreshes the rows stacked over the chat: pinned message, assistant activity, pet
 * danger panel and live location shares. Each refresh reads the providers afresh and pushes the
 * result into its widgets, and taps go out through the callbacks in on_ or start tasks here.
 * refreshStack decides the vertical offsets and reads whether the pinned row is visible, so
 * refreshPinned has to run before it whenever the pin may have changed.
 */
#include "application/screens/chat/chat_screen_banners.h"

#include <utility>
#include <vector>

#include "application/core/chat/screen/chat_overlay_models.h"
#include "application/core/chat/screen/chat_pins.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/orlaine_server_activity_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_zones.h"
#include "application/core/pets/live_location_banner.h"
#include "application/core/pets/live_location_mini_map.h"
#include "application/core/pets/live_location_service.h"
#include "application/models/common/json_time.h"
#include "application/screens/media_viewer/location_viewer_screen.h"

namespace vantrel {

// Both conditions must hold: the panel is switched on and the tracking state reports itself
// available. With the panel off, the tracking state is not even read.
bool chatPetTrackingAvailable(platform::state::ProviderContainer& container) {
  return container.read(kittenDangerPanelProvider) && container.read(kittenTrackingProvider).trackingAvailable();
}

// Falls back from the contact nickname to the profile's display name and then to an empty string.
// An empty nickname counts as none, and callers must expect the empty result for a user who is not
// loaded.
std::string chatSenderDisplayName(platform::state::ProviderContainer& container, const std::string& userId) {
  if (const auto nick = container.read(contactNicknameProvider(userId)); nick && !nick->empty()) return *nick;
  if (const auto u = container.read(userByIdProvider(userId))) return u->displayName;
  return {};
}

// The callbacks in on_ are optional: each is tested before it is called, so a page may leave out
// those it does not need.
ChatScreenBanners::ChatScreenBanners(platform::state::ProviderContainer& container, std::string conversationId,
                                     bool hungarian, ChatScreenBannerActions actions,
                                     std::shared_ptr<BubbleImageStore> images)
    : container_(container), conversationId_(std::move(conversationId)), hungarian_(hungarian), on_(std::move(actions)) {
  buildPinned();
  assistant_ = std::make_unique<OrlaineServerActivityBanner>();
  // Keeps a show_all() on a parent from revealing a row that has nothing to show; the other rows
  // are set up the same way, and the refresh methods decide what appears.
  assistant_->set_no_show_all(true);
  danger_ = std::make_unique<KittenDangerPanel>(hungarian_);
  danger_->set_no_show_all(true);
  live_ = std::make_unique<LiveLocationPinnedBanner>(
      hungarian_,
      LiveLocationBannerActions{
          .open =
              [this](const Message& m) {
                if (m.location) tasks_.spawn(openLocationViewer(*m.location, conversationId_, m.id));
              },
          .jumpToMessage =
              [this](const std::string& id) {
                if (on_.jumpToMessage) on_.jumpToMessage(id);
              },
          .miniMap =
              [this](const Message& m) {
                auto& mini = platform::state::notifierOf(container_, liveLocationMiniMapProvider);
                // The button works as a toggle. A second press for the message already on the mini
                // map closes it, while a press for another message opens that one.
                if (mini.state().shows(conversationId_, m.id)) mini.close();
                else if (m.location) mini.open(conversationId_, *m.location, m.id);
              },
          .stop =
              [this](const Message& m) {
                // The mini map closes whichever message it was showing, before the request to end
                // the share is started.
                platform::state::notifierOf(container_, liveLocationMiniMapProvider).close();
                // Not waited for: the row goes once the ended message reaches the chat.
                const auto session = m.location ? m.location->sessionId : std::nullopt;
                // A message without its own conversation id is taken to belong to this chat. An
                // empty session id is passed on as no id, so the service has one form of "unknown"
                // to handle.
                tasks_.spawn(stopLiveLocationForMessage(container_,
                                                        m.conversationId.empty() ? conversationId_ : m.conversationId,
                                                        session && !session->empty() ? session : std::nullopt));
              },
          .expired =
              [this] {
                if (on_.expired) on_.expired();
              },
      },
      std::move(images));
  live_->set_no_show_all(true);
}

void ChatScreenBanners::buildPinned() {
  pinned_.get_style_context()->add_class("chat-pinned");
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pinnedLabel_.set_xalign(0);
  pinnedLabel_.get_style_context()->add_class("chat-pinned-label");
  pinnedText_.set_xalign(0);
  pinnedText_.set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(pinnedLabel_, Gtk::PACK_SHRINK);
  texts->pack_start(pinnedText_, Gtk::PACK_SHRINK);
  pinnedRow_.pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  pinnedDismiss_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
  pinnedDismiss_.set_relief(Gtk::RELIEF_NONE);
  pinnedDismiss_.signal_clicked().connect([this] {
    if (on_.dismissPin) on_.dismissPin();
  });
  pinnedRow_.pack_end(pinnedDismiss_, Gtk::PACK_SHRINK);
  pinned_.add(pinnedRow_);
  // Only the primary button opens the pinned message, and returning true ends the event there.
  // Other buttons return false and stay available to further handlers.
  pinned_.signal_button_press_event().connect([this](GdkEventButton* e) {
    if (e->button != 1) return false;
    if (on_.openPinned) on_.openPinned();
    return true;
  });
  pinned_.set_no_show_all(true);
  pinned_.set_valign(Gtk::ALIGN_START);
  pinned_.set_size_request(-1, 56);
  // The outer widget ignores show_all(), so its contents are shown once here. After that,
  // set_visible() on pinned_ alone reveals or hides the complete row.
  pinnedRow_.show_all();
}

// Hides the row when there is no conversation or no banner model for it. The returned id comes
// from the conversation's pin and not from the banner, so it does not depend on the row being
// shown.
std::optional<std::string> ChatScreenBanners::refreshPinned() {
  auto& c = container_;
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  std::optional<PinnedBannerModel> banner;
  if (conversation) {
    std::optional<std::string> sender;
    // The name is filled in only if the pin has a sender and that user is loaded; otherwise the
    // banner is built without one.
    if (const auto& senderId = conversation->pin->senderId)
      if (auto u = c.read(userByIdProvider(*senderId))) sender = u->displayName;
    banner = pinnedBannerFor(*conversation, sender, hungarian_);
  }
  pinned_.set_visible(banner.has_value());
  if (banner) {
    pinnedLabel_.set_text(pinnedMessageTexts(hungarian_).label);
    pinnedText_.set_text(banner->previewLine);
    pinnedDismiss_.set_tooltip_text(pinnedMessageTexts(hungarian_).dismiss);
  }
  return conversation ? conversation->pin->messageId : std::nullopt;
}

// Describes the dialog for the pinned message without opening it, and gives nothing when there is
// no banner to describe. No sender is looked up, and the body uses previewText where the row uses
// previewLine.
std::optional<ChatPinnedSheet> ChatScreenBanners::pinnedSheet() const {
  const auto conversation = container_.read(conversationByIdProvider(conversationId_));
  if (!conversation) return std::nullopt;
  const auto banner = pinnedBannerFor(*conversation, std::nullopt, hungarian_);
  if (!banner) return std::nullopt;
  const auto texts = pinnedMessageTexts(hungarian_);
  ChatPinnedSheet sheet;
  sheet.messageId = banner->messageId;
  sheet.spec.title = texts.label;
  sheet.spec.message = banner->previewText;
  sheet.spec.iconName = "view-pin-symbolic";
  // The buttons only close the dialog with a word: "cancel", "dismiss" or "jump". The code that
  // opens the sheet has to act on that word, so the two must change together.
  sheet.spec.actions = {
      {texts.cancel, [] { closeAppDialog(std::string("cancel")); }, AppDialogActionStyle::cancel, {}},
      {texts.dismiss, [] { closeAppDialog(std::string("dismiss")); }, AppDialogActionStyle::destructive, {}},
      {texts.jumpTo, [] { closeAppDialog(std::string("jump")); }, AppDialogActionStyle::primary, {}},
  };
  return sheet;
}

// Returns whether the chat has a bot among its other members, not whether the bot is busy. With a
// bot and no recorded activity, the banner is updated as inactive and the result is still true.
bool ChatScreenBanners::refreshAssistant() {
  auto& c = container_;
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  const auto me = c.read(signedInUserIdProvider);
  // A member whose user record is not loaded does not count as a bot, so the answer can change
  // once the users arrive.
  bool bot = false;
  if (conversation)
    for (const auto& id : conversation->members)
      if (id != me)
        if (const auto u = c.read(userByIdProvider(id)); u && u->isBot) bot = true;
  const auto& activities = c.read(orlaineServerActivityProvider);
  const auto it = activities.find(conversationId_);
  // The iterator is dereferenced below only when active is true, which guarantees that it is not
  // end().
  const bool active = bot && it != activities.end();
  assistant_->update(orlaineActivityTitle(active ? std::optional(it->second.title) : std::nullopt, hungarian_),
                     active ? it->second.detail : std::nullopt, active);
  return bot;
}

void ChatScreenBanners::refreshStack(const MessageList& messages, bool pawReveal) {
  auto& c = container_;
  const KittenTrackingState& pets = c.read(kittenTrackingProvider);
  const bool enabled = chatPetTrackingAvailable(c);
  // One timestamp serves both the safe zone check and the live share check, so the whole stack is
  // judged at the same moment.
  const auto now = nowTimestamp();
  std::vector<ChatPetStatus> statuses;
  // Each pet gets an entry even with tracking unavailable, but then it is reported as not outside
  // its zone.
  for (const auto& p : pets.pets)
    statuses.push_back({p.id, enabled && kittenPetOutsideSafeZone(p, pets.geofences, pets.mapPositionPrefs(), now)});
  const std::string me = c.read(signedInUserIdProvider);
  // Only the chunks whose summaries hold a live share are looked at: a publish does not pass
  // over the whole chat.
  std::vector<Message> live;
  for (std::size_t k = 0; k < messages.chunkCount(); ++k) {
    // The summary flag has to be true for any chunk with a live share, or that share would not be
    // seen. If 1 chunk of 40 is flagged, only that one is walked.
    if (!messages.summary(k).holdsLiveLocation) continue;
    for (const auto& m : messages.chunk(k))
      if (m->location && m->location->isLive) live.push_back(*m);
  }
  // These are still candidates; the current user and time go in here to settle which shares count
  // as active.
  const auto shares = activeLiveLocationMessages(live, me, now);
  // get_visible() reports the pinned row's own flag, so the layout is right even before the page
  // is on screen.
  const auto stack = chatBannerStackFor(0, enabled, pawReveal, statuses, pinned_.get_visible(), !shares.empty());
  std::vector<TractivePet> shown;
  // The panel receives the pets in the order the stack chose, and an id with no matching pet is
  // left out.
  for (const auto& id : stack.petsShown)
    for (const auto& p : pets.pets)
      if (p.id == id) shown.push_back(p);
  danger_->update(stack.dangerPanelVisible, shown, pets.geofences, pets.mapPositionPrefs());
  // With no top given, the pinned row keeps its last margin, whereas the live row below falls back
  // to 0.
  if (stack.pinnedBannerTop) pinned_.set_margin_top(static_cast<int>(*stack.pinnedBannerTop));
  live_->set_margin_top(static_cast<int>(stack.liveLocationBannerTop.value_or(0)));
  // Names are looked up when the banner asks for them, so a nickname takes precedence here too.
  live_->update(shares, me, [this](const std::string& id) { return chatSenderDisplayName(container_, id); });
}

}  // namespace vantrel
