#pragma once
// Naming the weather's place from the reverse-geocoding answers (Open-Meteo first, OpenStreetMap
// Nominatim second) and reading the IP geolocation answer. Pure readers of the answers.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// Open-Meteo `results`: the first populated place ("PPL…") with a name, else the first name,
// else a non-blank `admin2`.
std::optional<std::string> pickBestPlace(const nlohmann::json& body);
std::optional<std::string> pickCountryCode(const nlohmann::json& body);  // trimmed, upper case
// Nominatim: village, town, hamlet, suburb, city (skipping administrative noise), municipality,
// then the top-level name; shortened.
std::optional<std::string> pickNominatimLabel(const nlohmann::json& body);
std::optional<std::string> pickNominatimCountryCode(const nlohmann::json& body);
bool isAdministrativeNoise(const std::string& text);
std::string shortPlaceName(const std::string& text);

struct ApproxPosition {
  double lat = 0, lon = 0;
};
// `latitude` and `longitude` as numbers within range; none otherwise.
std::optional<ApproxPosition> approxPositionFromIpAnswer(const nlohmann::json& body);

}  // namespace vantrel
