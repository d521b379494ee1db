/*
 * Decides from facts already gathered about a temporary entry whether it counts as ours, without
 * touching the file system. Kind and owner can rule an entry out before its name is looked at.
 */
#include "application/services/storage/storage_ownership.h"

#include <array>
#include <cctype>
#include <string>

namespace vantrel {

namespace {

constexpr std::array<std::string_view, 20> kOwnedPrefixes = {
    "vantrel", "upload_", "upload_native_", "upload_resume_", "vault_", "thumb_",  "drawn_",
    "trim_",    "voice_",  "e2e_",           "capture_",       "piper",  "read_aloud", "board_",
    "clip_",    "normalize_", "gallery_",    "personal_vault", "remix_", "vnx_"};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool hasOwnedTempPrefix(std::string_view name) {
  const std::string l = lower(name);
  for (auto p : kOwnedPrefixes)
    if (l.starts_with(p)) return true;
  return false;
}

bool isOwnedTempEntry(const TempEntryFacts& f) {
  if (f.kind != TempEntryKind::file && f.kind != TempEntryKind::directory) return false;
  if (!f.ownedByUser) return false;
  // Names stop counting here: "upload_1" from another run gives false in a shared directory, but
  // true in an unshared one.
  if (f.sharedParent) return f.madeByThisRun;
  return f.madeByThisRun || hasOwnedTempPrefix(f.name);
}

}  // namespace vantrel
