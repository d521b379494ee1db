#pragma once
// The entries this run of the app made in the temporary directory, by path. Where other programs
// write too (/tmp), the storage page measures and clears only these: a folder of another run of
// the same name, or a test's keyring, is not this run's to count or delete.
#include <filesystem>
#include <vector>

namespace vantrel {

// Called right after the entry was made; thread-safe.
void recordAppTempEntry(const std::filesystem::path& path);
bool isRecordedAppTempEntry(const std::filesystem::path& path);

}  // namespace vantrel
