/*
 * Reads and renders PDF pages through Poppler and shows them as a column of equal slots that comes
 * to rest on whole pages. The scroll value is the state everything shares: wheel, zoom, snap
 * animation and settling move it, and the current page is derived from it. Drawing a slot without
 * a cached image queues that page; a single coroutine renders the queue in a worker, caches the
 * image and redraws the slot.
 */
#include "application/screens/media_viewer/document_viewer_pdf_pages.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/adjustment.h>

#include <algorithm>
#include <cmath>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/file_cards/pdf_first_page.h"
#include "application/core/chat/file_cards/poppler_functions.h"
#include "application/core/media_viewer/gallery_rules.h"
#include "application/widgets/kit/tick_callback.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

constexpr int kMaxRenderWidth = 4096;
constexpr double kMargin = 12;  // around a page in its slot, at zoom 1
constexpr auto kSettleAfter = std::chrono::milliseconds(160);
constexpr double kSnapMs = 220;

}  // namespace

std::optional<std::vector<PdfPageSize>> pdfPageSizes(const std::string& path) {
  PopplerDocument* doc = openPdfDocument(path);
  if (!doc) return std::nullopt;
  std::vector<PdfPageSize> out;
  const PopplerFunctions& poppler = *popplerFunctions();  // the document opened
  const int n = poppler.documentGetNPages(doc);
  for (int i = 0; i < n; ++i) {
    PopplerPage* page = poppler.documentGetPage(doc, i);
    PdfPageSize size{595, 842};
    if (page) {
      poppler.pageGetSize(page, &size.width, &size.height);
      g_object_unref(page);
    }
    // A page that is missing or reports no area gets the fallback size, so the list keeps one
    // entry per page and later width-to-height divisions have a positive height.
    if (size.width <= 0 || size.height <= 0) size = {595, 842};
    out.push_back(size);
  }
  g_object_unref(doc);
  return out;
}

Cairo::RefPtr<Cairo::ImageSurface> renderPdfPageSurface(const std::string& path, int index, int width) {
  if (width <= 0) return {};
  PopplerDocument* doc = openPdfDocument(path);
  if (!doc) return {};
  const PopplerFunctions& poppler = *popplerFunctions();  // the document opened
  PopplerPage* page = index >= 0 && index < poppler.documentGetNPages(doc) ? poppler.documentGetPage(doc, index) : nullptr;
  Cairo::RefPtr<Cairo::ImageSurface> out;
  if (page) {
    double pw = 0, ph = 0;
    poppler.pageGetSize(page, &pw, &ph);
    if (pw > 0 && ph > 0) {
      // The height follows the page's shape: 595 by 842 at width 1190 gives 1684 rows and a scale
      // of 2. A very flat page still gets one row.
      const int height = std::max(1, static_cast<int>(std::lround(width * ph / pw)));
      out = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
      auto cr = Cairo::Context::create(out);
      // A new RGB24 surface is black and a PDF page need not paint its own background, so the
      // paper is painted first.
      cr->set_source_rgb(1, 1, 1);
      cr->paint();
      cr->scale(width / pw, height / ph);
      poppler.pageRender(page, cr->cobj());
      out->flush();
    }
    g_object_unref(page);
  }
  g_object_unref(doc);
  return out;
}

