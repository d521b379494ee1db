#include <libsecret/secret.h>

#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "application/core/secure_storage/keyring_gate.h"
#include "application/core/secure_storage/secret_backend.h"
#include "engine/keyring_prefetch.h"
#include "platform/async/completer.h"

namespace vantrel {
namespace {

// libsecret runs on a thread of its own, with its own main context. One lookup is a chain of
// D-Bus steps (the service's proxy, the search, the item's proxy, the unlock, the session, the
// secrets), and each step's answer is handed to the context that started the call: on the main
// context every step waited for whatever the main loop was busy with, such as building the first
// page. Here the chain runs at the bus's pace; only the result goes to the main loop.
//
// With the runner's early lookup (engine/keyring_prefetch.h) the thread is the one that lookup
// ran on: calls wait there until it has ended, the first read of each entry it answered is
// answered from it, and libsecret's service and session are already open for the rest.
class KeyringThread {
 public:
  // The thread of the backends without an early lookup.
  static KeyringThread& shared() {
    static KeyringThread* thread = new KeyringThread(nullptr);  // never destroyed: calls may end at exit
    return *thread;
  }
  // The early lookup's own thread: one for each lookup, whichever backends use it.
  static KeyringThread& adopting(engine::KeyringPrefetch* prefetch) {
    static std::mutex lock;
    static auto* threads = new std::map<engine::KeyringPrefetch*, KeyringThread*>;  // never destroyed
    std::lock_guard<std::mutex> hold(lock);
    auto& thread = (*threads)[prefetch];
    if (!thread) thread = new KeyringThread(prefetch);
    return *thread;
  }
  // Runs `fn` on the keyring thread; libsecret's callbacks then come back there.
  void post(std::function<void()> fn) {
    auto* job = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
  // On the keyring thread: answers a call from the early lookup (true), or leaves it (false).
  using Early = std::function<bool(engine::KeyringPrefetch&)>;
  // A keyring call through the gate (keyring_gate.h); its callback reports to ended().
  void gated(std::function<void()> start, std::function<void(std::exception_ptr)> refuse, Early early = {}) {
    post([this, call = Pending{{std::move(start), std::move(refuse)}, std::move(early)}]() mutable {
      if (!settled_) {
        untilSettled_.push_back(std::move(call));
        return;
      }
      run(std::move(call));
    });
  }
  // Keyring thread only.
  void ended(std::exception_ptr failure);

 private:
  struct Pending {
    KeyringGate::Call call;
    Early early;
  };

  explicit KeyringThread(engine::KeyringPrefetch* prefetch)
      : context_(prefetch ? prefetch->context() : g_main_context_new()), prefetch_(prefetch), settled_(!prefetch) {
    if (prefetch) {
      // Posted before any call, so it is the first thing the thread does for this backend.
      post([this] {
        prefetch_->whenSettled([this] {
          settled_ = true;
          auto calls = std::move(untilSettled_);
          untilSettled_.clear();
          for (auto& c : calls) run(std::move(c));
        });
      });
      return;
    }
    std::thread([context = context_] {
      g_main_context_push_thread_default(context);
      GMainLoop* loop = g_main_loop_new(context, FALSE);
      g_main_loop_run(loop);
    }).detach();
  }

  void run(Pending pending) {
    if (prefetch_ && pending.early && pending.early(*prefetch_)) {
      // The keyring answered this run, unlocked: nothing waits for a first call any more.
      gate_.answered();
      return;
    }
    gate_.run(std::move(pending.call));
  }

  GMainContext* context_;
  engine::KeyringPrefetch* prefetch_;
  bool settled_;  // keyring thread only, as the two below
  std::vector<Pending> untilSettled_;
  KeyringGate gate_;
};

using Kind = SecretBackendError::Kind;

std::exception_ptr toError(const GError* e) {
  Kind kind = Kind::Other;
  const std::string message = e && e->message ? e->message : "unknown keyring error";
  if (e && e->domain == SECRET_ERROR) {
    if (e->code == SECRET_ERROR_IS_LOCKED) kind = Kind::Locked;
    if (e->code == SECRET_ERROR_NO_SUCH_OBJECT) kind = Kind::Unavailable;  // no default collection
  } else if (e && e->domain == G_DBUS_ERROR) {
    switch (e->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
      case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        kind = Kind::Unavailable;
        break;
      default:
        break;
    }
  } else if (e && e->domain == G_IO_ERROR && e->code == G_IO_ERROR_CANCELLED) {
    kind = Kind::Locked;  // the unlock prompt was dismissed
  }
  // Without a session bus GIO answers with plain I/O errors.
  if (kind == Kind::Other && (message.find("autolaunch") != std::string::npos ||
                              message.find("DBUS_SESSION_BUS_ADDRESS") != std::string::npos)) {
    kind = Kind::Unavailable;
  }
  return std::make_exception_ptr(SecretBackendError(kind, message));
}

void KeyringThread::ended(std::exception_ptr failure) {
  bool lockedOrAbsent = false;
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const SecretBackendError& e) {
      lockedOrAbsent = e.kind() != Kind::Other;
    } catch (...) {
    }
  }
  gate_.ended(std::move(failure), lockedOrAbsent);
}

// Fails a call the gate refused, without asking the keyring.
template <class C>
std::function<void(std::exception_ptr)> refuser(C* call) {
  return [call](std::exception_ptr failure) {
    std::unique_ptr<C> owned(call);
    owned->done.fail(std::move(failure));
  };
}

struct Schema {
  explicit Schema(std::string n) : name(std::move(n)) {
    schema.name = name.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  }
  std::string name;
  SecretSchema schema{};
};

GHashTable* attributesFor(const std::string* key) {
  GHashTable* t = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  if (key) g_hash_table_insert(t, g_strdup("key"), g_strdup(key->c_str()));
  return t;
}

// One pending call: the completer and the schema it uses stay alive until libsecret answers.
// One D-Bus call to the Secret Service daemon itself, without libsecret: reading a property
// never opens a prompt.
struct BusCall {
  platform::Completer<GVariant*> done;
};

void onBusCall(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BusCall> call(static_cast<BusCall*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    call->done.fail(toError(error));
    g_clear_error(&error);
    return;
  }
  call->done.complete(reply);
}

platform::Task<GVariant*> callSecrets(GDBusConnection* bus, const std::string& path, const char* interface,
                                      const char* method, GVariant* parameters, const char* replyType) {
  auto* call = new BusCall;
  auto task = call->done.task();
  g_dbus_connection_call(bus, "org.freedesktop.secrets", path.c_str(), interface, method, parameters,
                         G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &onBusCall, call);
  return task;
}

struct BusGet {
  platform::Completer<GDBusConnection*> done;
};

void onBusGet(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BusGet> call(static_cast<BusGet*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    call->done.fail(toError(error));
    g_clear_error(&error);
    return;
  }
  call->done.complete(bus);
}

platform::Task<GDBusConnection*> sessionBus() {
  auto* call = new BusGet;
  auto task = call->done.task();
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &onBusGet, call);
  return task;
}

