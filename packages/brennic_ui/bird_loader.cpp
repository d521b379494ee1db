/*
 * Animates a bird from three picture layers on a frame-clock tick. Mapping the widget starts the
 * tick and, when the layers were not asked for yet, a delay timer; unmapping stops both. Each tick
 * turns the elapsed time into two eased values in 0..1 and queues a redraw, which reads them. The
 * layers arrive separately from background decoding, so a draw paints just those that are there.
 */
#include "packages/brennic_ui/bird_loader.h"

#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <glibmm/main.h>

#include <cmath>

#include "packages/brennic_ui/assets_root.h"

namespace brennic_ui {

namespace {

// Each period is one direction only: a full bob down and back takes 700 ms, a full wing beat 240
// ms.
constexpr double kBobMs = 350, kFlapMs = 120;

double easeInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }
// A clock running back and forth without end.
double pingPong(double elapsedMs, double periodMs) {
  // cycle runs through 0..2 and its second half is mirrored, so there is no jump at the turn: 525
  // ms at a 350 ms period gives 1.5, folded to 0.5.
  double cycle = std::fmod(elapsedMs / periodMs, 2.0);
  return easeInOut(cycle <= 1 ? cycle : 2 - cycle);
}

}  // namespace

BirdLoader::BirdLoader(double size, std::string semanticLabel, std::chrono::milliseconds layersAfter)
    : size_(size), layersAfter_(layersAfter) {
  // The layers fill a size x size square from the top; the extra height leaves room below for the
  // bob.
  set_size_request(static_cast<int>(std::round(size)), static_cast<int>(std::round(size * 1.28)));
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  if (!semanticLabel.empty())
    if (auto acc = get_accessible()) acc->set_name(semanticLabel);
  if (layersAfter_ <= std::chrono::milliseconds::zero()) loadLayers();
}

BirdLoader::~BirdLoader() {
  // The timer's callback holds a bare this, so it must not outlive the widget.
  layersTimer_.disconnect();
  // Freed with a destroyed parent, the widget (and its tick) is already gone.
  if (tick_ && gobj()) remove_tick_callback(tick_);
}

// Half a sine wave: 0 at both ends of the clock and greatest in the middle, about 2 px downwards
// for size 44.
double BirdLoader::bobOffset(double bob, double size) { return std::sin(bob * M_PI) * size * 0.045; }

void BirdLoader::loadLayers() {
  // Asked for once per widget; the decoded layers are kept across unmap and map.
  if (layersRequested_) return;
  layersRequested_ = true;
  int px = static_cast<int>(std::ceil(size_ * 2));  // crisp at scale 2
  auto layer = [this, px](const char* asset, Glib::RefPtr<Gdk::Pixbuf> BirdLoader::*slot) {
    // The callback also holds a bare this; the life token keeps it from running once the widget is
    // gone.
    loadPixbufInBackground(packageAssetPath(asset), px, life_.token(), [this, slot](Glib::RefPtr<Gdk::Pixbuf> pb) {
      this->*slot = std::move(pb);
      queue_draw();
    });
  };
  layer("assets/bird_loader/bird_loader_wing_left.png", &BirdLoader::left_);
  layer("assets/bird_loader/bird_loader_body.png", &BirdLoader::body_);
  layer("assets/bird_loader/bird_loader_wing_right.png", &BirdLoader::right_);
}

void BirdLoader::on_map() {
  Gtk::DrawingArea::on_map();
  updateClock();
  if (!layersRequested_ && !layersTimer_.connected()) {
    layersTimer_ = Glib::signal_timeout().connect(
        [this] {
          loadLayers();
          // One shot: returning false removes the timeout.
          return false;
        },
        static_cast<unsigned>(layersAfter_.count()));
  }
}

void BirdLoader::on_unmap() {
  layersTimer_.disconnect();  // counted again from the next map
  if (tick_) remove_tick_callback(tick_);
  tick_ = 0;
  Gtk::DrawingArea::on_unmap();
}

// Runs at each map, so a changed motion setting starts or stops the tick from the next map on.
void BirdLoader::updateClock() {
  if (reduceMotion()) {
    if (tick_) remove_tick_callback(tick_);
    tick_ = 0;
    queue_draw();
    return;
  }
  if (tick_) return;
  start_ = 0;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    gint64 t = clock->get_frame_time();
    // The first frame sets the origin, so the motion begins at 0. Frame times are in microseconds.
    if (!start_) start_ = t;
    double ms = static_cast<double>(t - start_) / 1000.0;
    bob_ = pingPong(ms, kBobMs);
    flap_ = pingPong(ms, kFlapMs);
    queue_draw();
    return true;
  });
}

// Looks the surface up by pixbuf identity. The returned reference points into the vector, and
// adding another layer may move it, so use it before the next call.
const Cairo::RefPtr<Cairo::Surface>& BirdLoader::layerSurface(const Glib::RefPtr<Gdk::Pixbuf>& pb) {
  for (const auto& [pixbuf, surface] : layerSurfaces_)
    if (pixbuf == pb) return surface;
  auto window = get_window();
  cairo_surface_t* made = gdk_cairo_surface_create_from_pixbuf(pb->gobj(), 1, window ? window->gobj() : nullptr);
  // true hands over the reference held by made, so the wrapper frees the surface.
  layerSurfaces_.emplace_back(pb, Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(made, true)));
  return layerSurfaces_.back().second;
}

bool BirdLoader::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double s = size_;
  const bool still = reduceMotion();
  const double x0 = (get_allocated_width() - s) / 2.0;
  if (scale_ != 1.0) {  // about the centre of the allocation
    const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
    cr->translate(cx, cy);
    cr->scale(scale_, scale_);
    cr->translate(-cx, -cy);
  }
  cr->translate(x0, still ? 0 : bobOffset(bob_, s));
  // ax and ay place the pivot in -1..1 across the square, 0 being its centre: 0.2015 at s = 100 is
  // x = 60.1. Moving to the pivot, turning and moving back keeps that point fixed.
  auto paint = [&](const Glib::RefPtr<Gdk::Pixbuf>& pb, double angle, double ax, double ay) {
    if (!pb) return;
    cr->save();
    const double px = (ax + 1) / 2 * s, py = (ay + 1) / 2 * s;
    cr->translate(px, py);
    cr->rotate(angle);
    cr->translate(-px, -py);
    // Fits the picture to the s x s square whatever size it was decoded at. It comes after the
    // turn, so the pivot stays in widget units.
    cr->scale(s / pb->get_width(), s / pb->get_height());
    cr->set_source(layerSurface(pb), 0, 0);
    // The filter belongs to the source pattern, so it has to be set after set_source.
    cairo_pattern_set_filter(cr->get_source()->cobj(), static_cast<cairo_filter_t>(s > 48 ? Cairo::FILTER_GOOD : Cairo::FILTER_FAST));
    cr->paint();
    cr->restore();
  };
  if (still) {
    paint(body_, 0, 0, 0);
    return false;
  }
  const WingTurns turns = wingTurns(flap_);
  // Painting order is depth: the left wing lies behind the body, the right wing in front.
  paint(left_, turns.left, -0.02380597, -0.0288656);
  paint(body_, 0, 0, 0);
  paint(right_, turns.right, 0.20150217, -0.02388997);
  return false;
}

}  // namespace brennic_ui
