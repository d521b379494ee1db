#pragma once
// A media tile that opens the gallery: it shows its child, clipped to its corner radii, and a tap
// opens `MediaGalleryScreen` on the items at the index (limited to the list) with the tile's
// fade; with an empty list it is the child alone. The pick made in the gallery goes to `onPick`.
#include <gtkmm/eventbox.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/screen/pending_shared_media_actions.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "platform/async/guarded.h"

namespace vantrel {

class ChatMediaOpenContainer : public Gtk::EventBox {
 public:
  // Top-left, top-right, bottom-right, bottom-left.
  using Radii = std::array<double, 4>;
  ChatMediaOpenContainer(Gtk::Widget& child, std::vector<GalleryMediaItem> items, std::size_t index,
                         std::optional<std::string> conversationId, Radii radii = {0, 0, 0, 0});
  void setOnPick(std::function<void(const SharedMediaPopResult&)> onPick) { onPick_ = std::move(onPick); }
  // What a tap does (false: the list is empty and the tile does not open).
  bool open();
  bool opens() const { return !items_.empty(); }
  std::size_t index() const { return index_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  std::vector<GalleryMediaItem> items_;
  std::size_t index_;
  std::optional<std::string> conversationId_;
  Radii radii_;
  std::function<void(const SharedMediaPopResult&)> onPick_;
  platform::Lifetime life_;
};

}  // namespace vantrel
