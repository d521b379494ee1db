#pragma once
// The state the home's module cards read until their own subsystems provide it: the journal's
// ticket of the moment from the local database, the web-app catalog from the server (the start-up cache when the server cannot be
// reached) and, from these, the update snapshot and the pet tracker, which module cards have something to show.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/home/home_module_cards_rules.h"
#include "application/core/journal/journal_home_ticket.h"
#include "application/core/local_db/journal_rows.h"
#include "platform/async/timer.h"
#include "platform/state/async_value.h"
#include "platform/state/providers.h"

namespace vantrel {

// Counts minutes while watched, so time-bound cards recompute.
class HomeMinuteTickNotifier : public platform::state::Notifier<int> {
 public:
  int build() override;

 private:
  platform::Timer timer_;
};
extern const platform::state::NotifierProvider<HomeMinuteTickNotifier> homeMinuteTickProvider;

// Counts the application's returns to the foreground while signed in, so the home's time-bound
// cards start their minute over and fetch afresh.
class HomeResumeNotifier : public platform::state::Notifier<int> {
 public:
  int build() override { return 0; }
  void resumed() { setState(state() + 1); }
};
extern const platform::state::NotifierProvider<HomeResumeNotifier> homeResumeProvider;

// The journal's items as this device holds them (a reload always republishes: the rows have no
// equality).
struct HomeJournalItems {
  std::vector<JournalItemRow> items;
};
extern const platform::state::FutureProvider<HomeJournalItems> homeJournalItemsProvider;
// The ticket of the moment from the journal view, without the dismissed ones; none while the view
// loads, when it failed or when none qualifies. Recomputed every minute while watched.
extern const platform::state::Provider<std::optional<JournalHomeTicketSelection>> homeTicketProvider;

// What each module card would show now.
extern const platform::state::Provider<HomeModuleCardsInputs> homeModuleCardsInputsProvider;

}  // namespace vantrel
