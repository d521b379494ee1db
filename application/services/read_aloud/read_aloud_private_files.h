#pragma once
// Read aloud's private folder (0700 under the application-support folder): voice-pack staging
// archives and the WAV files of utterances. Names carry microseconds and a random suffix, and
// files are created exclusively (O_CREAT|O_EXCL|O_NOFOLLOW, 0600), so two utterances or a
// planted link never meet. Thread-safe.
#include <filesystem>
#include <string_view>

namespace vantrel::ReadAloudPrivateFiles {

// Created (or tightened to 0700) on use; throws when it is a link or not this user's folder.
std::filesystem::path dir();
std::filesystem::path newPath(std::string_view prefix, std::string_view extension);
// Creates the new empty file `path` exclusively (0600) and returns its descriptor; throws.
int createExclusive(const std::filesystem::path& path);
void setRootForTesting(const std::filesystem::path& root);

}  // namespace vantrel::ReadAloudPrivateFiles
