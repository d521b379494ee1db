#pragma once
// What the this-device page makes of the server's answers: the active clients' labels, the
// sessions fallback, the icon for a label, and the line of this client.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vantrel {

// The clients answer itself is read by activeClientLabels (core/home/contact_info_rules.h).
// `sessions` of GET /api/auth/sessions: each session's client label, else its device label and
// platform joined by " · ".
std::vector<std::string> sessionClientLabels(const nlohmann::json& body);
// "windows", "phone" (ubitouch/ubuntu), "android", "ios" or "devices", by the lower-cased label.
std::string clientLabelKind(const std::string& label);
// The version label, "-", the platform tag ("ubitouch" for ubuntouch), then " · " and the
// resolution when there is one.
std::string primaryClientLine(const std::string& versionLabel, const std::string& platform,
                              const std::string& resolution);

}  // namespace vantrel
