#include "application/core/chat/bubbles/render_guard.h"

#include <glib.h>

namespace vantrel {

ChatRenderStallException::ChatRenderStallException(std::string l, std::size_t c, std::size_t n)
    : std::runtime_error("ChatRenderStallException(" + l + " cursor=" + std::to_string(c) + " len=" + std::to_string(n) + ")"),
      label(std::move(l)),
      cursor(c),
      len(n) {}

void reportChatRenderFailure(const std::string& label, const std::string& what) {
  // The failure stays in the debug console: it never reaches the issue log.
  g_debug("chat render guard [%s]: %s", label.c_str(), what.c_str());
}

}  // namespace vantrel
