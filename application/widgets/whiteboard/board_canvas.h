#pragma once
// The board in its card: the lilac letterbox, the frame with the board's content, its border
// and (when the window is larger than the reference screen) the size caption. Pointer input that
// starts in the frame is reported with frame-relative positions, also once it leaves the frame.
#include <gtkmm/drawingarea.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application/core/whiteboard/board_layout.h"
#include "application/widgets/whiteboard/board_painter.h"
#include "platform/async/guarded.h"

namespace vantrel {

class ApiClient;

class BoardCanvas : public Gtk::DrawingArea {
 public:
  struct Inputs {
    std::vector<BoardStroke> strokes;
    std::vector<std::pair<std::string, LiveBoardStroke>> liveStrokes;
    std::vector<BoardImageLayer> images;
    BoardViewport referenceViewport;
    bool largerThanReference = false;
  };
  using PointerHandler = std::function<void(double x, double y)>;

  BoardCanvas();
  ~BoardCanvas() override;

  void setInputs(Inputs inputs);
  // The user's own stroke in progress and how it is drawn (width already doubled for the eraser).
  void setInProgress(const std::vector<BoardPoint>* points, BoardColor color, double width, BoardTool tool);
  void setApi(std::shared_ptr<ApiClient> api) { api_ = std::move(api); }
  PointerHandler onDown, onMove, onUp;

  // The frame as laid out in the last allocation (zero before the first one).
  const BoardLayout& layout() const { return layout_; }
  BoardPaintInput paintInput() const;
  // The picture of a layer as the tile shows it now; starts its load on first ask.
  BoardLayerPicture pictureOf(const BoardImageLayer& layer);
  // Layers whose picture is still loading.
  int picturesLoading() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  void relayout();
  platform::Task<void> loadPicture(std::string url);

  Inputs in_;
  BoardLayout layout_;
  const std::vector<BoardPoint>* inProgress_ = nullptr;
  BoardColor color_ = 0xFFE53935;
  double width_ = 4;
  BoardTool tool_ = BoardTool::pen;
  std::shared_ptr<ApiClient> api_;
  std::map<std::string, BoardLayerPicture> pictures_;  // by resolved URL
  BoardStrokeCache ink_;
  bool pressed_ = false;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
