/*
 * Converts journal items and attachments between JSON column maps and typed rows. Reading goes
 * through small helpers that decide per column whether a missing, null or wrongly typed value is
 * an error or takes a default; writing uses the same column names, so a row can be read back from
 * its own map. A bad column throws std::invalid_argument naming it, and no partly filled row is
 * returned.
 */
#include "application/core/local_db/journal_rows.h"

#include <stdexcept>

#include "application/models/journal/journal_ticket_date.h"

namespace vantrel {

namespace {

using nlohmann::json;

std::string required(const json& row, const char* key) {
  auto it = row.find(key);
  // Missing, null and non-text values all fail here, but an empty string passes.
  if (it == row.end() || !it->is_string()) throw std::invalid_argument(std::string("missing column ") + key);
  return it->get<std::string>();
}

std::optional<std::string> optionalText(const json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(std::string("column is not text: ") + key);
  return it->get<std::string>();
}

std::string textOr(const json& row, const char* key, const char* fallback) {
  // The fallback replaces only an absent or null column; a stored empty string is kept.
  return optionalText(row, key).value_or(fallback);
}

int64_t integerOr(const json& row, const char* key, int64_t fallback) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return fallback;
  // A floating-point value such as 3.0 is not an integer to nlohmann::json and throws too.
  if (!it->is_number_integer()) throw std::invalid_argument(std::string("column is not an integer: ") + key);
  return it->get<int64_t>();
}

bool flag(const json& row, const char* key) {
  auto it = row.find(key);
  // Only the integer 1 is true. A JSON true, a 2 or the text "1" reads as false, without an
  // exception.
  return it != row.end() && it->is_number_integer() && it->get<int64_t>() == 1;
}

json nullable(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

}  // namespace

JournalItemRow JournalItemRow::fromMap(const json& row) {
  JournalItemRow r;
  r.localId = required(row, "localId");
  r.serverId = optionalText(row, "serverId");
  r.kind = required(row, "kind");
  r.title = textOr(row, "title", "");
  r.body = textOr(row, "body", "");
  r.checklistJson = textOr(row, "checklistJson", "[]");
  r.ticketCategory = textOr(row, "ticketCategory", "other");
  auto td = row.find("ticketDateMs");
  r.ticketDateMs = td == row.end() ? std::nullopt : parseJournalTicketDateMs(*td);
  r.updatedAtMs = integerOr(row, "updatedAtMs", 0);
  r.deleted = flag(row, "deleted");
  r.dirty = flag(row, "dirty");
  // More lenient than integerOr: a value of another type leaves the time unset instead of
  // throwing.
  if (auto s = row.find("syncedAtMs"); s != row.end() && s->is_number_integer()) r.syncedAtMs = s->get<int64_t>();
  return r;
}

json JournalItemRow::toMap() const {
  // Unset optionals are written as explicit nulls, so the map always carries the full set of
  // columns. Booleans become 1 or 0, the form that flag reads back.
  return json{{"localId", localId},
              {"serverId", nullable(serverId)},
              {"kind", kind},
              {"title", title},
              {"body", body},
              {"checklistJson", checklistJson},
              {"ticketCategory", ticketCategory},
              {"ticketDateMs", ticketDateMs ? json(*ticketDateMs) : json(nullptr)},
              {"updatedAtMs", updatedAtMs},
              {"deleted", deleted ? 1 : 0},
              {"dirty", dirty ? 1 : 0},
              {"syncedAtMs", syncedAtMs ? json(*syncedAtMs) : json(nullptr)}};
}

JournalAttachmentRow JournalAttachmentRow::fromMap(const json& row) {
  JournalAttachmentRow r;
  r.localId = required(row, "localId");
  r.serverId = optionalText(row, "serverId");
  r.itemLocalId = required(row, "itemLocalId");
  r.localPath = required(row, "localPath");
  r.fileName = textOr(row, "fileName", "");
  r.mimeType = textOr(row, "mimeType", "application/octet-stream");
  r.updatedAtMs = integerOr(row, "updatedAtMs", 0);
  r.dirty = flag(row, "dirty");
  return r;
}

json JournalAttachmentRow::toMap() const {
  return json{{"localId", localId},         {"serverId", nullable(serverId)}, {"itemLocalId", itemLocalId},
              {"localPath", localPath},     {"fileName", fileName},           {"mimeType", mimeType},
              {"updatedAtMs", updatedAtMs}, {"dirty", dirty ? 1 : 0}};
}

}  // namespace vantrel