// The default collection's object path, or "/" when there is none.
platform::Task<std::string> defaultCollectionPath(GDBusConnection* bus) {
  auto t = callSecrets(bus, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                       g_variant_new("(s)", "default"), "(o)");
  GVariant* reply = co_await std::move(t);
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  std::string out = path ? path : "/";
  g_variant_unref(reply);
  co_return out;
}

template <class T>
struct Call {
  std::shared_ptr<Schema> schema;
  KeyringThread* thread;
  platform::Completer<T> done;
};

// Ends a gated call with a failure and tells the gate how it ended.
template <class T>
void failAndReport(Call<T>& call, std::exception_ptr failure) {
  call.done.fail(failure);
  call.thread->ended(std::move(failure));
}

// A change to any entry ends the early lookup's answers: one of them could be stale.
bool dropEarlyAnswers(engine::KeyringPrefetch& prefetch) {
  prefetch.drop();
  return false;
}

class LibsecretBackend final : public SecretBackend {
 public:
  LibsecretBackend(std::string schemaName, engine::KeyringPrefetch* prefetch)
      : schema_(std::make_shared<Schema>(std::move(schemaName))),
        thread_(prefetch ? &KeyringThread::adopting(prefetch) : &KeyringThread::shared()) {}

  platform::Task<std::optional<std::string>> lookup(std::string key) override {
    // A search rather than secret_password_lookup: that one answers "nothing" for an entry in a
    // locked keyring whose unlock prompt failed, so a locked key would read as an absent one
    // (and be replaced). The search hands back the entry still locked, which is told apart.
    auto* call = new Call<std::optional<std::string>>{schema_, thread_, {}};
    auto task = call->done.task();
    GHashTable* attrs = attributesFor(&key);
    thread_->gated(
        [call, attrs] {
          secret_service_search(nullptr, &call->schema->schema, attrs,
                                static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
                                nullptr, &LibsecretBackend::onLookup, call);
          g_hash_table_unref(attrs);
        },
        [refuse = refuser(call), attrs](std::exception_ptr e) {
          g_hash_table_unref(attrs);
          refuse(std::move(e));
        },
        [call, attrs, key = std::move(key)](engine::KeyringPrefetch& prefetch) {
          std::string value;
          const auto answer = prefetch.take(call->schema->name, key, &value);
          if (answer == engine::KeyringPrefetch::Answer::unknown) return false;
          std::unique_ptr<Call<std::optional<std::string>>> owned(call);
          g_hash_table_unref(attrs);
          if (answer == engine::KeyringPrefetch::Answer::found)
            owned->done.complete(std::optional<std::string>(std::move(value)));
          else
            owned->done.complete(std::nullopt);
          return true;
        });
    return task;
  }

