#pragma once
// How a user or group picture is chosen and drawn when there is none: the name, initials and
// palette colour of the fallback, the decode width, the presence mark, and whether a picture
// request may carry the session's bearer token.
#include <cstdint>
#include <optional>
#include <string>

#include "application/models/social/app_user.h"

namespace vantrel {

inline constexpr std::uint32_t kAvatarPalette[8] = {0xFF5E81F4, 0xFFD66DB0, 0xFF4FB286, 0xFFE8833A,
                                                    0xFF8B72DE, 0xFF3FA7C4, 0xFFC25B5B, 0xFF7A9D54};

// The override, else the user's display name, else "?".
std::string avatarName(const std::optional<std::string>& nameOverride, const AppUser* user);
// Up to two upper-case initials of the first two words; "?" for an empty or blank name.
std::string avatarInitials(const std::string& name);
// A stable index into the palette for the untrimmed name (the same on every run and device).
int avatarPaletteIndex(const std::string& name);
// round(devicePixelRatio × 2 × radius), clamped to 48..256.
int avatarDecodeWidth(double devicePixelRatio, double radius);

enum class PresenceMark { none, dot, car };
PresenceMark presenceMarkFor(const AppUser* user, bool presenceAllowed);

}  // namespace vantrel
