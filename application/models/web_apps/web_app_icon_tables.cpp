/*
 * Holds two constant tables, colour shades and pictograms, and answers lookups by id. The
 * pictogram table is built from the shade table on first use, with each row naming a shade whose
 * ink and tint are copied in. A lookup that finds nothing falls back to the first element, so the
 * order of both tables decides the defaults: "violet" and "globe" must stay in front. The
 * references handed out point into function-local statics that live until the program exits.
 */
#include "application/models/web_apps/web_app_icon_tables.h"

namespace vantrel {

namespace {

// A misspelt shade name in a pictogram row raises no error; the icon simply comes out violet.
const WebAppLetterShade& shade(const char* id) {
  for (const auto& s : webAppLetterShades())
    if (s.id == id) return s;
  return webAppLetterShades().front();
}

}  // namespace

const std::vector<WebAppLetterShade>& webAppLetterShades() {
  static const std::vector<WebAppLetterShade> t{
      {"violet", 0x7C6FF0, 0xEDE9FF}, {"mint", 0x5CCBB4, 0xE6F7F2}, {"pink", 0xF38FB6, 0xFDEAF2},
      {"amber", 0xF6B964, 0xFFF3E0},  {"sky", 0x6FB1F0, 0xE8F2FE},  {"orange", 0xFF9800, 0xFFF3E0},
  };
  return t;
}

const std::vector<WebAppBuiltInIcon>& webAppBuiltInIcons() {
  // The lambda runs once, when the static is first initialised; later calls only return the
  // finished vector.
  static const std::vector<WebAppBuiltInIcon> t = [] {
    struct Row {
      const char *id, *label, *glyph, *shade;
    };
    const Row rows[] = {
        {"globe", "Globe", "public", "violet"},
        {"spark", "Spark", "auto_awesome", "pink"},
        {"news", "News", "newspaper", "sky"},
        {"shop", "Shop", "shopping_bag", "mint"},
        {"music", "Music", "music_note", "pink"},
        {"video", "Video", "play_circle_fill", "violet"},
        {"cloud", "Cloud", "cloud", "sky"},
        {"code", "Code", "code", "mint"},
        {"chat", "Chat", "forum", "violet"},
        {"camera", "Camera", "camera_alt", "pink"},
        {"map", "Map", "map", "mint"},
        {"heart", "Health", "favorite", "pink"},
        {"work", "Work", "work", "sky"},
        {"school", "Learn", "school", "violet"},
        {"travel", "Travel", "flight", "sky"},
        {"kitten", "Kitten", "pets", "amber"},
        {"games", "Games", "sports_esports", "violet"},
        {"food", "Food", "restaurant", "amber"},
        {"wallet", "Wallet", "account_balance_wallet", "mint"},
        {"book", "Books", "menu_book", "sky"},
        {"gallery", "Gallery", "photo_library", "pink"},
        {"calendar", "Calendar", "calendar_month", "violet"},
        {"mail", "Mail", "mail", "sky"},
        {"weather", "Weather", "wb_sunny", "amber"},
        {"fitness", "Fitness", "fitness_center", "mint"},
        {"home", "Home", "home", "pink"},
        {"car", "Drive", "directions_car", "sky"},
        {"podcast", "Podcast", "podcasts", "violet"},
        {"star", "Star", "star", "amber"},
        {"lock", "Secure", "lock", "mint"},
        {"rocket", "Launch", "rocket_launch", "pink"},
    };
    std::vector<WebAppBuiltInIcon> out;
    for (const auto& r : rows) {
      const auto& s = shade(r.shade);
      out.push_back({r.id, r.label, r.glyph, s.ink, s.tint});
    }
    return out;
  }();
  return t;
}

const WebAppBuiltInIcon& webAppBuiltInIconById(const std::optional<std::string>& id) {
  if (id)
    for (const auto& i : webAppBuiltInIcons())
      if (i.id == *id) return i;
  return webAppBuiltInIcons().front();
}

const WebAppLetterShade& webAppLetterShadeById(const std::optional<std::string>& id) {
  if (id)
    for (const auto& s : webAppLetterShades())
      if (s.id == *id) return s;
  return webAppLetterShades().front();
}

// Goes from pictogram to shade by comparing ink, so no two shades may share an ink. The tint would
// not do: amber and orange both have 0xFFF3E0. For example "camera" carries ink 0xF38FB6 and gives
// "pink", while no id resolves to the globe and gives "violet".
std::string webAppShadeIdForBuiltIn(const std::optional<std::string>& iconId) {
  const auto& icon = webAppBuiltInIconById(iconId);
  for (const auto& s : webAppLetterShades())
    if (s.ink == icon.ink) return s.id;
  return "violet";
}

// More letters get a smaller share of the icon: two letters on a 50-unit icon are drawn at 0.36 *
// 50 = 18.
double webAppLetterFontFactor(std::size_t n) {
  switch (n) {
    case 1: return 0.44;
    case 2: return 0.36;
    case 3: return 0.28;
    // Also taken for zero letters, not just four and more.
    default: return 0.24;
  }
}

double webAppLetterSpacing(std::size_t n) { return n < 3 ? -0.2 : -0.6; }

}  // namespace vantrel
