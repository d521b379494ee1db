#pragma once
// The journal's records: notes, checklists and travel tickets with their attachments, the one
// profile, the view the journal screens watch and what the last key check or pull found out
// about the server's sealed items. All are values; a change is a copy.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel {

enum class JournalKind { note, checklist, ticket };
std::string_view journalKindName(JournalKind kind);
// "checklist" and "ticket" name their kinds; everything else (absent too) is a note.
JournalKind journalKindFromString(std::string_view text);

enum class TicketCategory { flight, ferry, train, other };
std::string_view ticketCategoryName(TicketCategory category);
TicketCategory ticketCategoryFromString(std::string_view text);

struct JournalChecklistEntry {
  std::string id;
  std::string text;  // as typed, not trimmed
  bool checked = false;

  // An entry without an id gets "legacy-<index>-<text>", stable while position and text stay.
  // Throws nlohmann::json::type_error when "text" or "checked" has the wrong type.
  static JournalChecklistEntry fromJson(const nlohmann::json& object, std::size_t index);
  nlohmann::ordered_json toJson() const;
  JournalChecklistEntry copyWith(bool newChecked) const { return {id, text, newChecked}; }
  bool operator==(const JournalChecklistEntry&) const = default;
};
// A value that is not a list gives no entries; elements that are not objects are skipped but
// keep their place in the index.
std::vector<JournalChecklistEntry> journalChecklistFromJson(const nlohmann::json& value);
nlohmann::ordered_json journalChecklistToJson(const std::vector<JournalChecklistEntry>& entries);

struct JournalAttachment {
  std::string localId;  // also the plain copy's file name in the attachments folder
  std::optional<std::string> serverId;
  std::string itemLocalId;
  std::string localPath;
  std::string fileName;
  std::string mimeType;
  int64_t updatedAtMs = 0;
  bool dirty = false;
  bool operator==(const JournalAttachment&) const = default;
};

struct JournalItem {
  struct Changes {
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<std::vector<JournalChecklistEntry>> checklistItems;
    std::optional<TicketCategory> ticketCategory;
    std::optional<int64_t> ticketDateMs;
    std::optional<std::vector<JournalAttachment>> attachments;
    std::optional<int64_t> updatedAtMs;
    std::optional<bool> dirty;
    bool clearTicketDate = false;  // wins over ticketDateMs
  };

  std::string localId;
  std::optional<std::string> serverId;
  JournalKind kind = JournalKind::note;
  std::string title;
  std::string body;
  std::vector<JournalChecklistEntry> checklistItems;
  TicketCategory ticketCategory = TicketCategory::other;
  std::optional<int64_t> ticketDateMs;
  std::vector<JournalAttachment> attachments;
  int64_t updatedAtMs = 0;
  bool deleted = false;
  bool dirty = false;

  // localId, serverId, kind and deleted never change by copying.
  JournalItem copyWith(const Changes& changes) const;
  // The item as plain text for copy, share and send-to-chat.
  std::string shareText() const;
  bool operator==(const JournalItem&) const = default;
};

struct JournalProfile {
  struct Changes {
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::optional<int64_t> updatedAtMs;
    std::optional<bool> dirty;
  };
  std::string phone;
  std::string address;
  int64_t updatedAtMs = 0;
  bool dirty = false;

  JournalProfile copyWith(const Changes& changes) const;
  bool isEmpty() const;
  bool operator==(const JournalProfile&) const = default;
};

struct JournalViewState {
  JournalProfile profile;
  std::vector<JournalItem> items;  // newest first when loaded; upserts append

  JournalViewState copyWith(std::optional<std::vector<JournalItem>> newItems,
                            std::optional<JournalProfile> newProfile = std::nullopt) const;
  // A deleted item is removed; otherwise the first item of its id is replaced, else it is appended.
  JournalViewState upsertItem(const JournalItem& item) const;
  JournalViewState removeItem(const std::string& localId) const;
  // Not deleted, newest updatedAtMs first.
  std::vector<JournalItem> itemsOfKind(JournalKind kind) const;
  const JournalItem* find(const std::string& localId) const;
  bool operator==(const JournalViewState&) const = default;
};

struct JournalSyncHealth {
  int remoteCount = 0;
  int decryptedCount = 0;
  int undecryptableCount = 0;
  bool probed = false;
  bool needsReseal = false;
  bool operator==(const JournalSyncHealth&) const = default;
};

// Local date and time as "YYYY-MM-DD HH:MM".
std::string journalLocalDateTime(int64_t ms);

}  // namespace vantrel
