/*
 * Maps keys to files in one private folder and keeps that map in a JSON index. Opening loads the
 * index, reconciles it with the folder, and drops stale and surplus entries. Later, putFile
 * renames a finished temporary file into place, and lookup refreshes the use time that eviction
 * goes by. Changes to the set of entries mark the index dirty, and a single write loop hands
 * snapshots to a worker. The entry map has no lock, so the store's methods belong on one thread;
 * the closing flag is shared with the worker under the gate's mutex.
 */
#include "application/services/media/cache/file_cache_store.h"

#include <sys/stat.h>

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"
#include "platform/prefs/atomic_file.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> skipIndexWrites{false};

constexpr std::string_view kCompanionPrefix = "dec_", kCompanionSuffix = ".vnxvault";
constexpr std::size_t kViewTagChars = 32;

bool isViewTag(std::string_view s) {
  return s.size() == kViewTagChars &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The entry files a file may belong to as a sealed view: "dec_<tag>_<file>.vnxvault" (named by
// the descriptor's tag) or "dec_<file>.vnxvault" (as earlier builds named it). Both readings are
// given when a name allows both.
std::vector<std::string> companionOwners(std::string_view name) {
  if (name.size() <= kCompanionPrefix.size() + kCompanionSuffix.size() || !name.starts_with(kCompanionPrefix) ||
      !name.ends_with(kCompanionSuffix))
    return {};
  const std::string_view middle =
      name.substr(kCompanionPrefix.size(), name.size() - kCompanionPrefix.size() - kCompanionSuffix.size());
  std::vector<std::string> owners{std::string(middle)};
  // The tag's 32 characters and "_" must be followed by at least one more: a middle part of 38
  // characters gives an owner of 5, such as "a.jpg", besides the whole middle part.
  if (middle.size() > kViewTagChars + 1 && middle[kViewTagChars] == '_' && isViewTag(middle.substr(0, kViewTagChars)))
    owners.emplace_back(middle.substr(kViewTagChars + 1));
  return owners;
}

// The companions' names carry tags the index does not hold, so the whole folder is scanned for
// files that name this one as owner.
void removeWithCompanions(const fs::path& dir, const std::string& file) {
  std::error_code ec;
  fs::remove(dir / file, ec);
  for (const auto& f : fs::directory_iterator(dir, ec)) {
    const auto owners = companionOwners(f.path().filename().string());
    if (std::find(owners.begin(), owners.end(), file) != owners.end()) fs::remove(f.path(), ec);
  }
}

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string randomHex(std::size_t bytes) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned>(rng() & 0xff);
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

void ensurePrivateDir(const fs::path& d) {
  fs::create_directories(d);
  struct stat st {};
  // lstat does not follow a link in the last path component, so a symbolic link to a folder is
  // refused too.
  if (::lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw CacheStoreError("cache folder is not a folder");
  if (st.st_uid != ::getuid()) throw CacheStoreError("cache folder belongs to another user");
  if ((st.st_mode & 0777) != 0700) fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace

void FileCacheStore::setSkipIndexWritesForTesting(bool skip) { skipIndexWrites = skip; }

std::shared_ptr<FileCacheStore> FileCacheStore::open(FileCacheConfig config) {
  std::shared_ptr<FileCacheStore> store(new FileCacheStore(std::move(config)));
  // The shared_ptr must exist before load, which may start writeLoop, and that calls
  // shared_from_this.
  store->load();
  return store;
}

void FileCacheStore::load() {
  ensurePrivateDir(config_.filesDir);
  std::error_code ec;
  if (fs::exists(config_.indexFile, ec)) {
    std::ifstream in(config_.indexFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Text that does not parse becomes a JSON null and ends in the exception after this, whereas a
    // missing index simply means an empty cache.
    const auto j = platform::json::tryParse(text).value_or(nullptr);
    if (!j.is_array()) throw CacheStoreError("Unexpected end of input: media cache index is not a JSON list");
    for (const auto& e : j) {
      if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("file") || !e["file"].is_string())
        continue;
      Entry entry{e["key"].get<std::string>(), e["file"].get<std::string>(), e.value("length", std::int64_t{0}),
                  e.value("validTill", std::int64_t{0}), e.value("touched", std::int64_t{0})};
      // Only a bare name inside the folder; an index entry never points elsewhere.
      if (entry.file.empty() || entry.file.find('/') != std::string::npos || entry.file[0] == '.') continue;
      // The key is copied first because the entry is moved from. When a key occurs twice the later
      // entry wins, and the earlier one's file goes in the repair if no other entry names it.
      const std::string key = entry.key;
      entries_[key] = std::make_shared<const Entry>(std::move(entry));
    }
  }
  // Repair: entries whose file is gone or of another length go; files no entry names go too
  // (a download renamed into place just before a crash, before its index write).
  std::vector<std::string> named;
  bool changed = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const auto p = config_.filesDir / it->second->file;
    const auto len = fs::file_size(p, ec);
    if (ec || static_cast<std::int64_t>(len) != it->second->length) {
      // Its sealed views need no separate removal here: with the entry gone, the folder scan finds
      // them without an owner.
      fs::remove(p, ec);
      it = entries_.erase(it);
      changed = true;
    } else {
      named.push_back(it->second->file);
      ++it;
    }
  }
  std::sort(named.begin(), named.end());
  const auto now = fs::file_time_type::clock::now();
  for (const auto& f : fs::directory_iterator(config_.filesDir, ec)) {
    const std::string name = f.path().filename().string();
    if (std::binary_search(named.begin(), named.end(), name)) continue;
    // A download still being written by another process on this folder is not left over.
    if (isTempDownloadName(name)) {
      std::error_code timeError;
      const auto written = fs::last_write_time(f.path(), timeError);
      if (!timeError && now - written < kTempDownloadGrace) continue;
    }
    // A sealed view beside its blob stays while the blob does.
    const auto owners = companionOwners(name);
    if (std::any_of(owners.begin(), owners.end(),
                    [&](const std::string& o) { return std::binary_search(named.begin(), named.end(), o); }))
      continue;
    fs::remove_all(f.path(), ec);
  }
  // Clean-up of entries unused for the stale period, then the object limit.
  const std::int64_t staleBefore = nowMs() - std::chrono::duration_cast<std::chrono::milliseconds>(config_.stalePeriod).count();
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second->touched < staleBefore) {
      removeWithCompanions(config_.filesDir, it->second->file);
      it = entries_.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  if (entries_.size() > config_.maxObjects) {
    evictOverflow();
    changed = true;
  }
  if (changed) scheduleWrite();
}

void FileCacheStore::evictOverflow() {
  while (entries_.size() > config_.maxObjects) {
    // Each pass drops the entry with the smallest use time: with a limit of 200 and 203 entries,
    // the three least recently used go.
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const auto& a, const auto& b) { return a.second->touched < b.second->touched; });
    removeWithCompanions(config_.filesDir, oldest->second->file);
    entries_.erase(oldest);
  }
}

// validTill is not consulted, so a file past it is still returned. An entry whose file is gone is
// dropped on the way.
std::optional<fs::path> FileCacheStore::lookup(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  const fs::path p = config_.filesDir / it->second->file;
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    entries_.erase(it);
    scheduleWrite();
    return std::nullopt;
  }
  // The use time is kept in memory and lands with the next index write.
  auto touched = std::make_shared<Entry>(*it->second);
  touched->touched = nowMs();
  // The entry is replaced, not changed, because a worker may still be reading the old one for the
  // index.
  it->second = std::move(touched);
  return p;
}

