#pragma once
// Read-only server figures: app statistics (once), the assistant's statistics and the server
// status (polled every 2 s while watched), and the sticker packs (snapshot fallback offline).
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/common/record_vector.h"
#include "application/models/media/sticker_pack.h"
#include "platform/async/cancellation.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class ApiClient;

// Emits each answer of GET `path`, 2 s after the previous emission; a failure after the first
// value re-emits the last value, a failure before it ends the polling in the error state.
class PollerNotifier : public platform::state::AsyncNotifier<nlohmann::json> {
 public:
  static constexpr std::chrono::milliseconds kPeriod{2000};
  explicit PollerNotifier(std::string path) : path_(std::move(path)) {}
  platform::Task<nlohmann::json> build() override;

 private:
  platform::Task<void> loop(std::shared_ptr<ApiClient> api, nlohmann::json last, platform::CancellationToken stop);
  std::string path_;
  std::shared_ptr<platform::CancellationSource> stop_;
};

extern const platform::state::FutureProvider<nlohmann::json> appStatsProvider;
extern const platform::state::AsyncNotifierProvider<PollerNotifier> orlaineStatsProvider;
extern const platform::state::AsyncNotifierProvider<PollerNotifier> serverStatusProvider;
extern const platform::state::FutureProvider<RecordVector<StickerPack>> stickerPacksProvider;

}  // namespace vantrel
