/*
 * Keeps map tiles as files in one folder, with a text index that is replayed on first use and then
 * extended line by line. In memory, `uses_` lists the urls from least to most recently used, each
 * entry holds its iterator into that list, and `bytes_` is the sum of the entry sizes; the three
 * must change together. Methods ending in Locked expect `mu_` to be held, and the public ones take
 * it. The rest of the program shares one instance, created on demand under a separate mutex.
 */
#include "application/core/pets/kitten_map_tile_cache.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "application/core/local_db/local_db.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

std::int64_t toMs(KittenMapTileCache::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The hash gives a name of fixed length without path separators, whatever the url holds. GLib
// allocates the text, so it is copied and then released with g_free().
std::string digestName(const std::string& url) {
  gchar* hex = g_compute_checksum_for_string(G_CHECKSUM_SHA256, url.data(), static_cast<gssize>(url.size()));
  std::string out = std::string(hex) + ".tile";
  g_free(hex);
  return out;
}

// Written beside the target and renamed over it, so a reader never sees half a tile.
bool writeFileAtomically(const fs::path& target, const std::string& bytes) {
  const fs::path tmp = target.string() + ".part";
  // O_TRUNC clears what an interrupted write left under the same name, and O_NOFOLLOW makes the
  // open fail if a symbolic link stands there.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  // write() may accept fewer bytes than asked, so it goes on from `done` until all are written.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) ::unlink(tmp.c_str());
  return !ec;
}

}  // namespace

// Touches no disk; the folder is prepared and the index read by the first call that needs them.
KittenMapTileCache::KittenMapTileCache(fs::path dir, std::uint64_t maxBytes, std::chrono::seconds freshFor)
    : dir_(std::move(dir)), maxBytes_(maxBytes), freshFor_(freshFor) {}

// Index lines: "P <file> <bytes> <storedMs> <url>" (stored), "U <url>" (used), "D <url>" (gone).
// The url is last, so it may hold spaces.
void KittenMapTileCache::loadLocked() {
  if (loaded_) return;
  loaded_ = true;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  std::ifstream in(dir_ / kIndexFile);
  std::string line;
  while (std::getline(in, line)) {
    ++logLines_;
    if (line.size() < 3 || line[1] != ' ') continue;
    const char op = line[0];
    if (op == 'P') {
      std::istringstream fields(line.substr(2));
      Entry e;
      std::string url;
      if (!(fields >> e.file >> e.bytes >> e.storedMs)) continue;
      // Skips the single space after the number, so that getline() takes the rest of the line as
      // the url, inner spaces included.
      fields.get();
      std::getline(fields, url);
      // A torn last line or a hand-made name never reaches outside the folder.
      if (url.empty() || e.file != digestName(url)) continue;
      // A later "P" line for a url replaces the earlier one, so its bytes count once. The file
      // stays, as both lines name the same one.
      eraseLocked(url, false);
      uses_.push_back(url);
      e.use = std::prev(uses_.end());
      bytes_ += e.bytes;
      entries_.emplace(url, std::move(e));
    } else if (op == 'U') {
      const std::string url = line.substr(2);
      // splice() moves the list node without invalidating iterators, so the entry's `use` stays
      // correct.
      if (auto it = entries_.find(url); it != entries_.end()) uses_.splice(uses_.end(), uses_, it->second.use);
    } else if (op == 'D') {
      eraseLocked(line.substr(2), false);
    }
  }
  // What the index names but the folder lost (a clear from outside, a kill before the rename).
  for (auto it = entries_.begin(); it != entries_.end();) {
    // symlink_status() does not follow links: a link in a tile's place loses its entry here and is
    // itself removed as a stray below.
    if (fs::is_regular_file(fs::symlink_status(dir_ / it->second.file, ec))) {
      ++it;
      continue;
    }
    bytes_ -= it->second.bytes;
    uses_.erase(it->second.use);
    it = entries_.erase(it);
  }
  // Tiles the index never recorded (a kill between the rename and the index line) are strays.
  for (fs::directory_iterator d(dir_, ec), end; !ec && d != end; d.increment(ec)) {
    const std::string name = d->path().filename().string();
    if (name == kIndexFile) continue;
    bool known = false;
    // Names without this ending, such as leftover ".part" files, count as strays too.
    if (name.ends_with(".tile"))
      for (const auto& [url, e] : entries_)
        if (e.file == name) {
          known = true;
          break;
        }
    if (!known) fs::remove(d->path(), ec);
  }
  compactLocked();
}

// Callers update the maps before they append, because the compaction this may start rewrites the
// index from memory alone.
void KittenMapTileCache::appendLocked(const std::string& line) {
  const fs::path path = dir_ / kIndexFile;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = line + "\n";
  // One write of one line: a kill leaves it whole or torn, and a torn line is skipped on load.
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
  if (++logLines_ > 64 && logLines_ > 4 * entries_.size()) compactLocked();
}

// Writes one "P" line per entry in use order, so a replay rebuilds the same order without "U"
// lines. If the write fails, the line count stays and a later append tries again.
void KittenMapTileCache::compactLocked() {
  std::string text;
  for (const auto& url : uses_) {
    const Entry& e = entries_.at(url);
    text += "P " + e.file + " " + std::to_string(e.bytes) + " " + std::to_string(e.storedMs) + " " + url + "\n";
  }
  if (writeFileAtomically(dir_ / kIndexFile, text)) logLines_ = entries_.size();
}

