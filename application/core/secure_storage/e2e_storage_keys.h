#pragma once
#include <string_view>

namespace vantrel {

// The device's E2E identity entries in the secure store: they can be replaced by an import but
// never deleted.
bool isE2eProtectedStorageKey(std::string_view key);

}  // namespace vantrel
