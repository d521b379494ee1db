#include "application/core/appearance/seasonal_theme.h"

#include <chrono>
#include <ctime>

#include "application/core/appearance/appearance_feature.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/pets/kitten_tracking.h"
#include "platform/async/clock.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

bool SeasonalTouchesNotifier::build() { return preloadedSeasonalTouchesEnabled(); }

void SeasonalTouchesNotifier::setEnabled(bool on) {
  setState(on);
  platform::prefs::Preferences::instance().setBool("seasonal_touches_v1", on);
}

std::optional<std::string> SeasonalSnoozeNotifier::build() { return preloadedSeasonalSnoozeEventKey(); }

void SeasonalSnoozeNotifier::snoozeUntilNextEvent(const SeasonalThemeSelection& selection) {
  const std::string key = seasonalEventKey(selection);
  setState(key);
  platform::prefs::Preferences::instance().setString("seasonal_snooze_event_v1", key);
}

std::optional<SeasonalPreviewOverride> SeasonalPreviewNotifier::build() {
  ref().onDispose([this] { timer_.cancel(); });
  return std::nullopt;
}

void SeasonalPreviewNotifier::preview(SeasonalThemeId id) {
  timer_.cancel();
  setState(SeasonalPreviewOverride{id, platform::clock().wallNow() + std::chrono::seconds(60)});
  timer_ = platform::Timer::once(std::chrono::seconds(60), [this] { clear(); });
}

void SeasonalPreviewNotifier::clear() {
  timer_.cancel();
  setState(std::nullopt);
}

std::chrono::milliseconds timeUntilNextLocalMidnight(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_mday += 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;  // the next day's own offset
  const auto next = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
  return left.count() > 0 ? left : std::chrono::milliseconds(1);
}

LocalDate SeasonalDayNotifier::build() {
  ref().onDispose([this] { timer_.cancel(); });
  arm();
  return localDateOf(platform::clock().wallNow());
}

void SeasonalDayNotifier::arm() {
  timer_.cancel();
  timer_ = platform::Timer::once(timeUntilNextLocalMidnight(platform::clock().wallNow()), [this] {
    setState(localDateOf(platform::clock().wallNow()));
    arm();
  });
}

const platform::state::NotifierProvider<SeasonalDayNotifier> seasonalDayProvider({.name = "seasonalDay"});

const platform::state::NotifierProvider<SeasonalTouchesNotifier> seasonalTouchesEnabledProvider(
    {.name = "seasonalTouchesEnabled"});
const platform::state::NotifierProvider<SeasonalSnoozeNotifier> seasonalSnoozeEventKeyProvider(
    {.name = "seasonalSnoozeEventKey"});
const platform::state::NotifierProvider<SeasonalPreviewNotifier> seasonalPreviewProvider({.name = "seasonalPreview"});

const platform::state::ProviderFamily<std::optional<SeasonalThemeSelection>, std::optional<std::string>>
    chatSeasonalThemeProvider(
        [](platform::state::Ref& ref, const std::optional<std::string>& partnerId) {
          SeasonalInputs in;
          in.preview = ref.watch(seasonalPreviewProvider);
          in.enabled = ref.watch(seasonalTouchesEnabledProvider);
          in.snoozeKey = ref.watch(seasonalSnoozeEventKeyProvider);
          if (const auto& me = ref.watch(signedInUserInputProvider)) {
            in.ownBirthday = me->birthday;
            in.ownName = me->displayName;
          }
          in.petsActive = ref.watch(kittenTrackingProvider).trackingAvailable();
          // No pet-health records are loaded on this device: the cats keep their fixed days.
          if (partnerId) {
            if (const auto& peer = ref.watch(userByIdProvider(*partnerId))) {
              in.peerBirthdayMmDd = peer->birthday;
              in.peerDisplayName = peer->displayName;
            }
          }
          in.today = ref.watch(seasonalDayProvider);
          in.now = platform::clock().wallNow();
          return resolveSeasonalTheme(in);
        },
        {.name = "chatSeasonalTheme", .scope = platform::state::Scope::session});

}  // namespace vantrel