PdfPagesView::PdfPagesView() {
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  set_vexpand(true);
  set_hexpand(true);
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_START);
  add(column_);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  get_vadjustment()->signal_value_changed().connect([this] {
    updateCurrent();
    queue_draw();
    // Moves made by the view itself set snapping_, otherwise every animation step would schedule a
    // settle of its own.
    if (!snapping_) scheduleSettle();
  });
  // A new size lays the pages out again on the next frame, not inside this allocation.
  signal_size_allocate().connect([this](Gtk::Allocation& a) {
    // An unchanged size or a tick already waiting does nothing, so several allocations before the
    // next frame cause one relayout.
    if ((a.get_width() == lastWidth_ && a.get_height() == lastHeight_) || layoutTick_) return;
    layoutTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      layoutTick_ = 0;
      // Taken before the relayout, whose scroll changes could alter current_. It is at least 1
      // because current_ is 0 without pages.
      const int page = std::max(current_, 1);
      const bool moved = lastHeight_ > 0;
      lastWidth_ = get_allocated_width();
      lastHeight_ = get_allocated_height();
      layoutPages();
      // The page that was shown stays shown.
      if (moved && !pages_.empty()) get_vadjustment()->set_value((page - 1) * strip().slot);
      return false;
    });
  });
  // After a zoom's relayout the same part of the document is under the middle again.
  column_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    // Runs only after setZoom, once the column has its new size. With a middle of 0.5, an upper of
    // 2000 and a view of 500, the value becomes 1000 - 250 = 750.
    if (!keepMiddle_) return;
    const auto [midX, midY] = *keepMiddle_;
    keepMiddle_.reset();
    auto v = get_vadjustment(), h = get_hadjustment();
    v->set_value(midY * v->get_upper() - v->get_page_size() / 2);
    h->set_value(midX * h->get_upper() - h->get_page_size() / 2);
  });
  pinch_ = Gtk::GestureZoom::create(*this);
  // The gesture's scale is relative to its start, so it multiplies the zoom held then. From 1.5,
  // scales of 1.2 and then 1.4 give 1.8 and 2.1; multiplying zoom_ itself would compound them.
  pinch_->signal_begin().connect([this](GdkEventSequence*) { pinchBase_ = zoom_; });
  pinch_->signal_scale_changed().connect([this](double scale) { setZoom(pinchBase_ * scale); });
}

PdfPagesView::~PdfPagesView() {
  // Both tick callbacks capture `this`.
  removeTickCallback(*this, layoutTick_);
  removeTickCallback(*this, snapTick_);
}

void PdfPagesView::setDocument(std::string path, std::vector<PdfPageSize> pages) {
  path_ = std::move(path);
  pages_ = std::move(pages);
  for (auto* v : views_) column_.remove(*v);
  views_.clear();
  cache_.clear();
  // views_[i] and pages_[i] describe the same page, and the draw handler keeps i, so both lists
  // are replaced together.
  for (int i = 0; i < pageCount(); ++i) {
    auto* view = Gtk::make_managed<Gtk::DrawingArea>();
    view->signal_draw().connect([this, i](const Cairo::RefPtr<Cairo::Context>& cr) { return drawPage(i, cr); });
    column_.pack_start(*view, Gtk::PACK_SHRINK);
    view->show();
    views_.push_back(view);
  }
  layoutPages();
  // Page numbers start at 1, and 0 means no pages. The listener is told here even when the number
  // is the same as before.
  current_ = pageCount() > 0 ? 1 : 0;
  if (onPageChanged_) onPageChanged_(current_);
}

// One slot per page, the size of the view at zoom 1.
PagedStrip PdfPagesView::strip() const {
  // At least 1, as the view has no height before its first allocation. A view 800 high at zoom 1.5
  // has slots of 1200 and a viewport of 800.
  const double viewport = std::max(1, get_allocated_height());
  return {std::round(viewport * zoom_), pageCount(), viewport};
}

void PdfPagesView::layoutPages() {
  const int width = static_cast<int>(std::round(std::max(1, get_allocated_width()) * zoom_));
  // Uses strip()'s rounded slot, so that (page - 1) * slot is where the page really starts in the
  // column.
  const int height = static_cast<int>(strip().slot);
  for (auto* view : views_) view->set_size_request(width, height);
}

void PdfPagesView::setZoom(double zoom) {
  zoom = std::clamp(zoom, 1.0, kMaxZoom);
  // Returning here also avoids leaving keepMiddle_ set with no relayout to use it up.
  if (zoom == zoom_) return;
  // The middle of the view stays on the same part of the document.
  auto v = get_vadjustment(), h = get_hadjustment();
  // Kept as a share of the whole column, since the column's extent changes with the zoom.
  const double midY = (v->get_value() + v->get_page_size() / 2) / std::max(v->get_upper(), 1.0);
  const double midX = (h->get_value() + h->get_page_size() / 2) / std::max(h->get_upper(), 1.0);
  zoom_ = zoom;
  keepMiddle_ = std::make_pair(midX, midY);
  layoutPages();
}

