#pragma once
// The media editors' shared controls, white on dark: the 44 px round icon button (disabled while
// it has no callback) and the bottom panel (black at 78 % with a faint line along its top).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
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
