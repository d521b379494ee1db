#pragma once
// The sheet in which the user picks how a bubble arrives: one card per effect, each with a
// small tile that keeps playing the effect, staggered so the three do not move in step.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/widget.h>
#include <gtkmm/label.h>

#include <array>
#include <cstdint>
#include <optional>

#include "application/core/chat/bubbles/bubble_effect.h"
#include "platform/async/task.h"

namespace vantrel {

// Progress of a card's looping preview `elapsedMs` after the card appeared: it waits its
// effect's stagger, plays once, rests 700 ms at the end, and so on (0 before the first play).
double bubbleEffectPreviewValue(BubbleEffect effect, std::int64_t elapsedMs);

// The 64 x 52 accent tile with the effect's icon, moved by the effect's motion about its centre.
// It has no window of its own, so the motion may carry it beyond its allocation.
class BubbleEffectPreviewTile : public Gtk::Widget {
 public:
  explicit BubbleEffectPreviewTile(BubbleEffect effect);
  double value() const { return value_; }
  // The loop's frames so far (tests wait for the preview to move).
  int frames() const { return frames_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

  BubbleEffect effect_;
  double value_ = 0;
  int frames_ = 0;
  gint64 startUs_ = 0;
  guint tick_ = 0;
};

class BubbleEffectPickerPanel : public Gtk::Box {
 public:
  BubbleEffectPickerPanel();
  ~BubbleEffectPickerPanel() override;

  // The open sheet's panel (tests act on it as a user would).
  static BubbleEffectPickerPanel* shown();
  Gtk::Button& card(BubbleEffect e) { return *cards_[static_cast<int>(e)]; }
  BubbleEffectPreviewTile& tile(BubbleEffect e) { return *tiles_[static_cast<int>(e)]; }

 private:
  Gtk::Label title_, hint_;
  std::array<Gtk::Button*, 3> cards_{};
  std::array<BubbleEffectPreviewTile*, 3> tiles_{};
};

// The chosen effect, or nothing when the sheet was dismissed.
platform::Task<std::optional<BubbleEffect>> showBubbleEffectPicker(Gtk::Widget* context);

}  // namespace vantrel
