#pragma once
// The attach panel: its action tiles (three in the expanded layout, six in the compact one)
// and, behind "Media Bank", the media bank strip.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <vector>

namespace vantrel {

struct ComposerAttachActions {
  std::function<void()> photos, file, location, liveLocation, contact;
  // Makes the media bank strip (a managed widget) each time it is shown; none: no strip.
  std::function<Gtk::Widget*()> mediaBankStrip;
  // The phone gallery's recent strip, shown in the compact layout while the media bank is not.
  std::function<Gtk::Widget*()> galleryStrip;
};

class ComposerAttachPanel : public Gtk::Box {
 public:
  ComposerAttachPanel(bool compact, ComposerAttachActions actions);
  // Rebuilt on each opening: the media-bank flag starts false.
  void reset();
  std::vector<std::string> actionLabels() const;
  Gtk::Button* action(const std::string& label);
  bool mediaBankShown() const { return mediaBank_; }
  // The shown strip, or null.
  Gtk::Widget* strip() { return stripChild_; }
  bool compact() const { return compact_; }

 private:
  void rebuild();
  bool compact_;
  ComposerAttachActions actions_;
  bool mediaBank_ = false;
  Gtk::Widget* stripChild_ = nullptr;
  Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::vector<std::pair<std::string, Gtk::Button*>> tiles_;
};

}  // namespace vantrel
