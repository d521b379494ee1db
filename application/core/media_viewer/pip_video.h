#pragma once
// The one picture-in-picture video of the application: the clip that plays in the floating
// window, the gallery's other videos it can step to, and the rules that size and place the
// window. The session outlives the gallery and the chat; only its notifier destroys the video.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/media_viewer/gallery_media_item.h"
#include "application/core/media_viewer/video_controller.h"
#include "application/core/shell/keep_screen_on.h"
#include "application/models/chat/media_info.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

struct PipSize {
  double width = 0, height = 0;
  bool operator==(const PipSize&) const = default;
};
struct PipOffset {
  double x = 0, y = 0;
  bool operator==(const PipOffset&) const = default;
};
struct PipRect {
  double x = 0, y = 0, width = 0, height = 0;
  PipOffset topLeft() const { return {x, y}; }
  PipSize size() const { return {width, height}; }
  bool operator==(const PipRect&) const = default;
};
struct PipInsets {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Shrinks (never enlarges) a size into the bounds less the insets, keeping its aspect; unchanged
// when the insets leave no room.
PipSize pipFitInBounds(PipSize size, PipSize bounds, PipInsets insets);
// The size times the factor limited to 1..2.5.
PipSize pipScaledSize(PipSize size, double factor);
// The top-left kept inside the insets; a window larger than the area sits at the top-left inset.
PipOffset pipClampOffset(PipSize bounds, PipOffset offset, PipInsets insets, PipSize size);
// The window after a corner-grip move of (dx, dy): the thumb's aspect, 1..2.5 times the thumb
// (fitted into the area), growing from its top-left corner.
PipRect pipResizeRect(PipSize bounds, PipRect rect, PipInsets insets, PipSize thumbSize, double dx, double dy);
// Five seconds back, not before the start.
std::int64_t pipSeekBack(std::int64_t positionMs);
// Ease-out cubic of 0..1.
double pipEaseOutCubic(double t);
PipRect pipLerpRect(const PipRect& from, const PipRect& to, double t);

// A clip's base window size: its chat thumbnail's size, from the decoded picture's size when the
// player knows it (else the media's own), capped when compact thumbnails are on.
PipSize pipThumbSizeFor(const MediaInfo& media, int videoWidth, int videoHeight, bool compact,
                        double windowShortestSide);

struct PipVideoClip {
  MediaInfo media;
  std::optional<std::string> localPath;
  std::function<platform::Task<std::optional<std::string>>()> resolveLocalPath;
};

// The gallery's videos as the window's clips, in gallery order (pictures left out), and the clip
// position of gallery item `index` (0 when that item is no video).
std::vector<PipVideoClip> galleryPipClips(const std::vector<GalleryMediaItem>& items);
int galleryPipClipIndex(const std::vector<GalleryMediaItem>& items, std::size_t index);

struct PipSession {
  VideoController* controller = nullptr;  // owned by PipVideoNotifier
  PipRect sourceRect;                     // where the video stood on screen, window coordinates
  PipSize thumbSize;
  bool muted = true;
  std::vector<PipVideoClip> clips;
  int index = 0;  // among the clips (videos only)

  PipSession copyWith(VideoController* controller, int index, bool muted, PipSize thumbSize) const;
  bool hasNext() const { return index >= 0 && index + 1 < static_cast<int>(clips.size()); }
  bool hasPrevious() const { return index > 0 && index < static_cast<int>(clips.size()); }
};

class PipVideoNotifier : public platform::state::Notifier<std::optional<PipSession>> {
 public:
  std::optional<PipSession> build() override;

  // Starts a session with the caller's playing controller; the notifier owns it from now on and
  // destroys a previous session's controller.
  void open(std::vector<PipVideoClip> clips, std::unique_ptr<VideoController> controller, PipRect sourceRect, int index,
            bool muted, PipSize thumbSize);
  // Another clip of the session; without a session the controller is destroyed at once.
  void replace(std::unique_ptr<VideoController> controller, int index, bool muted, PipSize thumbSize);
  // Ends the session, destroys its video and releases the floating window's screen hold.
  void close();
  // The floating window's own hold on the screen (the gallery's and the camera's are theirs).
  void setKeepScreenOn(bool on) { hold_.set(on); }
  VideoController* controller() const { return held_.get(); }

 private:
  std::unique_ptr<VideoController> held_;
  KeepScreenOnHold hold_{"Playing a video"};
};

extern const platform::state::NotifierProvider<PipVideoNotifier> pipVideoProvider;

// Loads a clip's controller for the floating window's next and previous steps: initialised,
// not looping, paused. Installed by the media viewers; without it a step fails.
using PipClipLoader = std::function<platform::Task<std::unique_ptr<VideoController>>(PipVideoClip clip)>;
void installPipClipLoader(PipClipLoader loader);
platform::Task<std::unique_ptr<VideoController>> loadPipClip(PipVideoClip clip);

}  // namespace vantrel
