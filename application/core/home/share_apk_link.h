#pragma once
// Share-APK links (`vantrel://share-apk?token=...&host=...`): reading the token, the app-build
// service's origins (hosts are a deployment setting, preference `share_apk_hosts`, a list of up
// to three host names, none by default), and the naming rules of the downloaded package.
#include <optional>
#include <string>
#include <vector>

#include "application/core/home/incoming_share.h"

namespace vantrel {

// The allowed app-build hosts, lower case, in their fixed order.
std::vector<std::string> shareApkHosts();
void setShareApkHostsForTesting(std::optional<std::vector<std::string>> hosts);

// The token of the first share-APK link in the text (remembering its allowed `host`), or none.
std::optional<std::string> parseShareApkToken(const std::string& text);
bool isShareApkToken(const std::string& token);  // ^[A-Za-z0-9_-]{20,80}$
std::optional<std::string> shareOriginForHost(const std::string& host);
void rememberShareApkOrigin(const std::string& token, const std::string& host);
std::optional<std::string> rememberedShareApkOrigin(const std::string& token);
// The remembered origin first (when allowed), then the fixed origins, without repeats.
std::vector<std::string> shareApkOrigins(const std::optional<std::string>& rememberedOrigin);
// The origins are always https; tests reach a loopback stand-in over http.
void setShareApkSchemeForTesting(const std::string& scheme);
void resetShareApkStateForTesting();

// Splits a batch into file items (normalised) and the distinct tokens of share-APK texts.
struct ShareApkSplit {
  std::vector<IncomingShareFile> files;
  std::vector<std::string> tokens;
};
ShareApkSplit splitShareApkIncoming(const std::vector<IncomingShareFile>& items);

// filename*=UTF-8''… (percent-decoded) first, then filename="…"; an unquoted name gives none.
std::optional<std::string> filenameFromContentDisposition(const std::string& header);
// Runs of other than [A-Za-z0-9_.-] become "_"; empty gives "app-release.apk"; ".apk" appended.
std::string safeApkFileName(const std::string& name);
// "webp" or "png" for an icon body and its content type.
std::string shareIconExtension(const std::string& body, const std::string& contentType);
// Whether an icon answer gives an icon at all (200, not SVG, at least 32 bytes).
bool shareIconUsable(int status, const std::string& contentType, std::size_t bodySize);

}  // namespace vantrel
