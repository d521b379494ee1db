#pragma once
// Where the vault keeps files on this device: one private folder (0700, files 0600) under the
// application-support folder holding the offline and view copies (decrypted), the sealed copies
// of items kept on this device (the server's encrypted files, opened only while unlocked), the
// encrypted copies of large uploads and the pending-upload list. Decrypted copies never leave
// it, and they are removed when the vault locks and at sign-out; sealed ones at sign-out. Names built from server values go
// through safeVaultFileStem, so no id or URL can steer a path.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::PersonalVaultFiles {

// The folder, created (or tightened to 0700) on first use; fails when it is a link or another
// user's.
std::filesystem::path root();
std::filesystem::path offlineDir();  // "personal_vault_offline"
std::filesystem::path viewDir();     // "personal_vault_view"
std::filesystem::path sealedDir();   // "personal_vault_sealed"
// "vault_upload_pending.json" in the signed-in account's own sub-folder: one account's
// unfinished uploads are never resumed into another account's vault on a shared device.
std::filesystem::path pendingFile();
// The account whose pending uploads pendingFile() names (the vault sets it when it starts).
void setAccount(const std::string& userId);

// `text` itself when it is 1 to 64 base64url characters with at most two trailing '=', else
// "h" and the first 32 hex digits of its SHA-256.
std::string safeVaultFileStem(std::string_view text);

// Removes every decrypted copy (the offline and view folders' contents). Never throws.
void purgeDecryptedCopies();
// Removes the sealed copies of kept items too (sign-out, a wipe, a vault reset). Never throws.
void purgeAllCopies();
// How many purges ran in this process: a copy made while one ran must not outlive it.
std::uint64_t purgeCount();

// Creates a file 0600 for writing (replacing an old one) and closes it; for copies written by
// code that opens by path.
void tightenFileMode(const std::filesystem::path& path);

// Tests put the folder elsewhere; empty restores the default.
void setRootForTesting(const std::filesystem::path& root);

}  // namespace vantrel::PersonalVaultFiles
