#include "application/screens/settings/kit/settings_pastel_icon.h"

#include <cairomm/pattern.h>

#include <array>
#include <cstdint>

#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

namespace {

constexpr std::array<SettingsPastelPair, 5> kPairs{{{0xFFEDE9FF, 0xFF7C6FF0},
                                                    {0xFFE6F7F2, 0xFF5CCBB4},
                                                    {0xFFFDEAF2, 0xFFF38FB6},
                                                    {0xFFFFF3E0, 0xFFF6B964},
                                                    {0xFFE8F2FE, 0xFF6FB1F0}}};
constexpr int kTile = 46;
constexpr int kShadowExtent = 20;

Gdk::RGBA mix(const Gdk::RGBA& a, const Gdk::RGBA& b, double t) {
  Gdk::RGBA c;
  c.set_rgba(a.get_red() + (b.get_red() - a.get_red()) * t, a.get_green() + (b.get_green() - a.get_green()) * t,
             a.get_blue() + (b.get_blue() - a.get_blue()) * t, 1.0);
  return c;
}

}  // namespace

int settingsPastelIndex(const std::string& key) {
  // FNV-1a: stable across runs and builds.
  std::uint32_t h = 2166136261u;
  for (unsigned char ch : key) h = (h ^ ch) * 16777619u;
  return static_cast<int>(h % kPairs.size());
}

SettingsPastelPair settingsPastelPair(const std::string& key) { return kPairs[settingsPastelIndex(key)]; }

SettingsPastelIcon::SettingsPastelIcon(std::string iconName, const std::string& key, std::optional<unsigned> iconColor)
    : iconName_(std::move(iconName)), pair_(settingsPastelPair(key)) {
  if (iconColor) pair_.icon = *iconColor;
  set_size_request(kTile, kTile);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

void SettingsPastelIcon::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  extendClip(*this, allocation, kShadowExtent);
}

bool SettingsPastelIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Gdk::RGBA white("#FFFFFF"), tint = rgba(pair_.tint), icon = rgba(pair_.icon);
  paintSoftShadow(cr, 0, 0, kTile, kTile, 15, withAlpha(icon, 0.18), 6, 14);
  auto gradient = Cairo::LinearGradient::create(0, 0, kTile, kTile);
  const auto from = mix(white, tint, 0.58), to = mix(tint, icon, 0.22);
  gradient->add_color_stop_rgb(0, from.get_red(), from.get_green(), from.get_blue());
  gradient->add_color_stop_rgb(1, to.get_red(), to.get_green(), to.get_blue());
  roundedRectPath(cr, 0.5, 0.5, kTile - 1, kTile - 1, 15);
  cr->set_source(gradient);
  cr->fill_preserve();
  setSource(cr, withAlpha(icon, 0.22));
  cr->set_line_width(1);
  cr->stroke();
  paintIcon(cr, iconName_, 23, kTile / 2.0, kTile / 2.0, icon);
  return true;
}

SettingsPastelIcon* settingsPastelIcon(const std::string& iconName, const std::string& key,
                                       std::optional<unsigned> iconColor) {
  return Gtk::make_managed<SettingsPastelIcon>(iconName, key, iconColor);
}

}  // namespace vantrel
