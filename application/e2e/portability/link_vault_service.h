#pragma once
// The account's link vault on the server: one slot that holds the picture of a transfer code for
// a short time, so another device of the account can load it. A picture stays until the receiving
// side empties the slot (once the PIN opened it) or it expires; one past its expiry is never
// handed on.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/e2e/crypto/e2e_crypto.h"
#include "application/models/common/json_time.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

struct E2eLinkVaultStatus {
  bool active = false;
  std::optional<Timestamp> expiresAt;
  std::optional<std::string> imageUrl;
  bool operator==(const E2eLinkVaultStatus&) const = default;
};

inline const E2eLinkVaultStatus kInactiveLinkVaultStatus{};

// Only a literal `active: true` counts; an unparsable expiry is none; an expiry not later than
// `now` is inactive. `expiresAt` or `imageUrl` of another type than text or null throws
// nlohmann::json::type_error.
E2eLinkVaultStatus e2eLinkVaultStatusFromJson(const nlohmann::json& body, Timestamp now);

class E2eLinkVaultService {
 public:
  static constexpr const char* kPath = "/api/e2e/link-vault";

  explicit E2eLinkVaultService(platform::state::ProviderContainer& container) : container_(container) {}

  // One multipart POST, part `file`, "link-code.png", image/png.
  platform::Task<void> uploadPng(e2ecrypto::Bytes png) { return uploadPngIn(container_, std::move(png)); }
  platform::Task<E2eLinkVaultStatus> fetchStatus() { return fetchStatusIn(container_); }
  // The active picture's bytes, or none (inactive, no URL, empty body, expired meanwhile). The
  // picture stays in the slot, so a mistyped PIN can be tried again on it.
  platform::Task<std::optional<e2ecrypto::Bytes>> downloadActivePng() { return downloadActivePngIn(container_); }
  // Empties the slot (a renewed code makes the held picture useless, an opened one has served).
  platform::Task<void> clear() { return clearIn(container_); }
  // One event per `e2e:link-vault:changed`; none without a realtime connection.
  platform::Stream<nlohmann::json> onChanged();

 private:
  // The work takes the container itself, so a service made for one call may go at once.
  static platform::Task<void> uploadPngIn(platform::state::ProviderContainer& c, e2ecrypto::Bytes png);
  static platform::Task<E2eLinkVaultStatus> fetchStatusIn(platform::state::ProviderContainer& c);
  static platform::Task<std::optional<e2ecrypto::Bytes>> downloadActivePngIn(platform::state::ProviderContainer& c);
  static platform::Task<void> clearIn(platform::state::ProviderContainer& c);

  platform::state::ProviderContainer& container_;
};


}  // namespace vantrel
