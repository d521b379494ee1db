/*
 * Builds and works on the list of links shared in a chat. Links are drawn from message text and
 * stored previews, merged with other lists, filtered, and grouped by local day. Extraction and
 * merging return the newest first, while filtering and grouping keep the order they are given. One
 * link is identified by its message id and its lower-cased URL, so the same address sent in two
 * messages stays as two entries. The rest serves display: host and path text, a tint and a badge
 * letter for a host, and a cheap comparison of two lists.
 */
#include "application/core/chat/links/chat_links.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "application/core/chat/search/chat_search.h"
#include "application/core/shell/time_format.h"
#include "application/models/common/parse_error.h"

namespace vantrel {

using nlohmann::json;

namespace {

struct ParsedUrl {
  std::string host;
  std::string pathPreview;
};

// Gives none when GLib can't parse the address as an absolute URI, and the callers then fall back
// to the raw URL or an empty path.
std::optional<ParsedUrl> parseUrl(const std::string& url) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  ParsedUrl out;
  if (const char* h = g_uri_get_host(uri)) out.host = h;
  std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  if (const char* q = g_uri_get_query(uri)) path += std::string("?") + q;
  if (const char* f = g_uri_get_fragment(uri)) path += std::string("#") + f;
  out.pathPreview = path == "/" ? std::string() : path;
  g_uri_unref(uri);
  return out;
}

std::string trimSpace(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}


// The NUL between the parts keeps different pairs apart: "ab" + "c" and "a" + "bc" would otherwise
// give the same key. It is built as a one-character string because appending the literal "\0"
// would add nothing.
std::string identity(const ChatSharedLink& l) { return l.messageId + std::string(1, '\0') + chatSearchLower(l.url); }

// Stable, so links with the same time, such as several from one message, keep the order in which
// they were found.
void sortNewestFirst(std::vector<ChatSharedLink>& links) {
  std::stable_sort(links.begin(), links.end(),
                   [](const ChatSharedLink& a, const ChatSharedLink& b) { return a.createdAt > b.createdAt; });
}

}  // namespace

std::string ChatSharedLink::host() const {
  auto parsed = parseUrl(url);
  if (!parsed) return url;
  std::string h = chatSearchLower(trimSpace(parsed->host));
  if (h.empty()) return url;
  if (h.rfind("www.", 0) == 0) h = h.substr(4);
  return h;
}

std::string ChatSharedLink::pathPreview() const {
  auto parsed = parseUrl(url);
  return parsed ? parsed->pathPreview : std::string();
}

json ChatSharedLink::toJson() const {
  return {{"url", url}, {"messageId", messageId}, {"senderId", senderId}, {"createdAt", formatIsoTime(createdAt)}};
}

// Strict reading: a missing field, a field that is not a string or an unreadable time throws
// ParseError, so no half-filled link is returned.
ChatSharedLink ChatSharedLink::fromJson(const json& j) {
  const char* rec = "ChatSharedLink";
  if (!j.is_object()) throw ParseError(ParseError::Kind::type, rec, "", "not an object");
  auto text = [&](const char* key) {
    if (!j.contains(key) || !j[key].is_string()) throw ParseError(ParseError::Kind::type, rec, key, "not a text");
    return j[key].get<std::string>();
  };
  ChatSharedLink l;
  l.url = text("url");
  l.messageId = text("messageId");
  l.senderId = text("senderId");
  const auto at = parseIsoTime(text("createdAt"));
  if (!at) throw ParseError(ParseError::Kind::format, rec, "createdAt", "not an ISO-8601 time");
  l.createdAt = *at;
  return l;
}

std::vector<ChatSharedLink> extractChatSharedLinks(const std::vector<Message>& messages,
                                                   const std::set<std::string>& hidden) {
  std::vector<ChatSharedLink> links;
  for (const Message& m : messages) {
    if (m.deleted || hidden.contains(m.id)) continue;
    // Declared inside the loop, so duplicates are dropped within one message and not across
    // messages.
    std::unordered_set<std::string> seen;
    auto take = [&](const std::string& source) {
      if (source.empty()) return;
      for (auto& found : findWebLinks(source)) {
        std::string url = trimTrailingUrlPunctuation(std::move(found));
        if (url.empty()) continue;
        // The set holds the lower-cased form while the list keeps the URL as written; the first
        // spelling found wins.
        if (!seen.insert(chatSearchLower(url)).second) continue;
        links.push_back({std::move(url), m.id, m.senderId, m.createdAt});
      }
    };
    // The text goes first, so a preview of a link already in the text adds nothing, and a preview
    // with a different address is added after it.
    if (m.text) take(*m.text);
    for (const auto& p : m.linkPreviews) take(p.url);
  }
  sortNewestFirst(links);
  return links;
}

