/*
 * Finds messages in one conversation and lists its photos, videos and other media. A search goes
 * through runChatSearch, which asks the server for an ordinary chat but, for an end-to-end chat,
 * scans the loaded messages and the local database on the device. The local path merges copies of
 * the same message, sorts them and applies the same filter function to each. Lower-casing is
 * shared by matching and highlighting, so both agree on what counts as a hit. Media listings are
 * fetched page by page with a time cursor and can then be split into days.
 */
#include "application/core/chat/search/chat_search.h"

#include <glib.h>

#include <algorithm>
#include <unordered_map>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/shell/time_format.h"
#include "application/core/transport/api_client.h"
#include "application/models/common/parse_error.h"
#include "application/models/common/record_list.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

// Gives the word sent as the request's filter parameter, so it must not follow the interface
// language as the label below does.
std::string serverValue(ChatSearchFilter filter) {
  switch (filter) {
    case ChatSearchFilter::all: return "all";
    case ChatSearchFilter::text: return "text";
    case ChatSearchFilter::media: return "media";
    case ChatSearchFilter::links: return "links";
  }
  return "all";
}

std::string chatSearchFilterLabel(ChatSearchFilter filter, bool hungarian) {
  switch (filter) {
    case ChatSearchFilter::all: return hungarian ? "Mind" : "All";
    case ChatSearchFilter::text: return hungarian ? "Szöveg" : "Text";
    case ChatSearchFilter::media: return hungarian ? "Média" : "Media";
    case ChatSearchFilter::links: return hungarian ? "Linkek" : "Links";
  }
  return {};
}

// Maps one code point to one code point, though the byte length may change: the three-byte Kelvin
// sign becomes the one-byte k. Byte offsets in the result are therefore not offsets in the input.
std::string chatSearchLower(const std::string& text) {
  // The GLib calls below need valid UTF-8, so other input gets ASCII lower-casing. Validation with
  // an explicit length also rejects embedded zero bytes, which means the loop that stops at a zero
  // byte covers the whole text.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return asciiLowered(text);
  }
  std::string out;
  out.reserve(text.size());
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    // g_unichar_to_utf8 may write up to six bytes and adds no terminator, hence the append with a
    // length.
    char buf[6];
    const int n = g_unichar_to_utf8(g_unichar_tolower(g_utf8_get_char(p)), buf);
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

namespace {

// The needle must already be lower-cased by the caller; just the haystack is lowered here. An
// absent or empty field never matches.
bool containsLower(const std::optional<std::string>& haystack, const std::string& lowerNeedle) {
  return haystack && !haystack->empty() && chatSearchLower(*haystack).find(lowerNeedle) != std::string::npos;
}
bool containsLower(const std::string& haystack, const std::string& lowerNeedle) {
  return !haystack.empty() && chatSearchLower(haystack).find(lowerNeedle) != std::string::npos;
}

// Code messages count as text, but links are looked for in plain text messages alone, so an image
// whose caption holds a URL does not pass the links filter.
bool passesKind(const Message& m, ChatSearchFilter filter) {
  switch (filter) {
    case ChatSearchFilter::all: return true;
    case ChatSearchFilter::text: return m.type == "text" || m.type == "code";
    case ChatSearchFilter::media: return m.type == "image" || m.type == "video";
    case ChatSearchFilter::links: return m.type == "text" && textHoldsWebLink(m.text.value_or(""));
  }
  return false;
}

// Text made of whitespace counts as absent, so it neither raises a message's richness nor becomes
// its label.
bool notBlank(const std::optional<std::string>& s) { return s && !trimmedText(*s).empty(); }

// The id is one path segment whatever it holds.
std::string conversationPath(const std::string& conversationId, const char* suffix) {
  return "/api/conversations/" + platform::http::pathSegment(conversationId) + suffix;
}

}  // namespace

bool textHoldsWebLink(const std::string& text) {
  const std::string lower = chatSearchLower(text);
  return lower.find("http://") != std::string::npos || lower.find("https://") != std::string::npos;
}

// The kind must pass first, then one field containing the whole query as a substring is enough.
// Words are not split: "red car" does not match "car, red".
bool messageMatchesSearchFilter(const Message& m, ChatSearchFilter filter, const std::string& query) {
  if (m.deleted) return false;
  const std::string q = chatSearchLower(trimmedText(query));
  if (!passesKind(m, filter)) return false;
  // A blank query matches every message of the chosen kind that is not deleted, which lets a
  // filter be browsed without typing.
  if (q.empty()) return true;
  if (containsLower(m.text, q)) return true;
  if (m.media && containsLower(m.media->name, q)) return true;
  if (m.location && containsLower(m.location->label, q)) return true;
  if (containsLower(m.transcript, q)) return true;
  for (const auto& p : m.imdbPreviews)
    if (containsLower(p.title, q) || containsLower(p.plot, q)) return true;
  for (const auto& p : m.youtubePreviews)
    if (containsLower(p.title, q)) return true;
  for (const auto& p : m.linkPreviews)
    if (containsLower(p.title, q) || containsLower(p.description, q)) return true;
  return false;
}

