#pragma once
// The local ids of vault items, journal items and checklist entries, shared by the account's
// devices through the server.
#include <string>

namespace vantrel {

// 16 bytes from the secure random source in base64url with padding (24 characters).
std::string newPersonalVaultLocalId();

}  // namespace vantrel
