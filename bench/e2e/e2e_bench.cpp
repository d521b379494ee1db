// Per text message: the inner payload, the AES-256-GCM seal and the worker's open. Per 100 MB:
// the chunked stream (1 MiB buffers, what a file encryption holds) against one raw OpenSSL pass
// over a buffer of the whole file. Per device link: the 77-byte transfer blob's seal and open (one
// 200,000-iteration PBKDF2 each) against the bare derivation.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/messages/e2e_envelope.h"
#include "application/e2e/portability/key_transfer.h"
#include "application/e2e/portability/sealed_key_blob.h"
#include "application/models/chat/e2e_message_payload.h"

namespace {

using namespace vantrel;
using e2ecrypto::Bytes;

// 104,857,600 bytes, an exact 100 times kChunk. It also has to stay below 2,147,483,647, since the
// one-shot pass hands the whole length to OpenSSL as an int.
constexpr size_t kFileBytes = 100u * 1024 * 1024;
constexpr size_t kChunk = 1u << 20;

// The process's high-water mark, in kilobytes on Linux. It never falls, so a difference of two
// readings shows only growth past the highest point reached so far: work that fits in memory
// already peaked adds 0.
long peakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The key is made once, while the nonce is drawn inside the timed loop: GCM needs a new one for
// each message under a key, so its cost belongs to the message, as does the base64 step.
void TextMessageSeal(benchmark::State& state) {
  const Bytes key = e2ecrypto::randomBytes(32);
  const nlohmann::json payload = {{"type", "text"}, {"text", "See you at the station at seven, platform 4."}};
  for (auto _ : state) {
    const std::string inner = E2eMessagePayload::encode(payload);
    const Bytes nonce = e2ecrypto::randomBytes(12);
    auto sealed = e2ecrypto::aesGcmSeal(key, nonce, reinterpret_cast<const uint8_t*>(inner.data()), inner.size());
    benchmark::DoNotOptimize(e2ecrypto::base64Encode(sealed));
  }
}
BENCHMARK(TextMessageSeal);

// One message is sealed before the loop and the same arguments are opened each time, so the
// sealing stays out of the figure. Filling the message from the decrypted text is counted.
void TextMessageOpen(benchmark::State& state) {
  const Bytes key = e2ecrypto::randomBytes(32);
  const Bytes nonce = e2ecrypto::randomBytes(12);
  const std::string inner = E2eMessagePayload::encode(nlohmann::ordered_json{{"type", "text"}, {"text", "See you at the station at seven, platform 4."}});
  const E2eDecryptArgs args{key, e2ecrypto::base64Encode(e2ecrypto::aesGcmSeal(key, nonce, reinterpret_cast<const uint8_t*>(inner.data()), inner.size())),
                            e2ecrypto::base64Encode(nonce)};
  Message shell;
  for (auto _ : state) {
    auto outcome = e2eDecryptInIsolate(args);
    benchmark::DoNotOptimize(E2eMessagePayload::applyToMessage(shell, *outcome.text));
  }
}
BENCHMARK(TextMessageOpen);

// Built on the first call and kept until exit, so both file benchmarks read the same bytes. They
// call it before their first peak reading, which keeps the input itself out of peakAddedMB.
const Bytes& fileBuffer() {
  static const Bytes b = e2ecrypto::randomBytes(kFileBytes);
  return b;
}

void File100MbChunkedStream(benchmark::State& state) {
  const Bytes& file = fileBuffer();
  const Bytes key = e2ecrypto::randomBytes(32), nonce = e2ecrypto::randomBytes(12);
  const long before = peakRssKb();
  // Each chunk overwrites the one before, so the output never takes more than 1 MiB.
  Bytes out(kChunk);
  for (auto _ : state) {
    e2ecrypto::AesGcmStream s(e2ecrypto::AesGcmStream::Mode::encrypt, key, nonce);
    for (size_t off = 0; off < file.size(); off += kChunk) {
      // At the present sizes all 100 passes take a full chunk; the min matters only if the file
      // size stops being a multiple of kChunk.
      const size_t n = std::min(kChunk, file.size() - off);
      s.update(file.data() + off, n, out.data());
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::DoNotOptimize(s.finishEncrypt());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
  state.counters["peakAddedMB"] = static_cast<double>(peakRssKb() - before) / 1024.0;
}
// Benchmarks run in the order they are registered. With the one-shot pass first, its 100 MiB
// output would already have raised the mark, and the stream's own growth would not show.
BENCHMARK(File100MbChunkedStream)->Unit(benchmark::kMillisecond);

// The anchor: one pass over the whole buffer into an output buffer allocated and faulted in once
// before the timing, so the figure is the cipher's alone, not the kernel's page faults.
void File100MbRawOpenSslOneShot(benchmark::State& state) {
  const Bytes& file = fileBuffer();
  const Bytes key = e2ecrypto::randomBytes(32), nonce = e2ecrypto::randomBytes(12);
  const long before = peakRssKb();
  // The 16 bytes past the file's length hold the GCM tag.
  static Bytes out(kFileBytes + 16, 1);
  for (auto _ : state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    EVP_EncryptUpdate(ctx, out.data(), &len, file.data(), static_cast<int>(file.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + len, &len);
    // The tag can be read only after the final call. Its place comes from the file's size because
    // that call has overwritten len.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + file.size());
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
  state.counters["peakAddedMB"] = static_cast<double>(peakRssKb() - before) / 1024.0;
}
BENCHMARK(File100MbRawOpenSslOneShot)->Unit(benchmark::kMillisecond);

}  // namespace

void TransferBlobSeal(benchmark::State& state) {
  const Bytes seed = e2ecrypto::randomBytes(32);
  for (auto _ : state) benchmark::DoNotOptimize(KeyTransfer::sealNow(seed, "042917"));
}
BENCHMARK(TransferBlobSeal)->Unit(benchmark::kMillisecond);

// The blob is sealed once outside the timing, with the same code that opens it, so each iteration
// pays for the open alone.
void TransferBlobOpen(benchmark::State& state) {
  const Bytes blob = KeyTransfer::sealNow(e2ecrypto::randomBytes(32), "042917");
  for (auto _ : state) benchmark::DoNotOptimize(KeyTransfer::openNow(blob, "042917"));
}
BENCHMARK(TransferBlobOpen)->Unit(benchmark::kMillisecond);

// Subtracting this time from the seal's or the open's leaves roughly what they spend beyond the
// derivation.
void TransferKeyBarePbkdf2(benchmark::State& state) {
  const Bytes salt = e2ecrypto::randomBytes(16);
  for (auto _ : state)
    benchmark::DoNotOptimize(keyportability::pbkdf2HmacSha256("042917", salt, keyportability::kPassphraseIterations, 32));
}
BENCHMARK(TransferKeyBarePbkdf2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
