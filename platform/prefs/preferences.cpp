/*
 * Keeps settings as one JSON object in memory, answers reads from it and saves the whole object
 * after a change. The constructor loads the file; a setter edits the object, and changed() turns
 * it into text and submits that text to the Writer. The Writer holds just the newest waiting text
 * and writes it in the caller's thread or in a worker, as the options say. Sequence numbers given
 * at submission decide which text wins when two threads write. The object itself has no lock; only
 * finished text crosses to the worker.
 */
#include "platform/prefs/preferences.h"

#include <glib.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"
#include "platform/prefs/atomic_file.h"

namespace platform::prefs {

// Owns the file side: the newest unwritten snapshot and the order of writes. Shared with the
// worker so a write in flight never touches a destroyed Preferences.
struct Preferences::Writer : std::enable_shared_from_this<Writer> {
  // Must be owned by a shared_ptr, because submit() calls shared_from_this().
  explicit Writer(std::filesystem::path p) : path(std::move(p)) {}

  void submit(std::string text, bool background) {
    bool startWorker = false;
    {
      std::lock_guard lock(mutex);
      // Replaces a snapshot still waiting. Each holds the whole object, so three changes made
      // during one slow write cost a single further write and lose nothing.
      pending = std::move(text);
      pendingSeq = ++seq;
      if (background) {
        // One worker at a time: while scheduled is set, the running loop finds this snapshot by
        // itself.
        startWorker = !scheduled;
        scheduled = true;
      }
    }
    if (!background) {
      drainOnce();
    } else if (startWorker) {
      runInWorker([self = shared_from_this()] { self->drain(); }).detach();
    }
  }

  // Writes what is pending and waits for a write in flight.
  void flush() {
    drainOnce();
    std::lock_guard fileLock(fileMutex);
  }

  // Worker loop: writes snapshots until none is pending.
  void drain() {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        // Testing pending and clearing scheduled under one lock leaves no gap: an earlier submit()
        // is picked up by this loop, a later one sees scheduled false and starts a new worker.
        if (!pending) {
          scheduled = false;
          return;
        }
      }
      drainOnce();
    }
  }

  void drainOnce() {
    std::string text;
    std::uint64_t s;
    {
      std::lock_guard lock(mutex);
      if (!pending) return;
      text = std::move(*pending);
      pending.reset();
      s = pendingSeq;
    }
    // Threads can arrive here out of order: if the worker has taken snapshot 4 and another thread
    // writes 5 first, written is 5 and 4 is dropped.
    std::lock_guard fileLock(fileMutex);
    if (s <= written) return;  // a newer snapshot already reached the file
    std::string error;
    if (!writeFileAtomically(path, text, &error)) {
      g_warning("Preferences: cannot save %s: %s", path.c_str(), error.c_str());
      return;
    }
    written = s;
  }

  std::filesystem::path path;
  // Guards pending, seq, pendingSeq and scheduled. It is released before the file is written, so
  // queuing a background save does not wait for the disk.
  std::mutex mutex;
  std::optional<std::string> pending;
  std::uint64_t seq = 0;
  std::uint64_t pendingSeq = 0;
  bool scheduled = false;
  // Allows one write at a time and guards written; never held together with mutex.
  std::mutex fileMutex;
  std::uint64_t written = 0;
};

