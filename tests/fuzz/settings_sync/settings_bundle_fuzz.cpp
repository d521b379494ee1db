// Another device's settings as the server hands them over: any JSON text either reads as a
// snapshot (or is refused with invalid_argument), its label shows at most 64 valid characters,
// and every value of every known domain reads only in its own type and within its length limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "application/models/settings_sync/settings_sync_records.h"
#include "platform/json/bounded_json.h"

namespace {

using nlohmann::json;

void readDomain(const json& domain) {
  if (!domain.is_object()) return;
  for (const auto& [key, value] : domain.items()) {
    const auto b = vantrel::settingsSyncBoolAt(domain, key.c_str());
    const auto t = vantrel::settingsSyncTextAt(domain, key.c_str());
    const auto n = vantrel::settingsSyncNumberAt(domain, key.c_str());
    if (b.has_value() + t.has_value() + n.has_value() > 1) std::abort();
    if (t && t->size() > vantrel::kSettingsSyncMaxNameBytes) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  json body;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (platform::json::parseInto(text, body) != platform::json::ParseOutcome::ok || !body.is_object()) return 0;
  vantrel::SettingsSyncSnapshot snapshot;
  try {
    snapshot = vantrel::SettingsSyncSnapshot::fromJson(body);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const auto& label = snapshot.sourceDeviceLabel;
  if (label.empty() || !g_utf8_validate(label.c_str(), static_cast<gssize>(label.size()), nullptr)) std::abort();
  if (static_cast<std::size_t>(g_utf8_strlen(label.c_str(), -1)) > vantrel::kSettingsSyncDeviceLabelChars) std::abort();
  if (!snapshot.payload.is_object()) std::abort();
  const json domains = vantrel::settingsSyncDomainsFromPayload(snapshot.payload);
  readDomain(domains);
  for (const auto& [name, domain] : domains.items()) readDomain(domain);
  return 0;
}
