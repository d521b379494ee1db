#pragma once
// What the in-app camera draws itself (the icon set has none of it): the flash bolt, the
// recording dot, the shutter, the record lock, the focus ring, and the live picture under the
// scrim behind the controls. Times are µs on the monotonic clock.
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>

namespace vantrel {

enum class CameraFlashMode { off, autoFlash, always };

// 26 x 26: a bolt, struck through when off, with an "A" on auto.
void paintCameraFlashBolt(const Cairo::RefPtr<Cairo::Context>& cr, CameraFlashMode mode);
// 8 x 8: the red dot of the recording badge.
void paintCameraRecordingDot(const Cairo::RefPtr<Cairo::Context>& cr);

struct CameraShutterLook {
  bool recording = false;
  bool locked = false;
  bool busy = false;                  // a photo is being taken: dimmed
  std::int64_t sinceRecordingChange = 0;  // since recording started or stopped
};
// 86 x 86: a ring around a disc that morphs into the red recording square (180 ms) and breathes
// while recording; the stop glyph on it while locked.
void paintCameraShutter(const Cairo::RefPtr<Cairo::Context>& cr, const CameraShutterLook& look);
// 44 x 44: a padlock in a circle, its shackle open until locked.
void paintCameraLock(const Cairo::RefPtr<Cairo::Context>& cr, bool locked);
// The gold ring at (x, y), `sinceShown` after the tap; false once its entry animation is over.
bool paintCameraFocusRing(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, std::int64_t sinceShown);
// Black, and the live picture (when any) covering the w x h area, centred.
void paintCameraPicture(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& frame,
                        double w, double h);
// The scrim behind the controls, darkening towards the bottom edge.
void paintCameraScrim(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h);

}  // namespace vantrel