// Scores how much readable content a copy of a message carries, so that the merge in
// searchLocalMessages can choose between two copies with the same id. Text weighs most: a copy
// with text and a link preview scores 5, while one with a file name and a transcript scores 4.
int messageSearchRichness(const Message& m) {
  int r = 0;
  if (notBlank(m.text)) r += 4;
  if (m.media && m.media->name && !m.media->name->empty()) r += 2;
  if (m.location && m.location->label && !m.location->label->empty()) r += 1;
  if (!m.imdbPreviews.empty() || !m.youtubePreviews.empty() || !m.linkPreviews.empty()) r += 1;
  if (notBlank(m.transcript)) r += 2;
  return r;
}

// The first source that is present wins, from the message's own text down to its raw type. A
// preview list that is not empty settles the label with its first title, even if that title is
// empty.
std::string searchResultLabel(const Message& m, bool hungarian) {
  if (notBlank(m.text)) return trimmedText(*m.text);
  if (!m.imdbPreviews.empty()) return m.imdbPreviews.front().title;
  if (!m.youtubePreviews.empty()) return m.youtubePreviews.front().title;
  if (!m.linkPreviews.empty()) return m.linkPreviews.front().title;
  if (m.media && m.media->name && !m.media->name->empty()) return *m.media->name;
  if (m.type == "image" || m.type == "video") return hungarian ? "Média" : "Media";
  return m.type;
}

// Returns byte ranges into the shown text, each with an exclusive end. They are in ascending order
// and never overlap: "Hello hello" searched for "hello" gives 0 to 5 and 6 to 11.
std::vector<std::pair<std::size_t, std::size_t>> searchHighlightRanges(const std::string& shown,
                                                                       const std::string& fieldText) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  const std::string q = chatSearchLower(trimmedText(fieldText));
  if (q.empty()) return ranges;
  // Lower-casing goes code point by code point; map each lower-case byte back to its code point
  // in the shown text, so a highlight never cuts a character of the shown text.
  const std::string lower = chatSearchLower(shown);
  const bool valid = g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr);
  std::vector<std::size_t> toShown;  // lower byte -> shown byte of the same code point's start
  std::vector<std::size_t> shownEnd;  // lower byte -> shown byte after that code point
  // Both maps get one entry per lower-case byte, so they must repeat the exact conversion of
  // chatSearchLower. For a Kelvin sign followed by B the lower text is "kb"; a hit on "b" at lower
  // byte 1 maps to shown bytes 3 to 4.
  if (valid) {
    const char* s = shown.c_str();
    for (const char* p = s; *p; p = g_utf8_next_char(p)) {
      char buf[6];
      const int n = g_unichar_to_utf8(g_unichar_tolower(g_utf8_get_char(p)), buf);
      const auto start = static_cast<std::size_t>(p - s);
      const auto end = static_cast<std::size_t>(g_utf8_next_char(p) - s);
      for (int i = 0; i < n; ++i) {
        toShown.push_back(start);
        shownEnd.push_back(end);
      }
    }
  } else {
    // Here the text was lowered as ASCII, so each byte maps to itself. This relies on asciiLowered
    // keeping the byte count.
    for (std::size_t i = 0; i < shown.size(); ++i) {
      toShown.push_back(i);
      shownEnd.push_back(i + 1);
    }
  }
  std::size_t from = 0;
  while (from < lower.size()) {
    const auto at = lower.find(q, from);
    if (at == std::string::npos) break;
    // The end is looked up through the last matched byte, not the one after it, because a match at
    // the very end of the text has no entry beyond it.
    const std::size_t last = at + q.size() - 1;
    ranges.emplace_back(toShown[at], shownEnd[last]);
    // Searching resumes after the whole match, so "aa" in "aaa" gives one range. The query is not
    // empty here, so the position always advances.
    from = at + q.size();
  }
  return ranges;
}

