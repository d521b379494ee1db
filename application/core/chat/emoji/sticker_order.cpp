/*
 * Orders stickers by walking two strings in step, taking digit runs as whole numbers and other
 * characters one by one. The sort rests on the sticker comparison, which rests on the string
 * comparison. Results are negative, zero or positive, and zero does not mean the strings are
 * identical.
 */
#include "application/core/chat/emoji/sticker_order.h"

#include <algorithm>
#include <string>

#include <glib.h>


namespace vantrel {

namespace {

std::u16string toU16(std::string_view s) {
  glong n = 0;
  // GLib returns null for malformed UTF-8; the length it reports counts UTF-16 units without the
  // terminator.
  gunichar2* u = g_utf8_to_utf16(s.data(), static_cast<glong>(s.size()), nullptr, &n, nullptr);
  if (!u) {
    std::u16string out;
    for (unsigned char c : s) out.push_back(c);  // not UTF-8: compare the bytes
    return out;
  }
  std::u16string out(reinterpret_cast<const char16_t*>(u), static_cast<std::size_t>(n));
  g_free(u);
  return out;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Compares two digit runs by value without parsing, so any length works: leading zeros skipped,
// then the longer run is larger, then the first differing digit decides.
int compareDigitRuns(std::u16string_view x, std::u16string_view y) {
  // Keeps the last digit, so "000" becomes "0" and equals it.
  auto strip = [](std::u16string_view r) {
    while (r.size() > 1 && r[0] == u'0') r.remove_prefix(1);
    return r;
  };
  x = strip(x);
  y = strip(y);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  const int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string trimmedLabel(const std::optional<std::string>& label) {
  if (!label) return {};
  // g_strstrip edits its argument in place and returns a pointer into it, so it needs a writable
  // copy that is freed only after the string is built.
  gchar* copy = g_strdup(label->c_str());
  std::string out = g_strstrip(copy);  // ASCII whitespace, as the labels are typed
  g_free(copy);
  return out;
}

}  // namespace

int compareNaturalStrings(std::string_view as, std::string_view bs) {
  const std::u16string a = toU16(as), b = toU16(bs);
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t ie = i, je = j;
      while (ie < a.size() && isDigit(a[ie])) ++ie;
      while (je < b.size() && isDigit(b[je])) ++je;
      // For "a2" and "a010" the runs are "2" and "010"; stripped to "2" and "10", the shorter is
      // smaller, so "a2" comes first.
      const int c = compareDigitRuns(std::u16string_view(a).substr(i, ie - i), std::u16string_view(b).substr(j, je - j));
      if (c != 0) return c;
      // Equal values may differ in length, as in "01" and "1", so each side advances by its own
      // run.
      i = ie;
      j = je;
      continue;
    }
    const char16_t x = fold(a[i]), y = fold(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  // One string has run out: the one with text left sorts later.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int compareStickers(const StickerRef& a, const StickerRef& b) {
  const int c = compareNaturalStrings(a.file, b.file);
  if (c != 0) return c;
  // Reached also for names such as "1.png" and "01.png". A missing label counts as empty and sorts
  // first.
  return compareNaturalStrings(trimmedLabel(a.label), trimmedLabel(b.label));
}

std::vector<StickerRef> sortStickers(std::vector<StickerRef> stickers) {
  // Stable, so stickers that compare equal keep their incoming order.
  std::stable_sort(stickers.begin(), stickers.end(),
                   [](const StickerRef& a, const StickerRef& b) { return compareStickers(a, b) < 0; });
  return stickers;
}

}  // namespace vantrel
