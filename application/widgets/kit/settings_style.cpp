/*
 * Holds the style sheet of the settings pages, cards, tiles and switches and passes it to the
 * install-once helper, so it can be asked for again at no cost.
 */
#include "application/widgets/kit/settings_style.h"

#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

void installSettingsStyles() {
  // Some colours here repeat the ARGB constants of the header, which CSS cannot read: #7C6FF0 is
  // kSettingsAccent, #E9E4F5 kSettingsHairline, #6B6390 kSettingsSubtitle. The choice grid paints
  // with the constants, so a colour changed in one place has to change in the other or the two
  // drift apart. The sheet is recognised by the address of this literal, which stays the same on
  // each call.
  installStyleSheetOnce(R"css(
    .settings-page { background-color: #F7F5FC; }
    .settings-page-bar { background-color: #F7F5FC; padding: 6px 8px; min-height: 44px; }
    .settings-page-title { font-size: 18px; font-weight: 700; color: #2E2A45; }
    .settings-section-title { font-size: 13px; font-weight: 700; letter-spacing: 0.15px; color: #5C5478; }
    .settings-card {
      border-radius: 24px;
      border: 1px solid #E9E4F5;
      background-image: linear-gradient(135deg, alpha(#FFFFFF, 0.98), alpha(#EDE9FF, 0.56), alpha(#E8F2FE, 0.40));
      box-shadow: 0 2px 6px alpha(#7C6FF0, 0.18);
    }
    .settings-surface {
      border-radius: 24px;
      border: 1px solid #E9E4F5;
      background-image: linear-gradient(135deg, alpha(#FFFFFF, 0.98), alpha(#EDE9FF, 0.48), alpha(#E8F2FE, 0.34));
      box-shadow: 0 2px 6px alpha(#7C6FF0, 0.18);
    }
    .settings-chevron { border-radius: 14px; background-color: alpha(#FFFFFF, 0.72); color: #8A81AA; }
    .settings-card separator { background-color: alpha(#7C6FF0, 0.10); min-height: 1px; }
    .settings-tile-title { font-size: 15px; font-weight: 600; color: #2E2A45; }
    .settings-tile-subtitle { font-size: 12px; font-weight: 500; color: alpha(#6B6390, 0.92); }
    .settings-tile:disabled .settings-tile-title, .settings-tile:disabled .settings-tile-subtitle { opacity: 0.45; }
    .settings-switch { border-radius: 14px; }
    .settings-switch:checked { background-color: #7C6FF0; background-image: none; border-color: #7C6FF0; }
    .settings-switch:not(:checked) { background-color: #E5E0F1; background-image: none; }
    .settings-note { font-size: 11px; color: alpha(#6B6390, 0.92); }
    .settings-small-label { font-size: 12px; font-weight: 700; color: #5C5478; }
  )css");
}

}  // namespace vantrel