namespace {

std::atomic<Preferences*> gOverride{nullptr};

std::string timeStamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Temp files left by a writer that was killed mid-write; old enough not to belong to a live one.
void removeStaleTempFiles(const std::filesystem::path& file) {
  std::error_code ec;
  const auto prefix = file.filename().string() + ".tmp.";
  const auto now = std::filesystem::file_time_type::clock::now();
  for (auto it = std::filesystem::directory_iterator(file.parent_path(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto name = it->path().filename().string();
    // For prefs.json this matches prefs.json.tmp.a1B2c3 but not the .corrupt- copies that load()
    // sets aside.
    if (name.rfind(prefix, 0) != 0) continue;
    std::error_code tec;
    auto mtime = std::filesystem::last_write_time(it->path(), tec);
    if (!tec && now - mtime > std::chrono::minutes(10)) std::filesystem::remove(it->path(), tec);
  }
}

}  // namespace

Preferences::Preferences(std::filesystem::path file, Options options)
    : path_(std::move(file)),
      options_(options),
      values_(std::make_unique<nlohmann::json>(nlohmann::json::object())),
      writer_(std::make_shared<Writer>(path_)) {
  load();
}

Preferences::~Preferences() { flushNow(); }

std::filesystem::path Preferences::defaultPath() {
  return std::filesystem::path(g_get_user_data_dir()) / "vantrel" / "prefs.json";
}

Preferences& Preferences::instance() {
  // Checked before the static below is built, so an override set early enough keeps the user's
  // real file from being loaded.
  if (auto* p = gOverride.load()) return *p;
  static Preferences process(defaultPath());
  return process;
}

Preferences* Preferences::setInstanceForTesting(Preferences* p) { return gOverride.exchange(p); }

void Preferences::load() {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;
  removeStaleTempFiles(path_);
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    g_warning("Preferences: cannot read %s; starting with defaults", path_.c_str());
    return;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  nlohmann::json parsed;
  const std::string text = buf.str();
  // Valid JSON that is not an object, such as a list, counts as damaged too: values_ must stay an
  // object, or the setters and remove() would throw on their string keys.
  if (platform::json::parseInto(text, parsed) == platform::json::ParseOutcome::ok && parsed.is_object()) {
    *values_ = std::move(parsed);
    return;
  }
  // Keep the damaged file for inspection instead of overwriting it with the next change.
  auto aside = path_;
  aside += ".corrupt-" + timeStamp();
  std::filesystem::rename(path_, aside, ec);
  if (ec) {
    g_warning("Preferences: %s is corrupt and could not be moved aside (%s); starting with defaults",
              path_.c_str(), ec.message().c_str());
  } else {
    g_warning("Preferences: %s is corrupt; moved it to %s and started with defaults", path_.c_str(),
              aside.c_str());
  }
}

void Preferences::changed() { // Invalid UTF-8 in a string is replaced rather than making the whole file unwritable.
  writer_->submit(values_->dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                  options_.writeInBackground); }

std::optional<bool> Preferences::getBool(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<std::int64_t> Preferences::getInt(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end() || !it->is_number_integer()) return std::nullopt;
  // The parser stores non-negative integers as unsigned. 9223372036854775808 is one above the
  // signed maximum and would turn negative in the conversion, so it reads as absent.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  return it->get<std::int64_t>();
}

std::optional<double> Preferences::getDouble(const std::string& key) const {
  auto it = values_->find(key);
  // Integers are accepted as well: a stored 3 reads as 3.0.
  if (it == values_->end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<std::string> Preferences::getString(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::vector<std::string>> Preferences::getStringList(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& v : *it) {
    // One element of another type rejects the whole list; an empty array gives an empty list, not
    // nullopt.
    if (!v.is_string()) return std::nullopt;
    out.push_back(v.get<std::string>());
  }
  return out;
}

void Preferences::setBool(const std::string& key, bool value) {
  (*values_)[key] = value;
  changed();
}
void Preferences::setInt(const std::string& key, std::int64_t value) {
  (*values_)[key] = value;
  changed();
}
void Preferences::setDouble(const std::string& key, double value) {
  // JSON has no NaN or infinity; such a value would make the file unreadable.
  if (!std::isfinite(value)) {
    g_warning("Preferences: refusing a non-finite number for %s", key.c_str());
    return;
  }
  (*values_)[key] = value;
  changed();
}
void Preferences::setString(const std::string& key, const std::string& value) {
  (*values_)[key] = value;
  changed();
}
void Preferences::setStringList(const std::string& key, const std::vector<std::string>& value) {
  (*values_)[key] = value;
  changed();
}
void Preferences::remove(const std::string& key) {
  // Removing an absent key changes nothing and causes no write.
  if (values_->erase(key) > 0) changed();
}
void Preferences::clear() {
  *values_ = nlohmann::json::object();
  changed();
}

bool Preferences::contains(const std::string& key) const { return values_->contains(key); }

std::vector<std::string> Preferences::keys() const {
  std::vector<std::string> out;
  for (auto it = values_->begin(); it != values_->end(); ++it) out.push_back(it.key());
  return out;
}

Task<void> Preferences::flush() {
  // Captures the shared Writer rather than this, so the task may outlive the Preferences.
  return runInWorker([w = writer_] { w->flush(); });
}

void Preferences::flushNow() { writer_->flush(); }

}  // namespace platform::prefs
