/*
 * Turns the preview preferences and car reading mode into one set of flags. The watcher fills the
 * caller's flags once, then each listened switch runs the same full re-read, so car mode and the
 * single switches can't get out of step.
 */
#include "application/widgets/link_preview/link_preview_flags.h"

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/data/state_inputs.h"

namespace vantrel {

MessagePreviewFlags readMessagePreviewFlags(platform::state::WatchScope& scope) {
  if (scope.read(carReadingModeProvider)) return {false, false, false, false, false};
  return {.imdb = scope.read(imdbPreviewsEnabledProvider),
          .youtube = scope.read(youtubePreviewsEnabledProvider),
          .links = scope.read(linkPreviewsEnabledProvider),
          .instagram = scope.read(instagramPreviewsEnabledProvider),
          .tiktok = scope.read(tiktokPreviewsEnabledProvider)};
}

void watchMessagePreviewFlags(platform::state::WatchScope& scope, MessagePreviewFlags& flags, std::function<void()> changed) {
  flags = readMessagePreviewFlags(scope);
  // Holds `scope` and `flags` by reference, so both must live as long as these listeners can fire;
  // `changed` is copied.
  auto update = [&scope, &flags, changed](const auto*, const auto&) {
    const MessagePreviewFlags next = readMessagePreviewFlags(scope);
    // With car mode on, flipping a single preference still reads as all off, so it ends here
    // without calling `changed`.
    if (next == flags) return;
    flags = next;
    if (changed) changed();
  };
  scope.listen(carReadingModeProvider, update);
  scope.listen(imdbPreviewsEnabledProvider, update);
  scope.listen(youtubePreviewsEnabledProvider, update);
  scope.listen(linkPreviewsEnabledProvider, update);
  scope.listen(instagramPreviewsEnabledProvider, update);
  scope.listen(tiktokPreviewsEnabledProvider, update);
}

}  // namespace vantrel
