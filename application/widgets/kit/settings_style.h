#pragma once
// The look shared by the settings blocks: colours as ARGB and the one style sheet.
namespace vantrel {

inline constexpr unsigned kSettingsPageBackground = 0xFFF7F5FC;
inline constexpr unsigned kSettingsAccent = 0xFF7C6FF0;
inline constexpr unsigned kSettingsSwitchOff = 0xFFE5E0F1;
inline constexpr unsigned kSettingsHairline = 0xFFE9E4F5;
inline constexpr unsigned kSettingsSubtitle = 0xFF6B6390;
inline constexpr unsigned kSettingsSectionTitle = 0xFF5C5478;

void installSettingsStyles();

}  // namespace vantrel
