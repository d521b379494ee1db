/*
 * Turns bytes into Base64 text and back. Both encoders run one shared routine and differ only in
 * the alphabet they pass, while the decoder maps either alphabet to 6-bit values and gathers those
 * into bytes. Its checks on the text's shape come first, so characters are looked up only once
 * padding and length are right.
 */
#include "application/core/common/base64.h"

namespace vantrel {

namespace {

constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encodeWith(const char* alphabet, const uint8_t* data, size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < n; i += 3) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  // One or two bytes are left: the missing ones count as zero bits and '=' fills the group, so the
  // single byte 0xFF becomes "/w==".
  if (i < n) {
    uint32_t v = uint32_t{data[i]} << 16;
    if (i + 1 < n) v |= uint32_t{data[i + 1]} << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < n ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

std::nullopt_t fail(Base64Error* error, Base64Error what) {
  if (error) *error = what;
  return std::nullopt;
}

}  // namespace

std::string base64Encode(const uint8_t* data, size_t size) { return encodeWith(kStd, data, size); }
std::string base64UrlEncode(const uint8_t* data, size_t size) { return encodeWith(kUrl, data, size); }

std::optional<std::vector<uint8_t>> base64Decode(std::string_view s, Base64Error* error) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == '=') --end;
  if (s.size() - end > 2) return fail(error, Base64Error::padding);
  // One character beyond a group of four carries 6 bits, too few for a byte; two or three give one
  // or two bytes.
  if (end % 4 == 1) return fail(error, Base64Error::length);
  if (end < s.size() && s.size() % 4 != 0) return fail(error, Base64Error::padding);
  std::vector<uint8_t> out;
  out.reserve(end * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < end; ++i) {
    const int v = valueOf(s[i]);
    if (v < 0) return fail(error, Base64Error::character);
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // Over a group of four characters 6, 4, 2 and 0 bits are left waiting; bits still waiting
    // after the last character are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace vantrel
