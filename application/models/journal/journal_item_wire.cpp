#include "application/models/journal/journal_item_wire.h"

#include <limits>

#include "application/models/common/json_fields.h"
#include "application/models/journal/journal_ticket_date.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

using nlohmann::json;

constexpr const char* kServerRecord = "JournalServerItem";
constexpr const char* kContentRecord = "JournalItemContent";

}  // namespace

JournalServerItem JournalServerItem::fromJson(const json& element) {
  const detail::JsonFields f(element, kServerRecord, false);
  JournalServerItem item;
  item.clientId = f.requireText("clientId");
  if (item.clientId.empty()) f.formatError("clientId", "empty");
  if (const json* id = f.value("id"); id && id->is_string()) item.serverId = id->get<std::string>();
  // Any kind other than a checklist's or a ticket's is a note, as in the rows.
  item.kind = journalKindFromString(f.textOr("kind", ""));
  item.updatedAtMs = f.optWhole("updatedAtMs").value_or(0);
  (void)f.optWhole("seq");  // a seq of the wrong type makes the element unreadable too
  item.deleted = f.boolOr("deleted", false);
  if (item.deleted) return item;
  item.ciphertext = f.requireText("ciphertext");
  // Refused before it is decoded: what it could hold would not be taken anyway.
  if (item.ciphertext.size() > kJournalMaxSealedTextBytes) f.formatError("ciphertext", "longer than an item may be");
  item.nonce = f.requireText("nonce");
  return item;
}

std::optional<int64_t> journalServerSeqOf(const json& element) {
  if (!element.is_object()) return std::nullopt;
  auto seq = element.find("seq");
  if (seq == element.end() || !seq->is_number_integer()) return std::nullopt;
  if (seq->is_number_unsigned() && seq->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return seq->get<int64_t>();
}

JournalItemContent JournalItemContent::fromText(std::string_view plain) {
  if (plain.size() > kJournalMaxContentBytes)
    throw ParseError(ParseError::Kind::format, kContentRecord, "", "longer than an item may be");
  json object;
  switch (platform::json::parseInto(plain, object)) {
    case platform::json::ParseOutcome::ok:
      break;
    case platform::json::ParseOutcome::tooDeep:
      throw ParseError(ParseError::Kind::format, kContentRecord, "", "nested too deeply");
    case platform::json::ParseOutcome::invalid:
      throw ParseError(ParseError::Kind::format, kContentRecord, "", "not JSON");
  }
  return fromJson(object);
}

JournalItemContent JournalItemContent::fromJson(const json& object) {
  const detail::JsonFields f(object, kContentRecord, false);
  JournalItemContent c;
  c.title = f.textOr("title", "");
  if (c.title.size() > kJournalMaxTitleBytes) f.formatError("title", "longer than a title may be");
  c.body = f.textOr("body", "");
  if (c.body.size() > kJournalMaxBodyBytes) f.formatError("body", "longer than a body may be");
  if (const json* list = f.optList("checklistItems")) {
    // Every entry must read now: a row whose list does not read would fail the whole view later.
    try {
      journalChecklistFromJson(*list);
    } catch (const json::exception&) {
      f.formatError("checklistItems", "an entry's text or checked flag of the wrong type");
    }
    c.checklistJson = list->dump();
  }
  c.ticketCategory = f.textOr("ticketCategory", "other");
  if (const json* date = f.value("ticketDateMs")) c.ticketDateMs = parseJournalTicketDateMs(*date);
  return c;
}

}  // namespace vantrel
