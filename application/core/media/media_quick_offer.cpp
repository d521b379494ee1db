/*
 * Keeps at most one offered picture as provider state, beside a list of dismissed offer ids that
 * outlives the process in the preferences. An offer's id is built from its path, so a dismissal
 * blocks that path, not the picture's content. Building the notifier loads and prunes the stored
 * rows; a dismissal updates the list, clears a matching offer and writes the rows back through the
 * same parse and encode pair. The screenshot scanner works apart from this and keeps just a user
 * count and a pending flag.
 */
#include "application/core/media/media_quick_offer.h"

#include <glib.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "platform/async/clock.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

constexpr const char* kDismissedKey = "media_quick_offer_dismissed";

// Wall time, because the value is stored and compared again in a later run, where a steady clock's
// reading would mean nothing.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

std::optional<std::int64_t> parseMs(const std::string& s) {
  if (s.empty()) return std::nullopt;
  std::size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  // Digits must fill the rest of the string: stoll alone would read "12ab" as 12 and skip leading
  // spaces.
  for (std::size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  try {
    return std::stoll(s);
  } catch (const std::exception&) {
    // A run of digits too long for 64 bits lands here, and its row is dropped like a malformed
    // one.
    return std::nullopt;
  }
}

// Keeps ids unique. Putting a=1, b=2, a=3 leaves a=3, b=2.
void put(DismissedOffers& map, const std::string& id, std::int64_t ms) {
  for (auto& [k, v] : map)
    if (k == id) {
      v = ms;  // keeps its place
      return;
    }
  map.emplace_back(id, ms);
}

bool gPrepared = false;

// Empty until setDeferHeavyWork is called, which scan() takes as nothing being held back.
std::function<bool()>& deferHeavyWork() {
  static std::function<bool()> f;
  return f;
}

}  // namespace

std::string clipboardImageOfferId(const std::string& path) { return "clip:" + path; }

MediaQuickOffer MediaQuickOffer::clipboardImage(std::string displayName, std::string path) {
  return {clipboardImageOfferId(path), std::move(path), std::move(displayName)};
}

bool MediaQuickOffer::hasLocalFile() const {
  // With the error code, a file system failure reads as "no file" instead of throwing.
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

DismissedOffers parseDismissedOfferRows(const std::vector<std::string>& rows, std::int64_t now) {
  DismissedOffers out;
  for (const auto& row : rows) {
    // The id holds a path, which may itself contain "|": "clip:/a|b.png|5000" must give
    // "clip:/a|b.png" and 5000.
    const auto bar = row.rfind('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 == row.size()) continue;
    const auto ms = parseMs(row.substr(bar + 1));
    // A row exactly 600000 ms old is kept; one of 600001 ms is dropped.
    if (!ms || now - *ms > kDismissedOfferMemoryMs) continue;  // a time in the future stays
    put(out, row.substr(0, bar), *ms);
  }
  return out;
}

std::vector<std::string> encodeDismissedOfferRows(const DismissedOffers& map) {
  std::vector<std::string> rows;
  rows.reserve(map.size());
  for (const auto& [id, ms] : map) rows.push_back(id + "|" + std::to_string(ms));
  return rows;
}

bool mediaQuickOfferShouldFling(double offset) { return std::abs(offset) >= 90; }

std::optional<MediaQuickOffer> MediaQuickOfferNotifier::build() {
  // The preferences are in memory: the stored dismissals are read at once and pruned.
  const auto rows = platform::prefs::Preferences::instance().getStringList(kDismissedKey);
  dismissed_ = parseDismissedOfferRows(rows.value_or(std::vector<std::string>{}), nowMs());
  // Writes the pruned list back, so that expired rows leave the store as well.
  persist();
  return std::nullopt;
}

void MediaQuickOfferNotifier::showClipboardImage(const std::string& displayName, const std::string& path) {
  auto offer = MediaQuickOffer::clipboardImage(displayName, path);
  for (const auto& [id, ms] : dismissed_)
    if (id == offer.id) return;
  if (!offer.hasLocalFile()) return;
  setState(std::move(offer));
}

platform::Task<void> MediaQuickOfferNotifier::dismiss(MediaQuickOffer offer) {
  put(dismissed_, offer.id, nowMs());
  // Compared by id, so dismissing an earlier offer leaves a newer one on show.
  if (state() && state()->id == offer.id) setState(std::nullopt);
  persist();
  co_return;
}

void MediaQuickOfferNotifier::hideMissingFile(const MediaQuickOffer& offer) {
  if (state() && state()->id == offer.id) setState(std::nullopt);
}

// The round trip through the row form applies the same age limit as loading does.
void MediaQuickOfferNotifier::persist() {
  // Entries older than ten minutes drop out at each store.
  dismissed_ = parseDismissedOfferRows(encodeDismissedOfferRows(dismissed_), nowMs());
  platform::prefs::Preferences::instance().setStringList(kDismissedKey, encodeDismissedOfferRows(dismissed_));
}

const platform::state::NotifierProvider<MediaQuickOfferNotifier> mediaQuickOfferProvider({.name = "mediaQuickOffer"});

void MediaQuickOfferCache::prepareOnAppStart() {
  if (gPrepared) return;
  // Set before the work, so a failed wipe is logged and not tried again in this run.
  gPrepared = true;
  try {
    const auto dir = std::filesystem::temp_directory_path() / "media_quick_offer";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  } catch (const std::exception& e) {
    g_debug("MediaQuickOfferCache.prepare failed: %s", e.what());
  }
}

bool MediaQuickOfferCache::preparedForTesting() { return gPrepared; }

bool RecentScreenshotScanner::build() {
  ref().listen(inAppKeyboardHostBoundProvider, [this](const bool* previous, const bool& bound) {
    if (previous && *previous && !bound && pending_) {
      // Cleared before the scan, since scan() sets it again when heavy work is still held back.
      pending_ = false;
      scan();
    }
  });
  ref().onDispose([this] { users_ = 0; });
  return false;
}

void RecentScreenshotScanner::setDeferHeavyWork(std::function<bool()> deferring) { deferHeavyWork() = std::move(deferring); }

void RecentScreenshotScanner::start() {
  ++users_;
  scan();
}

void RecentScreenshotScanner::stop() {
  // A surplus stop leaves the count at zero.
  if (users_ > 0) --users_;
}

void RecentScreenshotScanner::scan() {
  // The function is tested before it is called, because calling an empty std::function throws.
  if ((deferHeavyWork() && deferHeavyWork()()) || ref().read(inAppKeyboardHostBoundProvider)) {
    pending_ = true;
    return;
  }
  // No source of recent screenshots on this platform.
}

const platform::state::NotifierProvider<RecentScreenshotScanner> recentScreenshotScannerProvider(
    {.name = "recentScreenshotScanner"});

}  // namespace vantrel
