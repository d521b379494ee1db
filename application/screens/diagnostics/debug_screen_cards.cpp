/*
 * Reads the two server answers into plain structs and builds the GTK cards that show them. Each
 * fromJson gives a value or nothing: absent fields keep their defaults, while a wrongly typed
 * number throws inside and is caught there, so no exception of that kind reaches the caller. The
 * card builders only read the finished struct, and the figure, badge and bars of the weather card
 * draw on the same ratio and colour. Widgets are made managed, so the container that takes a card
 * owns it.
 */
#include "application/screens/diagnostics/debug_screen_cards.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

using nlohmann::json;

// A number, truncated; a present value of another type fails the reading.
std::int64_t numberAt(const json& j, const char* key, std::int64_t fallback) {
  // An absent key and an explicit null both take the fallback, so {"limit": null} reads as 1000,
  // while {"limit": "1000"} throws and the caller's catch turns the whole body into no value.
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_number()) throw std::invalid_argument(key);
  // The way through double lets 3.9 be read as 3.
  return static_cast<std::int64_t>(it->get<double>());
}

Gtk::Label* label(const std::string& text, const char* cls = nullptr) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

// A rounded bar filled to `fraction` in `colour` (65 % opaque rows use `alpha`).
Gtk::Widget* bar(double fraction, const std::string& colour, int width, double alpha = 1.0) {
  auto* area = Gtk::make_managed<Gtk::DrawingArea>();
  // A width of -1 sets no request, so the bar stretches with its box; the height request is always
  // 8.
  area->set_size_request(width, 8);
  area->set_valign(Gtk::ALIGN_CENTER);
  const Gdk::RGBA rgba(colour);
  // Callers may pass a count over its limit: 3 calls of 1 come in as 3.0 and fill the bar exactly.
  const double f = std::clamp(fraction, 0.0, 1.0);
  // The handler runs long after this function has returned, so the colour and the fraction are
  // captured by value.
  area->signal_draw().connect([area, rgba, f, alpha](const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = area->get_allocated_width(), h = area->get_allocated_height();
    auto rounded = [&](double width) {
      // Half the height gives round ends; the second bound keeps the two arcs from crossing on a
      // bar narrower than it is high.
      const double r = std::min(h / 2, width / 2);
      cr->begin_new_sub_path();
      // Two half circles make the outline: the right one runs from top to bottom, the left one
      // back up, and the straight edges come from joining them. At 72 by 8 the radius is 4 and the
      // centres lie at x = 68 and x = 4.
      cr->arc(width - r, r, r, -M_PI / 2, M_PI / 2);
      cr->arc(r, h - r, r, M_PI / 2, 3 * M_PI / 2);
      cr->close_path();
    };
    // The track goes first, over the full width and at 15 % opacity, so the filled part lies on
    // top of it.
    rounded(w);
    cr->set_source_rgba(rgba.get_red(), rgba.get_green(), rgba.get_blue(), 0.15);
    cr->fill();
    if (f > 0) {
      // A small share is still drawn as a full dot: 2 % of 72 would be 1.44 wide, so the height of
      // 8 is used instead. Zero draws no fill at all.
      rounded(std::max(h, w * f));
      cr->set_source_rgba(rgba.get_red(), rgba.get_green(), rgba.get_blue(), alpha);
      cr->fill();
    }
    return true;
  });
  return area;
}

}  // namespace

