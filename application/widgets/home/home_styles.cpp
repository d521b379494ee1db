/*
 * Keeps the CSS of the home views in one string and hands it to the kit's installer. The rules
 * reach a widget only through the class names it adds itself, as HomeNoInternetIcon does with
 * home-no-internet. A class renamed here must therefore be renamed in the widget code too: a
 * mismatch raises no error, the widget just falls back to the theme's look.
 */
#include "application/widgets/home/home_styles.h"

#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

// Returns a string literal, so the pointer stays valid for the whole run and is not the caller's
// to free. States are written as a second class on the same widget: .person-tile-presence is grey,
// and adding online makes it bolder and green, because the selector with two classes outranks the
// one with a single class. Adding destructive to a chat-list-tile button recolours its background
// and, through the descendant rules, the icon and label inside it.
const char* homeStyleSheet() {
  return R"css(
    button.home-banner { padding: 0; min-height: 0; min-width: 0; border: none; background: none; box-shadow: none; }
    button.home-banner:hover { opacity: 0.92; }
    .home-banner-text { font-weight: 600; }
    .home-activity-title { font-size: 10px; font-weight: 700; letter-spacing: 1.4px; color: #9A93B5; }
    .home-card-title { font-size: 15px; font-weight: 700; }
    .home-card-subtitle { font-size: 12px; color: #9A93B5; }
    .home-no-internet { color: #8E86AE; }
    .home-accent-icon { color: #7C6FF0; }
    .home-date { color: #8E86AE; }
    .home-first-name { font-weight: 700; letter-spacing: -0.5px; }
    .home-section-title { font-weight: 700; }
    .home-row-preview-typing { font-style: italic; color: #7C6FF0; }
    .chat-list-card { background-color: #FFFFFF; border-radius: 24px; box-shadow: 0 6px 18px rgba(0, 0, 0, 0.14); }
    .chat-list-card-header { border-bottom: 1px solid rgba(0, 0, 0, 0.08); padding: 16px; }
    .chat-list-card-glow { border-radius: 999px; background-color: rgba(124, 111, 240, 0.12); padding: 4px; }
    .chat-list-card-title { font-size: 16px; font-weight: 700; color: #1C1B22; }
    .chat-list-card-subtitle { font-size: 12.5px; font-weight: 500; color: #8E86AE; }
    button.chat-list-tile { border: none; box-shadow: none; background-image: none; border-radius: 19px; min-height: 104px;
                            padding: 0; background-color: rgba(124, 111, 240, 0.14); }
    button.chat-list-tile.destructive { background-color: #FDECEC; }
    .chat-list-tile-icon { border-radius: 16px; min-width: 46px; min-height: 46px; background-color: rgba(124, 111, 240, 0.16); color: #7C6FF0; }
    button.chat-list-tile.destructive .chat-list-tile-icon { background-color: rgba(224, 82, 82, 0.14); color: #E05252; }
    .chat-list-tile-label { font-size: 14.5px; font-weight: 700; color: #1C1B22; }
    button.chat-list-tile.destructive .chat-list-tile-label { color: #E05252; }
    .chat-list-barrier { background-color: rgba(0, 0, 0, 0.28); }
    .person-tile-name { font-size: 12px; font-weight: 500; }
    .person-tile-name.bot { font-weight: 700; color: #7C6FF0; }
    .person-tile-presence { font-size: 10px; color: #9A93B5; }
    .person-tile-presence.online { font-weight: 600; color: rgba(92, 203, 180, 0.95); }
    .home-row-presence { font-size: 12px; color: #9A93B5; }
    .home-row-presence.online { font-weight: 600; color: rgba(92, 203, 180, 0.95); }
  )css";
}

// Passes the same text on every call and keeps no flag of its own; avoiding a second install is
// left to installStyleSheetOnce().
void ensureHomeStyles() { installStyleSheetOnce(homeStyleSheet()); }

}  // namespace vantrel
