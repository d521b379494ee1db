#pragma once
// A failure while building one chat row never takes the conversation down: the guard logs it and
// builds the fallback instead.
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace vantrel {

class ChatRenderStallException : public std::runtime_error {
 public:
  ChatRenderStallException(std::string label, std::size_t cursor, std::size_t len);
  std::string label;
  std::size_t cursor, len;
};

// Writes "chat render guard [label]: what" to the debug console.
void reportChatRenderFailure(const std::string& label, const std::string& what);

template <class T>
T guardChatRender(const std::string& label, const std::function<T()>& build, const std::function<T()>& fallback) {
  try {
    return build();
  } catch (const std::exception& e) {
    reportChatRenderFailure(label, e.what());
  } catch (...) {
    reportChatRenderFailure(label, "unknown error");
  }
  return fallback();
}

}  // namespace vantrel