void PdfPagesView::showPage(int page) {
  if (page < 1 || page > pageCount()) return;
  // A running snap or a pending settle would otherwise pull the view away from the requested page.
  stopSnap();
  settleTimer_.cancel();
  snapping_ = true;
  get_vadjustment()->set_value((page - 1) * strip().slot);
  snapping_ = false;
  // Setting an unchanged value emits no signal, so the page is brought up to date here too.
  updateCurrent();
}

bool PdfPagesView::on_scroll_event(GdkEventScroll* event) {
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
  if (event->state & GDK_CONTROL_MASK) {
    // The exponential makes steps symmetric: one notch up multiplies the zoom by about 1.16 and
    // one down divides by the same, so within the limits they cancel out.
    if (dy != 0) setZoom(zoom_ * std::exp(-dy * 0.15));
    return true;
  }
  // A mouse's notch turns one page while the pages fit the view; a touchpad's glide (and any
  // scroll inside a zoomed page) scrolls freely and settles when it stops.
  const PagedStrip s = strip();
  GdkDevice* source = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event));
  const bool notch = event->direction != GDK_SCROLL_SMOOTH ||
                     (std::abs(dy) >= 1 && source && gdk_device_get_source(source) == GDK_SOURCE_MOUSE);
  if (notch && dy != 0 && s.slot <= s.viewport + 0.5) {
    // During an animation the step counts from its target, not from the halfway position, so quick
    // notches add up.
    const double from = snapTick_ ? snapTo_ : get_vadjustment()->get_value();
    animateTo(pagedStepOffset(s, from, dy > 0 ? 1 : -1));
    return true;
  }
  stopSnap();
  return Gtk::ScrolledWindow::on_scroll_event(event);
}

void PdfPagesView::scheduleSettle() {
  settleTimer_ = platform::Timer::once(kSettleAfter, [this] {
    const double value = get_vadjustment()->get_value();
    const double rest = pagedRestOffset(strip(), value);
    // A rest position within half a pixel counts as reached and starts no animation.
    if (std::abs(rest - value) > 0.5) animateTo(rest);
  });
}

void PdfPagesView::animateTo(double offset) {
  settleTimer_.cancel();
  snapFrom_ = get_vadjustment()->get_value();
  snapTo_ = offset;
  // Zero makes the next tick take its own frame time as the start. A tick callback already running
  // is kept and simply heads for the new target.
  snapStart_ = 0;
  if (!snapTick_)
    snapTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onSnapTick(clock); });
}

bool PdfPagesView::onSnapTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (snapStart_ == 0) snapStart_ = now;
  // Frame times are in microseconds: 110000 after the start is 110 of 220 ms, so t is 0.5. The cap
  // at 1 makes a late frame land on the target.
  const double t = std::min(1.0, static_cast<double>(now - snapStart_) / (kSnapMs * 1000.0));
  snapping_ = true;
  get_vadjustment()->set_value(snapFrom_ + (snapTo_ - snapFrom_) * easeOutCubic(t));
  snapping_ = false;
  if (t < 1) return true;
  // Returning false removes the callback, so its id is cleared first; stopSnap would otherwise
  // remove a dead id.
  snapTick_ = 0;
  return false;
}

void PdfPagesView::stopSnap() {
  removeTickCallback(*this, snapTick_);
  snapTick_ = 0;
}

void PdfPagesView::updateCurrent() {
  if (views_.empty()) return;
  const int page = pagedPageAt(strip(), get_vadjustment()->get_value());
  if (page != current_) {
    current_ = page;
    if (onPageChanged_) onPageChanged_(current_);
  }
}

