/*
 * Keeps the last session position in the preferences store, with a copy in memory. The preload
 * fills the copy and the start-up switch; a load reads the store only while nothing is cached, and
 * a save writes the store and then replaces the copy, so later loads see the new position. The
 * route stack isn't cached and is read from the store on each load.
 */
#include "application/core/shell/session_position.h"

#include "application/core/common/text_trim.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

constexpr const char* kOpenLastTab = "open_last_tab_on_start";
constexpr const char* kLastHomeTab = "last_home_tab";
constexpr const char* kLastConversation = "last_conversation_id";
constexpr const char* kLastRouteStack = "last_route_stack";

std::optional<SessionPosition> gCached;
bool gPreloadedSwitch = false;


SessionPosition readStored() {
  auto& prefs = platform::prefs::Preferences::instance();
  return {static_cast<int>(prefs.getInt(kLastHomeTab).value_or(0)), prefs.getString(kLastConversation)};
}

}  // namespace

// An id of blanks alone counts as no conversation, matching the trim done on save.
bool SessionPosition::hasConversation() const { return conversationId && !trimmedText(*conversationId).empty(); }

platform::Task<void> preloadSessionRestoreState() {
  gPreloadedSwitch = platform::prefs::Preferences::instance().getBool(kOpenLastTab).value_or(false);
  gCached = readStored();
  return platform::readyTask();
}

platform::Task<SessionPosition> loadSavedSessionPosition() {
  if (!gCached) gCached = readStored();
  return platform::readyTask(*gCached);
}

platform::Task<std::vector<std::string>> loadSavedRouteStack() {
  auto list = platform::prefs::Preferences::instance().getStringList(kLastRouteStack);
  return platform::readyTask(list.value_or(std::vector<std::string>{}));
}

platform::Task<void> saveSessionPosition(std::optional<std::string> conversationId, int homeTab,
                                         std::vector<std::string> routes) {
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setInt(kLastHomeTab, homeTab);
  std::string id = trimmedText(conversationId.value_or(""));
  // An empty value removes its key, here and for the routes below, so an older conversation or
  // route stack isn't read back later.
  if (!id.empty())
    prefs.setString(kLastConversation, id);
  else
    prefs.remove(kLastConversation);
  if (!routes.empty())
    prefs.setStringList(kLastRouteStack, routes);
  else
    prefs.remove(kLastRouteStack);
  // The copy holds what a fresh read would give: " c7 " is kept as "c7", and a blank id as no
  // value.
  gCached = SessionPosition{homeTab, id.empty() ? std::nullopt : std::optional<std::string>(id)};
  return platform::readyTask();
}

bool preloadedOpenLastTabOnStart() { return gPreloadedSwitch; }
void resetSessionPositionCacheForTesting() {
  gCached.reset();
  gPreloadedSwitch = false;
}

platform::Task<void> OpenLastTabOnStartNotifier::setEnabled(bool enabled) {
  setState(enabled);
  platform::prefs::Preferences::instance().setBool(kOpenLastTab, enabled);
  return platform::readyTask();
}

const platform::state::NotifierProvider<OpenLastTabOnStartNotifier> openLastTabOnStartProvider(
    {.name = "openLastTabOnStartProvider"});
const platform::state::NotifierProvider<SessionPositionSaverNotifier> sessionPositionSaverProvider(
    {.name = "sessionPositionSaverProvider"});

}  // namespace vantrel
