#pragma once
// The client's paged view of the account's media bank, kept current by `mediabank:changed`
// (400 ms debounced refresh for anything it cannot apply locally) and reconnects.
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/common/record_vector.h"
#include "application/core/upload/media_upload_job.h"
#include "application/models/media/media_bank_item.h"
#include "platform/async/cancellation.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr std::string_view kMediaBankChanged = "mediabank:changed";

struct MediaBankViewState {
  RecordVector<MediaBankItem> items;
  std::optional<std::string> error;
  bool hasMore = false;
  bool loadingMore = false;
};

// Existing items in order, then the incoming ones whose id is new.
std::vector<MediaBankItem> mergeUniqueMediaBankItems(const std::vector<MediaBankItem>& existing,
                                                     const std::vector<MediaBankItem>& incoming);

class MediaBankNotifier : public platform::state::AsyncNotifier<MediaBankViewState> {
 public:
  static constexpr int kPageSize = 60;
  static constexpr std::chrono::milliseconds kRefreshDebounce{400};

  platform::Task<MediaBankViewState> build() override;
  platform::Task<void> refresh();
  platform::Task<void> loadMore();
  platform::Task<void> deleteItem(std::string id);
  platform::Task<void> deleteMany(std::set<std::string> ids);
  platform::Task<void> deleteAll();
  // Uploads through the media service (prepared, multipart up to 12 MiB, resumable above, with
  // the upload retries); merges the item unless told not to.
  platform::Task<MediaBankItem> uploadFile(std::string path, platform::CancellationToken cancel,
                                           std::optional<std::string> clientUploadId,
                                           std::optional<std::string> fileName, UploadProgressFn onProgress,
                                           std::optional<std::string> uploadKind = std::nullopt,
                                           bool updateList = true);
  // The same without a cancel token, upload id or progress.
  platform::Task<MediaBankItem> uploadFile(std::string path, std::optional<std::string> fileName = std::nullopt,
                                           bool updateList = true);
  void onChanged(const nlohmann::json& payload);

 private:
  // One page: the items that read, and how many the server listed, which tells whether more
  // may follow also when some of them were skipped.
  struct Page {
    RecordVector<MediaBankItem> items;
    std::size_t listed = 0;
  };
  platform::Task<Page> loadPage(std::optional<MediaBankItem> before);
  platform::Task<MediaBankViewState> load();
  MediaBankViewState current() const;
  void mergeAdded(MediaBankItem item);
  void removeLocal(const std::set<std::string>& ids);
  void scheduleRefresh();

  platform::SubscriptionBag subscriptions_;
  platform::Timer refreshTimer_;
  bool busy_ = false;
};

extern const platform::state::AsyncNotifierProvider<MediaBankNotifier> mediaBankProvider;

}  // namespace vantrel
