#pragma once
// The vocabulary of the upload queue: phases, kinds, the published job snapshot, the progress
// contract upload code reports through, and the small queries and labels the views use on the
// published list.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class AppLocalizations;

enum class MediaUploadPhase { queued, preparing, uploading, finalizing, completed, failed, cancelled };
enum class MediaUploadKind { image, video, audio, file };
enum class MediaUploadWaitResult { success, failed, cancelled };
enum class MediaUploadQueueRowStyle { standard, chatPanel };

inline constexpr std::string_view kMediaBankUploadConversation = "media-bank";
inline constexpr std::string_view kPersonalVaultUploadConversation = "personal-vault";

bool isActiveUploadPhase(MediaUploadPhase phase);
const char* toString(MediaUploadPhase phase);
// "image", "video", "audio", "file".
const char* uploadKindName(MediaUploadKind kind);

struct MediaUploadJobState {
  std::string id;
  std::string fileName;
  std::optional<std::string> foregroundKey;
  std::string conversationId;
  std::string localPath;
  std::optional<std::string> outboxId;
  MediaUploadKind kind = MediaUploadKind::file;
  std::optional<double> progress;
  std::optional<std::int64_t> bytesTotal;
  std::optional<double> bytesPerSecond;
  MediaUploadPhase phase = MediaUploadPhase::queued;

  bool isActive() const { return isActiveUploadPhase(phase); }
  // Bytes sent as the views show them: none without a positive total, 0 before the upload
  // starts, the whole total while the server finishes.
  std::optional<std::int64_t> sentBytes() const;
  bool operator==(const MediaUploadJobState&) const = default;
};
using MediaUploadJobList = std::vector<MediaUploadJobState>;

// The progress contract: a phase, a fraction 0..1 and optionally the byte total.
using UploadProgressFn = std::function<void(MediaUploadPhase, double, std::optional<std::int64_t>)>;

// Reports the sent part of a request body: `finalizing` from 1.0 on, else `uploading`.
void reportUploadBodyProgress(const UploadProgressFn& onProgress, double fraction,
                              std::optional<std::int64_t> bytesTotal = std::nullopt);

MediaUploadJobList activeChatUploadJobs(const MediaUploadJobList& jobs, const std::string& conversationId);
MediaUploadJobList activeMediaBankUploadJobs(const MediaUploadJobList& jobs);
bool isMediaBankUploadJob(const MediaUploadJobState& job);
bool isPersonalVaultUploadJob(const MediaUploadJobState& job);
// The lower-cased last path segment (backslashes count as separators), none for empty.
std::optional<std::string> mediaUploadFileKey(const std::optional<std::string>& path);
int visibleComposerOutboxCount(const std::string& conversationId, const MediaUploadJobList& jobs, int outboxCount);
std::string mediaUploadKindLabel(const AppLocalizations& t, MediaUploadKind kind);
MediaUploadKind mediaUploadKindFromPath(const std::string& path);
// "video", "audio" and "file" name their kinds; anything else is an image.
MediaUploadKind mediaUploadKindFromMessageType(const std::string& type);

std::string formatUploadSpeed(std::optional<double> bytesPerSecond);
std::string formatUploadByteProgress(std::int64_t sent, std::int64_t total);

}  // namespace vantrel
