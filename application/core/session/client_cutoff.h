#pragma once
// The client cutoff: the server refuses builds below a minimum client version. The minimum comes
// from a 426 answer to any request, the public client policy and the app configuration; while
// the installed version is below it, the root view shows only the forced update screen. The last
// active minimum is kept in the preferences so the gate closes again at the next start, offline.
#include <optional>
#include <string>

#include "application/core/errors/api_error_message.h"
#include "platform/state/providers.h"

namespace vantrel {

struct ClientCutoffState {
  bool active = false;
  std::optional<std::string> minVersion;  // normalised to x.y.z
  bool operator==(const ClientCutoffState&) const = default;
};

inline constexpr const char* kClientCutoffPrefKey = "client_cutoff_min_v1";

class ClientCutoffNotifier : public platform::state::Notifier<ClientCutoffState> {
 public:
  ClientCutoffState build() override;
  void applyFromApiError(const ApiException& failure);
  void applyMinClientVersion(const std::optional<std::string>& raw);
  platform::Task<void> refreshPublicPolicy();
  // Tests and the shell's first-screen tests.
  void set(ClientCutoffState s) { setState(std::move(s)); }

 private:
  platform::Task<void> start();
  void restorePersisted();
  static void persist(const std::optional<std::string>& version);
  bool policyRunning_ = false;
};
extern const platform::state::NotifierProvider<ClientCutoffNotifier> clientCutoffProvider;

// Hands a failure to the live cutoff notifier, if there is one (the REST client's onClientCutoff).
void notifyClientCutoffFromApiError(const ApiException& failure);

// "v2.9.0-beta+7" -> "2.9.0"; none unless three groups of digits remain.
std::optional<std::string> normalizeClientSemver(const std::optional<std::string>& text);
bool isInstalledBelowMin(const std::string& minVersion);
// The minimum of a 426 answer whose body is a JSON object (with a matching or no `code`).
std::optional<std::string> parseMinFromUpdateRequiredError(const ApiException& failure);

}  // namespace vantrel