void KittenMapTileCache::eraseLocked(const std::string& url, bool removeFile) {
  auto it = entries_.find(url);
  if (it == entries_.end()) return;
  if (removeFile) {
    std::error_code ec;
    fs::remove(dir_ / it->second.file, ec);
  }
  bytes_ -= it->second.bytes;
  uses_.erase(it->second.use);
  entries_.erase(it);
}

void KittenMapTileCache::evictLocked() {
  while (bytes_ > maxBytes_ && !uses_.empty()) {
    // A copy, since eraseLocked() destroys the list node and the "D" line still needs the url.
    const std::string oldest = uses_.front();
    eraseLocked(oldest, true);
    appendLocked("D " + oldest);
  }
}

std::optional<std::string> KittenMapTileCache::get(const std::string& url, Clock::time_point now) {
  std::lock_guard lock(mu_);
  loadLocked();
  auto it = entries_.find(url);
  if (it == entries_.end()) return std::nullopt;
  // An age of exactly `freshFor_` is still fresh, and so is a stored time later than `now`.
  if (toMs(now) - it->second.storedMs > std::chrono::duration_cast<std::chrono::milliseconds>(freshFor_).count())
    return std::nullopt;  // stale: fetched again and replaced by the put that follows
  std::ifstream in(dir_ / it->second.file, std::ios::binary);
  if (!in) {
    // The file vanished after loading, so the entry goes too and `bytes_` stays in step with the
    // folder.
    eraseLocked(url, false);
    appendLocked("D " + url);
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading the most recent tile again changes no order, so it adds no line to the index.
  if (uses_.back() != url) {
    uses_.splice(uses_.end(), uses_, it->second.use);
    appendLocked("U " + url);
  }
  return bytes;
}

void KittenMapTileCache::put(const std::string& url, const std::string& bytes, Clock::time_point now) {
  // A newline in the url would split its index line. A tile larger than the whole limit is
  // refused, as evictLocked() would otherwise drop everything, the new tile included.
  if (url.empty() || url.find('\n') != std::string::npos || bytes.empty() || bytes.size() > maxBytes_) return;
  std::lock_guard lock(mu_);
  loadLocked();
  std::error_code ec;
  fs::create_directories(dir_, ec);
  Entry e{.file = digestName(url), .bytes = bytes.size(), .storedMs = toMs(now)};
  // On failure the previous tile and its entry stay as they were, because the rename did not
  // happen.
  if (!writeFileAtomically(dir_ / e.file, bytes)) return;
  // The file must not be removed here: a url has one file name, and that file already holds the
  // new bytes.
  eraseLocked(url, false);
  uses_.push_back(url);
  e.use = std::prev(uses_.end());
  bytes_ += e.bytes;
  // Built before `e` is moved into the map, which may leave its file name empty.
  const std::string line = "P " + e.file + " " + std::to_string(e.bytes) + " " + std::to_string(e.storedMs) + " " + url;
  entries_.emplace(url, std::move(e));
  appendLocked(line);
  // The new tile is last in use order and fits the limit by itself, so it survives. With a limit
  // of 100 and three tiles of 40, the oldest goes and 80 remain.
  evictLocked();
}

std::uint64_t KittenMapTileCache::storedBytes() {
  std::lock_guard lock(mu_);
  loadLocked();
  return bytes_;
}

std::size_t KittenMapTileCache::tileCount() {
  std::lock_guard lock(mu_);
  loadLocked();
  return entries_.size();
}

void KittenMapTileCache::clear() {
  std::lock_guard lock(mu_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
  fs::create_directories(dir_, ec);
  entries_.clear();
  uses_.clear();
  bytes_ = 0;
  logLines_ = 0;
  // Nothing is left to replay, so the load is marked as done. The next append creates the index
  // again.
  loaded_ = true;
}

namespace {

struct SharedTileCache {
  std::mutex mu;
  std::shared_ptr<KittenMapTileCache> cache;
  std::optional<fs::path> dir;
  std::uint64_t maxBytes = kKittenMapTileCacheMaxBytes;
};
SharedTileCache& sharedTileCache() {
  // Allocated once and not destroyed, so it stays usable while other static objects are torn down
  // at exit.
  static auto* s = new SharedTileCache();
  return *s;
}

}  // namespace

std::shared_ptr<KittenMapTileCache> kittenMapTileCache() {
  auto& s = sharedTileCache();
  std::lock_guard lock(s.mu);
  if (!s.cache) {
    const fs::path dir = s.dir.value_or(fs::path(LocalDb::applicationSupportDirectory()) / "kitten_map_tiles");
    s.cache = std::make_shared<KittenMapTileCache>(dir, s.maxBytes, kKittenMapTileFreshFor);
  }
  return s.cache;
}

void setKittenMapTileCacheForTesting(std::optional<fs::path> dir, std::uint64_t maxBytes) {
  auto& s = sharedTileCache();
  std::lock_guard lock(s.mu);
  s.dir = std::move(dir);
  s.maxBytes = maxBytes;
  // The next kittenMapTileCache() call builds an instance with the new settings; callers that
  // still hold the old one keep it alive.
  s.cache.reset();
}

platform::Task<void> clearKittenMapTileCache() {
  auto cache = kittenMapTileCache();
  // Deleting the folder can block, hence the worker. The lambda holds its own shared pointer, so
  // the cache outlives the job even if the shared instance is replaced meanwhile.
  auto job = platform::runInWorker([cache] { cache->clear(); });
  co_await std::move(job);
}

}  // namespace vantrel