  platform::Task<void> store(std::string key, std::string value) override {
    auto* call = new Call<void>{schema_, thread_, {}};
    auto task = call->done.task();
    GHashTable* attrs = attributesFor(&key);
    thread_->gated(
        [call, attrs, label = "Vantrel " + key, value = std::move(value)] {
          secret_password_storev(&call->schema->schema, attrs, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                 value.c_str(), nullptr, &LibsecretBackend::onStore, call);
          g_hash_table_unref(attrs);
        },
        [refuse = refuser(call), attrs](std::exception_ptr e) {
          g_hash_table_unref(attrs);
          refuse(std::move(e));
        },
        &dropEarlyAnswers);
    return task;
  }

  platform::Task<void> clear(std::string key) override {
    auto* call = new Call<void>{schema_, thread_, {}};
    auto task = call->done.task();
    GHashTable* attrs = attributesFor(&key);
    thread_->gated(
        [call, attrs] {
          secret_password_clearv(&call->schema->schema, attrs, nullptr, &LibsecretBackend::onClear, call);
          g_hash_table_unref(attrs);
        },
        [refuse = refuser(call), attrs](std::exception_ptr e) {
          g_hash_table_unref(attrs);
          refuse(std::move(e));
        },
        &dropEarlyAnswers);
    return task;
  }

