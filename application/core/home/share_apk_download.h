#pragma once
// The share-APK road over the network: the metadata lookup at the app-build service's origins
// (3 s each, the token's remembered origin first), the preview item, and the download of the
// package and its launcher icon into the temporary directory. Lookups and downloads are
// single-flight per token and remembered for the process: a preview and a later send share one
// download, and a failed download fails again at once. Plain requests without the session's
// token. No error text and no log line carries a share token.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/home/incoming_share.h"
#include "platform/async/task.h"

namespace vantrel {

// A token no origin knows.
class ShareApkNotFound : public std::runtime_error {
 public:
  explicit ShareApkNotFound(std::string token) : std::runtime_error("ShareApkNotFound"), token_(std::move(token)) {}
  const std::string& token() const { return token_; }

 private:
  std::string token_;
};

// A package larger than this is refused (announced or while it streams) and its partial file
// deleted: the download goes to the temporary directory and then into a chat as one upload.
class ShareApkTooLarge : public std::runtime_error {
 public:
  explicit ShareApkTooLarge(std::size_t limit)
      : std::runtime_error("the shared package is larger than " + std::to_string(limit) + " bytes"), limit_(limit) {}
  std::size_t limit() const { return limit_; }

 private:
  std::size_t limit_;
};
inline constexpr std::size_t kShareApkMaxBytes = 256u * 1024 * 1024;
// The limit in force (tests lower it; none restores the default).
std::size_t shareApkMaxBytes();
void setShareApkMaxBytesForTesting(std::optional<std::size_t> limit);
// "The shared app is larger than 256 MB and was not downloaded." in the active language.
std::string shareApkTooLargeText();

inline constexpr std::chrono::milliseconds kShareApkLookupLimit{3000};

// The preview of a token's package (empty path); starts its download. Throws ShareApkNotFound.
platform::Task<IncomingShareFile> previewSharedApk(std::string token);
// The downloaded package, through the token's one download job.
platform::Task<IncomingShareFile> downloadSharedApk(std::string token);
// The item ready to send: unchanged without a token or with an existing file, else downloaded.
platform::Task<IncomingShareFile> resolveIncomingShareFile(IncomingShareFile item);
IncomingShareFile sharedApkPreviewFromMeta(const std::string& token, const nlohmann::json& meta);
// Whether a downloaded file is a package at all: an Android package is a ZIP archive.
bool looksLikeApkArchive(const std::string& path);

void resetShareApkJobsForTesting();

}  // namespace vantrel
