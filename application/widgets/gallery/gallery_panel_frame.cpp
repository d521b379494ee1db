/*
 * Helpers for a gallery panel that keeps no state of its own here: the caller passes in its
 * widget, its connection and its bar's controls. followWindowShare() sizes the panel at once and
 * again on each configure event of the window, while the other two paint the background and bring
 * the selection bar in line with the values given.
 */
#include "application/widgets/gallery/gallery_panel_frame.h"

#include <gtkmm/window.h>

#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/chat_wallpaper_chrome.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

namespace {

constexpr unsigned kPanelGrey = 0xFFF2F2F7;

}  // namespace

void followWindowShare(Gtk::Widget& panel, double share, sigc::connection& resized) {
  auto* top = dynamic_cast<Gtk::Window*>(panel.get_toplevel());
  if (!top) return;
  auto apply = [&panel, top, share] {
    int w = 0, h = 0;
    top->get_size(w, h);
    const int want = static_cast<int>(h * share);
    int cw = 0, ch = 0;
    panel.get_size_request(cw, ch);
    // Setting the size only when it differs spares a new layout on configure events that leave the
    // height alone, such as a move. Half of a 701 px window is cut to 350.
    if (ch != want) panel.set_size_request(-1, want);
  };
  apply();
  if (!resized.connected())
    resized = top->signal_configure_event().connect(
        [apply](GdkEventConfigure*) {
          apply();
          return false;
        },
        false);
}

void paintGalleryPanelBackground(Gtk::Widget& panel, const Cairo::RefPtr<Cairo::Context>& cr, bool fillsScreen) {
  Gdk::RGBA fill = fillsScreen ? Gdk::RGBA(AppTheme::applied().colours().surface) : rgba(kPanelGrey);
  if (!fillsScreen)
    if (auto* frame = ChatWallpaperChrome::nearest(panel); frame && frame->photoShowing()) fill.set_alpha(0);
  // Only its own area: the context of a windowless widget reaches beyond it.
  setSource(cr, fill);
  cr->rectangle(0, 0, panel.get_allocated_width(), panel.get_allocated_height());
  cr->fill();
}

void showGallerySelection(const GallerySelectionBar& bar, std::size_t selected, std::size_t max, bool sending,
                          const std::string& sendLabel) {
  bar.count.set_text(std::to_string(selected) + " selected (max " + std::to_string(max) + ")");
  bar.cancel.set_sensitive(!sending);
  bar.send.set_sensitive(selected > 0 && !sending);
  if (sending) {
    // Swapped in once; repeated calls while sending leave the spinner where it is.
    if (bar.send.get_child() != &bar.sendSpinner) {
      bar.send.remove();
      bar.send.add(bar.sendSpinner);
    }
    bar.sendSpinner.show();
    bar.sendSpinner.start();
  } else if (bar.send.get_child() == &bar.sendSpinner || !bar.send.get_child()) {
    // Reached when the spinner is in the button or the button has no child yet. A label already in
    // place is left alone.
    bar.sendSpinner.stop();
    bar.send.remove();
    bar.send.set_label(sendLabel);
  }
}

}  // namespace vantrel
