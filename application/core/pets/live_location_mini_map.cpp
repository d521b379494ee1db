/*
 * Holds which live share the mini map shows and how tall it is, and decides what to draw for the
 * chat on screen. Each change copies the whole state, edits the copy and sets it. Only the height
 * goes through the preferences: it is read once after the build and written when it changes.
 */
#include "application/core/pets/live_location_mini_map.h"

#include <algorithm>
#include <cmath>

#include "application/core/pets/live_location_mini_map_math.h"
#include "platform/async/main_context.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

double clampLiveMiniMapHeightFraction(double fraction) {
  // std::clamp would let NaN through, as its comparisons are all false. Other values move to the
  // nearest bound: 0.7 becomes 0.5.
  if (std::isnan(fraction)) return kLiveMiniMapDefaultHeightFraction;
  return std::clamp(fraction, 0.18, 0.5);
}

LiveLocationMiniMapState LiveLocationMiniMapNotifier::build() {
  auto alive = lifetime();
  // Runs after build has returned, because it reads and replaces the state build provides.
  platform::postToMain([this, alive] {
    // The lifetime is tested first: mounted() may only be called while this object exists.
    if (alive.expired() || !mounted()) return;
    try {
      if (const auto stored = platform::prefs::Preferences::instance().getDouble(kLiveMiniMapHeightFractionKey)) {
        // Copies the state as it is now, so a share opened in the meantime stays open.
        auto next = state();
        next.heightFraction = clampLiveMiniMapHeightFraction(*stored);
        setState(std::move(next));
      }
    } catch (const std::exception&) {
      // The height stays at its default.
    }
  });
  return {};
}

// Replaces a share already shown; the height is kept.
void LiveLocationMiniMapNotifier::open(const std::string& conversationId, const LocationInfo& location,
                                       const std::string& messageId) {
  auto next = state();
  next.open = true;
  next.conversationId = conversationId;
  next.messageId = messageId;
  next.locationSnapshot = location;
  setState(std::move(next));
}

void LiveLocationMiniMapNotifier::close() {
  if (!state().open) return;
  auto next = state();
  next.open = false;
  next.conversationId.reset();
  next.messageId.reset();
  next.locationSnapshot.reset();
  setState(std::move(next));
}

void LiveLocationMiniMapNotifier::setHeightFraction(double fraction) {
  const double clamped = clampLiveMiniMapHeightFraction(fraction);
  // Compared after clamping, so dragging on past a bound neither notifies nor writes again.
  if (clamped == state().heightFraction) return;
  auto next = state();
  next.heightFraction = clamped;
  setState(std::move(next));
  try {
    platform::prefs::Preferences::instance().setDouble(kLiveMiniMapHeightFractionKey, clamped);
  } catch (const std::exception&) {
    // Left unsaved.
  }
}

const platform::state::NotifierProvider<LiveLocationMiniMapNotifier> liveLocationMiniMapProvider(
    {.name = "liveLocationMiniMap", .scope = platform::state::Scope::session});

LiveMiniMapShow liveMiniMapShow(const LiveLocationMiniMapState& s, const std::optional<std::string>& chatOnScreen,
                                bool messageIsRunningShare) {
  if (!s.open || !s.conversationId || !s.messageId || !s.locationSnapshot) return LiveMiniMapShow::nothing;
  // Tested before the share's own state, so a false flag while another chat is on screen does not
  // close the map.
  if (chatOnScreen != s.conversationId) return LiveMiniMapShow::nothing;
  if (!messageIsRunningShare) return LiveMiniMapShow::closeItself;
  return LiveMiniMapShow::panel;
}

}  // namespace vantrel