std::vector<ChatSharedLink> mergeChatSharedLinks(const std::vector<ChatSharedLink>& first,
                                                 const std::vector<ChatSharedLink>& second) {
  std::vector<ChatSharedLink> held;
  std::map<std::string, std::size_t> index;
  for (const auto* list : {&first, &second}) {
    for (const auto& l : *list) {
      // `held.size()` is the position the link will take if it is new. Entries are replaced in
      // place and never removed before the sort, so the stored positions stay right.
      auto [it, fresh] = index.emplace(identity(l), held.size());
      if (fresh) held.push_back(l);
      else if (l.createdAt > held[it->second].createdAt) held[it->second] = l;
    }
  }
  sortNewestFirst(held);
  return held;
}

std::vector<std::pair<Timestamp, std::vector<ChatSharedLink>>> groupChatSharedLinksByDay(
    const std::vector<ChatSharedLink>& links) {
  // The descending key order puts the newest day first. Within a day the links keep their input
  // order, so the input should already be sorted.
  std::map<Timestamp, std::vector<ChatSharedLink>, std::greater<>> days;
  for (const auto& l : links) days[localMidnightOf(l.createdAt)].push_back(l);
  return {days.begin(), days.end()};
}

std::vector<ChatSharedLink> filterChatSharedLinks(const std::vector<ChatSharedLink>& links, bool today, bool yesterday,
                                                  bool includingMine, const std::optional<std::string>& me,
                                                  const std::string& query) {
  // Both days are worked out once, so a pass that runs over midnight still compares its links with
  // the same two dates.
  const Timestamp todayDay = localTodayMidnight();
  const Timestamp yesterdayDay = localYesterdayMidnight();
  const std::string q = chatSearchLower(trimSpace(query));
  std::vector<ChatSharedLink> out;
  for (const auto& l : links) {
    // Without a known `me`, one's own links can't be told apart and stay in, even when
    // `includingMine` is false.
    if (!includingMine && me && l.senderId == *me) continue;
    // With both flags set a link from either day passes; with neither set the date is not looked
    // at.
    if (today || yesterday) {
      const Timestamp day = localMidnightOf(l.createdAt);
      if (!((today && day == todayDay) || (yesterday && day == yesterdayDay))) continue;
    }
    // A blank query lets everything through. Otherwise one hit in the URL, the shown host or the
    // path is enough, and both sides are lower-cased first.
    if (!q.empty() && chatSearchLower(l.url).find(q) == std::string::npos &&
        chatSearchLower(l.host()).find(q) == std::string::npos &&
        chatSearchLower(l.pathPreview()).find(q) == std::string::npos)
      continue;
    out.push_back(l);
  }
  return out;
}

// Order matters, and just the message id and the exact URL are compared: a change of sender or
// time alone still counts as the same list.
bool sameLinkList(const std::vector<ChatSharedLink>& a, const std::vector<ChatSharedLink>& b) {
  if (&a == &b) return true;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].messageId != b[i].messageId || a[i].url != b[i].url) return false;
  return true;
}

unsigned hostTint(const std::string& host) {
  static constexpr unsigned kTints[5] = {0xFFEDE9FF, 0xFFE6F7F2, 0xFFFDEAF2, 0xFFFFF3E0, 0xFFE8F2FE};
  std::uint32_t value = 0;
  glong units = 0;
  gunichar2* utf16 = g_utf8_to_utf16(host.c_str(), static_cast<glong>(host.size()), nullptr, &units, nullptr);
  if (utf16) {
    // A hash with factor 31 over UTF-16 units, cut to 31 bits at each step; unsigned overflow is
    // well defined here. For "ab": 97, then 97 * 31 + 98 = 3105, and 3105 % 5 = 0 picks the first
    // tint.
    for (glong i = 0; i < units; ++i) value = (value * 31u + utf16[i]) & 0x7FFFFFFFu;
    g_free(utf16);
  } else {
    // GLib returns null for invalid UTF-8, so the raw bytes are hashed and such a host still gets
    // a steady colour.
    for (unsigned char c : host) value = (value * 31u + c) & 0x7FFFFFFFu;
  }
  return kTints[value % 5];
}

std::string hostBadgeLetter(const std::string& host) {
  if (host.empty()) return "?";
  // Decoding a character needs valid UTF-8; for other input the first byte is used, with ASCII
  // upper-casing.
  if (!g_utf8_validate(host.data(), static_cast<gssize>(host.size()), nullptr))
    return std::string(1, g_ascii_toupper(host[0]));
  // g_unichar_to_utf8 may write up to six bytes and adds no terminator, so the string is built
  // from the returned length.
  char buf[6];
  const int n = g_unichar_to_utf8(g_unichar_toupper(g_utf8_get_char(host.c_str())), buf);
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace vantrel
