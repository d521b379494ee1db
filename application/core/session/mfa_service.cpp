/*
 * Sends the second-factor requests through the shared API client and turns the JSON answers into
 * typed results. A call awaits its response and hands the data to a fromJson, which throws
 * ParseError when a required part is missing or of the wrong type; disabling reads no answer. An
 * enrolment is returned only after its visual payload has decoded cleanly, so decoding the same
 * text again gives the bytes and no format error. The error helpers turn what a call threw into
 * one text for the screen.
 */
#include "application/core/session/mfa_service.h"

#include <glib.h>

#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "application/core/transport/api_client.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/data/state_io.h"
#include "application/models/common/checked_number.h"
#include "application/models/common/json_time.h"
#include "application/models/common/parse_error.h"

namespace vantrel {

namespace {

constexpr const char* kCouldNotUpdate = "Could not update multi-factor authentication.";

[[noreturn]] void payloadError(const std::string& message) {
  throw ParseError("MfaEnrollment", "visualPayload", message, ParseError::Kind::format);
}

// The returned reference points into `j`, so it must be copied or used while that document lives.
const std::string& requireText(const nlohmann::json& j, const char* record, const char* key) {
  auto it = j.is_object() ? j.find(key) : j.end();
  if (!j.is_object() || it == j.end() || !it->is_string())
    throw ParseError(ParseError::Kind::type, record, key, "expected a text");
  return it->get_ref<const std::string&>();
}

bool isBase64UrlText(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
  return true;
}

// Four characters carry three bytes, so a remainder of 1 holds only six bits and cannot end a
// valid text. The 77-byte payload takes 103 characters: 103 % 4 is 3, one '=' is added, and the
// 104 characters decode to 77 bytes.
std::vector<std::uint8_t> base64UrlDecode(const std::string& text) {
  if (text.size() % 4 == 1) payloadError("Invalid base64url length " + std::to_string(text.size()));
  std::string standard = text;
  for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (standard.size() % 4) standard += '=';
  gsize len = 0;
  guchar* raw = g_base64_decode(standard.c_str(), &len);
  std::vector<std::uint8_t> out(raw, raw + len);
  g_free(raw);
  return out;
}

std::string base64UrlEncode(const std::vector<std::uint8_t>& bytes) {
  gchar* raw = g_base64_encode(bytes.data(), bytes.size());
  std::string s(raw);
  g_free(raw);
  for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

}  // namespace

// Only a non-object is an error here. A missing or wrongly typed field keeps its default, so an
// `enabled` sent as the text "true" reads as false.
MfaStatus MfaStatus::fromJson(const nlohmann::json& j) {
  MfaStatus s;
  if (!j.is_object()) throw ParseError(ParseError::Kind::type, "MfaStatus", "", "expected an object");
  auto e = j.find("enabled");
  s.enabled = e != j.end() && e->is_boolean() && e->get<bool>();
  auto r = j.find("recoveryCodesRemaining");
  if (r != j.end() && r->is_number()) {
    if (auto n = truncatedWhole(r->get<double>())) s.recoveryCodesRemaining = *n;
  }
  return s;
}

MfaEnrollment MfaEnrollment::fromJson(const nlohmann::json& j) {
  MfaEnrollment m;
  m.visualPayload = requireText(j, "MfaEnrollment", "visualPayload");
  m.secret = requireText(j, "MfaEnrollment", "secret");
  m.tavrinUri = requireText(j, "MfaEnrollment", "tavrinUri");
  if (!parseIsoTimeInRange(requireText(j, "MfaEnrollment", "expiresAt")))
    throw ParseError(ParseError::Kind::format, "MfaEnrollment", "expiresAt", "not a valid time");
  // Called only for the exception it may throw; the bytes are dropped and the text is kept.
  decodeMfaVisualPayload(m.visualPayload);
  return m;
}

MfaEnableResult MfaEnableResult::fromJson(const nlohmann::json& j) {
  auto it = j.is_object() ? j.find("recoveryCodes") : j.end();
  if (!j.is_object() || it == j.end() || !it->is_array())
    throw ParseError(ParseError::Kind::type, "MfaEnableResult", "recoveryCodes", "expected a list");
  MfaEnableResult r;
  // An entry that is not a string is kept as its JSON text, so the number 123456 becomes "123456".
  for (const auto& v : *it) r.recoveryCodes.push_back(v.is_string() ? v.get<std::string>() : v.dump());
  return r;
}

std::vector<std::uint8_t> decodeMfaVisualPayload(const std::string& text) {
  if (text.find('=') != std::string::npos || !isBase64UrlText(text)) payloadError("Invalid Tavrin visual payload encoding");
  auto bytes = base64UrlDecode(text);
  // The size must be settled before the fixed positions below are read.
  if (bytes.size() != kMfaVisualPayloadBytes) payloadError("Tavrin visual payload must be 77 bytes");
  // The last two bytes are added as int, so 200 and 100 give 300 and fail; the sum cannot wrap
  // round.
  const bool header = bytes[0] == 'T' && bytes[1] == 'V' && bytes[2] == 'R' && bytes[3] == 'N' && bytes[4] == 1 &&
                      bytes[5] == 1 && bytes[6] == 6 && bytes[7] == 30 && bytes[16] == 20 &&
                      bytes[17] + bytes[18] <= 38;
  // Encoding the bytes again leaves one accepted spelling per payload. 103 characters hold 618
  // bits and 77 bytes use 616, so without this test four different last characters would pass for
  // the same bytes.
  if (base64UrlEncode(bytes) != text || !header) payloadError("Invalid Tavrin visual payload");
  return bytes;
}

std::string mfaErrorMessage(const std::exception& error) {
  if (auto* f = dynamic_cast<const ApiException*>(&error); f && f->response && f->response->data.is_object()) {
    if (auto text = platform::http::json::optString(f->response->data, "error")) return *text;
  }
  return kCouldNotUpdate;
}

std::string mfaErrorMessage(const std::exception_ptr& error) {
  try {
    // Rethrowing a null pointer is undefined, so it is tested first and ends in the fixed text, as
    // does a thrown value that is no std::exception.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return mfaErrorMessage(e);
  } catch (...) {
  }
  return kCouldNotUpdate;
}

platform::Task<MfaStatus> MfaService::status() {
  auto t = apiGet(*api_, "/api/auth/mfa/status");
  auto r = co_await std::move(t);
  co_return MfaStatus::fromJson(r.data);
}

platform::Task<MfaEnrollment> MfaService::beginEnrollment() {
  auto t = apiPost(*api_, "/api/auth/mfa/enroll");
  auto r = co_await std::move(t);
  co_return MfaEnrollment::fromJson(r.data);
}

platform::Task<MfaEnableResult> MfaService::enable(std::string code) {
  nlohmann::json body = {{"code", trimmedText(code)}};
  auto t = apiPost(*api_, "/api/auth/mfa/enable", std::move(body));
  auto r = co_await std::move(t);
  co_return MfaEnableResult::fromJson(r.data);
}

platform::Task<void> MfaService::disable(std::string code, std::string password) {
  // Only the code is trimmed; the password goes as typed, since spaces may belong to it.
  nlohmann::json body = {{"password", password}, {"code", trimmedText(code)}};
  auto t = apiPost(*api_, "/api/auth/mfa/disable", std::move(body));
  co_await std::move(t);
}

}  // namespace vantrel
