#pragma once
// Debug records of the encryption paths: a trace per outgoing message with named steps, and
// hints that identify keys and media without showing them. Nothing leaves the process in this
// build: uploadTrace does nothing and nothing is registered by client send id.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/async/task.h"

namespace vantrel {

struct E2eMessageDebugStep {
  explicit E2eMessageDebugStep(std::string name, nlohmann::ordered_json detail = nlohmann::ordered_json::object());
  std::string at;  // ISO-8601 UTC, at creation
  std::string name;
  nlohmann::ordered_json detail;
  nlohmann::ordered_json toJson() const;
};

struct E2eMessageDebugTrace {
  static E2eMessageDebugTrace begin(std::string conversationId, std::string messageType);
  std::string traceId;
  std::string phase = "send";
  std::string messageType;
  std::string conversationId;
  std::optional<std::string> messageId;
  std::string outcome = "partial";
  std::optional<std::string> summary;
  std::vector<E2eMessageDebugStep> steps;
  nlohmann::ordered_json toWireJson() const;
};

namespace E2eMessageDebug {
E2eMessageDebugTrace startSend(const std::string& conversationId, const nlohmann::json& payload);
std::optional<E2eMessageDebugTrace> detachSendTrace(const std::string& clientSendId);
platform::Task<void> uploadTrace(E2eMessageDebugTrace trace);
}  // namespace E2eMessageDebug

// {present, url and thumbUrl (last 96 characters), mime, hasFileKey, hasFileNonce,
// encryptedFile, width, height}; never any part of a key or nonce.
nlohmann::ordered_json e2eDebugMediaShape(const nlohmann::json* media);
// The first 8 characters of a normalised public key; "-" for none, "bad" when it does not
// normalise. Public keys only.
std::string e2eDebugPubHint(const std::optional<std::string>& publicKeyB64);

}  // namespace vantrel
