#pragma once
// One journal item as the server sends it, and what its sealed content opens to. Both are read
// with the records' rules: a field of the wrong type, a value nested too deeply, a text that is
// no JSON object or one over its cap throws a ParseError naming the field, never its value (the
// content is private).
// The sync reads every item of a page on its own, so one that does not read is skipped and
// reported while the others are applied.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "application/models/journal/journal_models.h"

namespace vantrel {

// What one item may hold: the same caps for what the editors let the user write and for what a
// pull takes, so an item one device wrote reads everywhere. A note's body is kept small enough
// to open at once even as one paragraph, which the toolkit lays out whole.
inline constexpr std::size_t kJournalMaxTitleBytes = 1024;
inline constexpr std::size_t kJournalMaxBodyBytes = 64 * 1024;
// The opened content as a whole (a checklist's entries included), and its sealed form: the
// ciphertext with its tag, in base64.
inline constexpr std::size_t kJournalMaxContentBytes = 1024 * 1024;
inline constexpr std::size_t kJournalMaxSealedTextBytes = (kJournalMaxContentBytes + 16 + 2) / 3 * 4;

struct JournalServerItem {
  std::string clientId;  // the item's local id on every device; never empty
  std::optional<std::string> serverId;
  JournalKind kind = JournalKind::note;
  int64_t updatedAtMs = 0;
  bool deleted = false;
  // The sealed content, base64; both empty for a tombstone.
  std::string ciphertext;
  std::string nonce;

  static JournalServerItem fromJson(const nlohmann::json& element);
};

// The server's sequence number of a page element, when it has a whole one: an element that does
// not read still moves the cursor past it.
std::optional<int64_t> journalServerSeqOf(const nlohmann::json& element);

struct JournalItemContent {
  std::string title;
  std::string body;
  std::string checklistJson = "[]";  // the list as sent, its entries checked readable
  std::string ticketCategory = "other";
  std::optional<int64_t> ticketDateMs;

  // `plain`: the opened text, a JSON object.
  static JournalItemContent fromText(std::string_view plain);
  static JournalItemContent fromJson(const nlohmann::json& object);
};

}  // namespace vantrel
