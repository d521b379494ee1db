#include "runner/keyring_prefetch.h"

// The object-path calls skip the item proxies libsecret's search would make, one D-Bus round trip
// per entry; they have been part of libsecret since its first stable release.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <memory>
#include <utility>

namespace runner {
namespace {

// The chain runs on the keyring thread: the service's proxy, then the session (its key exchange)
// beside one search per entry, then one call for all the secrets found. Searching without the
// unlock flag never prompts; the secrets travel encrypted under the session, as for libsecret's
// own lookups.
class Prefetch final : public engine::KeyringPrefetch {
 public:
  Prefetch(std::string schema, std::vector<std::string> keys) : schemaName_(std::move(schema)) {
    schema_.name = schemaName_.c_str();
    schema_.flags = SECRET_SCHEMA_NONE;
    schema_.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema_.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    for (auto& k : keys) entries_.push_back(Entry{std::move(k), {}, nullptr});
    context_ = g_main_context_new();
  }

  void start() {
    g_thread_unref(g_thread_new("vantrel-keyring", +[](gpointer data) -> gpointer {
      auto* self = static_cast<Prefetch*>(data);
      g_main_context_push_thread_default(self->context_);
      secret_service_get(SECRET_SERVICE_NONE, nullptr, &Prefetch::onService, self);
      GMainLoop* loop = g_main_loop_new(self->context_, FALSE);
      g_main_loop_run(loop);
      return nullptr;
    }, this));
  }

  GMainContext* context() const override { return context_; }

  void whenSettled(std::function<void()> fn) override {
    if (settled_) {
      fn();
      return;
    }
    waiting_.push_back(std::move(fn));
  }

  Answer take(const std::string& schema, const std::string& key, std::string* value) override {
    if (!settled_ || !usable_ || schema != schemaName_) return Answer::unknown;
    for (auto& e : entries_) {
      if (e.key != key || e.handedOver) continue;
      e.handedOver = true;
      if (e.path.empty()) return Answer::absent;
      const char* text = e.value ? secret_value_get_text(e.value) : nullptr;
      Answer answer = Answer::unknown;  // an entry without its secret: unknown, not absent
      if (text) {
        *value = text;
        answer = Answer::found;
      }
      releaseValue(e);
      return answer;
    }
    return Answer::unknown;
  }

  void drop() override {
    usable_ = false;
    for (auto& e : entries_) releaseValue(e);
  }

 private:
  struct Entry {
    std::string key;
    std::string path;  // the entry's object path; empty when the keyring holds none
    SecretValue* value;
    bool handedOver = false;
  };

  static void releaseValue(Entry& e) {
    if (e.value) secret_value_unref(e.value);  // libsecret wipes its memory
    e.value = nullptr;
  }

  static void onService(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Prefetch*>(data);
    self->service_ = secret_service_get_finish(result, nullptr);
    if (!self->service_) {
      self->settle(false);
      return;
    }
    self->pending_ = 1 + static_cast<int>(self->entries_.size());
    secret_service_ensure_session(self->service_, nullptr, &Prefetch::onSession, self);
    for (std::size_t i = 0; i < self->entries_.size(); ++i) {
      GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
      g_hash_table_insert(attrs, const_cast<char*>("key"), const_cast<char*>(self->entries_[i].key.c_str()));
      secret_service_search_for_dbus_paths(self->service_, &self->schema_, attrs, nullptr, &Prefetch::onSearch,
                                           new Search{self, i});
      g_hash_table_unref(attrs);
    }
  }

  struct Search {
    Prefetch* self;
    std::size_t index;
  };

  static void onSession(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Prefetch*>(data);
    if (!secret_service_ensure_session_finish(self->service_, result, nullptr)) self->failed_ = true;
    self->stepEnded();
  }

  static void onSearch(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Search> search(static_cast<Search*>(data));
    Prefetch* self = search->self;
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    if (!secret_service_search_for_dbus_paths_finish(self->service_, result, &unlocked, &locked, nullptr)) {
      self->failed_ = true;
    } else if (locked && locked[0]) {
      // Only the application's own call may ask for the unlock, and it asks once for all.
      self->failed_ = true;
    } else if (unlocked && unlocked[0]) {
      self->entries_[search->index].path = unlocked[0];
    }
    g_strfreev(unlocked);
    g_strfreev(locked);
    self->stepEnded();
  }

  void stepEnded() {
    if (--pending_ > 0) return;
    if (failed_) {
      settle(false);
      return;
    }
    std::vector<const gchar*> paths;
    for (const auto& e : entries_)
      if (!e.path.empty()) paths.push_back(e.path.c_str());
    if (paths.empty()) {
      settle(true);
      return;
    }
    paths.push_back(nullptr);
    secret_service_get_secrets_for_dbus_paths(service_, paths.data(), nullptr, &Prefetch::onSecrets, this);
  }

  static void onSecrets(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Prefetch*>(data);
    GHashTable* values = secret_service_get_secrets_for_dbus_paths_finish(self->service_, result, nullptr);
    if (!values) {
      self->settle(false);
      return;
    }
    for (auto& e : self->entries_) {
      if (e.path.empty()) continue;
      if (auto* v = static_cast<SecretValue*>(g_hash_table_lookup(values, e.path.c_str()))) e.value = secret_value_ref(v);
    }
    g_hash_table_unref(values);
    self->settle(true);
  }

  void settle(bool usable) {
    usable_ = usable;
    settled_ = true;
    if (!usable) drop();
    // The service stays libsecret's process-wide instance, with its session open.
    g_clear_object(&service_);
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& fn : waiting) fn();
  }

  std::string schemaName_;
  SecretSchema schema_{};
  std::vector<Entry> entries_;
  GMainContext* context_ = nullptr;
  SecretService* service_ = nullptr;
  int pending_ = 0;
  bool failed_ = false;
  bool settled_ = false;
  bool usable_ = false;
  std::vector<std::function<void()>> waiting_;
};

}  // namespace

engine::KeyringPrefetch* startKeyringPrefetch(std::string schema, std::vector<std::string> keys) {
  auto* prefetch = new Prefetch(std::move(schema), std::move(keys));
  prefetch->start();
  return prefetch;
}

engine::KeyringPrefetch* startKeyringPrefetch() {
  static engine::KeyringPrefetch* prefetch =
      startKeyringPrefetch(engine::kCredentialsSchema, {engine::kStartupKeyringKeys.begin(), engine::kStartupKeyringKeys.end()});
  return prefetch;
}

}  // namespace runner
