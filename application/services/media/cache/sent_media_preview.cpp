/*
 * Stores copies of sent files under names built from the media URL and the content, so that a
 * later send finds an equal copy and an eviction finds a URL's copies by listing the folder.
 * Persisting resolves and creates the folder in the calling coroutine, then hashes, copies and
 * links on a worker. Both removals list the folder first and delete afterwards. The folder's root
 * is the one shared state and is read and set under a mutex.
 */
#include "application/services/media/cache/sent_media_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <openssl/evp.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

std::mutex rootMutex;
fs::path rootOverride;

std::string hex(const e2ecrypto::Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (auto c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// The last dot decides: "a.tar.gz" gives ".gz". A name without a dot, or with its last dot in
// front, such as ".profile", gives ".bin".
std::string extensionOf(const fs::path& source) {
  const std::string name = source.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return ".bin";
  return name.substr(dot);
}

// SHA-256 over the key, a zero byte and the file, read in chunks.
std::string digestOf(const std::string& key, const fs::path& source) {
  std::ifstream in(source, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + source.filename().string());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256");
  // The zero byte marks where the key ends, so key "a" with content "bc" hashes differently from
  // key "ab" with content "c".
  EVP_DigestUpdate(ctx.get(), key.data(), key.size() + 1);  // with its terminating zero
  std::vector<char> buf(1 << 20);
  // The last read usually comes up short and sets the fail bit, yet gcount still reports its
  // bytes, so they are hashed before the loop tests the stream again.
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(in.gcount()));
  }
  e2ecrypto::Bytes digest(EVP_MAX_MD_SIZE);
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &len);
  // Half of the 32-byte digest is kept, which hex turns into 32 characters.
  digest.resize(16);
  return hex(digest);
}

// The copies' name prefix for `key`: the first 64 bits of its SHA-256, then "_".
std::string keyTagOf(const std::string& key) {
  e2ecrypto::Bytes digest(EVP_MAX_MD_SIZE);
  unsigned len = 0;
  if (EVP_Digest(key.data(), key.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256");
  digest.resize(8);
  return hex(digest) + "_";
}

// Runs on a worker: copies under a temporary name and links it into place, so a half copy is
// never found under the final name and two callers never write one file at once.
std::string persistNow(const fs::path& source, const std::string& key, const fs::path& dir) {
  // For a ".jpg" the name has 16 tag digits, "_", 32 digest digits and the extension, 53
  // characters in total. removeSentMediaPreviewsOf matches the tag part, so both must build it
  // with keyTagOf.
  const fs::path target = dir / (keyTagOf(key) + digestOf(key, source) + extensionOf(source));
  std::error_code ec;
  if (fs::exists(target, ec)) return target.string();
  // The temporary file sits in the target's own folder because a hard link cannot cross file
  // systems. Its ".part_" prefix is what clearSentMediaPreviews passes over.
  const fs::path temp = dir / (".part_" + hex(e2ecrypto::randomBytes(8)));
  fs::copy_file(source, temp);
  // link() fails when another caller was first; its copy holds the same bytes.
  if (::link(temp.c_str(), target.c_str()) != 0 && errno != EEXIST) {
    fs::remove(temp, ec);
    throw std::runtime_error("Cannot place the preview copy");
  }
  fs::remove(temp, ec);
  return target.string();
}

}  // namespace

fs::path sentMediaPreviewDir() {
  std::lock_guard<std::mutex> lock(rootMutex);
  const fs::path root = rootOverride.empty() ? fs::path(g_get_user_cache_dir()) / "one.brennic.vantrel" : rootOverride;
  return root / "sent_media_preview";
}

void clearSentMediaPreviews() {
  std::error_code ec;
  const fs::path dir = sentMediaPreviewDir();
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
  // Paths are gathered before anything is deleted, as a directory iterator need not reflect
  // changes made to the folder during the walk.
  std::vector<fs::path> drop;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (!it->path().filename().string().starts_with(".part_")) drop.push_back(it->path());
  for (const auto& p : drop) fs::remove_all(p, ec);
}

void removeSentMediaPreviewsOf(const std::string& key) {
  // Hashing can throw; the catch keeps the promise that a removal never fails.
  try {
    const std::string tag = keyTagOf(key);
    std::error_code ec;
    const fs::path dir = sentMediaPreviewDir();
    if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
    std::vector<fs::path> drop;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().starts_with(tag)) drop.push_back(it->path());
    for (const auto& p : drop) fs::remove(p, ec);
  } catch (const std::exception& e) {
    g_debug("Sent media copies of a URL not removed: %s", e.what());
  }
}

void setSentMediaPreviewRootForTesting(const fs::path& root) {
  std::lock_guard<std::mutex> lock(rootMutex);
  rootOverride = root;
}

platform::Task<std::string> persistSentMediaPreview(std::string sourcePath, std::string key) {
  std::error_code ec;
  // A folder or another path that is no regular file comes back unchanged too, without a copy.
  if (!fs::is_regular_file(sourcePath, ec)) co_return sourcePath;
  const fs::path dir = sentMediaPreviewDir();
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  // The job owns its inputs, and the folder is settled beforehand, so a root changed meanwhile
  // does not affect a copy under way.
  auto job = [source = fs::path(sourcePath), key, dir] { return persistNow(source, key, dir); };
  auto copying = platform::runInWorker(std::move(job));
  co_return co_await std::move(copying);
}

}  // namespace vantrel
