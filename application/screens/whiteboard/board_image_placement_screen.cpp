/*
 * Lets the user place a picture inside a board-shaped frame and pops the page with the resulting
 * placement. The file is decoded in a worker; until that succeeds the loader shows and the add
 * button is off. Pinch, wheel and drag only change `scale_` and the offsets and queue a redraw.
 * Both draw() and the popped result go through placement(), so what is previewed is what is
 * returned.
 */
#include "application/screens/whiteboard/board_image_placement_screen.h"

#include <gdkmm/general.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <any>

#include <nlohmann/json.hpp>

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_loader.h"
#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().isHungarian() ? hu : en; }

}  // namespace

BoardImagePlacementScreen::BoardImagePlacementScreen(const AppPage& page) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  // An argument that doesn't parse is treated as null, which leaves `viewport_` at its default.
  const auto arg = platform::json::tryParse(page.arg).value_or(nullptr);
  const std::string path = arg.is_object() ? arg.value("path", std::string()) : std::string();
  if (arg.is_object()) viewport_ = BoardViewport::fromJson(arg.value("viewport", nlohmann::json()));

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(tr("Place image", "Kép elhelyezése"));
  title->get_style_context()->add_class("app-bar-title");
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  add_.set_label(tr("Add to board", "Hozzáadás a táblához"));
  add_.set_sensitive(false);
  add_.signal_clicked().connect([this] {
    if (!picture_) return;
    appNavigator().pop(std::any(placement()));  // `this` is gone from here on
  });
  bar->pack_end(add_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);

  auto* hint = Gtk::make_managed<Gtk::Label>(
      tr("Pinch to zoom and drag to move. Images stack as layers under your drawings.",
         "Csípéssel nagyíthatsz, húzással mozgathatod. A képek rétegként a rajzok alatt helyezkednek el."));
  hint->set_line_wrap(true);
  hint->set_justify(Gtk::JUSTIFY_CENTER);
  hint->set_margin_start(16);
  hint->set_margin_end(16);
  pack_start(*hint, Gtk::PACK_SHRINK);

  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  preview_.set_hexpand(true);
  preview_.set_vexpand(true);
  // A drawing area doesn't ask for these events by itself; without the mask the gestures and the
  // wheel handler would get nothing.
  preview_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK |
                      Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::TOUCH_MASK);
  preview_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return draw(cr); });
  overlay->add(preview_);
  loader_ = Gtk::make_managed<AppLoader>(36);
  loader_->set_halign(Gtk::ALIGN_CENTER);
  loader_->set_valign(Gtk::ALIGN_CENTER);
  overlay->add_overlay(*loader_);
  pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);

  zoom_ = Gtk::GestureZoom::create(preview_);
  // GTK reports the pinch factor relative to the start of the gesture, so the scale at that moment
  // has to be remembered.
  zoom_->signal_begin().connect([this](GdkEventSequence*) { beginScale(); });
  zoom_->signal_scale_changed().connect([this](double factor) { updateScale(factor); });
  drag_ = Gtk::GestureDrag::create(preview_);
  drag_->signal_drag_begin().connect([this](double, double) { dragX_ = dragY_ = 0; });
  // The drag offsets are totals since the press, while moveBy() expects steps. Updates of 10 and
  // then 25 move the picture by 10 and then by 15.
  drag_->signal_drag_update().connect([this](double x, double y) {
    if (zoom_->is_recognized()) return;  // two fingers: the pinch only scales
    moveBy(x - dragX_, y - dragY_);
    dragX_ = x;
    dragY_ = y;
  });
  // A mouse has no pinch: the wheel scales in steps.
  preview_.signal_scroll_event().connect([this](GdkEventScroll* e) {
    double dy = 0;
    if (e->direction == GDK_SCROLL_UP) dy = -1;
    else if (e->direction == GDK_SCROLL_DOWN) dy = 1;
    else if (e->direction == GDK_SCROLL_SMOOTH) dy = e->delta_y;
    // Events with no vertical part are left for other handlers.
    if (dy == 0) return false;
    // Every wheel event counts as a whole gesture of its own. From scale 1, one step up gives 1.1
    // and one step down returns to 1, within the clamp; a smooth delta counts only by its sign.
    beginScale();
    updateScale(dy < 0 ? 1.1 : 1 / 1.1);
    return true;
  });
  show_all();
  // Started last, because it later hides the loader and enables the button set up above.
  tasks_.spawn(decode(path));
}