bool isTempDownloadName(std::string_view name) { return name.rfind(kTempDownloadPrefix, 0) == 0; }

// The path lies in the cache folder so that putFile can rename it in place, and its prefix lets
// load recognise a running download. The 4 random bytes, 8 hex digits, separate calls within one
// microsecond.
fs::path FileCacheStore::newTempPath() const {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return config_.filesDir / (std::string(kTempDownloadPrefix) + std::to_string(micros) + "_" + randomHex(4));
}

fs::path FileCacheStore::putFile(const std::string& key, const fs::path& tempFile, const std::string& extension,
                                 std::chrono::seconds validity) {
  ensurePrivateDir(config_.filesDir);
  const std::string name = randomHex(16) + "." + extension;
  const fs::path target = config_.filesDir / name;
  fs::rename(tempFile, target);  // same folder: atomic, never a half file under the final name
  const auto length = static_cast<std::int64_t>(fs::file_size(target));
  const std::int64_t now = nowMs();
  if (auto old = entries_.find(key); old != entries_.end()) {
    std::error_code ec;
    fs::remove(config_.filesDir / old->second->file, ec);
  }
  // Times are in milliseconds: a validity of 60 seconds sets validTill to now + 60000.
  entries_[key] = std::make_shared<const Entry>(
      Entry{key, name, length, now + std::chrono::duration_cast<std::chrono::milliseconds>(validity).count(), now});
  evictOverflow();
  scheduleWrite();
  return target;
}

