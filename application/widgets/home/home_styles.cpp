#include "application/widgets/home/home_styles.h"

#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

void ensureHomeStyles() {
  // Cards paint themselves; the button frame only takes the input.
  installStyleSheetOnce(R"css(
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
    .person-tile-name { font-size: 12px; font-weight: 500; }
    .person-tile-name.bot { font-weight: 700; color: #7C6FF0; }
    .person-tile-presence { font-size: 10px; color: #9A93B5; }
    .person-tile-presence.online { font-weight: 600; color: rgba(92, 203, 180, 0.95); }
  )css");
}

}  // namespace vantrel
