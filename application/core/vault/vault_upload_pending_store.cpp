/*
 * Stores the pending vault uploads as one JSON array and turns each job to and from its JSON
 * object. The task functions wrap the two synchronous ones: a change loads the whole list, builds
 * a new one and saves that. Reading gives an empty list when the content cannot be used, while
 * writing reports its failures by throwing. A save goes to a temporary file first and then takes
 * the real name, so a reader finds either the old list or the new one.
 */
#include "application/core/vault/vault_upload_pending_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "application/core/common/posix_file.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/models/common/json_fields.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace fs = std::filesystem;
using platform::Task;

const char* toString(VaultUploadPendingPhase phase) {
  switch (phase) {
    case VaultUploadPendingPhase::uploading:
      return "uploading";
    case VaultUploadPendingPhase::registering:
      return "registering";
    case VaultUploadPendingPhase::encrypting:
      break;
  }
  // Reached for encrypting and for a value outside the enum. Without a default label the compiler
  // can still warn when a new phase is not handled above.
  return "encrypting";
}

nlohmann::ordered_json VaultUploadPendingJob::toJson() const {
  using detail::orNull;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["localId"] = localId;
  j["sourcePath"] = sourcePath;
  j["encPath"] = orNull(encPath);
  j["blobNonce"] = orNull(blobNonce);
  j["type"] = type;
  j["fileName"] = fileName;
  j["mimeTypeOverride"] = orNull(mimeTypeOverride);
  j["phase"] = toString(phase);
  j["createdAtMs"] = createdAtMs;
  return j;
}

VaultUploadPendingJob VaultUploadPendingJob::fromJson(const nlohmann::json& j) {
  detail::JsonFields f(j, "VaultUploadPendingJob", false);
  VaultUploadPendingJob job;
  job.localId = f.requireText("localId");
  job.sourcePath = f.requireText("sourcePath");
  job.encPath = f.optText("encPath");
  job.blobNonce = f.optText("blobNonce");
  job.type = f.requireText("type");
  job.fileName = f.requireText("fileName");
  job.mimeTypeOverride = f.optText("mimeTypeOverride");
  const auto* phase = f.find("phase");
  const std::string p = phase && phase->is_string() ? phase->get<std::string>() : "";
  // These words mirror toString. A phase that is absent, not text or unknown becomes encrypting,
  // the earliest one, rather than rejecting the job.
  job.phase = p == "uploading"     ? VaultUploadPendingPhase::uploading
              : p == "registering" ? VaultUploadPendingPhase::registering
                                   : VaultUploadPendingPhase::encrypting;
  const auto created = f.optTruncated("createdAtMs");
  if (!created) f.missing("createdAtMs", "a number");
  // Needs a value here, so the call to f.missing above must not return.
  job.createdAtMs = *created;
  return job;
}

namespace VaultUploadPendingStore {

std::vector<VaultUploadPendingJob> loadAllSync() {
  try {
    const fs::path file = PersonalVaultFiles::pendingFile();
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto j = platform::json::parseOrThrow(text.str());
    if (!j.is_array()) return {};
    std::vector<VaultUploadPendingJob> out;
    for (const auto& el : j) {
      // One element that is not an object drops the whole list, including jobs already read; a
      // fromJson that throws ends the same way through the catch below.
      if (!el.is_object()) return {};
      out.push_back(VaultUploadPendingJob::fromJson(el));
    }
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

void saveAllSync(const std::vector<VaultUploadPendingJob>& jobs) {
  const fs::path file = PersonalVaultFiles::pendingFile();
  std::error_code ec;
  if (jobs.empty()) {
    if (fs::exists(file, ec)) fs::remove(file);
    return;
  }
  nlohmann::ordered_json arr = nlohmann::ordered_json::array();
  for (const auto& j : jobs) arr.push_back(j.toJson());
  const std::string text = arr.dump();
  // The temporary file sits in the same folder as the real one, because a rename replaces its
  // target atomically only within one file system.
  const fs::path tmp = file.string() + ".tmp";
  // Clears a leftover from an interrupted save. The 0600 mode applies only when open creates the
  // file, so an old file would keep its own permissions. A failure here is ignored and left for
  // open to report.
  fs::remove(tmp, ec);
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) throw std::system_error(errno, std::generic_category(), "create " + tmp.string());
  writeFully(fd.get(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // The data must reach the disk before the rename; otherwise a power loss could leave the real
  // name on an empty or partial file.
  if (::fsync(fd.get()) != 0) throw std::system_error(errno, std::generic_category(), "fsync");
  fd.closeChecked();
  fs::rename(tmp, file);
}

Task<std::vector<VaultUploadPendingJob>> loadAll() { co_return loadAllSync(); }

Task<void> saveAll(std::vector<VaultUploadPendingJob> jobs) {
  saveAllSync(jobs);
  co_return;
}

Task<void> upsert(VaultUploadPendingJob job) {
  auto all = loadAllSync();
  std::vector<VaultUploadPendingJob> kept;
  for (auto& j : all)
    if (j.localId != job.localId) kept.push_back(std::move(j));
  // Added after the loop, which still compares with job.localId. With jobs a, b, c, an upsert of b
  // leaves a, c, b.
  kept.push_back(std::move(job));
  saveAllSync(kept);
  co_return;
}

// Removing the last job passes an empty list on, which deletes the file. An unknown id writes the
// same jobs back.
Task<void> remove(std::string localId) {
  auto all = loadAllSync();
  std::vector<VaultUploadPendingJob> kept;
  for (auto& j : all)
    if (j.localId != localId) kept.push_back(std::move(j));
  saveAllSync(kept);
  co_return;
}

// Only computes the path and creates nothing.
std::string encPathFor(const std::string& localId) {
  return (PersonalVaultFiles::root() / ("vault_upload_" + PersonalVaultFiles::safeVaultFileStem(localId) + ".enc"))
      .string();
}

}  // namespace VaultUploadPendingStore

}  // namespace vantrel