void FileCacheStore::remove(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  removeWithCompanions(config_.filesDir, it->second->file);
  entries_.erase(it);
  scheduleWrite();
}

void FileCacheStore::clear() {
  entries_.clear();
  std::error_code ec;
  for (const auto& f : fs::directory_iterator(config_.filesDir, ec)) fs::remove_all(f.path(), ec);
  scheduleWrite();
}

std::string FileCacheStore::indexText(const std::vector<EntryPtr>& lines) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& e : lines)
    list.push_back({{"key", e->key}, {"file", e->file}, {"length", e->length}, {"validTill", e->validTill}, {"touched", e->touched}});
  return list.dump();
}

void FileCacheStore::scheduleWrite() {
  // While a loop runs, setting dirty_ is enough to give it another round. Fifty changes during one
  // write thus cost a single further write.
  dirty_ = true;
  if (writing_) return;
  writing_ = true;
  writeLoop().detach();
}

platform::Task<void> FileCacheStore::writeLoop() {
  // Holds the store alive while the detached loop is suspended.
  auto self = shared_from_this();
  while (dirty_) {
    // Cleared before the snapshot is taken, so a change made during the await sets it again and is
    // not lost.
    dirty_ = false;
    if (skipIndexWrites) continue;
    // A page of thumbnails changes the index many times a second: this thread only hands the
    // worker the entries (shared, never changed), which builds the text and writes it.
    std::vector<EntryPtr> lines;
    lines.reserve(entries_.size());
    for (const auto& [key, e] : entries_) lines.push_back(e);
    auto job = [path = config_.indexFile, lines = std::move(lines), gate = gate_] {
      const std::string text = indexText(lines);
      const std::lock_guard lock(gate->mutex);
      // close takes the same mutex, so it waits for a write already under way, and a job that gets
      // the lock later leaves the index untouched.
      if (gate->closed) return;
      std::error_code ec;
      fs::create_directories(path.parent_path(), ec);
      std::string error;
      if (!platform::prefs::writeFileAtomically(path, text, &error)) g_warning("MediaCache: index write failed: %s", error.c_str());
    };
    try {
      auto writing = platform::runInWorker(std::move(job));
      co_await std::move(writing);
    } catch (const std::exception& e) {
      g_warning("MediaCache: index write failed: %s", e.what());
    }
  }
  // writing_ is cleared and the waiters are moved out before they are completed, since a resumed
  // waiter may call back into the store and start a new loop or join the list again.
  writing_ = false;
  auto waiters = std::move(flushWaiters_);
  flushWaiters_.clear();
  for (auto& w : waiters) w.complete();
}

void FileCacheStore::close() {
  const std::lock_guard lock(gate_->mutex);
  gate_->closed = true;
}

platform::Task<void> FileCacheStore::flush() {
  // writing_ stays set for as long as changes are pending, so when it is clear there is nothing to
  // wait for.
  if (!writing_) co_return;
  platform::Completer<void> done;
  // The task is taken before the completer moves into the list, where writeLoop completes it,
  // after failed writes too.
  auto task = done.task();
  flushWaiters_.push_back(std::move(done));
  co_await std::move(task);
}

}  // namespace vantrel
