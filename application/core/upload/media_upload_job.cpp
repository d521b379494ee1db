#include "application/core/upload/media_upload_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "application/core/common/text_trim.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

bool isActiveUploadPhase(MediaUploadPhase phase) {
  return phase == MediaUploadPhase::queued || phase == MediaUploadPhase::preparing ||
         phase == MediaUploadPhase::uploading || phase == MediaUploadPhase::finalizing;
}

const char* toString(MediaUploadPhase phase) {
  switch (phase) {
    case MediaUploadPhase::queued: return "queued";
    case MediaUploadPhase::preparing: return "preparing";
    case MediaUploadPhase::uploading: return "uploading";
    case MediaUploadPhase::finalizing: return "finalizing";
    case MediaUploadPhase::completed: return "completed";
    case MediaUploadPhase::failed: return "failed";
    case MediaUploadPhase::cancelled: return "cancelled";
  }
  return "?";
}

const char* uploadKindName(MediaUploadKind kind) {
  switch (kind) {
    case MediaUploadKind::image: return "image";
    case MediaUploadKind::video: return "video";
    case MediaUploadKind::audio: return "audio";
    case MediaUploadKind::file: return "file";
  }
  return "file";
}

std::optional<std::int64_t> MediaUploadJobState::sentBytes() const {
  if (!bytesTotal || *bytesTotal <= 0) return std::nullopt;
  if (phase == MediaUploadPhase::queued || phase == MediaUploadPhase::preparing) return 0;
  if (phase == MediaUploadPhase::finalizing) return *bytesTotal;
  if (!progress) return 0;
  const double f = std::clamp(*progress, 0.0, 1.0);
  const auto sent = static_cast<std::int64_t>(std::llround(f * static_cast<double>(*bytesTotal)));
  return std::clamp<std::int64_t>(sent, 0, *bytesTotal);
}

void reportUploadBodyProgress(const UploadProgressFn& onProgress, double fraction,
                              std::optional<std::int64_t> bytesTotal) {
  if (!onProgress) return;
  const auto phase = fraction >= 1.0 ? MediaUploadPhase::finalizing : MediaUploadPhase::uploading;
  onProgress(phase, std::clamp(fraction, 0.0, 1.0), bytesTotal);
}

MediaUploadJobList activeChatUploadJobs(const MediaUploadJobList& jobs, const std::string& conversationId) {
  MediaUploadJobList out;
  for (const auto& j : jobs)
    if (j.isActive() && j.conversationId == conversationId) out.push_back(j);
  return out;
}

MediaUploadJobList activeMediaBankUploadJobs(const MediaUploadJobList& jobs) {
  return activeChatUploadJobs(jobs, std::string(kMediaBankUploadConversation));
}

bool isMediaBankUploadJob(const MediaUploadJobState& job) { return job.conversationId == kMediaBankUploadConversation; }
bool isPersonalVaultUploadJob(const MediaUploadJobState& job) {
  return job.conversationId == kPersonalVaultUploadConversation;
}

std::optional<std::string> mediaUploadFileKey(const std::optional<std::string>& path) {
  if (!path || path->empty()) return std::nullopt;
  std::string p = *path;
  std::replace(p.begin(), p.end(), '\\', '/');
  const auto slash = p.rfind('/');
  std::string last = asciiLowered(slash == std::string::npos ? p : p.substr(slash + 1));
  return last;
}

int visibleComposerOutboxCount(const std::string& conversationId, const MediaUploadJobList& jobs, int outboxCount) {
  if (outboxCount < 1) return 0;
  int uploading = 0;
  for (const auto& j : activeChatUploadJobs(jobs, conversationId))
    if (j.outboxId) ++uploading;
  return std::max(0, outboxCount - uploading);
}

std::string mediaUploadKindLabel(const AppLocalizations& t, MediaUploadKind kind) {
  switch (kind) {
    case MediaUploadKind::image: return t.pick("Photo", "Fotó");
    case MediaUploadKind::video: return t.pick("Video", "Videó");
    case MediaUploadKind::audio: return t.pick("Voice message", "Hangüzenet");
    case MediaUploadKind::file: return t.pick("File", "Fájl");
  }
  return t.pick("File", "Fájl");
}

MediaUploadKind mediaUploadKindFromPath(const std::string& path) {
  static const std::regex video(R"(\.(mp4|mov|mkv|webm|m4v|avi)$)");
  static const std::regex audio(R"(\.(m4a|aac|wav|mp3|ogg|caf)$)");
  static const std::regex image(R"(\.(jpe?g|png|gif|webp|bmp|heic|heif)$)");
  std::string lower = asciiLowered(path);
  if (std::regex_search(lower, video)) return MediaUploadKind::video;
  if (std::regex_search(lower, audio)) return MediaUploadKind::audio;
  if (std::regex_search(lower, image)) return MediaUploadKind::image;
  return MediaUploadKind::file;
}

MediaUploadKind mediaUploadKindFromMessageType(const std::string& type) {
  if (type == "video") return MediaUploadKind::video;
  if (type == "audio") return MediaUploadKind::audio;
  if (type == "file") return MediaUploadKind::file;
  return MediaUploadKind::image;
}

namespace {
std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}
}  // namespace

std::string formatUploadSpeed(std::optional<double> bytesPerSecond) {
  if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond <= 0) return {};
  const double v = *bytesPerSecond;
  if (v >= 1048576.0) return fixed(v / 1048576.0, 1) + " MB/s";
  if (v >= 1024.0) return std::to_string(std::llround(v / 1024.0)) + " kB/s";
  return std::to_string(std::llround(v)) + " B/s";
}

std::string formatUploadByteProgress(std::int64_t sent, std::int64_t total) {
  if (total < 1) return {};
  sent = std::clamp<std::int64_t>(sent, 0, total);
  if (total < 1024) return std::to_string(sent) + "/" + std::to_string(total) + "B";
  if (total < 1048576) {
    return std::to_string(std::llround(sent / 1024.0)) + "/" + std::to_string(std::llround(total / 1024.0)) + "kB";
  }
  auto mb = [](std::int64_t b) {
    const double v = b / 1048576.0;
    return v < 100 ? fixed(v, 1) : fixed(v, 0);
  };
  return mb(sent) + "/" + mb(total) + "MB";
}

}  // namespace vantrel
