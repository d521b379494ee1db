#pragma once
// The one mini map of the application: an active live share kept in view in a strip across the
// top while the user reads its chat. Opened and closed from the live-location banner; its height
// (a share of the window) survives restarts under "live_location_mini_map_height_fraction",
// which share it shows does not.
#include <optional>
#include <string>

#include "application/models/chat/location_info.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kLiveMiniMapHeightFractionKey = "live_location_mini_map_height_fraction";

struct LiveLocationMiniMapState {
  bool open = false;
  std::optional<std::string> conversationId;
  std::optional<std::string> messageId;
  std::optional<LocationInfo> locationSnapshot;  // the message's location when it was opened
  double heightFraction = 0.28;
  // Whether it is open on this message of this conversation.
  bool shows(const std::string& conversation, const std::string& message) const {
    return open && conversationId == conversation && messageId == message;
  }
};

class LiveLocationMiniMapNotifier : public platform::state::Notifier<LiveLocationMiniMapState> {
 public:
  // Closed at first; the stored height follows right after (a failed read keeps 0.28).
  LiveLocationMiniMapState build() override;
  void open(const std::string& conversationId, const LocationInfo& location, const std::string& messageId);
  // Nothing when closed.
  void close();
  // Clamped; written only when it changed.
  void setHeightFraction(double fraction);
};

extern const platform::state::NotifierProvider<LiveLocationMiniMapNotifier> liveLocationMiniMapProvider;

// What the mini map does on a build, in this order: closed or without its share: nothing; its
// chat is not the one on screen: nothing, staying open; its message gone from the chat or no
// longer a running share: nothing, and it closes itself; else it shows.
enum class LiveMiniMapShow { nothing, closeItself, panel };
LiveMiniMapShow liveMiniMapShow(const LiveLocationMiniMapState& state, const std::optional<std::string>& chatOnScreen,
                                bool messageIsRunningShare);

}  // namespace vantrel
