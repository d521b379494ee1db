#pragma once
// One position fix from the desktop's location service (GeoClue2 on the system bus), asked for
// at the exact accuracy level with no distance threshold.
#include <stdexcept>

#include "application/core/chat/composer/composer_payloads.h"
#include "platform/async/task.h"

namespace vantrel {

// The service refused this application.
class GeoClueDenied : public std::runtime_error {
 public:
  GeoClueDenied() : std::runtime_error("Location permission denied") {}
};

namespace GeoClueLocation {
// Throws GeoClueDenied when access is refused, another error when the service is missing or fails.
platform::Task<PositionFix> currentFix();
}  // namespace GeoClueLocation

}  // namespace vantrel
