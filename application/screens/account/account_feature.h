#pragma once
// The account's pages (sign-in, sessions, two-step sign-in) and its listeners around the page stack.
namespace vantrel {

class FeatureRegistry;

void registerAccountFeature(FeatureRegistry& registry);

}  // namespace vantrel
