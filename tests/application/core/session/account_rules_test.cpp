/*
 * Checks the small rules behind account security and setup with literal inputs and no server:
 * multi-factor records, session list texts, password reset messages and setup texts. `payload`
 * builds a valid enrolment record and lets a test break one byte of it, `refused` wraps a server
 * answer in an exception, and `at` turns ISO text into a time. The tests feed these to the
 * decoders and text functions and compare exact results, error messages included. Tests that print
 * dates or clock times first set the local time zone, as the expected texts depend on it.
 */
#include <gtest/gtest.h>
#include <glib.h>

#include <nlohmann/json.hpp>

#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/session/mfa_service.h"
#include "application/widgets/account/password_reset_request_listener.h"
#include "application/screens/account/sessions_screen.h"
#include "application/screens/account/settings_mfa_screen.h"
#include "application/core/session/setup_logic.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/models/common/parse_error.h"

using namespace vantrel;
using nlohmann::json;

namespace {

// A valid 77-byte enrolment record with `mutate` applied, in base64url without padding.
std::string payload(const std::function<void(std::vector<std::uint8_t>&)>& mutate = {}) {
  // The fixed bytes make up a header the decoder accepts; the malformed cases below change one of
  // them or the length. `mutate` runs before encoding, so a changed record is still well-formed
  // base64url and fails on its content or size, not on its encoding.
  std::vector<std::uint8_t> b(77, 0);
  b[0] = 'T', b[1] = 'V', b[2] = 'R', b[3] = 'N', b[4] = 1, b[5] = 1, b[6] = 6, b[7] = 30, b[16] = 20;
  b[17] = 7, b[18] = 20;
  // The filler wraps modulo 256, for example 19 * 37 = 703 becomes 191. Its varied bytes give the
  // text a `-` or `_`, which the standard alphabet case relies on.
  for (int i = 19; i < 77; ++i) b[i] = static_cast<std::uint8_t>(i * 37);
  if (mutate) mutate(b);
  // GLib allocates the text, so it is copied into a string and released with `g_free`. 77 bytes
  // leave two over after 25 groups of three, giving 104 characters with one `=`, or 103 once the
  // padding is stripped.
  gchar* raw = g_base64_encode(b.data(), b.size());
  std::string s(raw);
  g_free(raw);
  for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

ApiException refused(int status, json body) {
  platform::http::Response r;
  r.status = status;
  r.data = std::move(body);
  return ApiException({}, r, platform::http::FailureKind::badResponse, "refused");
}

// The optional is dereferenced unchecked, so pass only text that `parseIsoTime` accepts.
Timestamp at(const char* iso) { return *parseIsoTime(iso); }

}  // namespace

TEST(MfaVisualPayload, AcceptsTheRecordAndRefusesEveryMalformedForm) {
  EXPECT_EQ(decodeMfaVisualPayload(payload()).size(), 77u);
  const std::string good = payload();
  std::string standard = good;
  for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;
  // Without either character the two texts would be equal, and the standard alphabet case would
  // hand the decoder a valid payload.
  ASSERT_NE(standard, good) << "the fixture must contain a - or _";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "Invalid Tavrin visual payload encoding"},
      {"padding", good + "=", "Invalid Tavrin visual payload encoding"},
      {"standard alphabet", standard, "Invalid Tavrin visual payload encoding"},
      {"76 bytes", payload([](auto& b) { b.pop_back(); }), "Tavrin visual payload must be 77 bytes"},
      {"78 bytes", payload([](auto& b) { b.push_back(1); }), "Tavrin visual payload must be 77 bytes"},
      {"digits byte", payload([](auto& b) { b[6] = 8; }), "Invalid Tavrin visual payload"},
      {"magic", payload([](auto& b) { b[0] = 'X'; }), "Invalid Tavrin visual payload"},
      {"secret length", payload([](auto& b) { b[16] = 32; }), "Invalid Tavrin visual payload"},
      {"label lengths", payload([](auto& b) { b[17] = 20, b[18] = 19; }), "Invalid Tavrin visual payload"},
  };
  // A plain `EXPECT_THROW` would check the type alone; catching the error here also pins its
  // message and kind. The three messages tell apart bad encoding, wrong size and bad content.
  for (const auto& c : cases) {
    try {
      decodeMfaVisualPayload(c.text);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const ParseError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
      EXPECT_EQ(e.kind(), ParseError::Kind::format) << c.what;
    }
  }
  // Non-canonical trailing bits decode to the same bytes but do not re-encode to the text.
  std::string loose = good;
  // The last character carries four data bits and two unused zero bits. With this filler the last
  // byte is 252, so the text ends in `w` (110000); the next character, `x` (110001), changes an
  // unused bit only.
  loose.back() = loose.back() == 'A' ? 'B' : static_cast<char>(loose.back() + 1);
  EXPECT_THROW(decodeMfaVisualPayload(loose), ParseError);
}

