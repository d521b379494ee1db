#pragma once
// Where the user left the application (home tab, open conversation, settings pages), kept so the
// next start can come back to it when "open last tab on start" is on.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

struct SessionPosition {
  int homeTab = 0;
  std::optional<std::string> conversationId;
  bool hasConversation() const;
  bool operator==(const SessionPosition&) const = default;
};

platform::Task<void> preloadSessionRestoreState();
platform::Task<SessionPosition> loadSavedSessionPosition();
platform::Task<std::vector<std::string>> loadSavedRouteStack();
platform::Task<void> saveSessionPosition(std::optional<std::string> conversationId, int homeTab,
                                         std::vector<std::string> routes);
bool preloadedOpenLastTabOnStart();
// Forgets the in-memory cache (tests).
void resetSessionPositionCacheForTesting();

class OpenLastTabOnStartNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return preloadedOpenLastTabOnStart(); }
  platform::Task<void> setEnabled(bool enabled);
};
extern const platform::state::NotifierProvider<OpenLastTabOnStartNotifier> openLastTabOnStartProvider;

// The home screen registers its save action here; the root view invokes it when the app leaves
// the foreground.
struct SessionPositionSaver {
  std::function<void()> action;
  bool operator==(const SessionPositionSaver& o) const { return !action && !o.action; }
};
class SessionPositionSaverNotifier : public platform::state::Notifier<SessionPositionSaver> {
 public:
  SessionPositionSaver build() override { return {}; }
  void registerAction(std::function<void()> action) { setState({std::move(action)}); }
  void invoke() const {
    if (state().action) state().action();
  }
};
extern const platform::state::NotifierProvider<SessionPositionSaverNotifier> sessionPositionSaverProvider;

}  // namespace vantrel
