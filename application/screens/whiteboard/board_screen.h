#pragma once
// The household whiteboard: a header, the framed canvas and the toolbar. Pointer input becomes
// strokes in frame fractions, sent live while drawn (at most every 50 ms) and committed at pen-up;
// the board itself only ever shows what the server broadcast. The screen joins the board while
// it is open (again when the app returns to the foreground) and leaves when it closes.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/whiteboard/whiteboard_controller.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class BoardCanvas;
class BoardToolbar;

class BoardScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "BoardScreen";
  static constexpr std::chrono::milliseconds kLiveSendGap{50};

  // `onClose` given: shown in the desktop home's main panel, whose back arrow closes the panel.
  explicit BoardScreen(std::function<void()> onClose = {});
  ~BoardScreen() override;

  BoardCanvas& canvas() { return *canvas_; }
  BoardToolbar& toolbar() { return *toolbar_; }
  Gtk::Label& errorText() { return errorText_; }
  Gtk::Button& retryButton() { return retry_; }
  bool showsLoader() const { return body_.get_visible_child_name() == "loading"; }
  bool errorRowShown() const { return errorRow_.get_visible(); }
  BoardTool tool() const { return tool_; }
  BoardColor color() const { return color_; }
  double width() const { return width_; }
  const std::vector<BoardPoint>& inProgress() const { return points_; }
  bool canUndo() const;

  // The pointer steps, frame-relative (what the canvas reports).
  void panStart(double x, double y);
  void panUpdate(double x, double y);
  void panEnd();

  platform::Task<void> exportPng();
  platform::Task<void> shareToChat();
  platform::Task<void> pickImage();

  // Tests answer the image picker here (the chosen path, or none for a cancel).
  using ImagePicker = std::function<platform::Task<std::optional<std::string>>(Gtk::Widget*)>;
  static void setImagePickerForTesting(ImagePicker picker);

 private:
  WhiteboardNotifier& board();
  void applyState(const BoardViewState& s);
  void pushCanvasInputs();
  void updateToolbar();
  void refreshBoard();
  void maybeEmitLive();
  std::optional<std::string> myId() const;
  double strokeWidth() const;
  platform::Task<void> confirmThen(std::string title, std::string message, bool destructive,
                                   std::function<platform::Task<nlohmann::json>(WhiteboardNotifier&)> command);

  platform::state::WatchScope scope_;
  std::function<void()> onClose_;
  BoardTool tool_ = BoardTool::pen;
  BoardColor color_ = 0xFFE53935;
  double width_ = 4;
  std::vector<BoardPoint> points_;
  std::optional<std::chrono::steady_clock::time_point> lastLiveSend_;
  BoardViewState shown_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Box errorRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label errorText_;
  Gtk::Button retry_;
  Gtk::Frame card_;
  Gtk::Stack body_;
  BoardCanvas* canvas_ = nullptr;
  BoardToolbar* toolbar_ = nullptr;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
