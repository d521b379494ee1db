#pragma once
// The list of vault uploads not yet finished, one small JSON file, so that an upload survives a
// restart: its source, the encrypted copy of a large file and that copy's nonce. Each operation
// reads and rewrites the whole file in one main-loop step, so two never interleave.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/async/task.h"

namespace vantrel {

enum class VaultUploadPendingPhase { encrypting, uploading, registering };
const char* toString(VaultUploadPendingPhase phase);

struct VaultUploadPendingJob {
  std::string localId;
  std::string sourcePath;
  std::optional<std::string> encPath;
  std::optional<std::string> blobNonce;
  std::string type;
  std::string fileName;
  std::optional<std::string> mimeTypeOverride;
  VaultUploadPendingPhase phase = VaultUploadPendingPhase::encrypting;
  std::int64_t createdAtMs = 0;

  nlohmann::ordered_json toJson() const;
  static VaultUploadPendingJob fromJson(const nlohmann::json& j);
  bool operator==(const VaultUploadPendingJob&) const = default;
};

namespace VaultUploadPendingStore {
// File order; empty when the file is missing, unreadable or malformed (one bad job included).
platform::Task<std::vector<VaultUploadPendingJob>> loadAll();
// An empty list deletes the file. Write failures pass to the caller.
platform::Task<void> saveAll(std::vector<VaultUploadPendingJob> jobs);
// Replaces the job with the same local id, at the end of the list.
platform::Task<void> upsert(VaultUploadPendingJob job);
platform::Task<void> remove(std::string localId);
// "vault_upload_<id>.enc" in the vault's private folder (the id made safe for a file name).
std::string encPathFor(const std::string& localId);

std::vector<VaultUploadPendingJob> loadAllSync();
void saveAllSync(const std::vector<VaultUploadPendingJob>& jobs);
}  // namespace VaultUploadPendingStore

}  // namespace vantrel
