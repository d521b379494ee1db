#pragma once
// The picture the chat offers for sending with one tap (a clipboard image on this platform):
// the current offer, the offers dismissed within the last ten minutes (kept in the preferences),
// the start-up wipe of the offer cache folder, and the recent-screenshot scanner, which keeps
// its bookkeeping but finds no screenshots here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

struct MediaQuickOffer {
  std::string id;  // the identity dismissal remembers
  std::string path;
  std::string displayName;
  static MediaQuickOffer clipboardImage(std::string displayName, std::string path);
  // A path is set and a file exists at it.
  bool hasLocalFile() const;
  bool operator==(const MediaQuickOffer&) const = default;
};
std::string clipboardImageOfferId(const std::string& path);  // "clip:<path>"

// Offer id to dismissal time (ms since the epoch), in insertion order.
using DismissedOffers = std::vector<std::pair<std::string, std::int64_t>>;
inline constexpr std::int64_t kDismissedOfferMemoryMs = 600000;
// Rows "<id>|<ms>", split at the last "|"; malformed rows and those older than ten minutes drop.
DismissedOffers parseDismissedOfferRows(const std::vector<std::string>& rows, std::int64_t nowMs);
std::vector<std::string> encodeDismissedOfferRows(const DismissedOffers& map);

// The card flings out at 90 logical pixels of horizontal drag.
bool mediaQuickOfferShouldFling(double offset);
inline constexpr double mediaQuickOfferCloseOffset = -13.2;

class MediaQuickOfferNotifier : public platform::state::Notifier<std::optional<MediaQuickOffer>> {
 public:
  std::optional<MediaQuickOffer> build() override;
  // Shown unless dismissed lately or the file is gone; a newer offer replaces the current one.
  void showClipboardImage(const std::string& displayName, const std::string& path);
  // Remembered for ten minutes; hides the offer when it is the one shown.
  platform::Task<void> dismiss(MediaQuickOffer offer);
  // Hides the offer when it is the one shown, remembering nothing (it may come back).
  void hideMissingFile(const MediaQuickOffer& offer);
  const DismissedOffers& dismissed() const { return dismissed_; }

 private:
  void persist();
  DismissedOffers dismissed_;
};
extern const platform::state::NotifierProvider<MediaQuickOfferNotifier> mediaQuickOfferProvider;

// "media_quick_offer" in the temporary directory, emptied once per process run.
class MediaQuickOfferCache {
 public:
  // The first call wipes and recreates the folder; later calls do nothing.
  static void prepareOnAppStart();
  static bool preparedForTesting();
};

class RecentScreenshotScanner : public platform::state::Notifier<bool> {
 public:
  bool build() override;
  void start();
  void stop();
  // While heavy work is held back or the in-app keyboard is bound it only marks a scan pending;
  // otherwise there is nothing to find here.
  void scan();
  // Whether heavy work is held back (a share being routed); set by the feature that knows.
  static void setDeferHeavyWork(std::function<bool()> deferring);
  int users() const { return users_; }
  bool scanPending() const { return pending_; }

 private:
  int users_ = 0;
  bool pending_ = false;
};
extern const platform::state::NotifierProvider<RecentScreenshotScanner> recentScreenshotScannerProvider;

}  // namespace vantrel