bool PdfPagesView::drawPage(int index, const Cairo::RefPtr<Cairo::Context>& cr) {
  auto* view = views_[index];
  const double w = view->get_allocated_width(), h = view->get_allocated_height();
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first != index) continue;
    surface = it->second;
    // Most recently used last.
    auto kept = *it;
    // Erasing and appending invalidate the iterator, so the entry is copied first and the loop
    // ends right after.
    cache_.erase(it);
    cache_.push_back(std::move(kept));
    break;
  }
  // The page contained in its slot, on white.
  const auto& p = pages_[index];
  const double m = kMargin * zoom_;
  // At zoom 1 a slot of 624 by 824 leaves 600 by 800 inside the margins. A page half as wide as
  // high becomes 400 by 800, drawn at (112, 12).
  const auto [pw, ph] = fitMediaContainSize(std::max(1.0, w - 2 * m), std::max(1.0, h - 2 * m), p.width / p.height);
  cr->translate(std::round((w - pw) / 2), std::round((h - ph) / 2));
  cr->rectangle(0, 0, pw, ph);
  cr->set_source_rgb(1, 1, 1);
  cr->fill();
  if (!surface) {
    // The slot stays blank paper until the render finishes and asks for another draw.
    wantRender(index);
    return true;
  }
  cr->save();
  // The image is rarely the shown size, for instance after a zoom, so it is stretched to the
  // page's rectangle.
  cr->scale(pw / surface->get_width(), ph / surface->get_height());
  cr->set_source(surface, 0, 0);
  cairo_pattern_set_filter(cr->get_source()->cobj(), CAIRO_FILTER_GOOD);
  cr->paint();
  cr->restore();
  return true;
}

void PdfPagesView::wantRender(int index) {
  // A slot can be drawn many times before its turn comes; it is queued once.
  if (std::find(queue_.begin(), queue_.end(), index) != queue_.end()) return;
  queue_.push_back(index);
  if (!rendering_) renderQueue().detach();
}

// One page at a time (a document is not shared between threads), nearest the view first.
platform::Task<void> PdfPagesView::renderQueue() {
  rendering_ = true;
  while (!queue_.empty()) {
    const int index = queue_.front();
    queue_.pop_front();
    // A page scrolled away before its turn is skipped; it asks again when drawn.
    const auto a = views_[index]->get_allocation();
    auto v = get_vadjustment();
    const double top = a.get_y(), bottom = top + a.get_height();
    // Keeps pages within one view height of the visible part. At value 1000 with a view of 500,
    // slots touching 500 to 2000 are rendered.
    if (bottom < v->get_value() - v->get_page_size() || top > v->get_value() + 2 * v->get_page_size()) continue;
    const auto& p = pages_[index];
    const double m = 2 * kMargin * zoom_;
    const double shown = fitMediaContainSize(std::max(1.0, a.get_width() - m), std::max(1.0, a.get_height() - m), p.width / p.height).first;
    // The larger of a base size and the shown width in device pixels, up to the limit: 3000 shown
    // at scale factor 2 would need 6000 and is held to 4096.
    const int width = std::min(kMaxRenderWidth, static_cast<int>(std::lround(
                                                    std::max(p.width * kRenderScale, shown * get_scale_factor()))));
    // The worker gets its own copy of the path, so it reads no member of the view from another
    // thread.
    auto render = [path = path_, index, width] { return renderPdfPageSurface(path, index, width); };
    auto surface = co_await platform::guarded(life_, platform::runInWorker(std::move(render)));
    // A failed render is not cached, so the page stays blank and is asked for again at its next
    // draw.
    if (!surface) continue;
    ++rendered_;
    // Keeps one image per page. New and recently drawn images sit at the back, so trimming from
    // the front drops the longest unused.
    std::erase_if(cache_, [index](const auto& e) { return e.first == index; });
    cache_.emplace_back(index, surface);
    while (cache_.size() > kKeptPages) cache_.pop_front();
    views_[index]->queue_draw();
  }
  rendering_ = false;
}

}  // namespace vantrel
