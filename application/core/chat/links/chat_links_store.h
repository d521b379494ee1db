#pragma once
// The shared links of one conversation, kept for the process: seeded from the conversation's
// snapshot, a scan of the stored messages and the server's latest page, then kept current from
// the chat controller's list and the hidden-message set.
#include <set>
#include <string>
#include <vector>

#include "application/core/chat/links/chat_links.h"
#include "application/core/chat/message_list.h"
#include "platform/async/guarded.h"
#include "platform/state/providers.h"

namespace vantrel {

std::string chatLinksCacheKey(const std::string& conversationId);

class ChatSharedLinksNotifier : public platform::state::AsyncNotifier<std::vector<ChatSharedLink>> {
 public:
  static constexpr int kScanPages = 15;
  static constexpr int kScanPageRows = 200;
  static constexpr int kRecentApiLimit = 80;

  explicit ChatSharedLinksNotifier(std::string conversationId) : conversationId_(std::move(conversationId)) {}
  platform::Task<std::vector<ChatSharedLink>> build() override;

  // Starts the first load when it has not started; returns at once.
  void warm() {}
  // Whether the first load still runs (the screen shows its loader over an empty list).
  bool loadRunning() const { return loadRunning_; }

 private:
  platform::Task<std::vector<ChatSharedLink>> loadDiskCache();
  platform::Task<std::vector<ChatSharedLink>> scanLocalDb(std::set<std::string> hidden,
                                                          std::vector<ChatSharedLink> running);
  platform::Task<std::vector<ChatSharedLink>> refreshRecentApi(std::set<std::string> hidden,
                                                               std::vector<ChatSharedLink> running);
  platform::Task<void> saveDiskCache(std::vector<ChatSharedLink> links);
  void mergeFromMessages(const MessageList& messages);
  void applyHidden(const std::set<std::string>& hidden);
  std::vector<ChatSharedLink> current() const;
  void publish(std::vector<ChatSharedLink> links);

  std::string conversationId_;
  bool loadRunning_ = false;
  platform::TaskScope tasks_;  // snapshot saves started by merges
};

extern const platform::state::AsyncNotifierProviderFamily<ChatSharedLinksNotifier, std::string> chatSharedLinksProvider;

}  // namespace vantrel
