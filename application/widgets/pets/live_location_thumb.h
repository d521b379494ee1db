#pragma once
// The live-location banner's small round map: 41 x 41 street tiles of zoom 14 around the share's
// position (no pin) in a white ring and an outer ring from red to violet; the background colour
// alone when the position is not a finite point. A new position draws a new picture.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/drawingarea.h>
#include <sigc++/connection.h>

#include "application/core/pets/location_map.h"
#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

class BubbleImageStore;

class LiveLocationThumb : public Gtk::DrawingArea {
 public:
  static constexpr int kSize = 46;
  static constexpr int kMapSize = 41;
  explicit LiveLocationThumb(std::shared_ptr<BubbleImageStore> images);
  ~LiveLocationThumb() override;

  void setPosition(double lat, double lng);
  // "pin_<lat>_<lng>" with 5 decimals; empty for the placeholder.
  const std::string& key() const { return key_; }
  const std::vector<BubbleImageRequest>& tileRequests() const { return requests_; }
  // Every tile of the picture has arrived.
  bool tilesLoaded() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::shared_ptr<BubbleImageStore> images_;
  std::string key_;
  std::vector<StaticMapTile> tiles_;
  std::vector<BubbleImageRequest> requests_;
  sigc::connection changed_;
};

}  // namespace vantrel
