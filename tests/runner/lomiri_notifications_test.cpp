/*
 * Checks the notification text helpers, the session test and the method-call handler without a
 * real D-Bus connection. The environment, the OS description and the bus are passed in as
 * callables, so a case chooses the values it needs. For the handler, a MethodResult stores the
 * encoded reply in a Reply, which is decoded and compared with the expected kind, value or error.
 */
#include "runner/lomiri_notifications.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace {

// The lambda holds its own copy of the map, so the lookup outlives the temporary passed in. A
// missing name gives nullopt and a name mapped to "" gives an empty string, which lets a case tell
// unset from empty.
runner::EnvLookup envOf(std::map<std::string, std::string> env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// Captures the reply sent through a MethodResult.
struct Reply {
  std::optional<std::string> bytes;
  // A reply can itself be nullopt, so bytes alone cannot show whether one arrived.
  bool sent = false;
  engine::MethodResponse response() const { return engine::codec::decodeResponse(bytes); }
};

// The callback keeps a reference to r, so the Reply must outlive the MethodResult. The blocks
// below declare r before res for that reason.
engine::MethodResult resultInto(Reply& r) {
  return engine::MethodResult([&r](std::optional<std::string> b) {
    r.bytes = std::move(b);
    r.sent = true;
  });
}

TEST(LomiriNotifications, ObjectPathSegment) {
  EXPECT_EQ(runner::postalObjectPathSegment("one.brennic.vantrel"), "one_2ebrennic_2evantrel");
  // '-' is hex 2d and '.' is hex 2e, while the underscore passes through unchanged.
  EXPECT_EQ(runner::postalObjectPathSegment("a-b.c_d"), "a_2db_2ec_d");
}

TEST(LomiriNotifications, CardIsValidJsonForAnyText) {
  // Mixes a quote, a newline, a backslash, a tab and the control character 1, none of which may
  // stand unescaped in a JSON string.
  std::string body = "He said \"hi\"\nand left\\ \x01 \t";
  std::string card = runner::buildPostalCard("m1", "Title", body, "");
  auto j = nlohmann::json::parse(card);
  EXPECT_EQ(j["message"], "m1");
  EXPECT_EQ(j["notification"]["card"]["body"], body);
  EXPECT_EQ(j["notification"]["card"]["icon"], "");
  EXPECT_EQ(j["notification"]["card"]["persist"], true);
  EXPECT_EQ(j["notification"]["card"]["actions"], nlohmann::json::array({"appid://one.brennic.vantrel"}));
  EXPECT_EQ(j["notification"]["sound"], "message-new-instant");
  EXPECT_EQ(j["notification"]["vibrate"], true);
  // These checks read the raw text, because parsing has already turned the escapes back into
  // characters.
  EXPECT_NE(card.find(R"(\"hi\")"), std::string::npos);
  EXPECT_NE(card.find(R"(\n)"), std::string::npos);
  EXPECT_EQ(card.find('\n'), std::string::npos);
  // Field order is fixed.
  EXPECT_EQ(card.rfind("{\"message\":\"m1\",\"notification\":{\"card\":{\"summary\":\"Title\",\"body\":", 0), 0u);
  EXPECT_EQ(runner::jsonEscape(nullptr), "");
}

TEST(LomiriNotifications, LomiriLikeSessionIsCaseSensitive) {
  auto noOs = [] { return std::optional<std::string>(); };
  EXPECT_FALSE(runner::isLomiriLikeSession(envOf({}), noOs));
  EXPECT_TRUE(runner::isLomiriLikeSession(envOf({{"FORM_FACTOR", "anything"}}), noOs));
  // An empty FORM_FACTOR counts as unset, whereas any other text is enough, even "anything".
  EXPECT_FALSE(runner::isLomiriLikeSession(envOf({{"FORM_FACTOR", ""}}), noOs));
  EXPECT_TRUE(runner::isLomiriLikeSession(envOf({{"XDG_CURRENT_DESKTOP", "Unity"}}), noOs));
  EXPECT_FALSE(runner::isLomiriLikeSession(envOf({{"XDG_CURRENT_DESKTOP", "LOMIRI"}}), noOs));
  EXPECT_TRUE(runner::isLomiriLikeSession(envOf({{"XDG_SESSION_DESKTOP", "ubuntu-touch"}}), noOs));
  // With an empty environment, the OS text alone decides the last three cases.
  EXPECT_TRUE(runner::isLomiriLikeSession(envOf({}), [] { return std::optional<std::string>("NAME=\"Ubuntu Touch\""); }));
  EXPECT_TRUE(runner::isLomiriLikeSession(envOf({}), [] { return std::optional<std::string>("ID=UBports"); }));
  EXPECT_FALSE(runner::isLomiriLikeSession(envOf({}), [] { return std::optional<std::string>("ID=debian"); }));
}

TEST(LomiriNotifications, ChannelAnswersWithoutABus) {
  // Counts across the whole test and is never reset, so the 1 expected in the second block comes
  // from that block alone.
  int busAsked = 0;
  runner::BusProvider noBus = [&]() -> GDBusConnection* {
    ++busAsked;
    return nullptr;
  };
  auto osDebian = [] { return std::optional<std::string>("ID=debian"); };
  {
    // On a plain desktop the bus is never asked.
    Reply r;
    auto res = resultInto(r);
    runner::handleLomiriNotificationCall({"isAvailable", nullptr}, res, noBus, envOf({}), osDebian);
    EXPECT_EQ(r.response().kind, engine::MethodResponse::Kind::success);
    EXPECT_EQ(r.response().result, false);
    EXPECT_EQ(busAsked, 0);
  }
  {
    Reply r;
    auto res = resultInto(r);
    // FORM_FACTOR makes the session Lomiri-like, so the bus is now asked once. Its null connection
    // gives a plain false, not an error.
    runner::handleLomiriNotificationCall({"isAvailable", nullptr}, res, noBus, envOf({{"FORM_FACTOR", "x"}}),
                                         osDebian);
    EXPECT_EQ(r.response().result, false);
    EXPECT_EQ(busAsked, 1);
  }
  {
    Reply r;
    auto res = resultInto(r);
    // An array in place of a map is reported as an error even though this session has no bus.
    runner::handleLomiriNotificationCall({"show", nlohmann::json::array({"t"})}, res, noBus, envOf({}), osDebian);
    auto resp = r.response();
    EXPECT_EQ(resp.kind, engine::MethodResponse::Kind::error);
    EXPECT_EQ(resp.errorCode, "bad_args");
    EXPECT_EQ(resp.errorMessage, "Expected map arguments");
    EXPECT_TRUE(resp.errorDetails.is_null());
  }
  {
    Reply r;
    auto res = resultInto(r);
    runner::handleLomiriNotificationCall({"show", {{"title", "T"}}}, res, noBus, envOf({}), osDebian);
    EXPECT_EQ(r.response().result, false);
  }
  {
    Reply r;
    auto res = resultInto(r);
    runner::handleLomiriNotificationCall({"vibrate", nullptr}, res, noBus, envOf({}), osDebian);
    // An unknown method must still be answered, or the caller would wait for a reply.
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.response().kind, engine::MethodResponse::Kind::notImplemented);
  }
}

}  // namespace
