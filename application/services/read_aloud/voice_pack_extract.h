#pragma once
// Unpacks a downloaded voice pack (a bzip2 tar) into its folder, streaming: no entry is written
// outside the folder (absolute names and ".." steps are skipped), links and devices are skipped,
// and caps on the entry count, one file's size and the total stop an archive bomb. Blocking:
// runs in a worker.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {

struct VoicePackExtractLimits {
  std::uint64_t maxTotalBytes = 768ull << 20;
  std::uint64_t maxFileBytes = 512ull << 20;
  std::size_t maxEntries = 20000;
};

struct VoicePackExtractResult {
  std::size_t written = 0;  // regular files written
  std::size_t skipped = 0;  // entries refused by the path guard, links and other kinds
};

// Throws std::runtime_error when the archive is missing or unreadable, or a cap is passed (what
// was written so far stays; the caller removes the folder).
VoicePackExtractResult extractVoicePackArchive(const std::filesystem::path& archive, const std::filesystem::path& destDir,
                                               const VoicePackExtractLimits& limits = {});

// The entry's path below `destDir`, or none when the name is absolute, empty, or steps out.
std::optional<std::filesystem::path> voicePackEntryTarget(const std::filesystem::path& destDir, const std::string& name);

}  // namespace vantrel
