// A fake Postal service on the test's private session bus receives the runner's Post calls.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <thread>

#include "runner/lomiri_notifications.h"
#include "support/fake_postal.h"
#include "support/private_bus.h"

namespace {

using testsupport::FakePostal;
using testsupport::Received;

// One private bus per test process, created before the first connection to it.
GDBusConnection* sessionBus() {
  // Local statics are set up in order on the first call, so the private bus exists before GLib
  // opens its session connection. Later calls return that same connection.
  static testsupport::PrivateSessionBus privateBus;
  static GDBusConnection* bus =
      privateBus.ok() ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
  // Null when the bus could not be started or reached, which SetUp turns into a skip.
  return bus;
}

// Runs one call through the real handler and decodes its reply. No main loop runs here, so the
// reply must have arrived when the handler returns.
engine::MethodResponse call(const engine::MethodCall& c) {
  std::optional<std::string> bytes;
  {
    engine::MethodResult result([&](std::optional<std::string> b) { bytes = std::move(b); });
    runner::handleLomiriNotificationCall(
        c, result, sessionBus,
        [](const char* name) -> std::optional<std::string> {
          // The desktop name alone has to mark the session as Lomiri, since the other variables
          // and the OS text are absent.
          if (std::string(name) == "XDG_CURRENT_DESKTOP") return std::string("Lomiri");
          return std::nullopt;
        },
        [] { return std::optional<std::string>(); });
  }
  return engine::codec::decodeResponse(bytes);
}

class PostalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!sessionBus()) GTEST_SKIP() << "no D-Bus session bus";
  }
};

TEST_F(PostalTest, PostGoesToLomiriPostalWithEscapedPathAndValidCard) {
  FakePostal postal("com.lomiri.Postal", "com.lomiri.Postal");
  // Without the name on the bus, the checks below would fail for an unrelated reason.
  ASSERT_TRUE(postal.owned());
  EXPECT_EQ(call({"isAvailable", nullptr}).result, true);
  auto resp = call({"show", {{"title", "Anna"}, {"body", "say \"cheese\"\nnow"}}});
  ASSERT_EQ(resp.kind, engine::MethodResponse::Kind::success);
  EXPECT_EQ(resp.result, true);
  auto got = postal.received();
  // Stops here on a wrong count, because got[0] is read next.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].objectPath, "/com/lomiri/Postal/one_2ebrennic_2evantrel");
  EXPECT_EQ(got[0].interfaceName, "com.lomiri.Postal");
  EXPECT_EQ(got[0].appId, "one.brennic.vantrel");
  auto card = nlohmann::json::parse(got[0].card);
  // The call gave no messageId, so the default "vantrel" is used.
  EXPECT_EQ(card["message"], "vantrel");
  EXPECT_EQ(card["notification"]["card"]["summary"], "Anna");
  EXPECT_EQ(card["notification"]["card"]["body"], "say \"cheese\"\nnow");
  EXPECT_EQ(card["notification"]["card"]["icon"], "");
}

TEST_F(PostalTest, FallsBackToUbuntuPostal) {
  // Only the Ubuntu name has an owner here, so a delivered card proves the fallback.
  FakePostal postal("com.ubuntu.Postal", "com.ubuntu.Postal");
  ASSERT_TRUE(postal.owned());
  EXPECT_EQ(call({"isAvailable", nullptr}).result, true);
  auto resp = call({"show", {{"title", "T"}, {"messageId", "m-7"}, {"iconPath", "/tmp/a.png"}}});
  EXPECT_EQ(resp.result, true);
  auto got = postal.received();
  ASSERT_EQ(got.size(), 1u);
  // The path prefix changes with the service, while the escaped app segment stays the same.
  EXPECT_EQ(got[0].objectPath, "/com/ubuntu/Postal/one_2ebrennic_2evantrel");
  auto card = nlohmann::json::parse(got[0].card);
  EXPECT_EQ(card["message"], "m-7");
  EXPECT_EQ(card["notification"]["card"]["icon"], "/tmp/a.png");
}

// The bus works but neither name is owned. As the tests share one bus, this relies on earlier
// fakes having given up their names.
TEST_F(PostalTest, NoOwnerGivesFalse) {
  EXPECT_EQ(call({"isAvailable", nullptr}).result, false);
  EXPECT_EQ(call({"show", {{"title", "T"}}}).result, false);
}

}  // namespace
