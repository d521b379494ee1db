#pragma once
// Who is typing in which conversation, from the server's relayed typing notices. Notices expire
// on their own (28 s after a start, 2 s after a stop), so a lost stop never leaves anyone typing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

// The realtime typing notice (the same name as the outbound emit).
inline constexpr std::string_view kTyping = "typing";

using TypingMap = std::map<std::string, std::set<std::string>>;

// The typing state: a view of the notifier's map, which changes in place (a notice costs a map
// step, not a copy of every conversation). Each change publishes a new version; a held state
// shows the current map, not a snapshot. Conversations with nobody typing have no entry.
class TypingState {
 public:
  TypingState() : map_(std::make_shared<const TypingMap>()) {}
  TypingState(std::shared_ptr<const TypingMap> map, std::uint64_t version) : map_(std::move(map)), version_(version) {}

  const TypingMap& map() const { return *map_; }
  bool empty() const { return map_->empty(); }
  std::size_t size() const { return map_->size(); }
  std::size_t count(const std::string& conversationId) const { return map_->count(conversationId); }
  const std::set<std::string>& at(const std::string& conversationId) const { return map_->at(conversationId); }
  TypingMap::const_iterator find(const std::string& conversationId) const { return map_->find(conversationId); }
  TypingMap::const_iterator end() const { return map_->end(); }
  bool operator==(const TypingState& other) const { return map_ == other.map_ && version_ == other.version_; }

 private:
  std::shared_ptr<const TypingMap> map_;
  std::uint64_t version_ = 0;
};

class TypingNotifier : public platform::state::Notifier<TypingState> {
 public:
  static constexpr std::chrono::milliseconds kTypingExpiry{28000};
  static constexpr std::chrono::milliseconds kStopGrace{2000};

  TypingState build() override;
  // Removes the user at once (their message arrived) and cancels the pending expiry.
  void clearUser(const std::string& conversationId, const std::string& userId);
  // One `typing` event payload.
  void onTyping(const nlohmann::json& payload);
  // One `message:new` payload: its sender no longer types there.
  void onMessage(const nlohmann::json& payload);

 private:
  void set(const std::string& conversationId, const std::string& userId, bool typing);
  void startTimer(const std::string& conversationId, const std::string& userId, std::chrono::milliseconds after);

  platform::Subscription sub_;
  platform::Subscription messageSub_;
  std::map<std::string, platform::Timer> timers_;
  std::shared_ptr<TypingMap> map_ = std::make_shared<TypingMap>();
  std::uint64_t version_ = 0;
};

extern const platform::state::NotifierProvider<TypingNotifier> typingProvider;
extern const platform::state::ProviderFamily<std::set<std::string>, std::string> typingForConversationProvider;

}  // namespace vantrel
