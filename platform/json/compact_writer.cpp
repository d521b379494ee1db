#include "platform/json/compact_writer.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace platform::json {

namespace {

using nlohmann::json;

// Any value through the library's own serializer (texts that need escapes or hold non-ASCII,
// floating-point numbers, binary values): what it writes is the reference.
void appendByLibrary(const json& value, std::string& out) {
  nlohmann::detail::serializer<json> s(nlohmann::detail::output_adapter<char>(out), ' ');
  s.dump(value, false, false, 0);
}

// The length of the well-formed UTF-8 sequence at `p` (lead byte >= 0x80), 0 when it is not one.
std::size_t utf8SequenceAt(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = *p;
  auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xbf) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xc2 && c <= 0xdf) return cont(1) ? 2 : 0;
  if (c == 0xe0) return cont(1, 0xa0) && cont(2) ? 3 : 0;
  if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xed) return cont(1, 0x80, 0x9f) && cont(2) ? 3 : 0;  // no surrogates
  if (c == 0xf0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xf1 && c <= 0xf3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xf4) return cont(1, 0x80, 0x8f) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// True when one of the eight bytes at `p` is a control character, '"', '\\' or not ASCII.
bool needsLook(const unsigned char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  uint64_t x;
  std::memcpy(&x, p, 8);
  auto hasZero = [&](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const uint64_t below20 = (x - kOnes * 0x20) & ~x & kHigh;
  return ((x & kHigh) | below20 | hasZero(x ^ (kOnes * '"')) | hasZero(x ^ (kOnes * '\\'))) != 0;
}

// Quoted and escaped as the library does: the short escapes, other control characters as \u00xx
// (lower-case hex), everything else as it is. Text that is not UTF-8 goes to the library, which
// refuses it with its own error.
void appendText(const std::string& text, std::string& out) {
  const std::size_t mark = out.size();
  out.push_back('"');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;
  auto flush = [&](const unsigned char* to) { out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(to - run)); };
  while (p < end) {
    // Eight bytes at a time while none of them needs a look of its own.
    while (end - p >= 8 && !needsLook(p)) p += 8;
    if (p == end) break;
    const unsigned char c = *p;
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t n = utf8SequenceAt(p, end);
      if (n == 0) {
        out.resize(mark);
        nlohmann::detail::serializer<json> s(nlohmann::detail::output_adapter<char>(out), ' ');
        s.dump(json(text), false, false, 0);  // throws its type_error for the invalid byte
        return;
      }
      p += n;
      continue;
    }
    flush(p);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(esc, sizeof esc);
      }
    }
    run = ++p;
  }
  flush(end);
  out.push_back('"');
}

template <class Int>
void appendInteger(Int v, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

void appendCompact(const json& value, std::string& out) {
  switch (value.type()) {
    case json::value_t::object: {
      const auto& obj = value.get_ref<const json::object_t&>();
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : obj) {
        if (!first) out.push_back(',');
        first = false;
        appendText(key, out);
        out.push_back(':');
        appendCompact(member, out);
      }
      out.push_back('}');
      return;
    }
    case json::value_t::array: {
      const auto& arr = value.get_ref<const json::array_t&>();
      out.push_back('[');
      for (std::size_t i = 0; i < arr.size(); ++i) {
        if (i) out.push_back(',');
        appendCompact(arr[i], out);
      }
      out.push_back(']');
      return;
    }
    case json::value_t::string: appendText(value.get_ref<const std::string&>(), out); return;
    case json::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
    case json::value_t::null: out.append("null"); return;
    case json::value_t::number_integer: appendInteger(value.get<json::number_integer_t>(), out); return;
    case json::value_t::number_unsigned: appendInteger(value.get<json::number_unsigned_t>(), out); return;
    default: appendByLibrary(value, out); return;  // floats, binary, discarded
  }
}

}  // namespace platform::json
