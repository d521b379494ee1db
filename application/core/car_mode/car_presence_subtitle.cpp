#include "application/core/car_mode/car_presence_subtitle.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

std::string rounded(double v) { return std::to_string(static_cast<long long>(std::round(v))); }

}  // namespace

CarAltitudeUnit carAltitudeUnitFromStorage(const std::optional<std::string>& stored) {
  return stored && *stored == "feet" ? CarAltitudeUnit::feet : CarAltitudeUnit::meters;
}

std::string formatAltitudeMeters(CarAltitudeUnit unit, std::optional<double> meters) {
  const bool feet = unit == CarAltitudeUnit::feet;
  const char* suffix = feet ? " ft" : " m";
  if (!meters || std::isnan(*meters)) return std::string("\u2014") + suffix;
  return rounded(feet ? *meters * 3.280839895 : *meters) + suffix;
}

std::string formatCarSpeedKmh(std::optional<double> kmh) {
  if (!kmh || std::isnan(*kmh) || *kmh < 10) return "\u2014 km/h";
  return rounded(*kmh) + " km/h";
}

std::vector<CarSubtitlePhase> carPresenceSubtitlePhases(std::optional<std::int64_t> altitudeMeters,
                                                        std::optional<std::int64_t> speedKmh) {
  std::vector<CarSubtitlePhase> phases{CarSubtitlePhase::presence};
  if (altitudeMeters) phases.push_back(CarSubtitlePhase::altitude);
  if (speedKmh && *speedKmh >= 10) phases.push_back(CarSubtitlePhase::speed);
  return phases;
}

std::string carPresenceSubtitleText(const CarPresenceSubtitleInputs& in, std::size_t index, CarAltitudeUnit unit,
                                    bool hu) {
  const auto phases = carPresenceSubtitlePhases(in.altitudeMeters, in.speedKmh);
  switch (phases[std::min(index, phases.size() - 1)]) {
    case CarSubtitlePhase::presence: return in.presence;
    case CarSubtitlePhase::altitude:
      return std::string(hu ? "Magasság: " : "Altitude: ") +
             formatAltitudeMeters(unit, static_cast<double>(*in.altitudeMeters));
    case CarSubtitlePhase::speed:
      return std::string(hu ? "Sebesség: " : "Speed: ") + formatCarSpeedKmh(static_cast<double>(*in.speedKmh));
  }
  return in.presence;
}

}  // namespace vantrel