// The order of the checks decides mixed cases: an image with a link in its caption stays an image,
// and a message with a film or video preview whose text holds a web link is shown as a link.
ChatSearchResultMeta searchResultMeta(const Message& m, bool hungarian) {
  const std::string media = hungarian ? "Média" : "Media";
  if (m.type == "image") return {ChatSearchResultKind::image, 0x6FB1F0, 0xE8F2FE, media};
  if (m.type == "video") return {ChatSearchResultKind::video, 0xF38FB6, 0xFDEAF2, media};
  if (!m.linkPreviews.empty() || textHoldsWebLink(m.text.value_or("")))
    return {ChatSearchResultKind::link, 0x5CCBB4, 0xE6F7F2, std::string(hungarian ? "Linkek" : "Links")};
  if (!m.imdbPreviews.empty() || !m.youtubePreviews.empty())
    return {ChatSearchResultKind::play, 0xFF9800, 0xFFF3E0, std::nullopt};
  return {ChatSearchResultKind::chat, 0x7C6FF0, 0xEDE9FF, std::nullopt};
}

Task<std::vector<Message>> searchMessages(std::shared_ptr<ApiClient> api, std::string conversationId,
                                          ChatSearchFilter filter, std::string query) {
  platform::http::RequestOptions options;
  const std::string q = trimmedText(query);
  if (!q.empty()) options.query.emplace_back("q", q);
  options.query.emplace_back("filter", serverValue(filter));
  options.query.emplace_back("limit", std::to_string(kChatSearchLimit));
  auto request = api->http().get(conversationPath(conversationId, "/messages/search"), std::move(options));
  auto res = co_await std::move(request);
  std::vector<Message> out;
  // A missing key reads as null through the non-const index operator, so an absent list and one of
  // the wrong type both end in the ParseError below. An empty list is a valid result.
  const json& list = res.data.is_object() ? res.data["messages"] : json();
  if (!list.is_array()) throw ParseError(ParseError::Kind::type, "ChatSearch", "messages", "not a list");
  out = readRecordList<Message>(list, "search results");
  co_return out;
}

// Gathers loaded messages and stored rows into one list without duplicate ids, then filters, sorts
// and caps it. Loaded messages are merged first and a stored copy must be strictly richer to
// replace one, so on a tie the loaded copy stays.
Task<std::vector<Message>> searchLocalMessages(std::shared_ptr<LocalDb> db, std::optional<Timestamp> clearedAt,
                                               std::string conversationId, ChatSearchFilter filter, MessageList loaded,
                                               std::string query) {
  std::vector<Message> held;
  std::unordered_map<std::string, std::size_t> index;
  auto merge = [&](Message m) {
    auto it = index.find(m.id);
    if (it == index.end()) {
      // The id and slot number are recorded before the push, since the push moves the message away
      // and changes the size.
      index.emplace(m.id, held.size());
      held.push_back(std::move(m));
    } else if (messageSearchRichness(held[it->second]) < messageSearchRichness(m)) {
      held[it->second] = std::move(m);
    }
  };
  for (const Message& m : loaded) merge(m);

  int read = 0;
  std::optional<std::int64_t> beforeMs;
  // Paging stops on an empty or short page or once the row limit is reached. The limit is checked
  // between pages, so the last page may carry the count past it.
  while (read < kChatSearchMaxRows) {
    auto pageTask = db->loadMessages(conversationId, kChatSearchPageRows, beforeMs);
    auto page = co_await std::move(pageTask);
    if (page.empty()) break;
    read += static_cast<int>(page.size());
    for (Message& m : readRecordRows<Message>(page, "stored messages")) merge(std::move(m));
    // The cursor comes from the raw last row, so it does not depend on that row parsing as a
    // Message. It expects each page to end with its oldest row.
    const json& last = page.back();
    const auto at = last.contains("createdAt") && last["createdAt"].is_string()
                        ? parseIsoTime(last["createdAt"].get<std::string>())
                        : std::nullopt;
    // Without a time the cursor could not move, and the next read would ask for the same page
    // again.
    if (!at) throw ParseError(ParseError::Kind::format, "ChatSearch", "createdAt", "stored row without a time");
    beforeMs = toEpochMs(*at);
    if (static_cast<int>(page.size()) < kChatSearchPageRows) break;
  }

  auto visible = filterVisibleMessages(std::move(held), clearedAt);
  // Sorting newest first has to come before the capped loop below, so that the cap drops the
  // oldest hits.
  std::stable_sort(visible.begin(), visible.end(),
                   [](const Message& a, const Message& b) { return a.createdAt > b.createdAt; });
  std::vector<Message> out;
  for (auto& m : visible) {
    if (static_cast<int>(out.size()) >= kChatSearchLimit) break;
    if (messageMatchesSearchFilter(m, filter, query)) out.push_back(std::move(m));
  }
  co_return out;
}

