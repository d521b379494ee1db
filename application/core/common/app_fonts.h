#pragma once
// The font families the app draws with where its look is fixed: text it lays out itself and
// monospace runs. scripts/font-packages installs them (the tests see no other fonts), so a
// generic name such as "Monospace" never resolves to a font some other package brought along.
namespace vantrel {

inline constexpr const char* kAppTextFont = "DejaVu Sans";
inline constexpr const char* kAppMonospaceFont = "DejaVu Sans Mono";
// Pango markup around a monospace run, in place of <tt> (which asks for "Monospace").
inline constexpr const char* kAppMonospaceMarkupOpen = "<span font_family=\"DejaVu Sans Mono\">";
inline constexpr const char* kAppMonospaceMarkupClose = "</span>";

}  // namespace vantrel
