/*
 * Matches a storage key against four fixed names.
 */
#include "application/core/secure_storage/e2e_storage_keys.h"

namespace vantrel {

bool isE2eProtectedStorageKey(std::string_view key) {
  // Whole, case-sensitive match: "e2e_device_id2" or an empty key gives false.
  return key == "e2e_identity_private" || key == "e2e_identity_public" ||
         key == "e2e_last_uploaded_identity_pub" || key == "e2e_device_id";
}

}  // namespace vantrel
