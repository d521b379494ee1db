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
};

// A link is never followed nor removed, and an entry of another user is never ours. In a
// directory other users write into, only entries named after the app itself count: other
// programs name their files "upload_…" or "thumb_…" too.
bool isOwnedTempEntry(const TempEntryFacts& facts);

}  // namespace vantrel
