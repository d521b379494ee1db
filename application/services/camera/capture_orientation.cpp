/*
 * Decides how far a picture must be turned to fit the way the device was held, and turns it.
 * captureOrientationQuarterTurns compares shapes and returns clockwise quarter turns, which
 * applyCaptureOrientationCorrection carries out on the pixbuf. The locking function passes an
 * orientation to the controller before a capture and absorbs its exceptions.
 */
#include "application/services/camera/capture_orientation.h"

#include <exception>

#include "application/services/camera/gst_camera_controller.h"

namespace vantrel {

bool isLandscape(DeviceOrientation o) {
  return o == DeviceOrientation::landscapeLeft || o == DeviceOrientation::landscapeRight;
}

DeviceOrientation resolvePhysicalCaptureOrientation(DeviceOrientation fallback) { return fallback; }

int captureOrientationQuarterTurns(DeviceOrientation held, bool landscapePicture) {
  // Past this line a portrait hold has a landscape picture and the other way round: portraitUp
  // with 4000x3000 goes on to 3 turns.
  if (isLandscape(held) == landscapePicture) return 0;
  switch (held) {
    case DeviceOrientation::portraitUp: return 3;
    case DeviceOrientation::landscapeLeft: return 1;
    case DeviceOrientation::portraitDown: return 2;
    case DeviceOrientation::landscapeRight: return 3;
  }
  return 0;
}

GdkPixbuf* applyCaptureOrientationCorrection(GdkPixbuf* image, DeviceOrientation held) {
  // A square picture counts as not landscape.
  const bool landscape = gdk_pixbuf_get_width(image) > gdk_pixbuf_get_height(image);
  switch (captureOrientationQuarterTurns(held, landscape)) {
    // GdkPixbuf counts its angles anticlockwise.
    case 1: return gdk_pixbuf_rotate_simple(image, GDK_PIXBUF_ROTATE_CLOCKWISE);
    case 2: {
      // Two quarter turns, as a half turn of a portrait picture held landscape would keep its shape.
      GdkPixbuf* once = gdk_pixbuf_rotate_simple(image, GDK_PIXBUF_ROTATE_CLOCKWISE);
      if (!once) return nullptr;
      GdkPixbuf* twice = gdk_pixbuf_rotate_simple(once, GDK_PIXBUF_ROTATE_CLOCKWISE);
      g_object_unref(once);
      return twice;
    }
    // Three clockwise quarter turns equal one anticlockwise turn, which needs a single copy.
    case 3: return gdk_pixbuf_rotate_simple(image, GDK_PIXBUF_ROTATE_COUNTERCLOCKWISE);
    // An extra reference, so the caller releases the result and the input in the same way whether
    // or not a turn was made.
    default: return GDK_PIXBUF(g_object_ref(image));
  }
}

void lockCameraCaptureOrientation(CameraController& controller, DeviceOrientation orientation) {
  if (!controller.initialized()) return;
  try {
    controller.lockCaptureOrientation(orientation);
    // The controller is asked again whether it is initialised, as its state may differ after the
    // first lock.
    if (controller.initialized() && controller.lockedCaptureOrientation() != orientation)
      controller.lockCaptureOrientation(orientation);
  } catch (const std::exception&) {
  }
}

}  // namespace vantrel
