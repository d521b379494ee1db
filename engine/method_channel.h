#pragma once
// Method channels between the runner (and its plug-ins) and the application library.
// Values cross as serialised JSON text, so neither side ever shares memory with the other.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

using Value = nlohmann::json;

// Raw transport: a channel name plus bytes; the reply is bytes, or nothing for "no handler".
using BinaryReply = std::function<void(std::optional<std::string>)>;
using BinaryHandler = std::function<void(const std::string& message, BinaryReply reply)>;

class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;
  // Delivers asynchronously on the main loop; `reply` runs there too (possibly with nullopt).
  virtual void send(const std::string& channel, std::string message, BinaryReply reply) = 0;
  // An empty handler removes the channel's handler.
  virtual void setMessageHandler(const std::string& channel, BinaryHandler handler) = 0;
};

struct MethodCall {
  std::string method;
  Value arguments;
};

// The outcome of one call as the caller sees it.
struct MethodResponse {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  Value result;           // success
  std::string errorCode;  // error
  std::string errorMessage;
  Value errorDetails;

  static MethodResponse success(Value v) { return {Kind::success, std::move(v), {}, {}, nullptr}; }
  static MethodResponse error(std::string code, std::string message, Value details = nullptr) {
    return {Kind::error, nullptr, std::move(code), std::move(message), std::move(details)};
  }
  static MethodResponse notImplemented() { return {}; }
};

// Reply sink handed to a method handler; exactly one reply should be sent. A sink dropped
// without a reply answers "not implemented", so a caller never waits forever.
class MethodResult {
 public:
  explicit MethodResult(BinaryReply reply);
  ~MethodResult();
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;

  void success(Value result = nullptr);
  void error(const std::string& code, const std::string& message, Value details = nullptr);
  void notImplemented();
  bool replied() const { return !reply_; }

 private:
  void send(std::optional<std::string> bytes);
  BinaryReply reply_;
};

using MethodCallHandler = std::function<void(const MethodCall&, std::unique_ptr<MethodResult>)>;

// Codec: a call is {"method": name, "args": value}; a success reply is [value]; an error reply
// is [code, message, details]; "not implemented" is an empty reply.
namespace codec {
std::string encodeCall(const MethodCall& call);
std::optional<MethodCall> decodeCall(const std::string& bytes);
std::string encodeSuccess(const Value& v);
std::string encodeError(const std::string& code, const std::string& message, const Value& details);
MethodResponse decodeResponse(const std::optional<std::string>& bytes);
}  // namespace codec

class MethodChannel {
 public:
  MethodChannel(BinaryMessenger& messenger, std::string name);
  const std::string& name() const { return name_; }
  void setMethodCallHandler(MethodCallHandler handler);
  void invokeMethod(const std::string& method, Value arguments,
                    std::function<void(MethodResponse)> onResponse = {});

 private:
  BinaryMessenger& messenger_;
  std::string name_;
};

// An in-process messenger that delivers every message and reply from a main-loop idle callback.
class LocalMessenger : public BinaryMessenger {
 public:
  LocalMessenger();
  ~LocalMessenger() override;
  void send(const std::string& channel, std::string message, BinaryReply reply) override;
  void setMessageHandler(const std::string& channel, BinaryHandler handler) override;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
