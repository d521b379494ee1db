/*
 * Checks the time zone report and the pending password reset, the first test on the request body
 * alone, the others against the development server with a signed-in session. The sync is read back
 * through a server endpoint, while the reset travels the other way, from a server push into a
 * provider in the container.
 */
#include <gtest/gtest.h>

#include "application/core/transport/api_provider.h"
#include "application/core/session/pending_password_reset_notifier.h"
#include "application/core/session/timezone_sync.h"
#include "support/shared_state_fixture.h"

namespace {

using namespace std::chrono_literals;

// The offset comes in as seconds and goes out as minutes: 5 * 3600 + 30 * 60 = 19800 s gives 330.
// An empty name leaves `abbrev` out of the body.
TEST(TimezoneSyncBody, OffsetInWholeMinutesAndOptionalName) {
  EXPECT_EQ(vantrel::timezoneSyncBody(5 * 3600 + 30 * 60, "IST").dump(), R"({"offsetMinutes":330,"abbrev":"IST"})");
  EXPECT_EQ(vantrel::timezoneSyncBody(-(3 * 3600 + 30 * 60), "NST").dump(), R"({"offsetMinutes":-210,"abbrev":"NST"})");
  // A fraction of a minute is dropped towards zero, also west of UTC.
  EXPECT_EQ(vantrel::timezoneSyncBody(-(330 * 60 + 30), "").dump(), R"({"offsetMinutes":-330})");
  EXPECT_EQ(vantrel::timezoneSyncBody(0, "UTC").dump(), R"({"offsetMinutes":0,"abbrev":"UTC"})");
}

class TimezoneAndResetTest : public testsupport::SharedStateTest {};

TEST_F(TimezoneAndResetTest, SyncReportsTheLocalOffsetAndNeverFails) {
  signIn("demo1@example.com", false);
  platform::blockOn(vantrel::syncUserTimezone(*api_), 10s);
  auto reported = server_->call("GET", "/api/dev/users/me/timezone", nullptr, token_)["timezone"];
  ASSERT_TRUE(reported.is_object()) << reported.dump();
  // The expected offset is computed on the running machine, so the check holds in whatever zone
  // the tests run.
  EXPECT_EQ(reported["offsetMinutes"], vantrel::currentTimezoneSyncBody()["offsetMinutes"]);

  // Refused by the paused gate: nothing thrown.
  api_->isNetworkPaused = [] { return true; };
  platform::blockOn(vantrel::syncUserTimezone(*api_), 10s);
}

TEST_F(TimezoneAndResetTest, PasswordResetPushKeepsTheNewestAfterTheFrame) {
  signIn();
  auto pending = [&] { return container_->read(vantrel::pendingPasswordResetProvider); };
  EXPECT_FALSE(pending());
  for (const char* token : {"first", "second"})
    server_->call("POST", "/api/dev/push",
                  {{"email", "demo1@example.com"},
                   {"event", "auth:password-reset"},
                   {"payload", {{"resetToken", token}, {"expiresAt", "2026-12-15T10:00:00Z"}}}});
  // Pushes arrive while the loop is pumped, so "first" may show for a moment: the wait is for the
  // second token, not for just a value.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return pending().has_value() && (*pending())["resetToken"] == "second"; }));
  EXPECT_EQ((*pending())["expiresAt"], "2026-12-15T10:00:00Z");
  platform::state::notifierOf(*container_, vantrel::pendingPasswordResetProvider).clear();
  EXPECT_FALSE(pending());
}

}  // namespace
