#pragma once
// The media editors' shared controls, white on dark: the 44 px round icon button, the send button
// (tap and long press), the save-and-send pill with its tray icon (each disabled while it has no
// callback) and the bottom panel (black at 78 % with a faint line along its top).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <cairomm/context.h>

#include <functional>
#include <string>

#include "application/widgets/capture_editors/media_image_layout.h"

typedef struct _GdkPixbuf GdkPixbuf;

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

// A 42 px blue circle with a white upward arrow. A long press calls its own callback and the
// tap that ends it does nothing more; with neither callback the button is disabled.
class TalvoSendButton : public Gtk::Button {
 public:
  TalvoSendButton(std::function<void()> onTap, std::function<void()> onLongPress);
  void setCallbacks(std::function<void()> onTap, std::function<void()> onLongPress);
  bool hasTap() const { return static_cast<bool>(onTap_); }
  bool hasLongPress() const { return static_cast<bool>(onLongPress_); }
  // What the long-press gesture does once it fires.
  void longPress();

 private:
  Gtk::Image arrow_;
  std::function<void()> onTap_, onLongPress_;
  Glib::RefPtr<Gtk::GestureLongPress> hold_;
  bool holdFired_ = false;
};

// A 22 px tray with a downward arrow, in white; the drawing never changes.
class TalvoSaveIcon : public Gtk::DrawingArea {
 public:
  static constexpr int kSize = 22;
  TalvoSaveIcon();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

// The tray, its shaft and its head over a w x h square, one white stroke of 0.078 w, round caps
// and joins.
void paintTalvoSaveIcon(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h);

// A 96.6 x 42 px green-teal pill: the save icon, "+" and an upward arrow.
class TalvoSaveAndSendButton : public Gtk::Button {
 public:
  explicit TalvoSaveAndSendButton(std::function<void()> onTap);
  void setOnTap(std::function<void()> onTap);

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  TalvoSaveIcon icon_;
  Gtk::Label plus_;
  Gtk::Image arrow_;
  std::function<void()> onTap_;
};

class TalvoMediaEditorPanel : public Gtk::Box {
 public:
  // `content` is managed.
  explicit TalvoMediaEditorPanel(Gtk::Widget& content);
};

// The editors' dark page look (black background, white text).
void installMediaEditorStyles();

// The editors' picture, scaled to fill `rect` (its fitted place in the editor's area).
void paintEditorPicture(const Cairo::RefPtr<Cairo::Context>& cr, GdkPixbuf* picture, const MediaRect& rect);

}  // namespace vantrel
