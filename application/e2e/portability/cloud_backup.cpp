/*
 * Carries the identity seed to and from the server as a blob sealed with a passphrase. Upload
 * exports the seed, packs it into a snapshot, seals that and PUTs it as base64; restore runs the
 * same steps backwards and ends by importing the seed. A step that throws stops the ones after it.
 * Sealing and opening run on a worker, while the service coroutines hold the container by
 * reference, so it must outlive their tasks.
 */
#include "application/e2e/portability/cloud_backup.h"

#include <nlohmann/json.hpp>

#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/e2e/portability/sealed_key_blob.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/e2e/service/e2e_account_service.h"
#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

using e2ecrypto::Bytes;
using nlohmann::json;
using platform::Task;

namespace {

// sealNow and openNow both pass the passphrase through here, so a stray newline on one side does
// not change the derived key. Inner spacing is kept: "a  b" and "a b" stay different passphrases.
// Text of white space alone gives an empty string early, because substr with npos as its start
// would throw.
std::string trimmed(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  const auto a = s.find_first_not_of(ws);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// Fails before a request is built when there is no client, so uploadIn and restoreIn surface
// StateError to their caller.
std::shared_ptr<ApiClient> apiOf(platform::state::ProviderContainer& container) {
  auto a = container.read(apiClientInputProvider);
  if (!a) throw StateError("Not signed in");
  return a;
}

}  // namespace

Bytes E2eCloudBackup::packSnapshot(const Bytes& seed) {
  nlohmann::ordered_json o;
  o["v"] = 2;
  o["identitySeed"] = e2ecrypto::base64Encode(seed);
  const std::string text = o.dump();
  return Bytes(text.begin(), text.end());
}

// Undoes packSnapshot and also accepts version 1, read from the same `identitySeed` key. The
// seed's length is not checked here.
Bytes E2eCloudBackup::unpackSnapshot(const Bytes& snapshot) {
  const std::string_view text(reinterpret_cast<const char*>(snapshot.data()), snapshot.size());
  const json o = platform::json::parseOrThrow(text);
  if (!o.is_object()) throw keyportability::BlobFormatError("Unsupported E2E backup version");
  const auto v = o.find("v");
  // Separates a malformed `v` from an unknown one: "2" or 2.0 raises the JSON type error, while 3
  // or a missing `v` gives BlobFormatError.
  if (v != o.end() && !v->is_number_integer()) throw json::type_error::create(302, "v is not an integer", &*v);
  if (v == o.end() || (v->get<int64_t>() != 1 && v->get<int64_t>() != 2))
    throw keyportability::BlobFormatError("Unsupported E2E backup version");
  // A missing identitySeed makes `at` throw json::out_of_range, a different type from the version
  // errors above.
  return e2ecrypto::base64Decode(o.at("identitySeed").get<std::string>());
}

Bytes E2eCloudBackup::sealNow(const Bytes& snapshot, const std::string& passphrase) {
  return keyportability::sealKeyBlob(kVersion, trimmed(passphrase), snapshot);
}

Bytes E2eCloudBackup::openNow(const Bytes& blob, const std::string& passphrase) {
  // The version is checked before the length, so a short blob of another kind is reported as
  // unsupported and not as truncated. Both checks run before openKeyBlob.
  if (blob.empty() || blob[0] != kVersion) throw keyportability::BlobFormatError("Unsupported E2E backup blob version");
  // Header and tag take 45 bytes together, and a blob of exactly 45 would hold no ciphertext,
  // hence `<=`: 46 is the shortest one passed on.
  if (blob.size() <= keyportability::kHeaderBytes + e2ecrypto::kTagBytes)
    throw keyportability::BlobFormatError("E2E backup blob is truncated");
  return keyportability::openKeyBlob(trimmed(passphrase), blob);
}

// The snapshot and passphrase are moved into the job, so the worker owns its data and does not
// depend on the caller's buffers.
Task<Bytes> E2eCloudBackup::seal(Bytes snapshot, std::string passphrase) {
  // Named steps: a temporary task inside the co_await expression is destroyed twice by GCC 12.
  auto job = [snapshot = std::move(snapshot), passphrase = std::move(passphrase)] {
    e2ecrypto::ThreadStateGuard guard;
    return sealNow(snapshot, passphrase);
  };
  auto t = platform::runInWorker(std::move(job));
  co_return co_await std::move(t);
}

Task<Bytes> E2eCloudBackup::open(Bytes blob, std::string passphrase) {
  // Named steps: a temporary task inside the co_await expression is destroyed twice by GCC 12.
  auto job = [blob = std::move(blob), passphrase = std::move(passphrase)] {
    e2ecrypto::ThreadStateGuard guard;
    return openNow(blob, passphrase);
  };
  auto t = platform::runInWorker(std::move(job));
  co_return co_await std::move(t);
}

Task<void> E2eBackupService::uploadIn(platform::state::ProviderContainer& c, std::string passphrase) {
  auto& e2e = installE2eAccountService(c);
  auto ex = e2e.exportIdentitySeed();
  const Bytes seed = co_await std::move(ex);
  auto s = E2eCloudBackup::seal(E2eCloudBackup::packSnapshot(seed), std::move(passphrase));
  const Bytes blob = co_await std::move(s);
  // This 2 and the one in packSnapshot are written out as literals; neither follows kVersion if
  // that changes.
  json body = {{"ciphertext", e2ecrypto::base64Encode(blob)}, {"version", 2}};
  auto t = apiOf(c)->http().put(kPath, std::move(body));
  co_await std::move(t);
}

Task<void> E2eBackupService::restoreIn(platform::state::ProviderContainer& c, std::string passphrase) {
  auto g = apiOf(c)->http().get(kPath);
  const auto res = co_await std::move(g);
  const json& body = res.data;
  const auto it = body.is_object() ? body.find("ciphertext") : body.end();
  // A body that is not an object and a ciphertext that is missing, not text or empty all end in
  // the same error. is_object is tested first, so the later tests only see an iterator from find.
  if (!body.is_object() || it == body.end() || !it->is_string() || it->get<std::string>().empty())
    throw StateError("No cloud backup found");
  auto o = E2eCloudBackup::open(e2ecrypto::base64Decode(it->get<std::string>()), std::move(passphrase));
  const Bytes snapshot = co_await std::move(o);
  const Bytes seed = E2eCloudBackup::unpackSnapshot(snapshot);
  // Reached only after the blob has opened and the snapshot has parsed, so a wrong passphrase
  // throws before the import and leaves the account's identity as it was.
  auto imp = installE2eAccountService(c).importIdentityFromTransfer(seed);
  co_await std::move(imp);
}

Task<std::optional<Timestamp>> E2eBackupService::lastBackupAtIn(platform::state::ProviderContainer& c) {
  // The client lookup is inside the try as well, so being signed out also gives none. A caller
  // cannot tell "no backup" from a failed request by this result.
  try {
    auto g = apiOf(c)->http().get(kPath);
    const auto res = co_await std::move(g);
    if (!res.data.is_object()) co_return std::nullopt;
    const auto it = res.data.find("updatedAt");
    if (it == res.data.end() || !it->is_string()) co_return std::nullopt;
    co_return parseIsoTimeInRange(it->get<std::string>());
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

}  // namespace vantrel
