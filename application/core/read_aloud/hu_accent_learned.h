#pragma once
// Accents learned from the server and the batch restore: before a batch of Hungarian texts is
// spoken the server restores them (and says which word pairs it used, which are kept in
// "hu_accent_learned.db", at most 8000 rows, the oldest pruned); offline, on a failure, or for
// an end-to-end encrypted chat, whose texts never leave the device, the texts are restored here
// with the learned pairs and the chat's own hints.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/core/read_aloud/hu_accent_restore.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class SqliteDatabase;

class HuAccentLearnedCache {
 public:
  static HuAccentLearnedCache& instance();
  // Tests use their own file; empty restores the default (closing the open one).
  static void setPathForTesting(const std::string& path);
  static inline constexpr std::size_t kMaxRows = 8000;

  platform::Task<HuAccentWordMap> loadAll();
  // Only pairs whose folded and accented forms are both non-empty text and differ; a value that
  // is present but not text fails the call.
  platform::Task<void> upsertFromServer(nlohmann::json mappings);
  platform::Task<void> upsertMappings(std::vector<std::pair<std::string, std::string>> pairs);
  // Blocking forms (a worker's).
  HuAccentWordMap loadAllNow();
  void upsertNow(const std::vector<std::pair<std::string, std::string>>& pairs);

 private:
  SqliteDatabase* open();
  std::mutex mutex_;
  std::unique_ptr<SqliteDatabase> db_;
};

struct HuAccentRestoreRequest {
  std::vector<std::string> texts;
  HuAccentWordMap chatHints;
  bool endToEnd = false;  // the chat is end-to-end encrypted: restore on the device only
};

class HuAccentRestoreCoordinator {
 public:
  explicit HuAccentRestoreCoordinator(platform::state::ProviderContainer& container) : container_(container) {}
  // The texts restored, in order and of the same length; unchanged when restoration is off.
  platform::Task<std::vector<std::string>> restoreBatch(HuAccentRestoreRequest request);

 private:
  platform::state::ProviderContainer& container_;
};

}  // namespace vantrel
