/*
 * Reads web apps and their catalog from JSON, writes them back, and normalises what a user types
 * as address or icon letters. Reading is lenient: a field of the wrong type becomes empty or its
 * default instead of throwing, and the catalog then drops entries that lack an id, name or
 * address. The copy methods leave the source object unchanged. The address rule is not applied
 * while reading, so a caller has to run it before it builds an entry.
 */
#include "application/models/web_apps/web_app_records.h"

#include <glib.h>

#include <cmath>
#include <memory>

namespace vantrel {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The early return for all-blank text matters, since past it the second search is sure to find a
// character. " ab " gives b = 1 and a last index of 2, so two characters are kept.
std::string trimmed(std::string s) {
  const char* ws = " \t\r\n\f\v";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The pointer refers into the given object and is valid only as long as that lives. A key holding
// JSON null still counts as present here.
const json* member(const json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

// Text or empty (a value of another type too), trimmed.
std::string textAt(const json& o, const char* key) {
  const auto* v = member(o, key);
  return v && v->is_string() ? trimmed(v->get<std::string>()) : std::string();
}

// Absent stays absent; a present value reads as its trimmed text.
std::optional<std::string> optionalTextAt(const json& o, const char* key) {
  const auto* v = member(o, key);
  // Null counts as absent, but a number or a list gives a present, empty text.
  if (!v || v->is_null()) return std::nullopt;
  return v->is_string() ? trimmed(v->get<std::string>()) : std::string();
}

std::optional<Timestamp> timeAt(const json& o, const char* key) {
  const auto* v = member(o, key);
  if (!v || !v->is_string()) return std::nullopt;
  return parseIsoTimeInRange(v->get<std::string>());
}

// Changes ASCII letters only, independent of the locale, so the bytes of UTF-8 characters pass
// through untouched.
std::string lowered(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

WebAppEntry WebAppEntry::fromJson(const json& o) {
  WebAppEntry e;
  e.id = textAt(o, "id");
  e.name = textAt(o, "name");
  e.url = textAt(o, "url");
  e.builtInIconId = optionalTextAt(o, "builtInIconId");
  e.galleryIconUrl = optionalTextAt(o, "galleryIconUrl");
  const auto letters = member(o, "letterIconText");
  e.letterIconText = normalizeWebAppLetterIconText(letters && letters->is_string() ? letters->get<std::string>() : "");
  // The older key counts only where the newer one is absent (an empty newer one included).
  e.iconShade = member(o, "iconShade") ? optionalTextAt(o, "iconShade") : optionalTextAt(o, "letterIconShade");
  const auto now = nowTimestamp();  // one reading for both defaults
  e.createdAt = timeAt(o, "createdAt").value_or(now);
  e.updatedAt = timeAt(o, "updatedAt").value_or(now);
  return e;
}

ordered_json WebAppEntry::toJson() const {
  ordered_json o;
  o["id"] = id;
  o["name"] = name;
  o["url"] = url;
  if (builtInIconId) o["builtInIconId"] = *builtInIconId;
  if (galleryIconUrl) o["galleryIconUrl"] = *galleryIconUrl;
  if (letterIconText && !letterIconText->empty()) o["letterIconText"] = *letterIconText;
  // The shade goes out under both keys, so a reader that knows either one finds it; when read back
  // here, iconShade takes precedence.
  if (iconShade && !iconShade->empty()) {
    o["iconShade"] = *iconShade;
    o["letterIconShade"] = *iconShade;
  }
  o["createdAt"] = formatIsoTime(createdAt);
  o["updatedAt"] = formatIsoTime(updatedAt);
  return o;
}

// Keeps id and createdAt. The built-in icon is replaced outright, so passing none removes it,
// whereas the three Change arguments keep the current value by default.
WebAppEntry WebAppEntry::copyWith(std::string newName, std::string newUrl, Timestamp newUpdatedAt,
                                  std::optional<std::string> newBuiltInIconId, Change gallery, Change letters,
                                  Change shade) const {
  WebAppEntry e = *this;
  e.name = std::move(newName);
  e.url = std::move(newUrl);
  e.updatedAt = newUpdatedAt;
  e.builtInIconId = std::move(newBuiltInIconId);
  auto apply = [](std::optional<std::string>& field, Change& c) {
    // Removal wins when a change carries both a value and the clear flag.
    if (c.clear)
      field.reset();
    else if (c.value)
      field = std::move(c.value);
  };
  apply(e.galleryIconUrl, gallery);
  apply(e.letterIconText, letters);
  apply(e.iconShade, shade);
  return e;
}

std::string WebAppEntry::iconShadeId() const {
  const auto s = iconShade ? trimmed(*iconShade) : std::string();
  return s.empty() ? "violet" : s;
}

bool WebAppEntry::hasLetterIcon() const { return letterIconText && !trimmed(*letterIconText).empty(); }

WebAppsCatalog WebAppsCatalog::fromJson(const json& o) {
  WebAppsCatalog c;
  if (const auto* list = member(o, "entries"); list && list->is_array()) {
    for (const auto& item : *list) {
      if (!item.is_object()) continue;
      auto e = WebAppEntry::fromJson(item);
      // Skipped entries do not count towards the limit: with one damaged entry among 26, the other
      // 25 are all kept.
      if (e.id.empty() || e.name.empty() || e.url.empty()) continue;
      c.entries.push_back(std::move(e));
      if (c.entries.size() == kWebAppsMax) break;
    }
  }
  if (const auto* n = member(o, "iconsPerRow"); n && n->is_number()) {
    // The fraction is cut off first, so 4.9 reads as 4, while 6 leaves the default of 4. Comparing
    // as a double means only 3, 4 or 5 ever reaches the cast to int.
    const double v = std::trunc(n->get<double>());
    if (v == 3 || v == 4 || v == 5) c.iconsPerRow = static_cast<int>(v);
  }
  c.updatedAt = timeAt(o, "updatedAt");
  return c;
}

ordered_json WebAppsCatalog::toJson() const {
  ordered_json o;
  o["entries"] = ordered_json::array();
  for (const auto& e : entries) o["entries"].push_back(e.toJson());
  o["iconsPerRow"] = iconsPerRow;
  if (updatedAt) o["updatedAt"] = formatIsoTime(*updatedAt);
  return o;
}

// Entries and icons per row keep their value when none is given, but updatedAt is always replaced:
// passing none clears it.
WebAppsCatalog WebAppsCatalog::copyWith(std::optional<std::vector<WebAppEntry>> newEntries,
                                        std::optional<int> newIconsPerRow, std::optional<Timestamp> newUpdatedAt) const {
  WebAppsCatalog c;
  c.entries = newEntries ? std::move(*newEntries) : entries;
  c.iconsPerRow = newIconsPerRow.value_or(iconsPerRow);
  c.updatedAt = newUpdatedAt;
  return c;
}

std::optional<std::string> normalizeWebAppUrl(const std::string& text) {
  std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  if (t.find("://") == std::string::npos) t = "https://" + t;
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(t.c_str(), G_URI_FLAGS_NONE, nullptr), g_uri_unref);
  if (!uri) return std::nullopt;
  const std::string scheme = lowered(g_uri_get_scheme(uri.get()) ? g_uri_get_scheme(uri.get()) : "");
  const char* rawHost = g_uri_get_host(uri.get());
  const std::string host = lowered(trimmed(rawHost ? rawHost : ""));
  if (scheme != "https" || host.empty()) return std::nullopt;
  // A host with a blank or a control character names no site.
  for (unsigned char c : host)
    if (c <= 0x20 || c == 0x7F) return std::nullopt;
  std::unique_ptr<GUri, decltype(&g_uri_unref)> out(
      g_uri_build(G_URI_FLAGS_NONE, scheme.c_str(), g_uri_get_userinfo(uri.get()), host.c_str(),
                  g_uri_get_port(uri.get()), g_uri_get_path(uri.get()), g_uri_get_query(uri.get()),
                  g_uri_get_fragment(uri.get())),
      g_uri_unref);
  std::unique_ptr<char, decltype(&g_free)> s(g_uri_to_string(out.get()), g_free);
  return std::string(s.get());
}

std::optional<std::string> normalizeWebAppLetterIconText(const std::string& text) {
  // Invalid UTF-8 is swapped for an empty string and so ends as none. Both branches allocate with
  // GLib, which is why g_free fits either.
  std::unique_ptr<char, decltype(&g_free)> upper(
      g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)
          ? g_utf8_strup(text.data(), static_cast<gssize>(text.size()))
          : g_strdup(""),
      g_free);
  std::string out;
  // Walking by bytes works because no byte of a multi-byte UTF-8 character falls in the ASCII
  // range. "my app 2" becomes "MY APP 2" and stops at "MYAP".
  for (const char* p = upper.get(); *p && out.size() < 4; ++p) {
    if ((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) out.push_back(*p);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace vantrel
