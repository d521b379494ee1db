/*
 * Reads a feedback ticket from the server's JSON and builds its one-line title. fromJson goes
 * through small readers that treat null like a missing key and throw ParseError when a required
 * field is absent or has the wrong type, so no half-read ticket comes out. listTitle needs only
 * the ticket itself and measures length in code points, not bytes.
 */
#include "application/core/data/feedback_ticket.h"

#include <nlohmann/json.hpp>

#include "application/core/common/text_trim.h"
#include "application/models/common/parse_error.h"

namespace vantrel {

namespace {

const nlohmann::json* field(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string requireText(const nlohmann::json& j, const char* key) {
  const auto* v = field(j, key);
  if (!v || !v->is_string()) throw ParseError(ParseError::Kind::type, "FeedbackTicket", key, "not a text");
  return v->get<std::string>();
}

std::optional<std::string> optText(const nlohmann::json& j, const char* key) {
  const auto* v = field(j, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw ParseError(ParseError::Kind::type, "FeedbackTicket", key, "not a text");
  return v->get<std::string>();
}

Timestamp strictTime(const nlohmann::json& j, const char* key) {
  auto t = parseIsoTimeInRange(requireText(j, key));
  if (!t) throw ParseError(ParseError::Kind::format, "FeedbackTicket", key, "not an ISO-8601 time");
  return *t;
}


// Counts UTF-8 code points, so the cut never splits a character.
std::size_t codePoints(const std::string& s) {
  // In "é", bytes C3 A9, only C3 counts: A9 & C0 is 80, the mark of a continuation byte.
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string firstCodePoints(const std::string& s, std::size_t count) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // This byte starts the character after the last one wanted, so cutting before it keeps whole
      // characters.
      if (n == count) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

}  // namespace

FeedbackTicket FeedbackTicket::fromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw ParseError(ParseError::Kind::type, "FeedbackTicket", "", "not an object");
  FeedbackTicket t;
  t.id = requireText(j, "id");
  t.authorName = optText(j, "authorName").value_or("Unknown");
  t.kind = requireText(j, "kind");
  t.body = requireText(j, "body");
  // The user id and the two times below are only checked, not kept; a bad one still fails the
  // ticket.
  requireText(j, "userId");
  t.summary = optText(j, "summary");
  // Unlike the text fields, media of another type is ignored instead of failing the ticket.
  if (const auto* m = field(j, "media"); m && m->is_object()) t.media = MediaInfo::fromJson(*m);
  t.status = optText(j, "status").value_or("open");
  t.resolvedBuildVersion = optText(j, "resolvedBuildVersion");
  t.createdAt = strictTime(j, "createdAt");
  strictTime(j, "updatedAt");
  if (field(j, "resolvedAt")) strictTime(j, "resolvedAt");
  return t;
}

std::string FeedbackTicket::listTitle() const {
  if (summary) {
    auto s = trimmedText(*summary);
    if (!s.empty()) return s;
  }
  std::string collapsed;
  bool space = false;
  for (char c : body) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      continue;
    }
    // A run of white space becomes one space only once another character follows, so both ends are
    // trimmed too: "  a \n b " gives "a b".
    if (space && !collapsed.empty()) collapsed += ' ';
    space = false;
    collapsed += c;
  }
  // 90 code points stay whole; 91 become the first 87 plus the ellipsis, 88 in all.
  if (codePoints(collapsed) > 90) return firstCodePoints(collapsed, 87) + "…";
  return collapsed;
}

}  // namespace vantrel
