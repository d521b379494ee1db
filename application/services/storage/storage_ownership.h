#pragma once
// Which entries of the temporary directory the storage clean-up may measure and delete.
#include <string_view>

namespace vantrel {

// True when the lower-cased name starts with one of the prefixes the app names its temporary
// entries with.
bool hasOwnedTempPrefix(std::string_view name);

enum class TempEntryKind { file, directory, link, other };

struct TempEntryFacts {
  std::string_view name;
  TempEntryKind kind = TempEntryKind::file;
  bool ownedByUser = true;     // the entry's owner is this process's user
  bool sharedParent = false;   // the temporary directory is writable by other users (/tmp)
  bool madeByThisRun = false;  // recorded when this run made it (core/common/app_temp_entries.h)
};

// A link is never followed nor removed, and an entry of another user is never ours. In a
// directory other users write into, only the entries this run made count: other programs name
// their files "upload_…" or "thumb_…" too, and even the app's own name is no proof (another run's
// camera folder, a test's keyring). In the app's own temporary directory its prefixes count.
bool isOwnedTempEntry(const TempEntryFacts& facts);

}  // namespace vantrel
