#pragma once
// Chat's start-up steps: its preferences (4), upload preferences (5), media prefetch (7) and
// bubble text (8), each read by chat/prefs/chat_prefs.h.
namespace vantrel {

class FeatureRegistry;

void registerChatFeature(FeatureRegistry& registry);

}  // namespace vantrel