  platform::Task<std::map<std::string, std::string>> readAll() override {
    auto* call = new Call<std::map<std::string, std::string>>{schema_, thread_, {}};
    auto task = call->done.task();
    GHashTable* attrs = attributesFor(nullptr);
    thread_->gated(
        [call, attrs] {
          secret_service_search(nullptr, &call->schema->schema, attrs,
                                static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                               SECRET_SEARCH_LOAD_SECRETS),
                                nullptr, &LibsecretBackend::onSearch, call);
          g_hash_table_unref(attrs);
        },
        [refuse = refuser(call), attrs](std::exception_ptr e) {
          g_hash_table_unref(attrs);
          refuse(std::move(e));
        });
    return task;
  }

 private:
  static void onLookup(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call<std::optional<std::string>>> call(static_cast<Call<std::optional<std::string>>*>(data));
    GError* error = nullptr;
    GList* items = secret_service_search_finish(nullptr, result, &error);
    if (error) {
      failAndReport(*call, toError(error));
      g_error_free(error);
      return;
    }
    if (!items) {
      call->done.complete(std::nullopt);
      call->thread->ended(nullptr);
      return;
    }
    auto* item = SECRET_ITEM(items->data);
    if (secret_item_get_locked(item)) {
      g_list_free_full(items, g_object_unref);
      failAndReport(*call, std::make_exception_ptr(SecretBackendError(Kind::Locked, "the keyring entry stays locked")));
      return;
    }
    SecretValue* value = secret_item_get_secret(item);
    const char* text = value ? secret_value_get_text(value) : nullptr;
    std::optional<std::string> out;
    if (text) out = std::string(text);
    if (value) secret_value_unref(value);  // the library wipes its copy
    g_list_free_full(items, g_object_unref);
    // An entry is there but its secret did not come with it: unknown, not absent.
    if (!out) {
      failAndReport(*call, std::make_exception_ptr(
                               SecretBackendError(Kind::Other, "the keyring entry's secret could not be read")));
      return;
    }
    call->done.complete(std::move(out));
    call->thread->ended(nullptr);
  }

  static void onStore(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call<void>> call(static_cast<Call<void>*>(data));
    GError* error = nullptr;
    if (!secret_password_store_finish(result, &error) && error) {
      failAndReport(*call, toError(error));
      g_error_free(error);
      return;
    }
    call->done.complete();
    call->thread->ended(nullptr);
  }

  static void onClear(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call<void>> call(static_cast<Call<void>*>(data));
    GError* error = nullptr;
    secret_password_clear_finish(result, &error);  // false without error: nothing matched
    if (error) {
      failAndReport(*call, toError(error));
      g_error_free(error);
      return;
    }
    call->done.complete();
    call->thread->ended(nullptr);
  }

  static void onSearch(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call<std::map<std::string, std::string>>> call(
        static_cast<Call<std::map<std::string, std::string>>*>(data));
    GError* error = nullptr;
    GList* items = secret_service_search_finish(nullptr, result, &error);
    if (error) {
      failAndReport(*call, toError(error));
      g_error_free(error);
      return;
    }
    std::map<std::string, std::string> out;
    for (GList* l = items; l; l = l->next) {
      auto* item = SECRET_ITEM(l->data);
      GHashTable* attrs = secret_item_get_attributes(item);
      auto* key = attrs ? static_cast<const char*>(g_hash_table_lookup(attrs, "key")) : nullptr;
      SecretValue* value = secret_item_get_secret(item);
      const char* text = value ? secret_value_get_text(value) : nullptr;
      if (key && text) out[key] = text;
      if (value) secret_value_unref(value);
      if (attrs) g_hash_table_unref(attrs);
    }
    g_list_free_full(items, g_object_unref);
    call->done.complete(std::move(out));
    call->thread->ended(nullptr);
  }

 public:
  platform::Task<Availability> probe() override {
    GDBusConnection* bus = co_await sessionBus();
    std::unique_ptr<GDBusConnection, decltype(&g_object_unref)> owned(bus, &g_object_unref);
    auto p = defaultCollectionPath(bus);
    const std::string path = co_await std::move(p);
    if (path == "/") co_return Availability::locked;  // no default collection yet: nowhere to store
    auto t = callSecrets(bus, path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)");
    GVariant* reply = co_await std::move(t);
    GVariant* inner = nullptr;
    g_variant_get(reply, "(v)", &inner);
    const bool locked = inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN) ? g_variant_get_boolean(inner) : true;
    if (inner) g_variant_unref(inner);
    g_variant_unref(reply);
    co_return locked ? Availability::locked : Availability::open;
  }

  platform::Task<bool> unlock() override {
    auto* find = new Call<SecretCollection*>{schema_, thread_, {}};
    auto found = find->done.task();
    thread_->post([find] {
      secret_collection_for_alias(nullptr, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
                                  &LibsecretBackend::onAlias, find);
    });
    SecretCollection* collection = co_await std::move(found);
    if (!collection) co_return false;  // no default collection
    // The service's own unlock: libsecret runs the prompt that the daemon hands back.
    auto* call = new Call<bool>{schema_, thread_, {}};
    auto task = call->done.task();
    thread_->post([call, collection] {
      GList* objects = g_list_append(nullptr, collection);
      secret_service_unlock(nullptr, objects, nullptr, &LibsecretBackend::onUnlock, call);
      g_list_free(objects);
      g_object_unref(collection);
    });
    co_return co_await std::move(task);
  }

 private:
  static void onAlias(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call<SecretCollection*>> call(static_cast<Call<SecretCollection*>*>(data));
    GError* error = nullptr;
    SecretCollection* collection = secret_collection_for_alias_finish(result, &error);
    if (error) {
      call->done.fail(toError(error));
      g_error_free(error);
      return;
    }
    call->done.complete(collection);
  }

  static void onUnlock(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call<bool>> call(static_cast<Call<bool>*>(data));
    GError* error = nullptr;
    GList* unlocked = nullptr;
    const gint count = secret_service_unlock_finish(nullptr, result, &unlocked, &error);
    g_list_free_full(unlocked, g_object_unref);
    if (error) {
      call->done.fail(toError(error));
      g_error_free(error);
      return;
    }
    call->done.complete(count > 0);
  }

  std::shared_ptr<Schema> schema_;
  KeyringThread* thread_;
};

}  // namespace

std::unique_ptr<SecretBackend> makeLibsecretBackend(std::string schemaName, engine::KeyringPrefetch* prefetch) {
  return std::make_unique<LibsecretBackend>(std::move(schemaName), prefetch);
}

}  // namespace vantrel
