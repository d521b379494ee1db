#pragma once

namespace vantrel {

class FeatureRegistry;
// The ticket list, the new-ticket form and a ticket's detail.
void registerFeedbackScreensFeature(FeatureRegistry& registry);

}  // namespace vantrel
