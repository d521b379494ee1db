/*
 * Filters a fixed table of settings pages by the caller's conditions, picks the texts of one
 * language and sorts the result by title. Sorting needs lower-casing beyond ASCII, so titles are
 * decoded from UTF-8 to code points, lowered one by one and encoded again. Nothing is kept between
 * calls, so a change of language or rights needs a new call.
 */
#include "application/core/settings/settings_home_entries.h"

#include <algorithm>
#include <cstdint>

namespace vantrel {

namespace {

// The condition a row depends on; each value other than always is matched to one flag of
// SettingsHomeConditions in shown().
enum class Shown { always, ubuntuTouch, admin, pet };

// Holds bare pointers, so a row can be a compile-time constant; they must point to string literals
// or be null where a subtitle may be missing.
struct Row {
  const char* pageType;
  const char* en;
  const char* hu;
  const char* subEn;  // null: none; "" : the caller's text
  const char* subHu;
  const char* icon;
  Shown shown;
};

// The order here only decides between equal titles, since the list is sorted later. The page type
// also serves as a key: two rows are recognised by it below to receive their computed subtitles.
constexpr Row kRows[] = {
    {"SettingsSyncScreen", "Sync settings", "Beállítások szinkronizálása", "Upload this device or apply a cloud snapshot",
     "Feltöltés erről az eszközről vagy felhőbeli mentés alkalmazása", "emblem-synchronizing-symbolic", Shown::always},
    {"LanguageSettingsScreen", "Language", "Nyelv", "", "", "preferences-desktop-locale-symbolic", Shown::always},
    {"SettingsInAppKeyboardScreen", "Keyboard", "Billentyűzet", "", "", "input-keyboard-symbolic", Shown::ubuntuTouch},
    {"SettingsAppMakerScreen", "App Maker", "Appkészítő", "Create and sync website shortcuts for Home",
     "Weboldal-parancsikonok létrehozása és szinkronizálása", "web-browser-symbolic", Shown::always},
    {"FeedbackScreen", "Bugs & feature requests", "Hibák és funkciókérések", "Bugs & feature requests",
     "Hibák és funkciókérések", "dialog-warning-symbolic", Shown::always},
    {"SettingsKittenScreen", "Kitten Tracking & Health", "Macskakövetés és egészség", nullptr, nullptr,
     "face-smile-symbolic", Shown::pet},
    {"SettingsReadAloudScreen", "Read aloud", "Felolvasás",
     "Off by default — per-person natural voices use Profile voice sex",
     "Alapból ki — személyenkénti hang a Profil felolvasó hang beállításából", "audio-speakers-symbolic",
     Shown::always},
    {"SettingsCarScreen", "Car", "Autó", "Large bubbles, quick replies, auto read-aloud, chat icon, and Bluetooth",
     "Nagy buborékok, gyors válaszok, automatikus felolvasás, ikon és Bluetooth", "find-location-symbolic",
     Shown::always},
    {"SettingsNotificationsScreen", "Notifications", "Értesítések", "Message alerts, kitten sounds, and delivery",
     "Üzenetek, cica riasztások és kézbesítés", "preferences-system-notifications-symbolic", Shown::ubuntuTouch},
    {"SettingsCameraScreen", "Camera", "Kamera", "Composer button, in-app camera, and video uploads",
     "Szerkesztő gomb, alkalmazáson belüli kamera és videó feltöltés", "camera-photo-symbolic", Shown::always},
    {"SettingsJournalScreen", "Notes and what not", "Jegyzetek és több", "Phone, address, and quick reference on Notes",
     "Telefon, cím és gyors hivatkozás a Jegyzetek fülön", "accessories-text-editor-symbolic", Shown::always},
    {"SettingsPrivacyScreen", "Privacy & account", "Adatvédelem és fiók", nullptr, nullptr, "security-high-symbolic",
     Shown::always},
    {"SettingsStorageScreen", "Storage", "Tárhely", "Cache, database, and downloaded files",
     "Gyorsítótár, adatbázis és letöltött fájlok", "drive-harddisk-symbolic", Shown::always},
    {"SettingsAdminScreen", "Administrator", "Adminisztrátor", nullptr, nullptr, "emblem-system-symbolic",
     Shown::admin},
};

bool shown(Shown s, const SettingsHomeConditions& when) {
  switch (s) {
    case Shown::always: return true;
    case Shown::ubuntuTouch: return when.ubuntuTouchSession;
    case Shown::admin: return when.admin;
    case Shown::pet: return when.petEntryVisible;
  }
  // Reached only by a value outside the enumerators; such a row stays hidden.
  return false;
}

// Decodes UTF-8 into code points; a broken byte stands for itself.
std::u32string decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 0xC3 shifted right by 5 is 6, so two bytes. A byte that
    // fits no pattern counts as one.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is taken byte by byte, which keeps the loop below
    // from reading past the end.
    if (i + len > s.size()) len = 1;
    // The mask removes the length bits. For "Á" (C3 81) it is 0x1F and leaves 3; the next byte
    // adds six bits, giving 0xC1.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// The counterpart of decode: each limit is the first code point that no longer fits the shorter
// form, so the shortest encoding is chosen. 0xE1 becomes C3 A1.
void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// In the first two ranges a capital sits 32 below its small letter, so "Á" (0xC1) becomes "á"
// (0xE1). Letters outside the ranges come back unchanged.
char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // Latin-1 capitals (not the multiplication sign).
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  // Ő and Ű (and the other capitals of Latin Extended-A, which sit on even code points).
  if (c >= 0x100 && c <= 0x17F && c % 2 == 0 && c != 0x130 && c != 0x138) return c + 1;
  return c;
}

}  // namespace

std::string settingsTitleLowered(const std::string& title) {
  std::string out;
  for (char32_t c : decode(title)) encode(lower(c), out);
  return out;
}

std::vector<SettingsHomeEntry> settingsHomeEntries(const SettingsHomeConditions& when, bool hungarian,
                                                   const std::string& keyboardSummary,
                                                   const std::string& languageLabel) {
  std::vector<SettingsHomeEntry> out;
  for (const Row& r : kRows) {
    // Hidden rows are dropped before any text is built, so they never take part in the sort.
    if (!shown(r.shown, when)) continue;
    SettingsHomeEntry e{r.pageType, hungarian ? r.hu : r.en, std::nullopt, r.icon};
    const char* sub = hungarian ? r.subHu : r.subEn;
    // Null and empty table texts both leave the subtitle unset at this point.
    if (sub && *sub) e.subtitle = sub;
    // The caller's text is stored even when it is empty, so these two entries have a subtitle
    // value in any case.
    if (e.pageType == "SettingsInAppKeyboardScreen") e.subtitle = keyboardSummary;
    if (e.pageType == "LanguageSettingsScreen") e.subtitle = languageLabel;
    out.push_back(std::move(e));
  }
  // Code points of the lower-cased titles: in UTF-8 the byte order is the code point order.
  std::stable_sort(out.begin(), out.end(), [](const SettingsHomeEntry& a, const SettingsHomeEntry& b) {
    // Accented letters sort after "z": "Értesítések" starts with U+00E9 once lowered and so comes
    // after "Tárhely". The same lowering must be applied to both sides, or the order would no
    // longer be consistent.
    return settingsTitleLowered(a.title) < settingsTitleLowered(b.title);
  });
  return out;
}

}  // namespace vantrel
