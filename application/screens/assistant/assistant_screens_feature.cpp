/*
 * Adds the assistant's two pages, the location peeks and the debug log, to the registry the caller
 * passes in, by page type.
 */
#include "application/screens/assistant/assistant_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/assistant/orlaine_debug_screen.h"
#include "application/screens/assistant/orlaine_location_peeks_screen.h"

namespace vantrel {

void registerAssistantScreensFeature(FeatureRegistry& r) {
  r.registerPage<OrlaineLocationPeeksScreen>();
  r.registerPage<OrlaineDebugScreen>();
}

}  // namespace vantrel
