#pragma once
#include <cstddef>
#include <string>

namespace benchfixture {

// A JSON array of `count` server messages shaped like a real conversation history: mostly text
// (some long, some Hungarian), images and videos with thumbnails, voice notes, files, stickers,
// locations, replies, reactions, receipts, link previews and end-to-end envelopes. Deterministic.
std::string serverMessagesJson(std::size_t count);

}  // namespace benchfixture
