#pragma once
// Rows of the journal's local tables. fromMap reads a row keyed by column name (as the database
// gives it) and throws when a required column is missing or not text; toMap gives the columns to
// write.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantrel {

struct JournalItemRow {
  std::string localId;
  std::optional<std::string> serverId;
  std::string kind;
  std::string title;
  std::string body;
  std::string checklistJson = "[]";
  std::string ticketCategory = "other";
  std::optional<int64_t> ticketDateMs;
  int64_t updatedAtMs = 0;
  bool deleted = false;
  bool dirty = false;
  // The server's updatedAtMs of the version this device last pulled or pushed; none when unknown.
  std::optional<int64_t> syncedAtMs;

  static JournalItemRow fromMap(const nlohmann::json& row);
  nlohmann::json toMap() const;
};

struct JournalAttachmentRow {
  std::string localId;
  std::optional<std::string> serverId;
  std::string itemLocalId;
  std::string localPath;
  std::string fileName;
  std::string mimeType = "application/octet-stream";
  int64_t updatedAtMs = 0;
  bool dirty = false;

  static JournalAttachmentRow fromMap(const nlohmann::json& row);
  nlohmann::json toMap() const;
};

struct JournalProfileRow {
  std::string phone;
  std::string address;
  int64_t updatedAtMs = 0;
  bool dirty = false;
};

}  // namespace vantrel