// An empty object is a valid reading with every default kept; only a body that is no object, or a
// limit or total of the wrong type, gives none.
std::optional<WeatherUsage> WeatherUsage::fromJson(const json& j) {
  if (!j.is_object()) return std::nullopt;
  try {
    WeatherUsage u;
    u.totalCalls = numberAt(j, "totalCalls", 0);
    u.limit = numberAt(j, "limit", 1000);
    u.perUserLimit = numberAt(j, "perUserLimit", 1);
    u.orlaineLimit = numberAt(j, "orlaineLimit", 100);
    // Sources are read leniently, unlike the fields above: {"a": 2.7, "b": "x"} keeps a as 2 and
    // drops b without failing the rest.
    if (const auto it = j.find("bySource"); it != j.end() && it->is_object())
      for (const auto& [k, v] : it->items())
        if (v.is_number()) u.bySource[k] = static_cast<std::int64_t>(v.get<double>());
    return u;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Clamped, so 1200 calls of 1000 give 1.0 and percent() stops at 100, though the card still prints
// the true count. The test of the limit also keeps a zero from being divided by.
double WeatherUsage::ratio() const {
  return limit >= 1 ? std::clamp(static_cast<double>(totalCalls) / static_cast<double>(limit), 0.0, 1.0) : 0.0;
}

int WeatherUsage::percent() const { return static_cast<int>(std::lround(100.0 * ratio())); }

// The steps compare the unrounded ratio, from the highest down. 849 of 1000 therefore shows 85%
// but keeps the middle colour, as 0.849 is below 0.85.
const char* WeatherUsage::levelColour() const {
  const double r = ratio();
  if (r >= 0.85) return "#E5484D";
  if (r >= 0.55) return "#F5A524";
  return "#12A594";
}

std::optional<SocketStats> SocketStats::fromJson(const json& j) {
  if (!j.is_object()) return std::nullopt;
  try {
    SocketStats s;
    s.connected = numberAt(j, "connected", 0);
    s.windowSec = numberAt(j, "windowSec", 60);
    // Totals that are missing or no object stay at 0 and do not fail the reading.
    if (const auto t = j.find("totals"); t != j.end() && t->is_object()) {
      s.totalIn = numberAt(*t, "in", 0);
      s.totalOut = numberAt(*t, "out", 0);
    }
    if (const auto rows = j.find("byEvent"); rows != j.end() && rows->is_array()) {
      // The index counts skipped elements too: if the second of eight is no object, five rows come
      // out, not six.
      for (std::size_t i = 0; i < rows->size() && i < 6; ++i) {
        const auto& r = (*rows)[i];
        if (!r.is_object()) continue;
        Row row;
        // An event that is no string is kept as its JSON text, so 5 becomes "5"; a missing or null
        // one leaves the name empty.
        if (const auto e = r.find("event"); e != r.end() && !e->is_null()) row.event = e->is_string() ? e->get<std::string>() : e->dump();
        row.in = numberAt(r, "in", 0);
        row.out = numberAt(r, "out", 0);
        s.rows.push_back(std::move(row));
      }
    }
    return s;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An empty nameOf is allowed and counts as no name found. The assistant's key is settled first, so
// it is never looked up as a user.
std::string weatherSourceLabel(const std::string& key, const std::function<std::string(const std::string&)>& nameOf) {
  if (key == "orlaine") return "Orlaine";
  const std::string name = nameOf ? nameOf(key) : std::string();
  if (!name.empty()) return name;
  return key.size() > 8 ? key.substr(0, 6) + "\u2026" : key;
}

Gtk::Widget* weatherUsageSkeleton() {
  installStyleSheetOnce(".debug-skeleton-block { background-color: alpha(@app_ink, 0.08); border-radius: 8px; }");
  auto block = [](int w, int h) {
    auto* b = Gtk::make_managed<Gtk::Box>();
    b->set_size_request(w, h);
    b->get_style_context()->add_class("debug-skeleton-block");
    return b;
  };
  auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  panel->set_name("WeatherUsageSkeleton");
  panel->set_margin_start(16);
  panel->set_margin_end(16);
  auto* square = block(44, 44);
  square->set_valign(Gtk::ALIGN_CENTER);
  panel->pack_start(*square, Gtk::PACK_SHRINK);
  auto* bars = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  bars->set_valign(Gtk::ALIGN_CENTER);
  auto* first = block(160, 12);
  auto* second = block(100, 12);
  // Without the start alignment both bars would stretch to the column's width and the 100 one
  // would look as long as the 160 one.
  first->set_halign(Gtk::ALIGN_START);
  second->set_halign(Gtk::ALIGN_START);
  bars->pack_start(*first, Gtk::PACK_SHRINK);
  bars->pack_start(*second, Gtk::PACK_SHRINK);
  panel->pack_start(*bars, Gtk::PACK_SHRINK);
  // Unlike the two cards, the panel comes back without show_all, so showing it is left to the
  // caller.
  return panel;
}

Gtk::Widget* weatherUsageCard(const WeatherUsage& u, bool hu, const std::function<std::string(const std::string&)>& nameOf) {
  auto* card = Gtk::make_managed<SettingsCard>();
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  body->get_style_context()->add_class("debug-card-body");
  body->set_name("debug-weather-usage");
  const std::string colour = u.levelColour();
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  head->pack_start(*settingsPastelIcon("weather-clear-symbolic", "OwmUsage"), Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->pack_start(*label(hu ? "OpenWeatherMap hívások ma" : "OpenWeatherMap calls today", "debug-card-title"),
                    Gtk::PACK_SHRINK);
  auto* muted = label(std::to_string(u.totalCalls) + " / " + std::to_string(u.limit) +
                          (hu ? " összesen (minden felhasználó + Orlaine)" : " total across all users and Orlaine"),
                      "debug-key");
  muted->set_line_wrap(true);
  // Together with wrapping, the limit of 1 character keeps this long line from asking for its full
  // width; the expanding column gives it the room that is left.
  muted->set_max_width_chars(1);
  texts->pack_start(*muted, Gtk::PACK_SHRINK);
  head->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*head, Gtk::PACK_SHRINK);
  auto* figures = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* big = Gtk::make_managed<Gtk::Label>();
  // The markup needs no escaping, since it holds only a fixed colour string and a number.
  big->set_markup("<span size='32000' weight='bold' foreground='" + colour + "'>" + std::to_string(u.totalCalls) + "</span>");
  figures->pack_start(*big, Gtk::PACK_SHRINK);
  auto* of = label("/ " + std::to_string(u.limit), "debug-key");
  of->set_valign(Gtk::ALIGN_END);
  figures->pack_start(*of, Gtk::PACK_SHRINK);
  auto* badge = Gtk::make_managed<Gtk::Label>();
  badge->set_markup("<span weight='bold' foreground='" + colour + "'>" + std::to_string(u.percent()) + "%</span>");
  badge->set_name("debug-weather-percent");
  figures->pack_end(*badge, Gtk::PACK_SHRINK);
  body->pack_start(*figures, Gtk::PACK_SHRINK);
  body->pack_start(*bar(u.ratio(), colour, -1), Gtk::PACK_SHRINK);
  if (!u.bySource.empty()) {
    body->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    body->pack_start(*label(hu ? "Források" : "Sources", "debug-key"), Gtk::PACK_SHRINK);
    // The map is copied to be sorted by count. It iterates in key order and the sort is stable, so
    // equal counts stay in key order: a 2, b 5, c 2 becomes b, a, c.
    std::vector<std::pair<std::string, std::int64_t>> rows(u.bySource.begin(), u.bySource.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [key, count] : rows) {
      const bool assistant = key == "orlaine";
      // Each row is measured against its own limit, not the total one. With the default of 1, a
      // user's single call already fills the bar.
      const std::int64_t rowLimit = assistant ? u.orlaineLimit : u.perUserLimit;
      const std::string rowColour = assistant ? "#8B5CF6" : colour;
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      auto* dot = Gtk::make_managed<Gtk::Label>();
      dot->set_markup("<span foreground='" + rowColour + "'>\u25CF</span>");
      row->pack_start(*dot, Gtk::PACK_SHRINK);
      // The name is set as plain text, not markup, so a "<" in it shows as it is.
      auto* name = label(weatherSourceLabel(key, nameOf));
      name->set_ellipsize(Pango::ELLIPSIZE_END);
      row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
      row->pack_start(
          *bar(rowLimit >= 1 ? static_cast<double>(count) / static_cast<double>(rowLimit) : 0.0, rowColour, 72, 0.65),
          Gtk::PACK_SHRINK);
      row->pack_start(*label(std::to_string(count) + " / " + std::to_string(rowLimit), "debug-value"), Gtk::PACK_SHRINK);
      body->pack_start(*row, Gtk::PACK_SHRINK);
    }
  }
  card->addRow(*body);
  card->show_all();
  return card;
}

Gtk::Widget* socketStatsCard(const SocketStats& s, bool hu) {
  auto* card = Gtk::make_managed<SettingsCard>();
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  body->get_style_context()->add_class("debug-card-body");
  body->set_name("debug-socket-stats");
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  head->pack_start(*settingsPastelIcon("network-workgroup-symbolic", "SocketStats"), Gtk::PACK_SHRINK);
  head->pack_start(*label(hu ? "Socket.IO az utóbbi percben" : "Socket.IO last minute", "debug-card-title"),
                   Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*head, Gtk::PACK_SHRINK);
  body->pack_start(*label(std::to_string(s.windowSec) + (hu ? "s ablak · " : "s window · ") + std::to_string(s.connected) +
                              (hu ? " kapcsolat" : " connected"),
                          "debug-key"),
                   Gtk::PACK_SHRINK);
  body->pack_start(*label((hu ? "be " : "in ") + std::to_string(s.totalIn) + (hu ? " · ki " : " · out ") +
                              std::to_string(s.totalOut),
                          "debug-value"),
                   Gtk::PACK_SHRINK);
  // Rows keep the order they were read in; with none, the card ends after the totals.
  for (const auto& r : s.rows)
    body->pack_start(*label(r.event + "  in " + std::to_string(r.in) + "  out " + std::to_string(r.out), "debug-value"),
                     Gtk::PACK_SHRINK);
  card->addRow(*body);
  card->show_all();
  return card;
}

}  // namespace vantrel
