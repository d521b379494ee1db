#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"
#include "application/models/chat/media_info.h"

namespace vantrel {

// One entry of the account's media bank. A plain value: see README.md.
struct MediaBankItem {
  std::string id;
  std::string type;
  MediaInfo media;
  Timestamp createdAt;  // strict

  // A `media` that is not an object fails with the format error
  // "Media bank item missing media payload".
  static MediaBankItem fromJson(const nlohmann::json& j);
  static MediaBankItem fromJson(nlohmann::json&& j);
};

}  // namespace vantrel
