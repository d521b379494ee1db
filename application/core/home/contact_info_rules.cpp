/*
 * Derives what the contact page draws from the values passed in, reading no storage itself.
 * contactInfoPage() packs both ids as JSON into the page argument, and contactInfoIdsOf() unpacks
 * them, yielding nothing unless both are non-empty strings. For the media preview,
 * contactMediaPreviewLayout() splits the item count into shown tiles and a remainder, the number
 * that contactMediaRemainingBadge() puts into text.
 */
#include "application/core/home/contact_info_rules.h"
#include "platform/json/bounded_json.h"

#include <algorithm>

#include <glib.h>
#include <nlohmann/json.hpp>

namespace vantrel {

namespace {

std::string trimmed(const std::string& s) {
  const auto* ws = " \t\n\r\f\v";
  const auto a = s.find_first_not_of(ws);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

}  // namespace

AppPage contactInfoPage(const std::string& userId, const std::string& conversationId) {
  return AppPage{kContactInfoPageType, nlohmann::json{{"userId", userId}, {"conversationId", conversationId}}.dump()};
}

std::optional<ContactInfoIds> contactInfoIdsOf(const AppPage& page) {
  // Text that does not parse becomes a null value and fails the object test below. The string
  // tests must come before get(), which throws on another type.
  const auto j = platform::json::tryParse(page.arg).value_or(nullptr);
  if (!j.is_object() || !j.contains("userId") || !j.contains("conversationId")) return std::nullopt;
  if (!j["userId"].is_string() || !j["conversationId"].is_string()) return std::nullopt;
  ContactInfoIds ids{j["userId"].get<std::string>(), j["conversationId"].get<std::string>()};
  if (ids.userId.empty() || ids.conversationId.empty()) return std::nullopt;
  return ids;
}

std::string contactShownName(const std::optional<std::string>& nickname, const AppUser* contact) {
  if (nickname && !nickname->empty()) return *nickname;
  if (contact) return contact->displayName;
  return "...";
}

bool contactBatteryAlert(std::int64_t percent) { return percent <= 13; }

std::uint32_t contactBatteryColour(std::int64_t percent) {
  // Readings outside the range take the end colours: -5 counts as 0 and is red, 120 counts as 100
  // and is green.
  const auto p = std::clamp<std::int64_t>(percent, 0, 100);
  if (p <= 13) return 0xFFE53935;
  if (p <= 34) return 0xFFFF5722;
  if (p <= 64) return 0xFFFF9800;
  return 0xFF4CAF50;
}

std::vector<std::string> activeClientLabels(const nlohmann::json& body) {
  std::vector<std::string> out;
  if (!body.is_object() || !body.contains("clients") || !body["clients"].is_array()) return out;
  for (const auto& v : body["clients"]) {
    // An entry that is not a string is shown as its JSON text, so the number 7 becomes the label
    // 7.
    const std::string label = trimmed(v.is_string() ? v.get<std::string>() : v.dump());
    if (label.empty()) continue;
    // Folded only for the comparison; the label keeps its own letter case. GLib allocates the
    // result, so it is freed once compared.
    gchar* folded = g_utf8_casefold(label.c_str(), -1);
    const bool unknown = std::string(folded) == "unknown";
    g_free(folded);
    if (!unknown) out.push_back(label);
  }
  return out;
}

std::optional<std::string> lastKnownClientLabel(const AppUser& contact) {
  if (!contact.lastClientLabel) return std::nullopt;
  std::string t = trimmed(*contact.lastClientLabel);
  if (t.empty()) return std::nullopt;
  return t;
}

std::vector<MediaGridItem> visibleContactMedia(const std::vector<MediaGridItem>& items,
                                               const std::set<std::string>& hiddenMessageIds) {
  std::vector<MediaGridItem> out;
  for (const auto& item : items)
    if (!hiddenMessageIds.contains(item.messageId)) out.push_back(item);
  return out;
}

ContactMediaPreviewLayout contactMediaPreviewLayout(std::size_t items, double width) {
  ContactMediaPreviewLayout out;
  out.shown = std::min(items, kContactMediaPreviewTiles);
  out.remaining = items - out.shown;
  if (out.shown > 0) {
    const double n = static_cast<double>(out.shown);
    // Six items across 344 show 4 and leave 2, with a side of (344 - 24) / 4 = 80. The outer test
    // avoids a division by zero, and max() keeps a width narrower than the gaps from giving a
    // negative side.
    out.side = std::max(0.0, (width - kContactMediaPreviewGap * (n - 1)) / n);
  }
  return out;
}

std::string contactMediaRemainingBadge(std::size_t remaining) {
  return remaining == 0 ? std::string() : "+" + std::to_string(remaining);
}

std::vector<std::string> contactMediaCacheUrls(const std::vector<MediaGridItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    if (!item.media.url.empty()) out.push_back(item.media.url);
    if (item.media.thumbUrl && !item.media.thumbUrl->empty()) out.push_back(*item.media.thumbUrl);
  }
  return out;
}

}  // namespace vantrel
