#pragma once
// The app's private folder for decrypted media and encryption temporaries: mode 0700 under the
// user's runtime folder (the cache folder when there is none), never a shared /tmp, with a
// folder of its own for each process. Files are created 0600 with exclusive creation and without
// following links. A start and a sign-out empty the process's folder and those of processes that
// have ended. Thread-safe.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::E2ePrivateFiles {

// This process's folder, created (or tightened to 0700) on first use; fails when the path is a
// link or not a folder of this user.
std::filesystem::path dir();
// A fresh path in the folder: prefix, 16 random hex digits, extension.
std::filesystem::path newPath(const std::string& prefix, const std::string& extension);
// Opens a new file for writing (O_CREAT|O_EXCL|O_NOFOLLOW, 0600); the descriptor, or throws.
int createExclusive(const std::filesystem::path& path);
// Writes `bytes` to a new exclusive file at `path`, flushed; nothing is left behind on failure.
void writeExclusive(const std::filesystem::path& path, std::string_view bytes);
// Removes everything in this process's folder and what ended processes left (links are removed,
// never followed); another running process's files stay.
void clear();
// The same, but entries of this process's folder that `keep` names stay: the clean-ups that run
// while uploads and downloads may still be writing here.
void clearExcept(const std::function<bool(const std::filesystem::path&)>& keep);
// Removes only what ended processes left; this process's folder is neither made nor touched. The
// start's clean-up, which may run on a worker beside the first screen: a new process's own folder
// is empty anyway.
void sweepEndedRuns();
// The folder holding every process's folder (made by the first use, not here): what the storage
// page measures.
std::filesystem::path sharedDir();
// Tests put the folder elsewhere; empty restores the default.
void setRootForTesting(const std::filesystem::path& root);

}  // namespace vantrel::E2ePrivateFiles
