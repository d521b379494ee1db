#include "application/screens/chat/chat_screen_feature.h"

#include "application/core/home/incoming_share.h"
#include "application/core/media/media_quick_offer.h"
#include "application/core/nudges/nudges_feature.h"
#include "application/core/shell/app_page.h"
#include "application/core/shell/feature_registry.h"
#include "application/screens/chat/chat_links_screen.h"
#include "application/screens/chat/chat_media_grid_screen.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/chat/chat_search_screen.h"
#include "application/screens/chat/forward_screen.h"
#include "application/services/audio/nudge_sound.h"
#include "application/widgets/nudges/nudge_flying_banner.h"

namespace vantrel {

void registerChatScreenFeature(FeatureRegistry& r) {
  r.registerPage<ChatScreen>();
  // The desktop home's main panel: the chat without a back of its own, closed by the panel.
  setEmbeddedChatWidgetFactory([](const std::string& id, std::function<void()> onClose) -> Gtk::Widget* {
    return Gtk::make_managed<ChatScreen>(id, true, std::move(onClose));
  });
  r.registerPage<ForwardScreen>();
  r.registerPage<ChatLinksScreen>();
  r.registerPage<ChatMediaGridScreen>();
  r.registerPage<ChatSearchScreen>();
  setNudgeInChatPlayer([](const std::string& id) { ChatScreen::playNudgeWave(id); });
  installNudgeFlyingBanner();
  installNudgeSound();
  r.addLifecycleListener([](const std::string& state) { ChatScreen::notifyLifecycle(state); });
  // The chat's screenshot scan waits while a share is being routed.
  RecentScreenshotScanner::setDeferHeavyWork([] { return ShareRouteGuard::deferHeavyWork(); });
}

}  // namespace vantrel
