#pragma once
// The noise filters of the device issue log and the masking of secrets: what a messenger on an
// unreliable network meets all the time (lost connections, time-outs, server restarts, polls
// that fail while the server sleeps, harmless toolkit warnings) never becomes an entry, and no
// token, key or password reaches an entry, the stored log or an upload.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/http/request.h"

namespace vantrel {

// `text` with the values of credential-like URL parameters (token, access_token, key, password,
// secret, sig...), bearer and basic credentials, and Authorization, Cookie and API-key header
// values replaced by "[redacted]".
std::string maskSecrets(const std::string& text);
// maskSecrets on every text inside `value` (object keys stay).
void maskSecretsIn(nlohmann::ordered_json& value);

// The REST failures the log never keeps though their status is 500 or above: server restarts and
// time-outs of polls and probes that retry on their own (see the rules in the source).
bool isSilentApiRequest(const platform::http::RequestFailure& failure);
// The subset that applies to an uncaught asynchronous error holding a REST failure.
bool isSilentApiRequestForZone(const platform::http::RequestFailure& failure);

// True for a toolkit message that says nothing about a fault of this program: transient network
// texts (libsoup, GIO), image data the loaders do not understand, the GTK allocation warnings
// that follow a widget allocated without its size request (for 4 s after it), and a repeated
// GLib null assertion (once per 120 s). `now` is the steady time of the report.
bool isBenignToolkitMessage(const std::string& library, const std::string& message,
                            std::chrono::steady_clock::time_point now);
// Forgets the two windows above (tests).
void resetToolkitNoiseWindows();

// A missing temporary file of the media download or the image cache (deleted by the cache
// meanwhile): `path` is the file's path when known, `errnoCode` the system error code (0: none).
bool isExpectedMissingMediaTempFile(const std::string& path, const std::string& message, int errnoCode = 0);

// The connection-closed noise of the socket's teardown.
bool isBenignSocketTeardown(const std::string& message, const std::string& stack);

}  // namespace vantrel
