#pragma once

namespace vantrel {

class FeatureRegistry;

// The chat page, the forward page and the shared-links page, and the lifecycle the open chats hear.
void registerChatScreenFeature(FeatureRegistry& r);

}  // namespace vantrel
