/*
 * Floats plain text over the lower part of a parent window in a popup window of its own. gBar owns
 * the single bar: show() closes the old one, builds and places the new one, and stores it once its
 * timer and its handler on the parent are set. The timeout, the parent's hide signal and callers
 * all end in hide(), which empties gBar.
 */
#include "application/widgets/shell/app_snack_bar.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <gtkmm/window.h>

#include "platform/async/timer.h"

namespace vantrel {

namespace {

constexpr int kEdgeGap = 30, kMaxWidth = 560;

// Members are destroyed in reverse order, so the label goes before the box that holds it, and the
// window goes last.
struct Bar {
  std::unique_ptr<Gtk::Window> window;
  Gtk::Box box;
  Gtk::Label label;
  platform::Timer lifetime;
  sigc::connection parentGone;
};
std::unique_ptr<Bar> gBar;

void place(Bar& bar, Gtk::Window& parent) {
  auto gdkParent = parent.get_window();
  // An unrealized parent has no GDK window, hence no screen origin to place the bar by.
  if (!gdkParent) return;
  int px = 0, py = 0;
  gdkParent->get_origin(px, py);
  Gtk::Requisition min, nat;
  bar.window->get_preferred_size(min, nat);
  const int pw = parent.get_width(), ph = parent.get_height();
  // Floating: the window's width less the gaps, up to a readable line length.
  const int w = std::max(nat.width, std::min(kMaxWidth, pw - 2 * kEdgeGap));
  // A parent 800 wide and 600 high at (100, 50) with a natural size of 200 x 40 gives w = 560 and
  // the position (220, 580).
  bar.window->resize(w, nat.height);
  bar.window->move(px + (pw - w) / 2, py + ph - kEdgeGap - nat.height);
}

}  // namespace

void AppSnackBar::show(Gtk::Window& parent, const std::string& text, int lifetimeMs) {
  hide();
  auto bar = std::make_unique<Bar>();
  bar->window = std::make_unique<Gtk::Window>(Gtk::WINDOW_POPUP);
  auto& w = *bar->window;
  w.set_name("AppSnackBar");
  w.set_transient_for(parent);
  w.set_type_hint(Gdk::WINDOW_TYPE_HINT_NOTIFICATION);
  w.get_style_context()->add_class("app-snack-bar");
  // The visual must be set before the window is realized, so before show().
  if (auto screen = w.get_screen(); screen && screen->is_composited())
    if (auto visual = screen->get_rgba_visual()) gtk_widget_set_visual(GTK_WIDGET(w.gobj()), visual->gobj());
  bar->label.set_text(text);
  bar->label.set_line_wrap(true);
  bar->label.set_xalign(0);
  bar->label.get_style_context()->add_class("app-snack-bar-text");
  bar->box.get_style_context()->add_class("app-snack-bar-body");
  bar->box.pack_start(bar->label, Gtk::PACK_EXPAND_WIDGET);
  w.add(bar->box);
  bar->box.show_all();
  place(*bar, parent);
  w.show();
  // The bar only tells: clicks go through it to the page below, whose bottom controls (a
  // "Forgot PIN?" under the pad) it covers while it shows.
  if (auto* region = cairo_region_create()) {
    gtk_widget_input_shape_combine_region(GTK_WIDGET(w.gobj()), region);
    cairo_region_destroy(region);
  }
  bar->lifetime = platform::Timer::once(std::chrono::milliseconds(lifetimeMs), [] { hide(); });
  // The bar goes with its window.
  bar->parentGone = parent.signal_hide().connect([] { hide(); });
  gBar = std::move(bar);
}

void AppSnackBar::hide() {
  if (!gBar) return;
  // Emptying gBar first makes a nested hide(), set off while the window hides, return at the check
  // above.
  auto bar = std::move(gBar);
  bar->lifetime.cancel();
  bar->parentGone.disconnect();
  bar->window->hide();
}

Gtk::Window* AppSnackBar::currentWindow() { return gBar ? gBar->window.get() : nullptr; }
std::string AppSnackBar::currentText() { return gBar ? std::string(gBar->label.get_text()) : std::string(); }

}  // namespace vantrel
