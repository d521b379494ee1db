#pragma once
// An emoji of a message: its animation plays once when first shown and then rests on its rest
// frame; a click plays it again from the start (only once the composition has loaded).
#include <gtkmm/drawingarea.h>

#include <memory>
#include <string>

#include "application/widgets/emoji/emoji_lottie.h"

namespace vantrel {

class OnceLottieEmoji : public Gtk::DrawingArea {
 public:
  OnceLottieEmoji(std::string assetPath, int size);
  ~OnceLottieEmoji() override;

  void play();
  bool loaded() const { return lottie_->loaded(); }
  bool playing() const { return tick_ != 0; }
  double progress() const { return progress_; }
  double restProgress() const { return rest_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void stopTicking();

  std::unique_ptr<EmojiLottie> lottie_;
  int size_;
  double rest_ = 1.0;
  double progress_ = 1.0;
  bool playedOnce_ = false;
  guint tick_ = 0;
  gint64 startUs_ = -1;
};

}  // namespace vantrel
