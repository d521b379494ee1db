#pragma once
// Journal attachments at rest. An attachment's row names its file (`localPath`); the file itself
// is kept sealed beside that name as "<localPath>.sealed": a 12-byte nonce, the AES-256-GCM
// ciphertext under the local sealing key (the process's ChatLocalCrypto, whose key seals the
// journal's rows) with the file's name as associated data, then the 16-byte tag. The name binds
// the content to its attachment: a sealed file moved under another's name does not open.
//
// Readers get the plaintext only as a copy where they say (`openInto`, `openCopy`), or sealed for
// the server (`sealForServer`). A clear file at `localPath` (what earlier builds kept) is sealed on
// its first read and then removed, so nothing stored before is lost. While there is no sealer or
// its key is provisional (a locked keyring: a key that dies with the run), a file is kept in
// clear, as unsent rows are, and sealed on a read once the real key is back.
//
// The blocking forms stream in 64 KiB chunks and belong on a worker; every write goes to a
// temporary file (0600, exclusive) renamed into place, a sealed file only after it reached the disk.
#include <filesystem>
#include <string>

#include "application/core/journal/journal_cipher.h"
#include "platform/async/task.h"

namespace vantrel::JournalAttachmentFiles {

inline constexpr const char* kSealedSuffix = ".sealed";

std::filesystem::path sealedPath(const std::filesystem::path& localPath);
// A sealed or a clear file is there (nothing is read).
bool present(const std::filesystem::path& localPath);

// The content of `source` (or `plain`) stored for `localPath`, sealed when the key allows.
// Throws on I/O failures; nothing is left half-written under either name.
void store(const std::filesystem::path& source, const std::filesystem::path& localPath);
void storeBytes(const JournalBytes& plain, const std::filesystem::path& localPath);

// The plaintext written to `dest` (0600, replacing what is there); false when there is no file,
// or it does not open with this run's key (another key, another attachment's, altered).
bool openInto(const std::filesystem::path& localPath, const std::filesystem::path& dest);
// Whether the stored file opens (a clear one does), reading it through without writing.
bool readable(const std::filesystem::path& localPath);
// The journal's sealed-file form for the server (journal_cipher: nonce, ciphertext, tag) under
// `journalKey`, written to `dest` without the plaintext ever touching the disk. Throws
// JournalAuthFailure when the stored file does not open, std::runtime_error when there is none.
void sealForServer(const std::filesystem::path& localPath, const JournalBytes& journalKey,
                   const std::filesystem::path& dest);
// Removes both forms. Never fails.
void remove(const std::filesystem::path& localPath);

// openInto on a worker.
platform::Task<bool> openCopy(std::filesystem::path localPath, std::filesystem::path dest);

}  // namespace vantrel::JournalAttachmentFiles
