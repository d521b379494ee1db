#pragma once
// The composer's small recent-gallery panel: the nine newest pictures and videos in a fixed three
// by three grid. A tap sends the item at once in the background; "Select multiple" sends up to
// nine in pick order; "Draw on it" opens a picture in the media preview; "More photos" and
// "Browse files" lead to the composer's full gallery and to its file browsing. A sent item keeps
// its check while it stays among the nine. The same flyout stands above the input row or in the
// keyboard's place. Its texts are English only.
#include <gtkmm/aspectframe.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/core/gallery/ut_gallery_feed.h"
#include "application/core/gallery/ut_recent_gallery_picks.h"
#include "platform/async/guarded.h"

namespace vantrel {

class UtGalleryThumbTile;

struct UtRecentGalleryFlyoutConfig {
  UtFlyoutSendFn sendInBackground;
  std::function<platform::Task<bool>(UtGalleryItem item, bool closePanels)> preview;
  std::function<void()> morePhotos;
  std::function<void()> browseFiles;
};

class UtComposerRecentGalleryFlyout : public Gtk::Box {
 public:
  static constexpr int kSpacing = 4;
  static constexpr unsigned kEmptyCellGrey = 0xFFE5E5EA;
  enum class Mode { normal, selecting, drawing };

  explicit UtComposerRecentGalleryFlyout(UtRecentGalleryFlyoutConfig config);
  ~UtComposerRecentGalleryFlyout() override;

  // In the keyboard's place the flyout is as high as that room, its square grid inside it.
  void setMaxHeight(int height);

  void selectMultiple();
  void drawOnIt();
  void cancel();
  void tapItem(const UtGalleryItem& item);
  void sendSelected();

  Mode mode() const { return mode_; }
  bool loading() const { return feed_.loading(); }
  bool sending() const { return sending_; }
  const std::vector<UtGalleryItem>& items() const { return feed_.items(); }
  const std::vector<std::string>& selectedPaths() const { return selected_; }
  const std::vector<UtGalleryThumbTile*>& tiles() const { return tiles_; }
  UtGalleryThumbTile* tileFor(const std::string& path) const;
  // "loading", "empty" or "grid".
  std::string bodyState() const { return body_.get_visible_child_name(); }
  Gtk::Button& morePhotosButton() { return more_; }
  Gtk::Button& selectMultipleButton() { return selectMultiple_; }
  Gtk::Button& drawButton() { return draw_; }
  Gtk::Button& browseButton() { return browse_; }
  Gtk::Button& cancelButton() { return cancel_; }
  Gtk::Button& sendButton() { return send_; }
  const Gtk::Label& countLabel() const { return count_; }
  const Gtk::Label& hintLabel() const { return hint_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  void shown(const std::vector<UtGalleryItem>& items);
  void rebuildGrid();
  void refresh();
  platform::Task<void> runSelected(std::vector<UtGalleryItem> items);
  platform::Task<void> runPreview(UtGalleryItem item);

  UtRecentGalleryFlyoutConfig config_;
  UtGalleryFeed feed_;
  UtFlyoutPicks picks_;
  Mode mode_ = Mode::normal;
  bool sending_ = false;
  std::vector<std::string> selected_;

  Gtk::Stack actions_;
  Gtk::Box normalRow_{Gtk::ORIENTATION_HORIZONTAL, 2};
  Gtk::Button more_, selectMultiple_, draw_, browse_;
  Gtk::Box selectRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button cancel_, send_;
  Gtk::Label count_;
  Gtk::Spinner sendSpinner_;
  Gtk::Box drawRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button drawCancel_;
  Gtk::Label hint_;
  Gtk::AspectFrame square_;
  Gtk::Stack body_;
  Gtk::Spinner loadingSpinner_;
  Gtk::Label empty_;
  Gtk::Grid grid_;
  std::vector<UtGalleryThumbTile*> tiles_;
  std::vector<Gtk::Widget*> fillers_;
  int maxHeight_ = -1;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
