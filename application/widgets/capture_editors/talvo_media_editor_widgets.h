#pragma once
// The media editors' shared controls, white on dark: the 44 px round icon button (disabled while
// it has no callback) and the bottom panel (black at 78 % with a faint line along its top).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include <functional>
#include <string>

namespace vantrel {

class TalvoRoundMediaButton : public Gtk::Button {
 public:
  // `filled`: white at 22 % instead of dark grey (the primary look).
  TalvoRoundMediaButton(const std::string& iconName, std::function<void()> onTap, bool filled = false);
  void setOnTap(std::function<void()> onTap);

 private:
  Gtk::Image icon_;
  std::function<void()> onTap_;
};

class TalvoMediaEditorPanel : public Gtk::Box {
 public:
  // `content` is managed.
  explicit TalvoMediaEditorPanel(Gtk::Widget& content);
};

// The editors' dark page look (black background, white text).
void installMediaEditorStyles();

}  // namespace vantrel
