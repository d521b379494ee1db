#pragma once
// Which device and build a session belongs to, as the server's session list shows it. Nothing is
// stored; the identity carries no device id.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/task.h"

namespace vantrel {

// Ordered text pairs: platform, deviceLabel, clientLabel.
using DevicePayload = std::vector<std::pair<std::string, std::string>>;

class DeviceInfo {
 public:
  DeviceInfo(std::string platform, std::string deviceLabel, std::string clientLabel)
      : platform(std::move(platform)), deviceLabel(std::move(deviceLabel)), clientLabel(std::move(clientLabel)) {}

  std::string platform;
  std::string deviceLabel;
  std::string clientLabel;

  DevicePayload payload() const {
    return {{"platform", platform}, {"deviceLabel", deviceLabel}, {"clientLabel", clientLabel}};
  }

  // The identity, with the cached version label. Never fails.
  static platform::Task<DeviceInfo> detect();
  // Computes the identity now (host name, version label, window size). Never fails.
  static DeviceInfo detectSync();

  static std::string clientLabelSync();
  static std::string screenResolutionSync();
  static std::string screenResolutionDetailSync();
  static std::string formatByteCount(std::int64_t bytes);
  static std::optional<std::int64_t> processMemoryRssBytes();

  // Whether this process runs in an Ubuntu Touch session; the shell installs its own test.
  static void setUbuntuTouchSessionTest(std::function<bool()> test);

  // The rules, with their inputs given (for tests and the functions above).
  static std::string platformName(bool ubuntuTouch) { return ubuntuTouch ? "ubuntouch" : "linux"; }
  static std::string labelFor(const std::string& platform, const std::optional<std::string>& hostName,
                              const std::optional<std::string>& computerName = std::nullopt);
  static std::string buildClientLabel(const std::string& versionLabel, const std::string& platform,
                                      const std::string& resolution);
  static std::string formatDpr(double ratio);
  // Physical pixel size and device pixel ratio of the window; "" unless both sides are above 0.
  static std::string screenResolution(double physicalWidth, double physicalHeight, double dpr);
  static std::string screenResolutionDetail(double physicalWidth, double physicalHeight, double dpr);
};

}  // namespace vantrel