// Computed afresh from the current allocation, so a resized window needs no stored geometry to be
// updated.
BoardRect BoardImagePlacementScreen::frame() const {
  return boardPlacementFrame(preview_.get_allocated_width(), preview_.get_allocated_height(), viewport_);
}

// The offsets are in preview pixels, which is why the frame's current size goes in with them. With
// no picture the result is a default placement.
BoardImagePlacement BoardImagePlacementScreen::placement() const {
  if (!picture_) return {};
  const BoardRect f = frame();
  return boardPlacementFor(f.width, f.height, picture_->get_width(), picture_->get_height(), scale_, offsetX_, offsetY_);
}

void BoardImagePlacementScreen::beginScale() { scaleAtStart_ = scale_; }

// Multiplies the remembered start, not the current scale: factors 2 and then 1.5 from a start of 1
// end at 1.5, not 3.
void BoardImagePlacementScreen::updateScale(double factor) {
  scale_ = clampBoardPlacementScale(scaleAtStart_ * factor);
  preview_.queue_draw();
}

void BoardImagePlacementScreen::moveBy(double dx, double dy) {
  offsetX_ += dx;
  offsetY_ += dy;
  preview_.queue_draw();
}

// Only the decoding runs in the worker, which turns any exception into an empty picture. Members
// and widgets are touched after the co_await.
platform::Task<void> BoardImagePlacementScreen::decode(std::string path) {
  auto decoding = platform::runInWorker([path]() -> Glib::RefPtr<Gdk::Pixbuf> {
    try {
      auto raw = Gdk::Pixbuf::create_from_file(path);
      // Camera pictures stand as they were taken.
      return raw ? raw->apply_embedded_orientation() : raw;
    } catch (...) {
      return {};
    }
  });
  picture_ = co_await std::move(decoding);
  if (!picture_) co_return;  // unreadable: the loader stays and the action stays off
  loader_->hide();
  add_.set_sensitive(true);
  preview_.queue_draw();
}

bool BoardImagePlacementScreen::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const BoardRect f = frame();
  if (f.width <= 0 || f.height <= 0) return true;
  // A soft shadow, the white frame, its light border.
  cr->set_source_rgba(0, 0, 0, 0.08);
  cr->rectangle(f.x + 2, f.y + 4, f.width, f.height);
  cr->fill();
  cr->set_source_rgb(1, 1, 1);
  cr->rectangle(f.x, f.y, f.width, f.height);
  cr->fill();
  if (picture_) {
    const BoardImagePlacement p = placement();
    // The clip keeps an enlarged or shifted picture inside the frame; restore() drops it together
    // with the transform, so the border below is drawn in plain widget coordinates.
    cr->save();
    cr->rectangle(f.x, f.y, f.width, f.height);
    cr->clip();
    cr->translate(f.x + p.x * f.width, f.y + p.y * f.height);
    // Placement sizes are fractions of the frame. With a frame 400 wide, a width of 0.5 and a
    // picture of 1000 pixels, the factor is 200 / 1000 = 0.2.
    cr->scale(p.width * f.width / picture_->get_width(), p.height * f.height / picture_->get_height());
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    cr->restore();
  }
  cr->set_source_rgba(0.49, 0.44, 0.94, 0.35);
  cr->set_line_width(1);
  // The half-pixel inset centres the 1 pixel line on whole pixels, so it stays sharp and within
  // the frame.
  cr->rectangle(f.x + 0.5, f.y + 0.5, f.width - 1, f.height - 1);
  cr->stroke();
  return true;
}

}  // namespace vantrel
