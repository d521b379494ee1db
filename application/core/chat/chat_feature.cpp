/*
 * Hands the loaders declared for chat's preferences to the start-up registry, each with a step
 * number and a label; step 6 is not taken here.
 */
#include "application/core/chat/chat_feature.h"

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/shell/feature_registry.h"

namespace vantrel {

void registerChatFeature(FeatureRegistry& r) {
  r.addPreloadStep(4, "chat preferences", loadChatPreferenceStep);
  r.addPreloadStep(5, "chat upload preferences", loadChatUploadPreferenceStep);
  r.addPreloadStep(7, "media prefetch", loadMediaPrefetchStep);
  r.addPreloadStep(8, "chat bubble text", loadChatBubbleTextStep);
}

}  // namespace vantrel
