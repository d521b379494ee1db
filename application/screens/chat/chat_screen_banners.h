#pragma once
// The banners over the top of the chat page's message area. Each of the stack is placed by its
// own top from `chatBannerStackFor`: the pet danger panel, the pinned message and the
// live-location shares; apart from them the assistant's server-activity banner. The page puts
// the widgets into its overlay and says when to refresh them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "application/core/chat/message_list.h"
#include "application/widgets/assistant/orlaine_server_activity_banner.h"
#include "application/widgets/pets/kitten_danger_panel.h"
#include "application/widgets/pets/live_location_pinned_banner.h"
#include "application/widgets/shell/app_dialog.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class BubbleImageStore;

// Whether the pets' panel and paw are offered (tracking on and available).
bool chatPetTrackingAvailable(platform::state::ProviderContainer& container);
// What the chat calls a sender: the contact's nickname, else the display name, else "".
std::string chatSenderDisplayName(platform::state::ProviderContainer& container, const std::string& userId);

struct ChatScreenBannerActions {
  std::function<void()> openPinned;  // a tap on the pinned banner
  std::function<void()> dismissPin;  // its close button
  std::function<void(const std::string&)> jumpToMessage;  // a long press on a live share
  std::function<void()> expired;     // a shown live share's time ran out
};

// The pinned message's sheet: Cancel, Dismiss ("dismiss") and Jump to ("jump").
struct ChatPinnedSheet {
  AppDialogSpec spec;
  std::string messageId;
};

class ChatScreenBanners {
 public:
  ChatScreenBanners(platform::state::ProviderContainer& container, std::string conversationId, bool hungarian,
                    ChatScreenBannerActions actions, std::shared_ptr<BubbleImageStore> images);

  Gtk::EventBox& pinnedBanner() { return pinned_; }
  const Gtk::EventBox& pinnedBanner() const { return pinned_; }
  std::string pinnedText() const { return pinnedText_.get_text(); }
  Gtk::Button& pinnedDismissButton() { return pinnedDismiss_; }
  KittenDangerPanel& dangerPanel() { return *danger_; }
  LiveLocationPinnedBanner& liveBanner() { return *live_; }
  const LiveLocationPinnedBanner& liveBanner() const { return *live_; }
  OrlaineServerActivityBanner& assistantBanner() { return *assistant_; }

  // The pinned banner from the conversation; yields the pinned message's id, if any.
  std::optional<std::string> refreshPinned();
  // The assistant's banner; yields whether the chat has a bot member.
  bool refreshAssistant();
  // The stack's tops, the pets shown and the live shares among `messages`.
  void refreshStack(const MessageList& messages, bool pawReveal);
  // The sheet for the pinned message, while one is pinned.
  std::optional<ChatPinnedSheet> pinnedSheet() const;

 private:
  void buildPinned();

  platform::state::ProviderContainer& container_;
  std::string conversationId_;
  bool hungarian_ = false;
  ChatScreenBannerActions on_;

  Gtk::EventBox pinned_;
  Gtk::Box pinnedRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label pinnedLabel_, pinnedText_;
  Gtk::Button pinnedDismiss_;
  std::unique_ptr<OrlaineServerActivityBanner> assistant_;
  std::unique_ptr<KittenDangerPanel> danger_;
  std::unique_ptr<LiveLocationPinnedBanner> live_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
