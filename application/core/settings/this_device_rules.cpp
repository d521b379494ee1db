/*
 * Derives the this-device page's labels from session answers and client details, as pure functions
 * over their arguments.
 */
#include "application/core/settings/this_device_rules.h"

#include "application/core/common/text_trim.h"
#include "application/models/session/auth_session.h"

namespace vantrel {

namespace {
std::string trimmed(const std::string& s) {
  // A text of blanks only has no first character to keep and becomes empty, which sends
  // sessionClientLabels to its fallback label.
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}
}  // namespace

std::vector<std::string> sessionClientLabels(const nlohmann::json& body) {
  std::vector<std::string> out;
  // An answer of another shape gives an empty list, not an error.
  if (!body.is_object() || !body.contains("sessions") || !body["sessions"].is_array()) return out;
  for (const auto& s : body["sessions"]) {
    if (!s.is_object()) continue;
    // The try sits inside the loop, so one unreadable session does not cost the others.
    try {
      const auto session = AuthSession::fromJson(s);
      std::string label = trimmed(session.clientLabel);
      if (label.empty()) label = session.deviceLabel + " · " + session.platform;
      if (!label.empty()) out.push_back(label);
    } catch (const std::exception&) {
      // A session the model cannot read is left out.
    }
  }
  return out;
}

std::string clientLabelKind(const std::string& label) {
  const std::string l = asciiLowered(label);
  // The first match wins, so a label naming two systems takes the earlier kind; with no match the
  // general "devices" is used.
  if (l.find("windows") != std::string::npos) return "windows";
  if (l.find("ubitouch") != std::string::npos || l.find("ubuntu") != std::string::npos) return "phone";
  if (l.find("android") != std::string::npos) return "android";
  if (l.find("ios") != std::string::npos) return "ios";
  return "devices";
}

std::string primaryClientLine(const std::string& versionLabel, const std::string& platform,
                              const std::string& resolution) {
  // Version "v2" on "ubuntouch" with "1080x2340" gives "v2-ubitouch · 1080x2340", whose kind is
  // "phone".
  std::string line = versionLabel + "-" + (platform == "ubuntouch" ? std::string("ubitouch") : platform);
  if (!resolution.empty()) line += " · " + resolution;
  return line;
}

}  // namespace vantrel
