#pragma once
// Error types shared across the application that the user-text mapping tells apart.
#include <stdexcept>
#include <string>

namespace vantrel {

// A failed precondition ("Vault locked", "not signed in", ...).
class StateError : public std::runtime_error {
 public:
  explicit StateError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

// A native platform call failed; `code` names the failure, `message` may be empty.
class PlatformError : public std::runtime_error {
 public:
  PlatformError(std::string code, std::string message)
      : std::runtime_error("PlatformError(" + code + ", " + message + ")"), code(std::move(code)),
        message(std::move(message)) {}
  std::string code;
  std::string message;
};

// The platform's socket layer failed (outside the HTTP client).
class SocketError : public std::runtime_error {
 public:
  explicit SocketError(const std::string& message) : std::runtime_error("SocketException: " + message) {}
};

}  // namespace vantrel