TEST(MfaRecords, ReadTheServerAnswers) {
  // The count is cut to a whole number, not rounded: 7.9 reads as 7.
  auto on = MfaStatus::fromJson(json::parse(R"({"enabled":true,"recoveryCodesRemaining":7.9})"));
  EXPECT_TRUE(on.enabled);
  EXPECT_EQ(on.recoveryCodesRemaining, 7);
  // The text "true" is not the boolean, so it reads as off, and a missing count reads as 0.
  // Neither throws, unlike the enrolment record below.
  auto bare = MfaStatus::fromJson(json::parse(R"({"enabled":"true"})"));
  EXPECT_FALSE(bare.enabled);
  EXPECT_EQ(bare.recoveryCodesRemaining, 0);

  json e = {{"secret", "ABC"}, {"visualPayload", payload()}, {"tavrinUri", "tavrin://x"},
            {"expiresAt", "2030-01-01T00:00:00Z"}};
  EXPECT_EQ(MfaEnrollment::fromJson(e).secret, "ABC");
  for (const char* key : {"secret", "visualPayload", "tavrinUri", "expiresAt"}) {
    // Each round erases from a fresh copy, so exactly one key is missing at a time.
    json missing = e;
    missing.erase(key);
    EXPECT_THROW(MfaEnrollment::fromJson(missing), ParseError) << key;
  }
  json badTime = e;
  badTime["expiresAt"] = "soon";
  EXPECT_THROW(MfaEnrollment::fromJson(badTime), ParseError);
  json badPayload = e;
  badPayload["visualPayload"] = payload() + "=";
  EXPECT_THROW(MfaEnrollment::fromJson(badPayload), ParseError);

  EXPECT_EQ(MfaEnableResult::fromJson(json::parse(R"({"recoveryCodes":["a","b"]})")).recoveryCodes,
            (std::vector<std::string>{"a", "b"}));
  EXPECT_THROW(MfaEnableResult::fromJson(json::parse(R"({"recoveryCodes":"a"})")), ParseError);
}

TEST(MfaRecords, ErrorTextIsTheServersOrTheFixedOne) {
  // The server's text is used only when the body has a string under `error`. A body that is plain
  // text, a numeric `error` and an exception that is no API error all give the fixed sentence.
  EXPECT_EQ(mfaErrorMessage(refused(400, {{"error", "Invalid code."}})), "Invalid code.");
  EXPECT_EQ(mfaErrorMessage(refused(500, "oops")), "Could not update multi-factor authentication.");
  EXPECT_EQ(mfaErrorMessage(refused(400, {{"error", 3}})), "Could not update multi-factor authentication.");
  EXPECT_EQ(mfaErrorMessage(std::make_exception_ptr(std::runtime_error("x"))),
            "Could not update multi-factor authentication.");
  // Length counts after trimming: "12345 " has six characters but five remain, while " 123456 "
  // has eight and is ready.
  for (auto [code, ready] : std::vector<std::pair<std::string, bool>>{
           {"12345", false}, {"12345 ", false}, {" 123456 ", true}, {"123456", true}, {"1234567", false}})
    EXPECT_EQ(mfaEnrollCodeReady(code), ready) << "'" << code << "'";
}

TEST(SessionsRules, LastSeenTextsAndRowParts) {
  setLocalTimeZoneForTesting("UTC");
  const Timestamp now = at("2026-03-20T12:00:00Z");
  // Measured from noon, 90 seconds ago and five minutes ahead both count as active, so a clock
  // running ahead does no harm. Five minutes gives minutes, three hours the clock time, three days
  // a day count and ten days the date.
  struct Case {
    const char* lastSeen;
    const char* text;
  } cases[] = {
      {"2026-03-20T11:58:30Z", "Active now"}, {"2026-03-20T12:05:00Z", "Active now"},
      {"2026-03-20T11:55:00Z", "5m ago"},     {"2026-03-20T09:00:00Z", "09:00"},
      {"2026-03-17T12:00:00Z", "3d ago"},     {"2026-03-10T12:00:00Z", "Mar 10"},
  };
  for (const auto& c : cases) EXPECT_EQ(sessionLastSeenText(now, at(c.lastSeen), "en"), c.text) << c.lastSeen;
  setLocalTimeZoneForTesting("");

  EXPECT_EQ(sessionPlatformIcon("linux"), "computer-symbolic");
  // A platform name without an icon of its own falls back to the one for "unknown".
  EXPECT_EQ(sessionPlatformIcon("unknown"), sessionPlatformIcon("beos"));
  EXPECT_NE(sessionPlatformIcon("windows"), sessionPlatformIcon("unknown"));
  EXPECT_EQ(sessionTileColour("linux"), sessionTileColour("linux"));

  auto bare = AuthSession::fromJson(json::parse(
      R"({"id":"s1","createdAt":"2026-03-20T11:00:00Z","lastSeenAt":"2026-03-20T11:59:30Z","current":true})"));
  EXPECT_EQ(bare.deviceLabel, "Unknown device");
  // The current session is introduced as "This device"; another one shows its client label in that
  // place.
  EXPECT_EQ(sessionSubtitle(bare, now, "en"), "This device · Active now");
  bare.clientLabel = "Vantrel 2.8.2";
  bare.current = false;
  EXPECT_EQ(sessionSubtitle(bare, now, "en"), "Vantrel 2.8.2 · Active now");
  EXPECT_EQ(signOutOthersLabel(2), "Sign out other devices (2)");
}

