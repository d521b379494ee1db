// Syncing a vault of many items into an empty device: the unlock and the full sync it starts,
// through the vault's own road (the pages of the sync answer, each item's metadata opened, the rows
// written in steps and the list published as it grows), against the anchor that fetches the same pages and writes the
// same rows without opening anything. Each mode runs in a process of its own (run.sh alternates
// them), so its peak resident memory is its own.
// Prints one line: "<mode> ms=<wall time> peak_kb=<peak RSS growth> items=<rows stored>".
//   vault_list_bench ORIGIN TOKEN seed COUNT   a vault with COUNT items of one change time (once)
//   vault_list_bench ORIGIN TOKEN sync         one sync into a fresh device
//   vault_list_bench ORIGIN TOKEN anchor       the same pages stored as rows
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/vault/personal_vault_crypto.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_repository.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/models/social/app_user.h"
#include "bench/lib/memory_secret_backend.h"
#include "platform/async/task.h"
#include "platform/http/client.h"
#include "platform/state/state.h"

namespace {

using nlohmann::json;
using namespace vantrel;
constexpr const char* kBenchPin = "482915";

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

template <class T>
T waitFor(platform::Task<T> t) {
  return platform::blockOn(std::move(t), std::chrono::minutes(30));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vault_list_bench ORIGIN TOKEN seed COUNT|sync|anchor\n");
    return 2;
  }
  const std::string origin = argv[1], token = argv[2], mode = argv[3];
  g_setenv("VANTREL_SERVER_URL", origin.c_str(), TRUE);
  const auto dir = std::filesystem::temp_directory_path() / ("vantrel_vault_list_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  PersonalVaultFiles::setRootForTesting(dir / "vault");
  UploadPrivateFiles::setRootForTesting(dir / "uploads");
  platform::http::Client http(
      platform::http::ClientOptions{.baseUrl = origin, .headers = {{"Authorization", "Bearer " + token}}});

  AppSecureStorage storage(std::make_unique<benchlib::MemorySecretBackend>());
  auto db = std::make_shared<LocalDb>((dir / "db").string());
  db->attachSealer(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  waitFor(db->init());
  auto api = ApiClient::create();
  api->configure(token, std::nullopt);
  const json me = waitFor(http.get("/api/users/me")).data["user"];
  platform::state::ProviderContainer container;
  setInput(container, sessionEnvironmentProvider,
           SessionEnvironment{.storage = &storage, .startOnBuild = false, .bindInputs = false});
  setInput(container, apiClientInputProvider, api);
  setInput(container, localDbInputProvider, db);
  setInput(container, signedInUserInputProvider, std::optional<AppUser>(AppUser::fromJson(me)));
  // The anchor leaves the vault's notifier alone: once unlocked it would start a sync of its own.
  const auto vault = [&]() -> PersonalVaultNotifier& {
    auto& n = platform::state::notifierOf(container, personalVaultProvider);
    while (!container.read(personalVaultProvider).hasValue()) g_main_context_iteration(nullptr, TRUE);
    return n;
  };

  int status = 0;
  if (mode == "seed") {
    const int count = argc > 4 ? std::max(1, std::atoi(argv[4])) : 100000;
    waitFor(http.post("/api/dev/personal-vault/config", json{{"wipe", true}}));
    waitFor(vault().setupVault(kBenchPin));
    const std::string key = *container.read(personalVaultSessionProvider).masterKey;
    const auto meta = PersonalVaultCrypto::encryptJson(
        PersonalVaultMeta{.mimeType = "image/jpeg", .name = "photo.jpg", .size = 2400000}.toJson(), key);
    for (int left = count; left > 0; left -= 5000) {
      waitFor(http.post("/api/dev/personal-vault/items", json{{"count", std::min(left, 5000)},
                                                               {"updatedAtMs", 7000},
                                                               {"metaCiphertext", meta.ciphertext},
                                                               {"metaNonce", meta.nonce}}));
    }
  } else {
    auto repo = container.read(personalVaultRepositoryProvider);
    const long before = statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    if (mode == "sync") {
      // The unlock (the PIN's key derivation, about 0.1 s) starts the sync, which runs inside it
      // for the most part: both are timed.
      if (!waitFor(vault().unlockWithPin(kBenchPin))) {
        std::fprintf(stderr, "vault_list_bench: the PIN did not open the seeded vault\n");
        return 1;
      }
      waitFor(vault().sync());
    } else {
      // The same pages on the same cursor through the same client, each written as its rows in one
      // step, nothing opened.
      std::string position = "0", positionId;
      for (;;) {
        platform::http::RequestOptions options;
        options.query = {{"sinceMs", position}, {"afterId", positionId}};
        auto res = waitFor(api->http().get("/api/personal-vault/sync", std::move(options)));
        const json items = std::move(res.data["items"]);
        if (!items.is_array() || items.empty()) break;
        std::vector<PersonalVaultItem> rows;
        rows.reserve(items.size());
        for (const auto& el : items) {
          PersonalVaultItem row;
          row.id = el["id"].get<std::string>();
          row.type = el.value("type", "image");
          row.blobUrl = el.value("blobUrl", "");
          row.blobNonce = el.value("blobNonce", "");
          row.updatedAtMs = el.value("updatedAtMs", std::int64_t{0});
          rows.push_back(std::move(row));
        }
        waitFor(repo->saveItems(std::move(rows)));
        if (items.size() < 500) break;
        position = std::to_string(items.back().value("updatedAtMs", std::int64_t{0}));
        positionId = items.back()["id"].get<std::string>();
      }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long peak = statusKb("VmHWM:");
    const std::size_t stored = waitFor(repo->loadItems()).size();
    std::printf("%s ms=%.1f peak_kb=%ld items=%zu\n", mode.c_str(), ms, peak - before, stored);
    status = stored > 0 ? 0 : 1;
  }
  container.dispose();
  std::filesystem::remove_all(dir);
  return status;
}
