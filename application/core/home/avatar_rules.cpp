/*
 * Works out an avatar's fallback text, palette slot, decode width and presence mark from the
 * arguments alone, with no state kept between calls. Names are taken as UTF-8: initials are cut by
 * character, while the palette hash runs over bytes.
 */
#include "application/core/home/avatar_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <glib.h>

#include "application/core/common/text_trim.h"

namespace vantrel {

std::string avatarName(const std::optional<std::string>& nameOverride, const AppUser* user) {
  if (nameOverride) return *nameOverride;
  if (user) return user->displayName;
  return "?";
}

std::string avatarInitials(const std::string& name) {
  const std::string trimmed = trimmedText(name);
  if (trimmed.empty()) return "?";
  std::istringstream words(trimmed);
  std::string word;
  std::string out;
  for (int i = 0; i < 2 && words >> word; ++i) {
    // The first character, which may take several bytes.
    const gunichar c = g_utf8_get_char_validated(word.c_str(), static_cast<gssize>(word.size()));
    // The two values mean invalid and incomplete UTF-8; the word then contributes its first byte
    // instead of a character.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      continue;
    }
    char buf[8];
    // GLib writes no terminating zero here, hence the append by length.
    const int len = g_unichar_to_utf8(g_unichar_toupper(c), buf);
    out.append(buf, static_cast<std::size_t>(len));
  }
  return out.empty() ? "?" : out;
}

int avatarPaletteIndex(const std::string& name) {
  // FNV-1a over the UTF-8 bytes: fixed across runs, unlike std::hash.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h % 8u);
}

int avatarDecodeWidth(double dpr, double radius) {
  const long w = std::lround(dpr * 2 * radius);
  // Density 2 and radius 20 give 80; density 1 gives 40, raised to 48.
  return static_cast<int>(std::clamp(w, 48L, 256L));
}

PresenceMark presenceMarkFor(const AppUser* user, bool presenceAllowed) {
  // An offline user gets no mark, even with inCar set.
  if (!presenceAllowed || !user || !user->online) return PresenceMark::none;
  return user->inCar ? PresenceMark::car : PresenceMark::dot;
}

}  // namespace vantrel
