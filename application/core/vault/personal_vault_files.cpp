/*
 * Resolves the vault's folders, turns outside text into file names and empties the folders of
 * copies. The folder functions build on root(), which picks the base path and makes it private
 * before a sub-folder is added. The base override and the account are shared state behind one
 * mutex, which root() takes itself, so a caller must not already hold it. Purges empty the folders
 * but leave them standing, and raise a counter that other code can compare.
 */
#include "application/core/common/posix_file.h"
#include "application/core/vault/personal_vault_files.h"

#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "application/core/local_db/local_db.h"

namespace vantrel::PersonalVaultFiles {

namespace fs = std::filesystem;

namespace {

std::mutex mutex;
fs::path overrideRoot;
std::string account;

void ensurePrivateDir(const fs::path& d) { ensureOwnPrivateDir(d, "vault folder"); }

bool isBase64UrlChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

fs::path root() {
  std::lock_guard lock(mutex);
  // An override is used as it stands, without "personal_vault" appended.
  const fs::path d =
      overrideRoot.empty() ? fs::path(LocalDb::applicationSupportDirectory()) / "personal_vault" : overrideRoot;
  ensurePrivateDir(d);
  return d;
}

fs::path offlineDir() {
  const fs::path d = root() / "personal_vault_offline";
  ensurePrivateDir(d);
  return d;
}

fs::path sealedDir() {
  const fs::path d = root() / "personal_vault_sealed";
  ensurePrivateDir(d);
  return d;
}

fs::path viewDir() {
  const fs::path d = root() / "personal_vault_view";
  ensurePrivateDir(d);
  return d;
}

fs::path pendingFile() {
  std::string who;
  {
    // The account is copied in its own scope because root() locks the same non-recursive mutex;
    // holding it across that call would deadlock.
    std::lock_guard lock(mutex);
    who = account;
  }
  // Until setAccount has given an id, the list sits directly in the root folder.
  if (who.empty()) return root() / "vault_upload_pending.json";
  const fs::path d = root() / ("account_" + safeVaultFileStem(who));
  ensurePrivateDir(d);
  return d / "vault_upload_pending.json";
}

void setAccount(const std::string& userId) {
  std::lock_guard lock(mutex);
  account = userId;
}

std::string safeVaultFileStem(std::string_view text) {
  // `body` is the length without up to two trailing '='. "AQ==" has a body of 2 and is returned
  // whole, padding included; "===" leaves one '=' in the body and is hashed, as are "a/b" and
  // "..".
  size_t body = text.size();
  while (body > 0 && text[body - 1] == '=' && text.size() - body < 2) --body;
  bool ok = body > 0 && text.size() <= 64;
  for (size_t i = 0; ok && i < body; ++i) ok = isBase64UrlChar(text[i]);
  if (ok) return std::string(text);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out = "h";
  for (int i = 0; i < 16; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

namespace {
std::uint64_t purges = 0;
}  // namespace

std::uint64_t purgeCount() { return purges; }

void purgeDecryptedCopies() {
  // Counted before anything is deleted, so a copy in progress can notice the purge by comparing
  // purgeCount() from before and after.
  ++purges;
  try {
    for (const auto& d : {offlineDir(), viewDir()}) {
      std::error_code ec;
      for (auto it = fs::directory_iterator(d, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        fs::remove_all(it->path(), ec);
    }
  } catch (const std::exception&) {
  }
}

void purgeAllCopies() {
  // This handles its own failures, so the sealed copies are still removed when a decrypted folder
  // cannot be opened.
  purgeDecryptedCopies();
  try {
    std::error_code ec;
    const fs::path d = sealedDir();
    for (auto it = fs::directory_iterator(d, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      fs::remove_all(it->path(), ec);
  } catch (const std::exception&) {
  }
}

// Acts on a file that already exists, replacing its whole mode: 0644 becomes 0600.
void tightenFileMode(const fs::path& path) {
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

void setRootForTesting(const fs::path& r) {
  std::lock_guard lock(mutex);
  overrideRoot = r;
}

}  // namespace vantrel::PersonalVaultFiles
