#pragma once
// A PDF's pages one under another, each fitted into a slot the size of the view and zoomed from
// there up to 3x (Ctrl + wheel, a pinch). Scrolling comes to rest on whole pages: a wheel notch
// turns one page, any other scroll settles on the nearest page once it stops (inside a zoomed
// page the view stays where it is put). Pages are rasterised at twice their nominal size on a
// worker, one at a time and only near the viewport, and at most a few are kept, so a long
// document costs the memory of a screenful. The current page is the one under the middle.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/scrolledwindow.h>

#include <cairomm/surface.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/media_viewer/paging_rules.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

struct PdfPageSize {
  double width = 0, height = 0;  // points
};

// The pages' sizes, none when the file is no PDF (for a worker).
std::optional<std::vector<PdfPageSize>> pdfPageSizes(const std::string& path);
// Page `index` at `width` pixels on white (for a worker; one document at a time).
Cairo::RefPtr<Cairo::ImageSurface> renderPdfPageSurface(const std::string& path, int index, int width);

class PdfPagesView : public Gtk::ScrolledWindow {
 public:
  static constexpr double kMaxZoom = 3;
  static constexpr double kRenderScale = 2;  // twice the nominal size
  static constexpr std::size_t kKeptPages = 8;

  PdfPagesView();
  ~PdfPagesView() override;
  void setDocument(std::string path, std::vector<PdfPageSize> pages);
  void setOnPageChanged(std::function<void(int)> fn) { onPageChanged_ = std::move(fn); }

  int pageCount() const { return static_cast<int>(pages_.size()); }
  // From 1.
  int currentPage() const { return current_; }
  double zoom() const { return zoom_; }
  // Limited to 1..3, keeping the middle of the view in place.
  void setZoom(double zoom);
  // Scrolls so the page's slot fills the view.
  void showPage(int page);
  // The scroll rests on a whole page (or inside a zoomed one): no settling is pending or running.
  bool resting() const { return !settleTimer_.isActive() && !snapTick_; }
  PagedStrip strip() const;
  // Pages rendered so far, and those held now.
  int rendered() const { return rendered_; }
  std::size_t held() const { return cache_.size(); }
  // Nothing waits to be rendered.
  bool settled() const { return queue_.empty() && !rendering_ && !layoutTick_; }

 protected:
  bool on_scroll_event(GdkEventScroll* event) override;

 private:
  struct Page;
  void layoutPages();
  void updateCurrent();
  void wantRender(int index);
  platform::Task<void> renderQueue();
  bool drawPage(int index, const Cairo::RefPtr<Cairo::Context>& cr);
  void scheduleSettle();
  void animateTo(double offset);
  bool onSnapTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void stopSnap();

  std::string path_;
  std::vector<PdfPageSize> pages_;
  std::vector<Gtk::DrawingArea*> views_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  // Rendered pages, most recent last.
  std::deque<std::pair<int, Cairo::RefPtr<Cairo::ImageSurface>>> cache_;
  std::deque<int> queue_;
  bool rendering_ = false;
  int rendered_ = 0;
  int current_ = 0;
  double zoom_ = 1, pinchBase_ = 1;
  int lastWidth_ = 0, lastHeight_ = 0;
  guint layoutTick_ = 0;
  // Settling on a page: the pause that ends a scroll, then the glide to the stop.
  platform::Timer settleTimer_;
  guint snapTick_ = 0;
  gint64 snapStart_ = 0;
  double snapFrom_ = 0, snapTo_ = 0;
  bool snapping_ = false;
  std::optional<std::pair<double, double>> keepMiddle_;
  std::function<void(int)> onPageChanged_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  platform::Lifetime life_;
};

}  // namespace vantrel
