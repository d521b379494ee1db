/*
 * Turns a server reply into a SettingsSyncSnapshot, then narrows its payload step by step. A
 * caller passes the snapshot's payload to settingsSyncDomainsFromPayload, picks a domain from the
 * result and reads single values with the three typed getters. Apart from the two type checks in
 * fromJson that throw, bad input becomes a default or is left out. Nothing is shared between
 * calls.
 */
#include "application/models/settings_sync/settings_sync_records.h"

#include <glib.h>

#include <stdexcept>

namespace vantrel {

namespace {

using nlohmann::json;

std::string trimmedLabel(const std::string& s) {
  const char* ws = " \t\r\n\f\v";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  // For "  Pad " the first kept index is 2 and the last is 4, so the length is 4 - 2 + 1 = 3.
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// At most kSettingsSyncDeviceLabelChars characters: the label is another device's (or the
// server's) and shows on the page, where a megabyte would break its layout. Invalid UTF-8 is
// mended first, so the cut never lands inside a character.
std::string shownDeviceLabel(const std::string& raw) {
  gchar* valid = g_utf8_make_valid(raw.c_str(), static_cast<gssize>(raw.size()));
  std::string label(valid);
  g_free(valid);
  if (static_cast<std::size_t>(g_utf8_strlen(label.c_str(), -1)) <= kSettingsSyncDeviceLabelChars) return label;
  // One character is held back for the ellipsis: a label of 70 characters keeps 63 and shows 64.
  // Trimming again drops a space left just before the cut.
  const char* end = g_utf8_offset_to_pointer(label.c_str(), kSettingsSyncDeviceLabelChars - 1);
  return trimmedLabel(std::string(label.c_str(), end)) + "\u2026";
}

}  // namespace

SettingsSyncSnapshot SettingsSyncSnapshot::fromJson(const json& j) {
  SettingsSyncSnapshot s;
  // On a json that is not an object, find gives end(), so such a reply yields the defaults instead
  // of failing.
  const auto version = j.find("schemaVersion");
  if (version != j.end() && !version->is_null() && !version->is_number())
    throw std::invalid_argument("settings sync: schemaVersion is not a number");
  const auto label = j.find("sourceDeviceLabel");
  if (label != j.end() && !label->is_null() && !label->is_string())
    throw std::invalid_argument("settings sync: sourceDeviceLabel is not a text");
  std::optional<Timestamp> at;
  if (const auto t = j.find("updatedAt"); t != j.end() && t->is_string()) at = parseIsoTimeInRange(t->get<std::string>());
  s.updatedAt = at.value_or(nowTimestamp());
  const std::string name = label != j.end() && label->is_string() ? trimmedLabel(label->get<std::string>()) : "";
  s.sourceDeviceLabel = name.empty() ? "Unknown device" : shownDeviceLabel(name);
  if (const auto p = j.find("payload"); p != j.end() && p->is_object()) s.payload = *p;
  return s;
}

json settingsSyncDomainsFromPayload(const json& bundle) {
  json out = json::object();
  if (!bundle.is_object()) return out;
  const auto it = bundle.find("domains");
  if (it == bundle.end() || !it->is_object()) return out;
  for (const char* name : kSettingsSyncDomains) {
    const auto d = it->find(name);
    if (d == it->end()) continue;
    // Null and array values are dropped, so an entry that is present in the result has a usable
    // kind.
    if (d->is_object() || d->is_string() || d->is_number() || d->is_boolean()) out[name] = *d;
  }
  return out;
}

std::optional<bool> settingsSyncBoolAt(const json& domain, const char* key) {
  const auto it = domain.find(key);
  if (it == domain.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<std::string> settingsSyncTextAt(const json& domain, const char* key) {
  const auto it = domain.find(key);
  if (it == domain.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  // The limit counts bytes, not characters: 256 pass, 257 are refused. Checking through the
  // reference avoids copying a huge text first.
  if (text.size() > kSettingsSyncMaxNameBytes) return std::nullopt;
  return text;
}

std::optional<double> settingsSyncNumberAt(const json& domain, const char* key) {
  const auto it = domain.find(key);
  if (it == domain.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace vantrel
