#pragma once

// Helpers shared by the files of ChatSender; not part of its interface.

#include <string>

namespace vantrel::chat_sender_detail {

inline bool isEffectName(const std::string& e) { return e == "shake" || e == "sight" || e == "slap"; }

}  // namespace vantrel::chat_sender_detail
