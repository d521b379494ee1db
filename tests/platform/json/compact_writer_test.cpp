/*
 * Holds appendCompact to the JSON library's own dump(): a value must give the same bytes, or a
 * type_error where dump() throws one. The first test goes through kinds of values and strings that
 * need escapes, the second through UTF-8 sequences at shifting positions. The expected text is
 * taken from dump() at run time, so none of it is written out by hand.
 */
#include "platform/json/compact_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace platform::json {
namespace {

using nlohmann::json;

// Gives back the value's text alone: "prefix:" is seven characters, hence substr(7). A type_error
// passes through to the caller, which the refusal case below relies on.
std::string compact(const json& value) {
  std::string out = "prefix:";  // appended to, never replaced
  appendCompact(value, out);
  EXPECT_EQ(out.rfind("prefix:", 0), 0u);
  return out.substr(7);
}

// Whatever the value, the text is the library's own dump, byte for byte.
TEST(CompactWriter, WritesWhatTheLibraryDumps) {
  // Pushed one by one because a string made from a plain literal would stop at the NUL byte, the
  // first of these 32.
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  const json cases[] = {
      json::object(),
      json::array(),
      nullptr,
      true,
      false,
      0,
      -1,
      std::numeric_limits<int64_t>::min(),
      std::numeric_limits<uint64_t>::max(),
      0.1,
      -2.5e-300,
      1e21,
      "",
      "plain text longer than eight bytes, so it is scanned in words",
      controls + "\x7f",
      "quote \" and backslash \\ and slash /",
      "\"",
      "ends with a backslash \\",
      "h\u00e9llo \u2764\ufe0f \U0001F600 \u0800 \uffff \U0010FFFF",
      "\xe2\x82",  // cut short: not UTF-8
      json{{"b", 1}, {"a", json::array({1, "x", nullptr, json::object()})}, {"key\nwith\tescapes", "v"}},
      json{{"id", "m1"},
           {"reactions", json::array({json{{"userId", "u2"}, {"emoji", "\u2764\ufe0f"}}})},
           {"nested", json{{"deeper", json{{"deepest", json::array({json::array({1.5})})}}}}}},
      json::binary({1, 2, 3}),
  };
  for (const auto& value : cases) {
    // Strings are named by their length, as some hold control bytes or broken UTF-8 that would
    // garble the test's output.
    SCOPED_TRACE(value.is_string() ? "text of " + std::to_string(value.get_ref<const std::string&>().size()) + " bytes"
                                   : std::string(value.type_name()));
    std::string expected;
    try {
      expected = value.dump();
    } catch (const json::type_error& e) {
      // Text that is not UTF-8 is refused alike.
      try {
        compact(value);
        ADD_FAILURE() << "accepted what the library refuses";
      } catch (const json::type_error& mine) {
        EXPECT_EQ(mine.id, e.id);
        EXPECT_STREQ(mine.what(), e.what());
      }
      continue;
    }
    EXPECT_EQ(compact(value), expected);
  }
}

// Every lead and continuation byte pair around the UTF-8 boundaries (overlong forms, surrogates,
// beyond U+10FFFF), at every offset within an eight-byte word.
TEST(CompactWriter, RefusesExactlyTheTextsTheLibraryRefuses) {
  // Neighbours sit on both sides of a limit: e0 9f 80 is overlong while e0 a0 80 is U+0800, ed 9f
  // bf is U+D7FF while ed a0 80 is the first surrogate, and f4 8f bf bf is U+10FFFF while f4 90 80
  // 80 lies just past it.
  const std::string sequences[] = {"\xc0\x80", "\xc1\xbf", "\xc2\x80", "\xdf\xbf", "\xe0\x9f\x80", "\xe0\xa0\x80",
                                   "\xed\x9f\xbf", "\xed\xa0\x80", "\xef\xbf\xbf", "\xf0\x8f\xbf\xbf",
                                   "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",
                                   "\x80", "\xbf", "\xfe", "\xff", "\xc2", "\xe1\x80"};
  for (const auto& seq : sequences)
    for (int offset = 0; offset < 9; ++offset) {
      // Offset 7 splits a sequence across two words, its first byte ending one and the rest
      // starting the next. The tail puts a plain letter right after a sequence cut short, such as
      // a lone c2.
      const json value = std::string(static_cast<size_t>(offset), 'a') + seq + "tail";
      bool libraryRefuses = false;
      std::string expected;
      try {
        expected = value.dump();
      } catch (const json::type_error&) {
        libraryRefuses = true;
      }
      std::string out;
      bool refused = false;
      try {
        appendCompact(value, out);
      } catch (const json::type_error&) {
        refused = true;
      }
      EXPECT_EQ(refused, libraryRefuses) << "offset " << offset << ", sequence of " << seq.size() << " bytes";
      if (!libraryRefuses) {
        EXPECT_EQ(out, expected);
      }
    }
}

}  // namespace
}  // namespace platform::json
