#pragma once

namespace vantrel {

class FeatureRegistry;

// Desktop notifications for incoming messages and reactions while a user is signed in.
void registerNotificationsFeature(FeatureRegistry& r);

}  // namespace vantrel
