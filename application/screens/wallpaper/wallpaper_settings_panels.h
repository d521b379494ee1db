#pragma once
// The panels at the top of a conversation's wallpaper store that edit its wallpaper in place: the
// current-wallpaper card for one photo, the selected-wallpapers panel for a rotation (its photos,
// interval, shuffle, dim colour and dimmer). Each change is one write; while it runs the panel's
// controls are off, a failure says so and keeps the chosen look until new inputs arrive.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/wallpaper_catalog.h"
#include "application/screens/wallpaper/wallpaper_dim_controls.h"
#include "platform/async/guarded.h"
#include "platform/state/provider_container.h"

namespace vantrel {

using OpenWallpaperImage = std::function<void(const ChatBackgroundImage&)>;

// What both panels share: the dim colour and dimmer, and the one-write-at-a-time save.
class WallpaperLookPanelBase : public Gtk::Box {
 public:
  bool saving() const { return saving_; }
  WallpaperDimmerSlider& slider() { return *slider_; }
  WallpaperDimTintControl& tints() { return *tints_; }
  std::string percentText() const { return percent_.get_text(); }

 protected:
  WallpaperLookPanelBase(platform::state::ProviderContainer& container, std::string conversationId, bool hungarian);
  // Resets the shown look to the inputs when they changed and no save runs.
  void syncLook(double opacity, WallpaperDimTint tint, bool force);
  void save(std::function<platform::Task<void>()> write);
  virtual void showLook() = 0;
  virtual void setControlsEnabled(bool on) = 0;
  std::string t(const char* en, const char* hu) const { return hungarian_ ? hu : en; }
  Gtk::Label* heading(const std::string& text);
  Gtk::Label* hint(const std::string& text);

  platform::state::ProviderContainer& container_;
  std::string conversationId_;
  bool hungarian_;
  double opacity_ = 0.3;
  WallpaperDimTint tint_ = WallpaperDimTint::white;
  std::optional<double> inputOpacity_;
  std::optional<WallpaperDimTint> inputTint_;
  bool saving_ = false;
  std::unique_ptr<WallpaperDimmerSlider> slider_;
  std::unique_ptr<WallpaperDimTintControl> tints_;
  Gtk::Label percent_;
  platform::TaskScope tasks_;
};

class CurrentWallpaperCard : public WallpaperLookPanelBase {
 public:
  CurrentWallpaperCard(platform::state::ProviderContainer& container, std::string conversationId, bool hungarian,
                       OpenWallpaperImage open);
  void setInputs(const ChatBackgroundImage& image, double opacity, WallpaperDimTint tint);
  const std::string& imageId() const { return image_.id; }
  Gtk::Button& previewButton() { return previewButton_; }
  DimmedWallpaperPreview& preview() { return preview_; }

 private:
  void showLook() override;
  void setControlsEnabled(bool on) override;
  OpenWallpaperImage open_;
  ChatBackgroundImage image_;
  Gtk::Button previewButton_;
  DimmedWallpaperPreview preview_{72, 120, 12};
};

class SelectedWallpapersPanel : public WallpaperLookPanelBase {
 public:
  static constexpr std::int64_t kRotateChoices[4] = {30, 60, 300, 900};
  SelectedWallpapersPanel(platform::state::ProviderContainer& container, std::string conversationId, bool hungarian,
                          OpenWallpaperImage open);
  void setInputs(const ChatBackgroundCatalog& catalog, const std::vector<std::string>& ids,
                 const std::optional<std::string>& activeId, std::int64_t rotateSeconds, bool shuffle, double opacity,
                 WallpaperDimTint tint);
  const std::vector<std::string>& thumbIds() const { return ids_; }
  Gtk::Button* thumbButton(const std::string& id);
  Gtk::Button* removeButton(const std::string& id);
  DimmedWallpaperPreview* thumbPreview(const std::string& id);
  Gtk::Button& rotateChip(int index) { return rotate_[index]; }
  bool rotateChipSelected(int index) const;
  Gtk::Switch& shuffleSwitch() { return shuffle_; }
  std::string countText() const { return count_.get_text(); }

 private:
  struct Thumb {
    Gtk::Button* button;
    Gtk::Button* remove;
    DimmedWallpaperPreview* preview;
  };
  void rebuildStrip(const ChatBackgroundCatalog& catalog, const std::optional<std::string>& activeId);
  void showLook() override;
  void setControlsEnabled(bool on) override;
  OpenWallpaperImage open_;
  std::vector<std::string> ids_;
  std::optional<std::string> activeId_;
  ChatBackgroundCatalog catalog_;
  std::int64_t rotateSeconds_ = 60;
  bool syncing_ = false;
  Gtk::ScrolledWindow stripScroller_;
  Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::map<std::string, Thumb> thumbs_;
  Gtk::Label count_;
  Gtk::Button rotate_[4];
  Gtk::Switch shuffle_;
};

}  // namespace vantrel
