#include "application/models/chat/media_info.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

using detail::JsonFields;
using detail::orNull;

MediaInfo read(const JsonFields& f) {
  MediaInfo m;
  m.url = f.requireText("url");
  m.thumbUrl = f.jsonString("thumbUrl");
  m.mimeType = f.jsonString("mimeType");
  m.size = f.previewInt("size");
  m.name = f.jsonString("name");
  m.durationMs = f.previewInt("durationMs");
  m.width = f.previewInt("width");
  m.height = f.previewInt("height");
  // Presence of key and nonce is judged on the raw values: an empty text still counts.
  bool keysGiven = f.value("fileKey") && f.value("fileNonce");
  m.fileKey = f.jsonString("fileKey");
  m.fileNonce = f.jsonString("fileNonce");
  if (const auto* e = f.value("encryptedFile")) {
    if (!e->is_boolean()) f.typeError("encryptedFile", "a bool or null", *e);
    m.encryptedFile = e->get<bool>();
  } else {
    m.encryptedFile = keysGiven;
  }
  m.quality = f.jsonString("quality");
  m.hqUrl = f.jsonString("hqUrl");
  m.hqSize = f.previewInt("hqSize");
  m.hqMimeType = f.jsonString("hqMimeType");
  m.hqFileKey = f.jsonString("hqFileKey");
  m.hqFileNonce = f.jsonString("hqFileNonce");
  m.appName = f.jsonString("appName");
  m.appVersion = f.jsonString("appVersion");
  return m;
}

void mergeText(std::optional<std::string>& into, const std::optional<std::string>& newer) {
  if (newer && !newer->empty()) into = newer;
}

template <class T>
void mergeValue(std::optional<T>& into, const std::optional<T>& newer) {
  if (newer) into = newer;
}

}  // namespace

MediaInfo MediaInfo::fromJson(const nlohmann::json& j) { return read(JsonFields(j, "MediaInfo", false)); }
MediaInfo MediaInfo::fromJson(nlohmann::json&& j) { return read(JsonFields(j, "MediaInfo", true)); }

nlohmann::ordered_json MediaInfo::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["url"] = url;
  j["thumbUrl"] = orNull(thumbUrl);
  j["mimeType"] = orNull(mimeType);
  j["size"] = orNull(size);
  j["name"] = orNull(name);
  j["durationMs"] = orNull(durationMs);
  j["width"] = orNull(width);
  j["height"] = orNull(height);
  if (encryptedFile) j["encryptedFile"] = true;
  auto put = [&j](const char* key, const auto& v) {
    if (v) j[key] = *v;
  };
  put("fileKey", fileKey);
  put("fileNonce", fileNonce);
  put("quality", quality);
  put("hqUrl", hqUrl);
  put("hqSize", hqSize);
  put("hqMimeType", hqMimeType);
  put("hqFileKey", hqFileKey);
  put("hqFileNonce", hqFileNonce);
  put("appName", appName);
  put("appVersion", appVersion);
  return j;
}

bool MediaInfo::hasHqOriginal() const {
  return quality == "hq" && hqUrl && !detail::trimmed(*hqUrl).empty();
}

MediaInfo MediaInfo::hqDownloadMedia() const {
  if (!hqUrl) return *this;
  auto hq = detail::trimmed(*hqUrl);
  if (hq.empty()) return *this;
  MediaInfo m;
  m.url = std::string(hq);
  m.mimeType = hqMimeType ? hqMimeType : mimeType;
  m.size = hqSize ? hqSize : size;
  m.name = name;
  m.width = width;
  m.height = height;
  m.appName = appName;
  m.appVersion = appVersion;
  m.fileKey = hqFileKey;
  m.fileNonce = hqFileNonce;
  m.encryptedFile = hqFileKey && hqFileNonce;
  return m;
}

std::optional<MediaInfo> mergeMediaInfo(const std::optional<MediaInfo>& newer,
                                        const std::optional<MediaInfo>& older) {
  if (!newer) return older;
  if (!older) return newer;
  MediaInfo m = *older;
  const MediaInfo& n = *newer;
  if (!n.url.empty()) m.url = n.url;
  mergeText(m.thumbUrl, n.thumbUrl);
  mergeText(m.mimeType, n.mimeType);
  mergeText(m.name, n.name);
  mergeText(m.fileKey, n.fileKey);
  mergeText(m.fileNonce, n.fileNonce);
  mergeText(m.quality, n.quality);
  mergeText(m.hqUrl, n.hqUrl);
  mergeText(m.hqMimeType, n.hqMimeType);
  mergeText(m.hqFileKey, n.hqFileKey);
  mergeText(m.hqFileNonce, n.hqFileNonce);
  mergeText(m.appName, n.appName);
  mergeText(m.appVersion, n.appVersion);
  mergeValue(m.size, n.size);
  mergeValue(m.durationMs, n.durationMs);
  mergeValue(m.width, n.width);
  mergeValue(m.height, n.height);
  mergeValue(m.hqSize, n.hqSize);
  m.encryptedFile = n.encryptedFile || older->encryptedFile;
  return m;
}

}  // namespace vantrel
