/*
 * Makes the three whiteboard pages known to the shell. The board is entered twice: as an ordinary
 * page and as a panel that gets its own close action.
 */
#include "application/screens/whiteboard/whiteboard_screens_feature.h"

#include "application/core/shell/app_page.h"
#include "application/core/shell/feature_registry.h"
#include "application/screens/whiteboard/board_image_placement_screen.h"
#include "application/screens/whiteboard/board_screen.h"
#include "application/screens/whiteboard/board_share_to_chat_screen.h"

namespace vantrel {

void registerWhiteboardScreensFeature(FeatureRegistry& r) {
  r.registerPage<BoardScreen>();
  // The desktop home's main panel: the board with a back arrow that closes the panel.
  setEmbeddedPageWidgetFactory(std::string(BoardScreen::kPageType),
                               [](const AppPage&, std::function<void()> onClose) -> Gtk::Widget* {
                                 // Managed, so the container it is added to owns it. The close
                                 // action makes the back arrow close the panel instead of popping
                                 // a route.
                                 return Gtk::make_managed<BoardScreen>(std::move(onClose));
                               });
  r.registerPage<BoardImagePlacementScreen>();
  r.registerPage<BoardShareToChatScreen>();
}

}  // namespace vantrel
