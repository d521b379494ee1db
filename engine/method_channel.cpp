#include "engine/method_channel.h"

#include <glib.h>

#include <map>

namespace engine {
namespace {

// Runs `fn` once from the default main context.
void postToMainLoop(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

MethodResult::MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}

MethodResult::~MethodResult() {
  if (reply_) send(std::nullopt);
}

void MethodResult::send(std::optional<std::string> bytes) {
  if (!reply_) {
    g_warning("Method result replied twice; the second reply is dropped");
    return;
  }
  auto reply = std::move(reply_);
  reply_ = nullptr;
  reply(std::move(bytes));
}

void MethodResult::success(Value result) { send(codec::encodeSuccess(result)); }

void MethodResult::error(const std::string& code, const std::string& message, Value details) {
  send(codec::encodeError(code, message, details));
}

void MethodResult::notImplemented() { send(std::nullopt); }

namespace codec {

std::string encodeCall(const MethodCall& call) {
  Value v = {{"method", call.method}, {"args", call.arguments}};
  return v.dump();
}

std::optional<MethodCall> decodeCall(const std::string& bytes) {
  Value v = Value::parse(bytes, nullptr, false);
  if (v.is_discarded() || !v.is_object()) return std::nullopt;
  auto m = v.find("method");
  if (m == v.end() || !m->is_string()) return std::nullopt;
  MethodCall call;
  call.method = m->get<std::string>();
  if (auto a = v.find("args"); a != v.end()) call.arguments = std::move(*a);
  return call;
}

std::string encodeSuccess(const Value& v) { return Value::array({v}).dump(); }

std::string encodeError(const std::string& code, const std::string& message, const Value& details) {
  return Value::array({code, message, details}).dump();
}

MethodResponse decodeResponse(const std::optional<std::string>& bytes) {
  if (!bytes || bytes->empty()) return MethodResponse::notImplemented();
  Value v = Value::parse(*bytes, nullptr, false);
  if (v.is_discarded() || !v.is_array())
    return MethodResponse::error("bad_reply", "Reply is not a valid envelope");
  if (v.size() == 1) return MethodResponse::success(std::move(v[0]));
  if (v.size() == 3 && v[0].is_string()) {
    std::string message = v[1].is_string() ? v[1].get<std::string>() : std::string();
    return MethodResponse::error(v[0].get<std::string>(), std::move(message), std::move(v[2]));
  }
  return MethodResponse::error("bad_reply", "Reply is not a valid envelope");
}

}  // namespace codec

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  if (!handler) {
    messenger_.setMessageHandler(name_, nullptr);
    return;
  }
  messenger_.setMessageHandler(
      name_, [handler = std::move(handler)](const std::string& message, BinaryReply reply) {
        auto call = codec::decodeCall(message);
        auto result = std::make_unique<MethodResult>(std::move(reply));
        if (!call) {
          result->error("bad_call", "Malformed method call");
          return;
        }
        handler(*call, std::move(result));
      });
}

void MethodChannel::invokeMethod(const std::string& method, Value arguments,
                                 std::function<void(MethodResponse)> onResponse) {
  messenger_.send(name_, codec::encodeCall({method, std::move(arguments)}),
                  [onResponse = std::move(onResponse)](std::optional<std::string> bytes) {
                    if (onResponse) onResponse(codec::decodeResponse(bytes));
                  });
}

struct LocalMessenger::Impl {
  std::map<std::string, std::shared_ptr<BinaryHandler>> handlers;
};

LocalMessenger::LocalMessenger() : impl_(std::make_shared<Impl>()) {}
LocalMessenger::~LocalMessenger() = default;

void LocalMessenger::send(const std::string& channel, std::string message, BinaryReply reply) {
  std::weak_ptr<Impl> weak = impl_;
  postToMainLoop([weak, channel, message = std::move(message), reply = std::move(reply)]() mutable {
    auto impl = weak.lock();
    std::shared_ptr<BinaryHandler> handler;
    if (impl) {
      auto it = impl->handlers.find(channel);
      if (it != impl->handlers.end()) handler = it->second;
    }
    // Replies travel back through the loop as well, like any engine message.
    BinaryReply posted = [reply = std::move(reply)](std::optional<std::string> bytes) mutable {
      if (!reply) return;
      postToMainLoop([reply = std::move(reply), bytes = std::move(bytes)]() { reply(bytes); });
    };
    if (!handler) {
      posted(std::nullopt);
      return;
    }
    (*handler)(message, std::move(posted));
  });
}

void LocalMessenger::setMessageHandler(const std::string& channel, BinaryHandler handler) {
  if (handler)
    impl_->handlers[channel] = std::make_shared<BinaryHandler>(std::move(handler));
  else
    impl_->handlers.erase(channel);
}

}  // namespace engine
