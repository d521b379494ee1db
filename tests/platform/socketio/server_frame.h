#pragma once
// A WebSocket frame as a server sends it: unmasked, `first` is the FIN/RSV/opcode byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

inline std::string serverFrame(unsigned char first, std::string_view payload) {
  std::string f(1, static_cast<char>(first));
  const auto n = payload.size();
  if (n < 126) {
    f += static_cast<char>(n);
  } else if (n <= 0xffff) {
    f += static_cast<char>(126);
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n & 0xff);
  } else {
    f += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) f += static_cast<char>((static_cast<std::uint64_t>(n) >> shift) & 0xff);
  }
  return f.append(payload);
}

}  // namespace testsupport
