#pragma once
// The server's second-factor calls: status, enrolment, enabling with a first code, disabling.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

struct MfaStatus {
  bool enabled = false;
  std::int64_t recoveryCodesRemaining = 0;
  static MfaStatus fromJson(const nlohmann::json& j);
};

struct MfaEnrollment {
  std::string secret;
  std::string visualPayload;  // base64url, no padding; passed the payload test
  std::string tavrinUri;
  // `expiresAt` must be a valid time but is not kept.
  static MfaEnrollment fromJson(const nlohmann::json& j);
};

struct MfaEnableResult {
  std::vector<std::string> recoveryCodes;
  static MfaEnableResult fromJson(const nlohmann::json& j);
};

inline constexpr std::size_t kMfaVisualPayloadBytes = 77;
// Tests the authenticator's enrolment record and gives its 77 bytes; ParseError (format) with
// the reason otherwise.
std::vector<std::uint8_t> decodeMfaVisualPayload(const std::string& text);

// The server's `error` text of a refused call, else the screen's fixed failure text.
std::string mfaErrorMessage(const std::exception& error);
std::string mfaErrorMessage(const std::exception_ptr& error);

class MfaService {
 public:
  explicit MfaService(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  platform::Task<MfaStatus> status();
  platform::Task<MfaEnrollment> beginEnrollment();
  platform::Task<MfaEnableResult> enable(std::string code);
  platform::Task<void> disable(std::string code, std::string password);

 private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace vantrel
