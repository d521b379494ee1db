/*
 * Prepares a clean server-side vault for each test and builds devices that meet only through that
 * server. SetUp logs in and wipes the account's vault; a test then fills the slots a_ and b_ with
 * device(), creates files and uploads them, and checks the outcome through the server's own state
 * and request log. TearDown ends the devices first and resets the process-wide settings after
 * them, an order the devices' own shutdown depends on. The file helpers work in fixed-size blocks,
 * so large test files need little memory.
 */
#pragma once
// The vault tests against the development server: two devices of one account, each with its own
// keyring entries, SQLite file and private folder.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>

#include "application/core/vault/journal_vault_key_port.h"
#include "application/core/vault/personal_vault_crypto.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "support/test_keyring.h"
#include "tests/application/core/vault/vault_device.h"

namespace vaulttest {

namespace fs = std::filesystem;
using namespace vantrel;
using nlohmann::json;
using testsupport::VaultDevice;


inline constexpr const char* kPin = "482915";

// The last read usually comes up short and ends the loop, but gcount() still gives its bytes to
// the hash: 1.5 MiB is hashed as 1 MiB and then 0.5 MiB. A file that cannot be opened gives the
// hash of empty input, not an error.
inline std::string sha256Of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  SHA256_CTX c;
  SHA256_Init(&c);
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    SHA256_Update(&c, buf.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char d[32];
  SHA256_Final(d, &c);
  std::string hex;
  for (unsigned char b : d) {
    static const char* h = "0123456789abcdef";
    hex += h[b >> 4];
    hex += h[b & 15];
  }
  return hex;
}

// One random MiB is reused for the whole file. After a full block the index is 0, so the first
// byte changes and neighbouring blocks differ. A size of 0 leaves an empty file.
inline void writeNoise(const fs::path& p, size_t size) {
  std::ofstream out(p, std::ios::binary);
  std::string block = vaultRandomBytes(1 << 20);
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(block.size(), size - done);
    out.write(block.data(), static_cast<std::streamsize>(n));
    done += n;
    block[done % block.size()] ^= 0x5a;
  }
}

class VaultServerTest : public testsupport::WithDevServer<testsupport::KeyringFixture> {
 protected:
  void SetUp() override {
    KeyringFixture::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = std::make_unique<testsupport::TempDir>();
    token_ = server_->login()["accessToken"].get<std::string>();
    server_->call("POST", "/api/dev/personal-vault/config", {{"wipe", true}}, token_);
    server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, so empty slots and a missing server are allowed
    // for. The verifier is cleared while the device still owns its store.
    for (auto* d : {&a_, &b_})
      if (*d) {
        (*d)->use();
        PersonalVaultCrypto crypto((*d)->store());
        platform::blockOn(crypto.clearPinVerifier());
        d->reset();
      }
    setJournalVaultKeyPort(std::nullopt);
    PersonalVaultFiles::setAccount("");
    // The roots are reset only after both devices are gone, because a device's shutdown calls
    // use() and would set them again.
    PersonalVaultFiles::setRootForTesting({});
    UploadPrivateFiles::setRootForTesting({});
    if (server_) server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
  }
  // The name becomes part of both the keyring schema and the folder, so "A" and "B" share neither.
  VaultDevice& device(std::unique_ptr<VaultDevice>& slot, const char* name) {
    slot = std::make_unique<VaultDevice>(*server_, schema_ + "." + name, dir_->path() / name);
    return *slot;
  }
  json serverState() { return server_->call("GET", "/api/dev/personal-vault/state", nullptr, token_); }
  int liveServerItems() {
    int n = 0;
    // The answer is kept in a variable because a loop directly over serverState()["items"] would
    // refer into a temporary already destroyed. An item without a "deleted" field counts as live.
    const json state = serverState();
    for (const auto& i : state["items"]) n += !i.value("deleted", false);
    return n;
  }
  std::vector<json> requests(const std::string& method, const std::string& path) {
    std::vector<json> out;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["method"] == method && r["path"] == path) out.push_back(r);
    return out;
  }
  fs::path file(const std::string& name, size_t size) {
    const fs::path p = dir_->path() / name;
    writeNoise(p, size);
    return p;
  }
  PersonalVaultItem upload(VaultDevice& d, const fs::path& src, const std::string& type,
                           std::vector<double>* progress = nullptr,
                           std::optional<std::string> mime = std::nullopt) {
    auto& v = d.vault();
    // The id from the begin call ties the upload to the item already announced. The callback
    // refers to this function's own parameter, which works because run() blocks here while the
    // upload goes on.
    const std::string id = v.beginVaultFileUpload(std::nullopt, src.string(), type, mime);
    return d.run(v.uploadEncryptedFile(src.string(), {}, std::nullopt, id,
                                       [progress](double f) {
                                         if (progress) progress->push_back(f);
                                       },
                                       type, mime));
  }

  std::unique_ptr<testsupport::TempDir> dir_;
  std::string token_;
  std::unique_ptr<VaultDevice> a_, b_;
};

}  // namespace vaulttest
