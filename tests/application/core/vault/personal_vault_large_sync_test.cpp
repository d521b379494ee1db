// A very long run of vault items that share one change time: it comes in pages of 500 on the
// exact (change time, id) cursor, and the device applies it in steps, showing the list as it grows.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "application/core/vault/personal_vault_crypto.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "tests/application/core/vault/vault_server_fixture.h"

namespace {

using namespace vaulttest;

long largeSyncPeakRssKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

TEST_F(VaultServerTest, ALongRunOfOneChangeTimeArrivesInStepsAndShowsAsItGrows) {
  // VANTREL_VAULT_SEED_ITEMS raises the count for a measurement (100000 took minutes before).
  const char* asked = std::getenv("VANTREL_VAULT_SEED_ITEMS");
  const int total = asked ? std::max(1, std::atoi(asked)) : 20'000;
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  const std::string key = *a.container().read(personalVaultSessionProvider).masterKey;
  const auto meta = PersonalVaultCrypto::encryptJson(PersonalVaultMeta{}.toJson(), key);
  for (int left = total; left > 0; left -= 5000) {
    server_->call("POST", "/api/dev/personal-vault/items",
                  {{"count", std::min(left, 5000)}, {"updatedAtMs", 7000}, {"metaCiphertext", meta.ciphertext},
                   {"metaNonce", meta.nonce}},
                  token_);
  }
  std::vector<std::size_t> shown;
  auto sub = a.container().listen(personalVaultProvider,
                                  [&](const auto*, const auto& next) {
                                    if (const auto* v = next.valueOrNull()) shown.push_back(v->items.size());
                                  });
  server_->call("POST", "/api/dev/reset-log");
  const long rssBefore = largeSyncPeakRssKb();
  const auto started = std::chrono::steady_clock::now();
  a.run(a.vault().sync());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("[ figures  ] %d items of one change time: %.2f s, peak RSS %ld MB (before the sync %ld MB)\n", total,
              seconds, largeSyncPeakRssKb() / 1024, rssBefore / 1024);

  EXPECT_EQ(a.view().visibleItems().size(), static_cast<std::size_t>(total));
  // In pages of 500, not one answer of the whole run (past the answer size limit at 100,000).
  EXPECT_GE(requests("GET", "/api/personal-vault/sync").size(), static_cast<std::size_t>(total / 500));
  EXPECT_FALSE(a.view().syncError);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), static_cast<std::size_t>(total));
  // The list showed part of the run before the rest was written.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](std::size_t n) { return n > 0 && n < std::size_t(total); }))
      << "the list stayed empty until the whole run was applied";
  // And the next sync starts after the run.
  server_->call("POST", "/api/dev/reset-log");
  a.run(a.vault().sync());
  const auto pulls = requests("GET", "/api/personal-vault/sync");
  ASSERT_FALSE(pulls.empty());
  EXPECT_EQ(pulls[0]["query"]["sinceMs"], "7000");
}

}  // namespace
