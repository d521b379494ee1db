/*
 * Gathers the live state behind the home's module cards and reduces it to one
 * HomeModuleCardsInputs value. Minute ticks and journal revisions drive the ticket choice; that
 * choice, the update state, the web-app flags, the pet tracker and the module slots then meet in
 * homeModuleCardsInputsProvider. The journal items are a separate load from the local database.
 */
#include "application/core/home/home_module_sources.h"

#include <chrono>
#include <exception>
#include <memory>
#include <utility>

#include <glib.h>

#include "application/core/app_update/app_update_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/home/home_prefs.h"
#include "application/core/home/home_module_slots.h"
#include "application/core/journal/journal_home_ticket_prefs.h"
#include "application/core/journal/journal_notifier.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/local_db/local_db.h"
#include "application/core/pets/kitten_home_classic_layout.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/transport/api_client.h"
#include "application/core/web_apps/web_apps_notifier.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/clock.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

// The pointer is taken by value, so the coroutine frame keeps the database alive across both
// awaits. A null pointer gives an empty list, not an error.
Task<HomeJournalItems> loadJournal(std::shared_ptr<LocalDb> db) {
  if (!db) co_return HomeJournalItems{};
  co_await db->init();
  // Into a local first: GCC 12 frees a co_await result used inside an aggregate initialiser.
  HomeJournalItems out;
  out.items = co_await db->loadJournalItems();
  co_return out;
}

std::int64_t wallNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

}  // namespace

int HomeMinuteTickNotifier::build() {
  // The callback captures `this`, so the timer must not outlive the notifier; the dispose hook
  // below cancels it. Each tick changes the number (0, 1, 2), which is what makes the watchers
  // recompute.
  timer_ = platform::Timer::periodic(std::chrono::minutes(1), [this] { setState(state() + 1); });
  ref().onDispose([this] { timer_.cancel(); });
  return 0;
}

const platform::state::NotifierProvider<HomeMinuteTickNotifier> homeMinuteTickProvider(
    {.autoDispose = true, .name = "homeMinuteTick"});

const platform::state::NotifierProvider<HomeResumeNotifier> homeResumeProvider(
    {.name = "homeResume", .scope = platform::state::Scope::session});

const platform::state::FutureProvider<HomeJournalItems> homeJournalItemsProvider(
    [](platform::state::Ref& ref) {
      ref.watch(journalRevisionProvider);  // loaded again after each change of the journal
      return loadJournal(localDbOf(ref));
    },
    {.name = "homeJournalItems", .scope = platform::state::Scope::session});

const platform::state::Provider<std::optional<JournalHomeTicketSelection>> homeTicketProvider(
    [](platform::state::Ref& ref) -> std::optional<JournalHomeTicketSelection> {
      // The tick's value is not used; watching it repeats the pick against a fresh wallNowMs().
      ref.watch(homeMinuteTickProvider);
      ref.watch(journalRevisionProvider);  // the view changed
      const auto& dismissed = ref.watch(journalHomeDismissedTicketsProvider);
      const auto journal = ref.watch(journalProvider);
      if (!journal) return std::nullopt;
      const auto& state = journal->state();
      // An error rules out a ticket even when a view is still held beside it.
      if (!state.view || !state.error.empty()) return std::nullopt;
      return pickHomeJournalTicket(state.view->items, wallNowMs(), dismissed);
    },
    {.autoDispose = true, .name = "homeTicket", .scope = platform::state::Scope::session});

const platform::state::Provider<HomeModuleCardsInputs> homeModuleCardsInputsProvider(
    [](platform::state::Ref& ref) {
      HomeModuleCardsInputs in;
      in.updateOffered = ref.watch(appUpdateProvider).showHomeUpdateBanner(currentUpdatePlatform());
      in.ticketPicked = ref.watch(homeTicketProvider).has_value();
      in.showWebAppsOnHome = ref.watch(showWebAppsOnHomeProvider);
      // The catalog is watched only while the preference is on. With it off, webAppsPresent stays
      // false, and homeModuleCards leaves the card out for the preference alone.
      if (in.showWebAppsOnHome) {
        in.webAppsPresent = ref.watch(webAppsPresentProvider);
      }
      const auto& tracking = ref.watch(kittenTrackingProvider);
      const auto& slots = ref.watch(homeModuleSlotsProvider);
      in.kitten = kittenHomeCardFor({.trackerSlot = slots.petTracker,
                                     .loaded = tracking.loaded,
                                     .hasPets = !tracking.pets.empty(),
                                     .refreshing = tracking.refreshing});
      // The short circuit leaves the layout provider unwatched while the pet-health slot is off.
      // Turning the slot on still runs this again, because the slots are watched above.
      in.kittenWeight = slots.petHealth && ref.watch(kittenHomeClassicLayoutProvider);
      return in;
    },
    {.autoDispose = true, .name = "homeModuleCardsInputs", .scope = platform::state::Scope::session});

}  // namespace vantrel
