#pragma once
// A bug report or feature request filed on the server.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"
#include "application/models/chat/media_info.h"

namespace vantrel {

struct FeedbackTicket {
  std::string id;
  std::string authorName = "Unknown";
  std::string kind;  // "bug" or "feature"
  std::string body;
  std::optional<std::string> summary;
  std::optional<MediaInfo> media;
  std::string status = "open";
  std::optional<std::string> resolvedBuildVersion;
  Timestamp createdAt;

  // Requires text `id`, `kind`, `body`, `userId` and strict `createdAt` / `updatedAt`.
  static FeedbackTicket fromJson(const nlohmann::json& j);

  bool isBug() const { return kind == "bug"; }
  bool isOpen() const { return status == "open"; }
  // The trimmed summary, else the body with white space collapsed, cut to 87 characters + "…"
  // when longer than 90.
  std::string listTitle() const;
};

}  // namespace vantrel