TEST(PasswordResetRequest, ValidityTokenAndMessage) {
  // A missing expiry and one that does not parse both fall back to the fixed "1 hour".
  EXPECT_EQ(passwordResetValidityText(json::object(), "en"), "1 hour");
  EXPECT_EQ(passwordResetValidityText({{"expiresAt", "later"}}, "en"), "1 hour");
  setLocalTimeZoneForTesting("UTC");
  EXPECT_EQ(passwordResetValidityText({{"expiresAt", "2026-03-20T12:00:00Z"}}, "en"), "3/20/2026");
  EXPECT_EQ(passwordResetValidityText({{"expiresAt", "2026-03-20T12:00:00Z"}}, "hu"), "2026. 03. 20.");
  // Expiries no clock holds read as unknown instead of overflowing the conversion.
  EXPECT_EQ(passwordResetValidityText({{"expiresAt", "9999-12-31T23:59:59.999Z"}}, "en"), "1 hour");
  EXPECT_EQ(passwordResetValidityText({{"expiresAt", "-000001-01-01T00:00:00Z"}}, "en"), "1 hour");
  setLocalTimeZoneForTesting("");
  // A token is typed on another device: a longer one is not shown at all.
  EXPECT_EQ(passwordResetToken({{"resetToken", std::string(kMaxPasswordResetTokenBytes, 'a')}}),
            std::string(kMaxPasswordResetTokenBytes, 'a'));
  // An over-long token gives the same empty result as an empty or non-string one; it is not
  // shortened. The limit itself is still accepted, as the check above shows.
  EXPECT_EQ(passwordResetToken({{"resetToken", std::string(10 * 1024 * 1024, 'a')}}), "");
  EXPECT_EQ(passwordResetToken({{"resetToken", ""}}), "");
  EXPECT_EQ(passwordResetToken({{"resetToken", 5}}), "");
  EXPECT_EQ(passwordResetToken({{"resetToken", "tok"}}), "tok");
  EXPECT_EQ(passwordResetRequestMessage("tok", "1 hour"),
            "Someone asked to reset your Vantrel password.\n\nCopy this one-time token (valid until 1 hour):\n\ntok\n\n"
            "Use it on the sign-in screen under \"Use reset token\". If this was not you, ignore this and sign out "
            "other devices in Settings.");
}

TEST(SetupRules, TextsAnswersAndKeyboard) {
  EXPECT_EQ(forgotPasswordInfoText({{"message", "Sent."}}), "Sent.");
  // A message that is not a string, or a null body, gives the fallback text instead of throwing.
  EXPECT_EQ(forgotPasswordInfoText({{"message", 1}}), setup_text::kForgotFallback);
  EXPECT_EQ(forgotPasswordInfoText(nullptr), setup_text::kForgotFallback);
  EXPECT_EQ(setupFooterText(2031), "Brennic 2031");
  // `EXPECT_STREQ` compares the characters, not the pointers. `register` is a reserved word in
  // C++, so the enumerator is spelled differently from the name it yields.
  EXPECT_STREQ(setupStageName(SetupStage::registration), "register");
  // The desktop has no built-in keyboard.
  EXPECT_FALSE(usesVantrelInAppKeyboard());
  EXPECT_EQ(vantrelKeyboardType(KeyboardType::email), KeyboardType::email);

  auto en = lookupAppLocalizations("en"), hu = lookupAppLocalizations("hu");
  EXPECT_EQ(en->setupTagline(), "Messaging reimagined..");
  EXPECT_EQ(hu->setupConnecting(), "Kapcsolódás a szerverhez…");
  EXPECT_EQ(hu->setupCreateAdmin(), "Admin fiók létrehozása");
  EXPECT_EQ(hu->setupEmail(), "E-mail");
  EXPECT_EQ(hu->offlineTapToReconnect(), "Érintsd meg az újracsatlakozáshoz");
  EXPECT_EQ(en->biometricOfferNotNow(), "Not now");
}
