#pragma once
// The storage screen's clean-up actions: what each asks, what it runs and what it says after.
#include <functional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

enum class StorageAction {
  clearAllCaches,
  clearMapTiles,
  clearTempFiles,
  clearUpdates,
  compactDatabase,
  clearWallpapers,
  emptyChats,
  fullReset
};

struct StorageActionTexts {
  bool ask = true;  // compaction runs without a question
  std::string title, message, confirm, success;
  bool destructive = false;
  bool safe = false;
  bool wipe = false;  // drops the local database: unsent work is counted and asked about first
};

StorageActionTexts storageActionTexts(StorageAction a, bool hungarian);
std::function<platform::Task<void>()> storageActionOperation(StorageAction a);

}  // namespace vantrel
