#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/async/task.h"

namespace platform::prefs {

// Flat key-value preferences in one JSON object file. Loaded once at construction; every change
// is written atomically (by default on a worker, newest state last; writes coalesce). A corrupt
// file is moved aside as "<file>.corrupt-<time>" with a warning and the store starts empty.
// Typed getters give nothing for an absent key or a value of another type. Main-thread only.
class Preferences {
 public:
  struct Options {
    // false: each change is written before the setter returns (tools, forked test children).
    bool writeInBackground = true;
  };
  explicit Preferences(std::filesystem::path file, Options options);
  explicit Preferences(std::filesystem::path file) : Preferences(std::move(file), Options{}) {}
  // Writes what is still pending.
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // The process-wide store: <user data dir>/vantrel/prefs.json, unless a test installed one.
  static Preferences& instance();
  // Installs `p` as instance() (nullptr restores the default); returns the previous override.
  static Preferences* setInstanceForTesting(Preferences* p);
  static std::filesystem::path defaultPath();

  std::optional<bool> getBool(const std::string& key) const;
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;  // integers count as doubles
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const;

  void setBool(const std::string& key, bool value);
  void setInt(const std::string& key, std::int64_t value);
  void setDouble(const std::string& key, double value);
  void setString(const std::string& key, const std::string& value);
  void setStringList(const std::string& key, const std::vector<std::string>& value);
  void remove(const std::string& key);
  void clear();

  bool contains(const std::string& key) const;
  std::vector<std::string> keys() const;
  const std::filesystem::path& path() const { return path_; }

  // Finishes when everything changed so far is on disk.
  Task<void> flush();
  // Same, blocking the calling thread (shutdown and tests).
  void flushNow();

 private:
  struct Writer;
  void load();
  void changed();

  std::filesystem::path path_;
  Options options_;
  std::unique_ptr<nlohmann::json> values_;
  std::shared_ptr<Writer> writer_;
};

}  // namespace platform::prefs
