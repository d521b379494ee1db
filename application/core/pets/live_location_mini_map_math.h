#pragma once
// The mini map's height as a share of the window: between 18 % and half.
namespace vantrel {

inline constexpr double kLiveMiniMapDefaultHeightFraction = 0.28;
double clampLiveMiniMapHeightFraction(double fraction);

}  // namespace vantrel
