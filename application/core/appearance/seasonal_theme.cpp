/*
 * Gathers what decides the seasonal decoration and runs it through resolveSeasonalTheme. Four
 * notifiers hold the switch, the snoozed event, the preview and the local day;
 * sharedSeasonalInputs watches them together with the signed-in user and the pets, so a change in
 * one of these has both theme providers judged again. The chat provider then adds its partner and
 * the settings provider a user whose birthday is today. Time enters only through two timers that
 * change notifier state: the end of a preview and local midnight.
 */
#include "application/core/appearance/seasonal_theme.h"

#include <chrono>
#include <cctype>
#include <ctime>

#include "application/core/appearance/appearance_feature.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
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

// There is room for one key only, so snoozing a second event replaces the first.
void SeasonalSnoozeNotifier::snoozeUntilNextEvent(const SeasonalThemeSelection& selection) {
  const std::string key = seasonalEventKey(selection);
  setState(key);
  platform::prefs::Preferences::instance().setString("seasonal_snooze_event_v1", key);
}

std::optional<SeasonalPreviewOverride> SeasonalPreviewNotifier::build() {
  // The timer's callback holds `this`, so it must not outlive the notifier.
  ref().onDispose([this] { timer_.cancel(); });
  return std::nullopt;
}

void SeasonalPreviewNotifier::preview(SeasonalThemeId id) {
  // An earlier preview's timer would otherwise end this one too soon: with previews started at 0 s
  // and 40 s, the first timer would clear the second at 60 s instead of 100 s.
  timer_.cancel();
  // The end is kept twice: `until` lets the rules judge the preview by the clock, while the timer
  // changes the state, without which nobody watching would look again.
  setState(SeasonalPreviewOverride{id, platform::clock().wallNow() + std::chrono::seconds(60)});
  timer_ = platform::Timer::once(std::chrono::seconds(60), [this] { clear(); });
}

void SeasonalPreviewNotifier::clear() {
  timer_.cancel();
  setState(std::nullopt);
}

// Relies on mktime to normalise a day past the month's end: 31 January becomes 32 January, which
// is 1 February. At 23:30 on an ordinary 31 January the result is 1,800,000 ms.
std::chrono::milliseconds timeUntilNextLocalMidnight(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_mday += 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;  // the next day's own offset
  const auto next = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
  // Less than a millisecond left is cut to 0 by the cast; the result stays positive for the timer.
  return left.count() > 0 ? left : std::chrono::milliseconds(1);
}

LocalDate SeasonalDayNotifier::build() {
  ref().onDispose([this] { timer_.cancel(); });
  // Armed before the date is read. If midnight falls between the two, the timer only publishes the
  // same new date again; the other way round, yesterday's date would stand for a whole day.
  arm();
  return localDateOf(platform::clock().wallNow());
}

void SeasonalDayNotifier::arm() {
  timer_.cancel();
  timer_ = platform::Timer::once(timeUntilNextLocalMidnight(platform::clock().wallNow()), [this] {
    // The date is read from the clock, not counted up, so a timer that fires a little early
    // publishes the old date again and arm() waits for the rest, and a late one lands on the right
    // day.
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

namespace {

// What every selection watches: the preview, the switch, the snooze, the signed-in user, the
// pets and the day.
SeasonalInputs sharedSeasonalInputs(platform::state::Ref& ref) {
  SeasonalInputs in;
  in.preview = ref.watch(seasonalPreviewProvider);
  in.enabled = ref.watch(seasonalTouchesEnabledProvider);
  in.snoozeKey = ref.watch(seasonalSnoozeEventKeyProvider);
  if (const auto& me = ref.watch(signedInUserInputProvider)) {
    in.ownBirthday = me->birthday;
    in.ownName = me->displayName;
  }
  in.petsActive = ref.watch(kittenTrackingProvider).trackingAvailable();
  // The pet-health records once loaded; without them the cats keep their fixed days.
  if (const auto* kittens = ref.watch(vetraneKittensListProvider).valueOrNull()) {
    // Made even when the list has no entries, so that "loaded, but no records" stays distinct from
    // "not loaded".
    in.pets.emplace();
    for (const auto& k : *kittens) in.pets->emplace_back(k.birthDate, k.name);
  }
  in.today = ref.watch(seasonalDayProvider);
  // Read, not watched: passing time alone does not bring a new judgement.
  in.now = platform::clock().wallNow();
  return in;
}

std::string lowered(std::string s) {
  // The cast matters: std::tolower is undefined for the negative values a plain char can have for
  // non-ASCII bytes.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // For blank text substr would throw on npos as its start. Otherwise " 08-15\n" gives b = 1 and
  // last = 5, hence 5 characters.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

// One pass that keeps the best match so far, so the order of `users` does not decide the result. A
// birthday has to equal the month-day as a whole: "1990-08-15" does not match "08-15".
std::optional<AppUser> peerWithBirthdayToday(const LocalDate& today, const std::optional<std::string>& myId,
                                             const std::vector<AppUser>& users) {
  const std::string mmDd = mmDdOf(today);
  const AppUser* best = nullptr;
  for (const auto& u : users) {
    if (myId && u.id == *myId) continue;
    if (!u.birthday || trimmed(*u.birthday).empty() || trimmed(*u.birthday) != mmDd) continue;
    if (!best) {
      best = &u;
      continue;
    }
    const auto a = lowered(u.displayName), b = lowered(best->displayName);
    if (a < b || (a == b && u.id < best->id)) best = &u;
  }
  return best ? std::optional<AppUser>(*best) : std::nullopt;
}

const platform::state::ProviderFamily<std::optional<SeasonalThemeSelection>, std::optional<std::string>>
    chatSeasonalThemeProvider(
        [](platform::state::Ref& ref, const std::optional<std::string>& partnerId) {
          SeasonalInputs in = sharedSeasonalInputs(ref);
          if (partnerId) {
            // For a partner who is not found the peer fields stay unset, and the theme is judged
            // as for a group.
            if (const auto& peer = ref.watch(userByIdProvider(*partnerId))) {
              in.peerBirthdayMmDd = peer->birthday;
              in.peerDisplayName = peer->displayName;
            }
          }
          return resolveSeasonalTheme(in);
        },
        {.name = "chatSeasonalTheme", .scope = platform::state::Scope::session});

const platform::state::Provider<std::optional<SeasonalThemeSelection>> settingsSeasonalThemeProvider(
    [](platform::state::Ref& ref) {
      SeasonalInputs in = sharedSeasonalInputs(ref);
      const auto& me = ref.watch(signedInUserInputProvider);
      std::vector<AppUser> users;
      if (const auto* list = ref.watch(usersProvider).valueOrNull()) users.assign(list->begin(), list->end());
      // Uses the same `today` as the theme itself, so peer and theme cannot fall on different
      // days. Until the users are loaded the list is empty and there is no peer.
      if (const auto peer = peerWithBirthdayToday(in.today, me ? std::optional<std::string>(me->id) : std::nullopt, users)) {
        // The birthday can be dereferenced: peerWithBirthdayToday passes over users without one.
        in.peerBirthdayMmDd = trimmed(*peer->birthday);
        in.peerDisplayName = peer->displayName;
      }
      return resolveSeasonalTheme(in);
    },
    {.name = "settingsSeasonalTheme", .scope = platform::state::Scope::session});

}  // namespace vantrel
