/*
 * Supplies the texts for drawing and naming yard label zones, plus a few founder settings, in
 * English or Hungarian. A switch maps the key to a pair of literals, and the public lookup copies
 * one side into a string. No table is built or kept, so there is no state to initialise or share.
 */
#include "application/l10n/kitten_label_zone_texts.h"

#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace kitten_label_zone_texts_detail {

// Filled by position, English first. Both members have the same type, so a swapped pair compiles
// and shows the wrong language.
struct Pair {
  const char* en;
  const char* hu;
};

Pair pairOf(KittenLabelText key) {
  using K = KittenLabelText;
  // There is no default case, which lets compilers that check enum switches warn when an
  // enumerator has no case.
  switch (key) {
    case K::title: return {"Yard label zones", "Udvar címke zónák"};
    case K::cancel: return {"Cancel", "Mégse"};
    case K::addLabel: return {"Add yard label", "Udvar címke hozzáadása"};
    case K::zoneName: return {"Zone name", "Zóna neve"};
    case K::zoneNameHint: return {"e.g. Back yard, Tree, Patio", "pl. Hátsó kert, Fa, Terasz"};
    // The leading space lets the text follow a number directly: 4 gives "4 points" or "4 pont".
    // pointsSafeLabel is built the same way.
    case K::points: return {" points", " pont"};
    case K::undo: return {"Undo", "Vissza"};
    case K::save: return {"Save", "Mentés"};
    case K::reshapeHint: return {"Drag the dots to reshape this zone", "Húzd a pontokat a zóna átformálásához"};
    case K::emptyFounder:
      return {"No yard labels yet. Tap + to draw a named yellow zone (e.g. Back yard, Tree). Smaller zones inside larger "
              "ones take priority.",
              "Még nincs udvar címke. Koppints a + gombra egy elnevezett sárga zónához (pl. Hátsó kert, Fa). A kisebb "
              "zónák elsőbbséget élveznek a nagyobbakon belül."};
    case K::emptyViewer: return {"No yard labels yet.", "Még nincs udvar címke."};
    case K::fitAll: return {"Fit all labels", "Összes címke illesztése"};
    case K::zoomHome: return {"Zoom home", "Otthon"};
    case K::house: return {"House", "Ház"};
    case K::pointsSafeLabel: return {" points · safe label", " pont · biztonságos címke"};
    case K::editShape: return {"Edit shape", "Alak szerkesztése"};
    case K::renameZone: return {"Rename zone", "Zóna átnevezése"};
    case K::deleteLabel: return {"Delete", "Törlés"};
    case K::needThreePoints: return {"Add at least 3 points", "Legalább 3 pont kell"};
    case K::enterZoneName: return {"Enter a zone name", "Add meg a zóna nevét"};
    case K::couldNotSave: return {"Could not save zone", "Nem sikerült menteni a zónát"};
    case K::couldNotSaveShape: return {"Could not save zone shape", "A zóna alakjának mentése sikertelen"};
    case K::couldNotRename: return {"Could not rename zone", "A zóna átnevezése sikertelen"};
    case K::deleteTitle: return {"Delete zone", "Zóna törlése"};
    case K::deleteMessage: return {"Remove this zone from the map?", "Eltávolítod ezt a zónát a térképről?"};
    case K::founderSection: return {"Founder", "Alapító"};
    case K::weeklyPro: return {"DeepSeek Pro for weekly health reports", "DeepSeek Pro a heti egészségügyi jelentésekhez"};
    case K::weeklyProOn:
      return {"On — Pro (recommended). Higher quality weekly summaries.",
              "Be — Pro (ajánlott). Jobb minőségű heti összefoglalók."};
    case K::weeklyProOff: return {"Off — Flash (faster, cheaper).", "Ki — Flash (gyorsabb, olcsóbb)."};
  }
  // Reached only when no case matches the key. The function still returns a pair then, so this
  // lookup does not throw as the map-based ones do.
  return {"", ""};
}

}  // namespace kitten_label_zone_texts_detail

std::string kittenLabelText(KittenLabelText key, bool hungarian) {
  // Copies just two pointers; the literals they point to last as long as the program.
  const auto p = kitten_label_zone_texts_detail::pairOf(key);
  return hungarian ? p.hu : p.en;
}

// Any active language other than Hungarian ends up with the English side.
std::string kittenLabelText(KittenLabelText key) { return kittenLabelText(key, AppLocalizations::of().isHungarian()); }

}  // namespace vantrel
