#pragma once
// The chat header's subtitle while the partner drives: it takes turns between the presence text,
// the partner's altitude and speed. These are its phases and texts, and the altitude and speed
// readouts it shares with the car's altitude bubble.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

enum class CarAltitudeUnit { meters, feet };
// The unit named exactly so; meters for anything else.
CarAltitudeUnit carAltitudeUnitFromStorage(const std::optional<std::string>& stored);
// "300 m" / "984 ft", rounded with halves away from zero; "— m" / "— ft" without a number.
std::string formatAltitudeMeters(CarAltitudeUnit unit, std::optional<double> meters);
// "87 km/h" rounded the same way from 10 km/h up; "— km/h" below that or without a number.
std::string formatCarSpeedKmh(std::optional<double> kmh);

enum class CarSubtitlePhase { presence, altitude, speed };
// Presence always, then the altitude when known, then the speed when known and 10 km/h or more.
std::vector<CarSubtitlePhase> carPresenceSubtitlePhases(std::optional<std::int64_t> altitudeMeters,
                                                        std::optional<std::int64_t> speedKmh);

struct CarPresenceSubtitleInputs {
  std::string presence;
  std::optional<std::int64_t> altitudeMeters;
  std::optional<std::int64_t> speedKmh;
  bool operator==(const CarPresenceSubtitleInputs&) const = default;
};

// The line for the phase at `index` (limited to the phases there are).
std::string carPresenceSubtitleText(const CarPresenceSubtitleInputs& in, std::size_t index, CarAltitudeUnit unit,
                                    bool hungarian);

}  // namespace vantrel
