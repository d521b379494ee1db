/*
 * Draws the board widget and turns mouse events into frame-relative positions. setInputs() and
 * each new allocation recompute layout_, and both drawing and pointer handling read the frame from
 * there, so the two agree on where the board lies. on_draw() fills the letterbox, lets the stroke
 * cache paint the frame's content, then adds the border and caption. Pictures load on demand:
 * painting asks pictureOf(), which starts loadPicture() for a new URL, and the finished load
 * stores its result and queues another draw.
 */
#include "application/widgets/whiteboard/board_canvas.h"

#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include <cmath>

#include "application/core/transport/api_client.h"
#include "application/services/media/cache/media_cache.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

// Distance from the frame's top edge up to the top of the caption text, in widget pixels.
constexpr double kCaptionGap = 22;

}  // namespace

BoardCanvas::BoardCanvas() {
  set_name("BoardCanvas");
  // A drawing area gets no button or motion events unless it asks for them here.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_MOTION_MASK);
  set_hexpand(true);
  set_vexpand(true);
}

BoardCanvas::~BoardCanvas() = default;

void BoardCanvas::setInputs(Inputs inputs) {
  in_ = std::move(inputs);
  // The reference viewport may have changed while the widget's size did not, so no allocation
  // would follow to do this.
  relayout();
  queue_draw();
}

// Keeps the pointer, not a copy: the vector must stay alive until another call replaces it, and
// points added to it show at the next draw. The painter reads the points as fractions of the
// frame, while the pointer handlers report pixels.
void BoardCanvas::setInProgress(const std::vector<BoardPoint>* points, BoardColor color, double width, BoardTool tool) {
  inProgress_ = points;
  color_ = color;
  width_ = width;
  tool_ = tool;
  queue_draw();
}

void BoardCanvas::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  relayout();
}

void BoardCanvas::relayout() {
  const double w = get_allocated_width(), h = get_allocated_height();
  layout_ = BoardLayout::compute(w, h, 0, 0, in_.referenceViewport);
  // Set after compute(), whose result replaces the whole layout.
  layout_.largerThanReference = in_.largerThanReference;
}

// The result points into this canvas, so it must not outlive it. The const_cast is there because
// asking for a picture can add a cache entry and start a load.
BoardPaintInput BoardCanvas::paintInput() const {
  BoardPaintInput p;
  p.strokes = &in_.strokes;
  p.liveStrokes = &in_.liveStrokes;
  p.images = &in_.images;
  p.pictureOf = [self = const_cast<BoardCanvas*>(this)](const BoardImageLayer& l) { return self->pictureOf(l); };
  p.inProgress = inProgress_;
  p.color = color_;
  p.width = width_;
  p.tool = tool_;
  return p;
}

BoardLayerPicture BoardCanvas::pictureOf(const BoardImageLayer& layer) {
  const auto url = boardLayerPictureUrl(api_ ? api_->baseUrl() : std::string(), layer.mediaUrl);
  if (!url) return {BoardLayerPicture::Kind::failed, {}};
  auto it = pictures_.find(*url);
  if (it != pictures_.end()) return it->second;
  // The entry, loading by default, goes in before the task starts, so further draws find it and
  // start no second load for the same URL.
  pictures_[*url] = {};
  tasks_.spawn(loadPicture(*url));
  return {};
}

// Counts URLs, so two layers with the same picture count once.
int BoardCanvas::picturesLoading() const {
  int n = 0;
  for (const auto& [url, p] : pictures_) n += p.kind == BoardLayerPicture::Kind::loading;
  return n;
}

// Takes the URL by value, since the coroutine can still be running after pictureOf() has returned.
// The result starts as failed and changes to ready once there is a pixbuf.
platform::Task<void> BoardCanvas::loadPicture(std::string url) {
  BoardLayerPicture result{BoardLayerPicture::Kind::failed, {}};
  try {
    // The media cache sends the bearer only to the server's own media paths.
    auto fetching = MediaCache::getFile(api_, url);
    const std::filesystem::path file = co_await std::move(fetching);
    auto decoding = platform::runInWorker([file]() -> Glib::RefPtr<Gdk::Pixbuf> {
      auto raw = Gdk::Pixbuf::create_from_file(file.string());
      return raw ? raw->apply_embedded_orientation() : raw;
    });
    auto pixbuf = co_await std::move(decoding);
    if (pixbuf) result = {BoardLayerPicture::Kind::ready, pixbuf};
  } catch (const std::exception& e) {
    g_debug("Board picture not loaded: %s", e.what());
  }
  // Replaces the loading entry. A failed one stays in the map too, so that URL is not tried again
  // by this canvas.
  pictures_[url] = result;
  queue_draw();
}

bool BoardCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  cr->set_source_rgb(0xED / 255.0, 0xE9 / 255.0, 0xFF / 255.0);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  const BoardRect& f = layout_.frame;
  if (f.width <= 0 || f.height <= 0) return true;
  cr->save();
  // The painter works from the frame's top-left corner. The border and caption below use widget
  // coordinates, hence the restore first.
  cr->translate(f.x, f.y);
  ink_.paint(cr, f.width, f.height, paintInput(), get_scale_factor());
  cr->restore();
  if (layout_.largerThanReference) {
    cr->set_source_rgb(0xFF / 255.0, 0x98 / 255.0, 0x00 / 255.0);
    cr->set_line_width(2);
  } else {
    cr->set_source_rgba(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.42);
    cr->set_line_width(1.5);
  }
  // The line is centred on the frame's edge, so half its width covers the content and it has to
  // come after it.
  cr->rectangle(f.x, f.y, f.width, f.height);
  cr->stroke();
  if (layout_.largerThanReference) {
    const auto& vp = layout_.referenceViewport;
    const std::string caption = std::to_string(std::lround(vp.width)) + "\u00D7" + std::to_string(std::lround(vp.height)) + " view";
    auto text = create_pango_layout(caption);
    Pango::FontDescription font;
    font.set_size(9 * PANGO_SCALE);
    text->set_font_description(font);
    int tw = 0, th = 0;
    text->get_pixel_size(tw, th);
    cr->set_source_rgba(0.4, 0.38, 0.5, 0.85);
    cr->move_to(f.x + (f.width - tw) / 2, f.y - kCaptionGap);
    text->show_in_cairo_context(cr);
  }
  return true;
}

bool BoardCanvas::on_button_press_event(GdkEventButton* e) {
  // GTK sends an extra double-press event on a quick second click; dropping it keeps that click to
  // one onDown.
  if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return false;
  const BoardRect& f = layout_.frame;
  const double x = e->x - f.x, y = e->y - f.y;
  if (x < 0 || y < 0 || x > f.width || y > f.height) return true;  // the letterbox takes no stroke
  pressed_ = true;
  if (onDown) onDown(x, y);
  return true;
}

bool BoardCanvas::on_motion_notify_event(GdkEventMotion* e) {
  if (!pressed_) return false;
  if (onMove) onMove(e->x - layout_.frame.x, e->y - layout_.frame.y);
  return true;
}

// Reports the end of a stroke even outside the frame, so the position can be negative or beyond
// the frame's size: with the frame at x = 40, a release at x = 25 gives -15.
bool BoardCanvas::on_button_release_event(GdkEventButton* e) {
  if (e->button != 1 || !pressed_) return false;
  pressed_ = false;
  if (onUp) onUp(e->x - layout_.frame.x, e->y - layout_.frame.y);
  return true;
}

}  // namespace vantrel
