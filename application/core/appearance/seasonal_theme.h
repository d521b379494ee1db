#pragma once
// The seasonal decoration's state: the "Seasonal touches" switch, the snoozed event, the
// administrators' 60-second preview, and the theme due in a chat (keyed by the partner).
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/core/appearance/seasonal_calendar.h"
#include "application/models/social/app_user.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

class SeasonalTouchesNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override;
  void setEnabled(bool on);
};
extern const platform::state::NotifierProvider<SeasonalTouchesNotifier> seasonalTouchesEnabledProvider;

class SeasonalSnoozeNotifier : public platform::state::Notifier<std::optional<std::string>> {
 public:
  std::optional<std::string> build() override;
  // Hides this event (its key) until another one is snoozed.
  void snoozeUntilNextEvent(const SeasonalThemeSelection& selection);
};
extern const platform::state::NotifierProvider<SeasonalSnoozeNotifier> seasonalSnoozeEventKeyProvider;

class SeasonalPreviewNotifier : public platform::state::Notifier<std::optional<SeasonalPreviewOverride>> {
 public:
  std::optional<SeasonalPreviewOverride> build() override;
  void preview(SeasonalThemeId id);
  void clear();

 private:
  platform::Timer timer_;
};
extern const platform::state::NotifierProvider<SeasonalPreviewNotifier> seasonalPreviewProvider;

// Today's local date, published anew at every local midnight (a one-shot timer re-armed for the
// next one, so a day of 23 or 25 hours ends at its own midnight), so that a theme that is due
// from today shows without waiting for another change.
class SeasonalDayNotifier : public platform::state::Notifier<LocalDate> {
 public:
  LocalDate build() override;

 private:
  void arm();
  platform::Timer timer_;
};
extern const platform::state::NotifierProvider<SeasonalDayNotifier> seasonalDayProvider;
// From `now` to the next local midnight.
std::chrono::milliseconds timeUntilNextLocalMidnight(std::chrono::system_clock::time_point now);

// The theme of a chat: the partner's user id (none for a group) brings the partner's birthday
// and name. Judged on the local date of `seasonalDayProvider`, so it changes at midnight. It
// belongs to the account (it follows the signed-in user, their people and their pets).
extern const platform::state::ProviderFamily<std::optional<SeasonalThemeSelection>, std::optional<std::string>>
    chatSeasonalThemeProvider;

// Another user whose stored birthday (trimmed) is today's month-day: the smallest lower-cased
// display name, on equal names the smallest id; none without one.
std::optional<AppUser> peerWithBirthdayToday(const LocalDate& today, const std::optional<std::string>& myId,
                                             const std::vector<AppUser>& users);

// What the look-and-behaviour settings offer to switch off: the home's theme, or the birthday of
// another user born today.
extern const platform::state::Provider<std::optional<SeasonalThemeSelection>> settingsSeasonalThemeProvider;

}  // namespace vantrel
