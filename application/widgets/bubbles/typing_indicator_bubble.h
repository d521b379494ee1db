#pragma once
// The incoming-side bubble shown while the other side types: the looping typing animation in a
// bubble exactly as tall as the one-line slot a new message grows from. With an outline the box
// grows by the outline on every edge, inside the row's slot.
#include <gtkmm/drawingarea.h>

#include <memory>
#include <string>

#include "application/core/chat/bubbles/bubble_outline_settings.h"

struct Lottie_Animation_S;

namespace vantrel {

// The looping animation, rendered with rlottie into a cairo surface.
class TypingIndicatorLottie {
 public:
  explicit TypingIndicatorLottie(const std::string& path);
  ~TypingIndicatorLottie();
  bool loaded() const { return anim_ != nullptr; }
  // Paints the frame for `seconds` into the box (contain fit).
  void paint(cairo_t* cr, double x, double y, double w, double h, double seconds);
  double durationSeconds() const;

 private:
  Lottie_Animation_S* anim_ = nullptr;
  std::size_t frames_ = 0;
  double fps_ = 30;
  int width_ = 0, height_ = 0;
};

class TypingIndicatorBubble : public Gtk::DrawingArea {
 public:
  TypingIndicatorBubble();
  ~TypingIndicatorBubble() override;
  void setJoinsAbove(bool joins);
  void setFontSize(double size);
  void setOutline(const BubbleOutlineSettings& outline);
  double rowHeight() const;
  // The bubble's box inside the row.
  struct Box {
    double x, y, w, h;
  };
  Box bubbleBox() const;
  // Draws one still frame at `seconds` (tests and the gallery).
  void drawAt(cairo_t* cr, double seconds);

 protected:
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  bool joinsAbove_ = false;
  double fontSize_ = 15;
  BubbleOutlineSettings outline_;
  std::unique_ptr<TypingIndicatorLottie> lottie_;
  guint tick_ = 0;
  gint64 start_ = 0;
  double seconds_ = 0;
};

}  // namespace vantrel
