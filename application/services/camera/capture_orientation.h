#pragma once
// The orientation a capture is held in: how the device is held when the shutter goes, and the
// quarter turn that makes a picture of the wrong shape match it.
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace vantrel {

enum class DeviceOrientation { portraitUp, landscapeLeft, portraitDown, landscapeRight };

bool isLandscape(DeviceOrientation o);

// How the device is physically held. No orientation sensor backs this platform: the fallback
// (the controller's device orientation) is the answer.
DeviceOrientation resolvePhysicalCaptureOrientation(DeviceOrientation fallback);

// Clockwise quarter turns (0..3) for a picture of the given shape held in `held`: none when
// both are landscape or both are not.
int captureOrientationQuarterTurns(DeviceOrientation held, bool landscapePicture);

// The image turned to match `held` (a new reference; the input is left alone).
GdkPixbuf* applyCaptureOrientationCorrection(GdkPixbuf* image, DeviceOrientation held);

class CameraController;
// Locks the controller's capture orientation (only an initialised one), once more when it
// reports another; failures are ignored.
void lockCameraCaptureOrientation(CameraController& controller, DeviceOrientation orientation);

}  // namespace vantrel