// End-to-end chats are never sent to the server search. A missing database there gives an empty
// result, while a missing API client on the server path throws.
Task<std::vector<Message>> runChatSearch(platform::state::ProviderContainer& container, std::string conversationId,
                                         ChatSearchFilter filter, std::string query) {
  if (container.read(e2eEnabledForConversationProvider(conversationId))) {
    const auto conversation = container.read(conversationByIdProvider(conversationId));
    std::optional<Timestamp> clearedAt = conversation ? conversation->clearedAt : std::nullopt;
    MessageList loaded = container.read(chatProvider(conversationId)).messages;
    auto db = container.read(localDbInputProvider);
    if (!db) co_return {};
    auto local = searchLocalMessages(db, clearedAt, conversationId, filter, std::move(loaded), std::move(query));
    co_return co_await std::move(local);
  }
  auto api = container.read(apiClientInputProvider);
  if (!api) throw std::runtime_error("Not signed in");
  auto remote = searchMessages(api, std::move(conversationId), filter, std::move(query));
  co_return co_await std::move(remote);
}

// Strict about everything but the sender: a missing or null senderId leaves the field unset, while
// one of another type throws, as does a bad time or missing media.
MediaGridItem MediaGridItem::fromJson(const json& j) {
  const char* rec = "MediaGridItem";
  if (!j.is_object()) throw ParseError(ParseError::Kind::type, rec, "", "not an object");
  if (!j.contains("media") || !j["media"].is_object())
    throw ParseError(rec, "media", "Media item missing media payload", ParseError::Kind::format);
  auto text = [&](const char* key) {
    if (!j.contains(key) || !j[key].is_string()) throw ParseError(ParseError::Kind::type, rec, key, "not a text");
    return j[key].get<std::string>();
  };
  MediaGridItem item;
  item.messageId = text("messageId");
  item.type = text("type");
  const auto at = parseIsoTime(text("createdAt"));
  if (!at) throw ParseError(ParseError::Kind::format, rec, "createdAt", "not an ISO-8601 time");
  item.createdAt = *at;
  if (j.contains("senderId") && !j["senderId"].is_null()) {
    if (!j["senderId"].is_string()) throw ParseError(ParseError::Kind::type, rec, "senderId", "not a text");
    item.senderId = j["senderId"].get<std::string>();
  }
  item.media = MediaInfo::fromJson(j["media"]);
  return item;
}

// Fills in just what a listing item knows. An unknown sender becomes an empty id, and the other
// fields keep the defaults of Message.
Message MediaGridItem::toForwardMessage(const std::string& conversationId) const {
  Message m;
  m.id = messageId;
  m.conversationId = conversationId;
  m.senderId = senderId.value_or("");
  m.type = type;
  m.media = media;
  m.createdAt = createdAt;
  return m;
}

Task<std::vector<MediaGridItem>> fetchChatMedia(std::shared_ptr<ApiClient> api, std::string conversationId,
                                                std::optional<Timestamp> before) {
  platform::http::RequestOptions options;
  options.query.emplace_back("type", "all");
  options.query.emplace_back("limit", std::to_string(kChatMediaPage));
  if (before) options.query.emplace_back("before", formatIsoTime(*before));
  auto request = api->http().get(conversationPath(conversationId, "/media"), std::move(options));
  auto res = co_await std::move(request);
  std::vector<MediaGridItem> out;
  const json& items = res.data.is_object() ? res.data["items"] : json();
  // Unlike the message search, a reply without a list counts as an empty page here, which
  // fetchAllChatMedia takes as the end.
  if (!items.is_array()) co_return out;
  for (const auto& j : items) {
    try {
      out.push_back(MediaGridItem::fromJson(j));
    } catch (const std::exception&) {
      // A record the client cannot read is left out; the page is shorter by it.
    }
  }
  co_return out;
}

Task<std::vector<MediaGridItem>> fetchAllChatMedia(std::shared_ptr<ApiClient> api, std::string conversationId) {
  std::vector<MediaGridItem> all;
  std::optional<Timestamp> before;
  while (true) {
    auto page = fetchChatMedia(api, conversationId, before);
    auto items = co_await std::move(page);
    if (items.empty()) break;
    // Read before the items are moved out below. It is the next cursor, which assumes that a page
    // lists its newest item first.
    const Timestamp oldest = items.back().createdAt;
    all.insert(all.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    // Stops when a page reaches no further back than the cursor it was asked with; otherwise a
    // repeated page would keep the loop running forever.
    if (before && oldest >= *before) break;
    before = oldest;
  }
  co_return all;
}

// Groups runs of neighbouring items by local day, so the input should already be in time order; a
// day that returns later opens a second group. Each group also records the index of its first
// item: days A, A, B give groups starting at 0 and 2.
std::vector<MediaDayGroup> groupMediaByDay(const std::vector<MediaGridItem>& items) {
  std::vector<MediaDayGroup> groups;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Timestamp day = localMidnightOf(items[i].createdAt);
    if (groups.empty() || groups.back().day != day) groups.push_back({day, {}, i});
    groups.back().items.push_back(items[i]);
  }
  return groups;
}

}  // namespace vantrel
