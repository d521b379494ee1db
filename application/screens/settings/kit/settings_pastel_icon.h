#pragma once
// The 46 x 46 pastel icon tile that leads settings rows. Its colour pair (of five) comes from a
// stable hash of a key text, so the same key always gets the same colours.
#include <gdkmm/rgba.h>
#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>

namespace vantrel {

struct SettingsPastelPair {
  unsigned tint;
  unsigned icon;
};
// The pair index: a stable hash of the key, non-negative, modulo 5.
int settingsPastelIndex(const std::string& key);
SettingsPastelPair settingsPastelPair(const std::string& key);

class SettingsPastelIcon : public Gtk::DrawingArea {
 public:
  SettingsPastelIcon(std::string iconName, const std::string& key, std::optional<unsigned> iconColor = std::nullopt);
  const SettingsPastelPair& colours() const { return pair_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  std::string iconName_;
  SettingsPastelPair pair_;
};

// Managed.
SettingsPastelIcon* settingsPastelIcon(const std::string& iconName, const std::string& key,
                                       std::optional<unsigned> iconColor = std::nullopt);

}  // namespace vantrel
