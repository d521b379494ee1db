#pragma once
// The diagnostic menu's two server cards: today's weather-API calls and, for admins, the
// realtime traffic of the last minute. Readers give none for an unexpected body.
#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel {

struct WeatherUsage {
  std::int64_t totalCalls = 0, limit = 1000, perUserLimit = 1, orlaineLimit = 100;
  std::map<std::string, std::int64_t> bySource;
  static std::optional<WeatherUsage> fromJson(const nlohmann::json& j);
  double ratio() const;   // totalCalls / limit in 0..1; 0 below a limit of 1
  int percent() const;    // nearest integer, halves away from zero
  // "#E5484D" from 0.85, "#F5A524" from 0.55, else "#12A594".
  const char* levelColour() const;
};

struct SocketStats {
  struct Row {
    std::string event;
    std::int64_t in = 0, out = 0;
  };
  std::int64_t connected = 0, windowSec = 60, totalIn = 0, totalOut = 0;
  std::vector<Row> rows;  // the first 6 of the server's order
  static std::optional<SocketStats> fromJson(const nlohmann::json& j);
};

// A source's label: "Orlaine", the user's name, or the id (cut to 6 characters and "…" above 8).
std::string weatherSourceLabel(const std::string& key, const std::function<std::string(const std::string&)>& nameOf);

Gtk::Widget* weatherUsageCard(const WeatherUsage& usage, bool hu,
                              const std::function<std::string(const std::string&)>& nameOf);
Gtk::Widget* socketStatsCard(const SocketStats& stats, bool hu);
// The weather card's place while it loads: a square placeholder and two bars (managed).
Gtk::Widget* weatherUsageSkeleton();

}  // namespace vantrel
