#pragma once
// The whole phone gallery as a grid of three square tiles per row, newest first, with the media
// filter, single-tap opening and a selection of up to 20 items sent in pick order. The composer
// shows it as its gallery panel (52 % of the window's height); the picker page shows it full
// screen. Its texts are English only.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/gallery/ut_gallery_feed.h"
#include "application/core/gallery/ut_gallery_item.h"
#include "application/widgets/gallery/ut_gallery_filter_bar.h"
#include "platform/async/guarded.h"

namespace vantrel {

class UtGalleryThumbTile;

struct UtGalleryPickerPanelConfig {
  std::function<platform::Task<void>(UtGalleryItem)> open;
  std::function<platform::Task<void>(std::vector<UtGalleryItem>)> send;
  bool fullScreen = false;
  std::string sendLabel = "Send";
  std::function<void()> browse;  // "Browse" shows only when given
};

class UtGalleryPickerPanel : public Gtk::Box {
 public:
  static constexpr std::size_t kMaxSelection = 20;
  static constexpr double kScreenShare = 0.52;
  static constexpr int kRowsPerBatch = 20;  // tiles are made as the grid scrolls near its end

  explicit UtGalleryPickerPanel(UtGalleryPickerPanelConfig config);
  ~UtGalleryPickerPanel() override;

  void setFilter(UtGalleryMediaFilter filter);
  void selectMore();
  void cancelSelection();
  void tapItem(const UtGalleryItem& item);
  void send();

  bool loading() const { return feed_.loading(); }
  bool selecting() const { return selecting_; }
  bool sending() const { return sending_; }
  const std::vector<std::string>& selectedPaths() const { return selected_; }
  const std::optional<std::string>& openingPath() const { return opening_; }
  // The items under the current filter, and the tiles made for them so far.
  const std::vector<UtGalleryItem>& visibleItems() const { return visible_; }
  const std::vector<UtGalleryThumbTile*>& tiles() const { return tiles_; }
  UtGalleryThumbTile* tileFor(const std::string& path) const;
  // "loading", "empty" or "grid".
  std::string bodyState() const { return body_.get_visible_child_name(); }
  const Gtk::Label& emptyLabel() const { return empty_; }
  const Gtk::Label& countLabel() const { return count_; }
  UtGalleryFilterBar& filterBar() { return filterBar_; }
  Gtk::Button& cancelButton() { return cancel_; }
  Gtk::Button& sendButton() { return send_; }
  Gtk::Widget& selectionBar() { return selectionBar_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;

 private:
  void shown(const std::vector<UtGalleryItem>& items);
  void refreshVisible();
  void ensureTiles(std::size_t count);
  void refreshLooks();
  void refreshBars();
  void toggle(const std::string& path);
  platform::Task<void> runOpen(UtGalleryItem item);
  platform::Task<void> runSend(std::vector<UtGalleryItem> items);

  UtGalleryPickerPanelConfig config_;
  UtGalleryFeed feed_;
  std::vector<UtGalleryItem> visible_;
  bool selecting_ = false;
  bool sending_ = false;
  std::vector<std::string> selected_;
  std::optional<std::string> opening_;
  UtGalleryMediaFilter filter_ = UtGalleryMediaFilter::all;

  Gtk::Box selectionBar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button cancel_, send_;
  Gtk::Label count_;
  Gtk::Spinner sendSpinner_;
  UtGalleryFilterBar filterBar_;
  Gtk::Stack body_;
  Gtk::Spinner loadingSpinner_;
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Grid grid_;
  std::vector<UtGalleryThumbTile*> tiles_;
  // Keep three columns while the first row is not full.
  std::vector<Gtk::Widget*> spacers_;
  void followWindowHeight();
  sigc::connection windowResized_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
