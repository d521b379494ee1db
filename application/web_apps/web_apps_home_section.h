#pragma once
// The home's block of web-app tiles: rows of 3 to 5 by the catalog, sized by the offered width
// (core/web_apps/web_apps_home_layout.h); hidden on this device by the home switch or when the
// catalog is empty. A tile opens the app's viewer.
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/fixed.h>

#include "application/models/web_apps/web_app_records.h"
#include "platform/state/state.h"

namespace vantrel {

class WebAppsHomeSection : public Gtk::Box {
 public:
  explicit WebAppsHomeSection(platform::state::ProviderContainer& container);
  // Its style sheet, for a page to install with its others before building them
  // (installStyleSheetsOnce).
  static const char* styleSheet();
  std::vector<std::string> tileNames() const;
  double tileSize() const { return tileSize_; }
  // Each tile's left edge and top, in the tile area.
  std::vector<std::pair<int, int>> tilePositions() const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void update();
  void relayout(int width);
  platform::state::WatchScope scope_;
  Gtk::Fixed area_;
  std::vector<Gtk::Button*> tiles_;
  WebAppsCatalog catalog_;
  bool shown_ = false;
  int laidOutWidth_ = -1;
  double tileSize_ = 0;
  bool relayoutQueued_ = false;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
