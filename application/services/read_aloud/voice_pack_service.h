#pragma once
// Downloads and installs natural voice packs: one download at a time, from the configured
// release location (https only; plain http only to this machine, for tests), into a staging file
// of the read-aloud private folder, checked against the pack's SHA-256 before it is unpacked in a
// worker. The notifier's state is the one download's progress; 2 s after it ends it is idle again.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "application/core/read_aloud/voice_pack_catalog.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

enum class ReadAloudVoicePackDownloadPhase { idle, downloading, extracting };

struct ReadAloudVoicePackDownloadState {
  std::optional<std::string> packId;
  double progress = 0;
  bool failed = false;
  ReadAloudVoicePackDownloadPhase phase = ReadAloudVoicePackDownloadPhase::idle;
  // Set, failed or finished; progress that is not a number is not active.
  bool active() const { return packId && !failed && progress < 1; }
  bool activeFor(const std::string& id) const { return active() && *packId == id; }
  bool operator==(const ReadAloudVoicePackDownloadState&) const = default;
};

// Preference keys: the release location the archive names are appended to, and a JSON object
// of pack id to the archive's SHA-256 (hex) that replaces the catalog's digests.
inline constexpr const char* kVoicePackBaseUrlKey = "read_aloud_voice_pack_base_url";
inline constexpr const char* kVoicePackChecksumsKey = "read_aloud_voice_pack_sha256";
inline constexpr const char* kDefaultVoicePackBaseUrl = "https://github.com/k2-fsa/sherpa-onnx/releases/download/tts-models/";
inline constexpr std::uint64_t kVoicePackMinBytes = 5'242'880;

// The folder every pack is unpacked into (created when missing), and one pack's folder.
std::filesystem::path readAloudVoicesRoot();
std::filesystem::path readAloudVoicePackDirectory(const std::string& packId);
std::optional<ReadAloudVoicePackPaths> resolveVoicePackPaths(const std::string& packId);
bool isVoicePackInstalled(const std::string& packId);
// The download address of a pack under the configured location.
std::string voicePackDownloadUrl(const ReadAloudVoicePackDef& pack);
// The expected digest of a pack's archive (lower-case hex), or none when none is known.
std::optional<std::string> voicePackExpectedSha256(const std::string& packId);
// https anywhere, http only to a loopback host.
bool voicePackUrlAllowed(const std::string& url);
// Tests and the test tree's builds put the voices elsewhere; empty restores the default.
void setReadAloudVoicesRootForTesting(const std::filesystem::path& root);

class ReadAloudVoicePackService : public platform::state::Notifier<ReadAloudVoicePackDownloadState> {
 public:
  ReadAloudVoicePackDownloadState build() override;
  // True once the pack was downloaded, verified, unpacked and found installed; false at once
  // while another download runs (which goes on untouched).
  platform::Task<bool> downloadPack(ReadAloudVoicePackDef pack);
  bool isInstalled(const std::string& packId) const { return isVoicePackInstalled(packId); }
  std::optional<ReadAloudVoicePackPaths> resolvePaths(const std::string& packId) const {
    return resolveVoicePackPaths(packId);
  }

 private:
  platform::Task<bool> run(ReadAloudVoicePackDef pack);
  void reportProgress(const std::string& packId, double progress,
                      ReadAloudVoicePackDownloadPhase phase = ReadAloudVoicePackDownloadPhase::downloading);
  void reportFailed(const std::string& packId);
  void scheduleClear();
  platform::Timer clearTimer_;
  platform::Lifetime life_;
};

extern const platform::state::NotifierProvider<ReadAloudVoicePackService> readAloudVoicePackServiceProvider;

}  // namespace vantrel
