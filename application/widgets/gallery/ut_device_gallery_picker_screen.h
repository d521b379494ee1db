#pragma once
// A full-screen page over the phone gallery: an app bar with the caller's title and the gallery
// panel whose send button carries the caller's label. A tap picks that one item at once; "Select
// more" picks up to 20 in pick order. The page ends with the picked items, or nothing (back).
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/gallery/ut_gallery_item.h"
#include "platform/async/guarded.h"

namespace vantrel {

class UtGalleryPickerPanel;

class UtDeviceGalleryPickerScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "UtDeviceGalleryPickerScreen";
  using Done = std::function<void(std::optional<std::vector<UtGalleryItem>>)>;

  UtDeviceGalleryPickerScreen(std::string title, std::string actionLabel, Done onDone);

  void setOnDone(Done onDone) { onDone_ = std::move(onDone); }
  UtGalleryPickerPanel& panel() { return *panel_; }
  const Gtk::Label& title() const { return title_; }
  void goBack();

 private:
  void finish(std::optional<std::vector<UtGalleryItem>> items);

  Done onDone_;
  bool done_ = false;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label title_;
  UtGalleryPickerPanel* panel_ = nullptr;
  platform::Lifetime life_;
};

}  // namespace vantrel
