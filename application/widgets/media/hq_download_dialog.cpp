/*
 * Runs one download inside a modal card and hands the file's path back to the awaiting caller.
 * showHqDownloadProgressDialog puts the view in a ModalLayer and awaits the layer's result; the
 * view starts its fetch after the first draw, shows progress as it arrives, and closes the layer
 * with a std::any that holds the path or nothing. Success, failure and Cancel all end in close().
 * The Cancel button, the destructor and the fetch share one cancellation source, and callbacks
 * that may run after the view is gone test its lifetime token first.
 */
#include "application/widgets/media/hq_download_dialog.h"

#include <glibmm/main.h>
#include <gdkmm/rgba.h>
#include <glibmm/markup.h>

#include <any>
#include <cmath>

#include <glib.h>

#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "platform/async/errors.h"
#include "platform/http/request.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

constexpr int kRingSize = 88;

// Tells a cancelled download from a failed one, so that only real failures raise a toast. A
// RequestFailure is judged by its kind alone; other exceptions count as cancellation once the
// source has been cancelled.
bool isCancellation(const std::exception& e, const platform::CancellationSource& source) {
  if (dynamic_cast<const platform::OperationCancelled*>(&e)) return true;
  if (auto* f = dynamic_cast<const platform::http::RequestFailure*>(&e))
    return f->kind == platform::http::FailureKind::cancelled;
  return source.isCancelled();
}

// Searches from `w` itself upwards, and gives null when the widget is not inside a layer.
ModalLayer* layerOf(Gtk::Widget* w) {
  for (; w; w = w->get_parent())
    if (auto* layer = dynamic_cast<ModalLayer*>(w)) return layer;
  return nullptr;
}

}  // namespace

// The card paints its own surface: it floats over the page's dimmed backdrop.
bool HqDownloadView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto rgba = Gdk::RGBA(AppTheme::applied().colours().surface);
  roundedRectPath(cr, 0, 0, get_allocated_width(), get_allocated_height(), 24);
  cr->set_source_rgb(rgba.get_red(), rgba.get_green(), rgba.get_blue());
  cr->fill();
  // The base class draws the children, so it has to come after the fill or the card would cover
  // them.
  return Gtk::Box::on_draw(cr);
}

HqDownloadView::HqDownloadView(MediaInfo media, HqDownloadFetch fetch, bool hungarian)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14), media_(std::move(media)), fetch_(std::move(fetch)) {
  progress_ = HqDownloadProgress::startFor(media_);
  set_name("hq-download-dialog");
  set_border_width(22);
  set_size_request(300, -1);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);

  badge_.set_markup("<span weight='bold' size='small' foreground='#FFFFFF' background='#7C6FF0'> HQ </span>");
  title_.set_markup("<b>" + Glib::Markup::escape_text(hungarian ? "Eredeti minőség mentése" : "Saving original quality") +
                    "</b>");
  titleRow_.set_halign(Gtk::ALIGN_CENTER);
  titleRow_.pack_start(badge_, Gtk::PACK_SHRINK);
  titleRow_.pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(titleRow_, Gtk::PACK_SHRINK);

  ring_.set_size_request(kRingSize, kRingSize);
  ring_.set_halign(Gtk::ALIGN_CENTER);
  ring_.signal_draw().connect(sigc::mem_fun(*this, &HqDownloadView::drawRing));
  pack_start(ring_, Gtk::PACK_SHRINK);
  bytes_.get_style_context()->add_class("dim-label");
  pack_start(bytes_, Gtk::PACK_SHRINK);

  cancel_.set_label(hungarian ? "Mégse" : "Cancel");
  cancel_.set_relief(Gtk::RELIEF_NONE);
  cancel_.set_halign(Gtk::ALIGN_CENTER);
  cancel_.signal_clicked().connect([this] {
    // The fetch is told to stop before the layer closes, so this does not depend on what closing
    // does to the view.
    cancelSource_.cancel();
    close(std::nullopt);
  });
  pack_start(cancel_, Gtk::PACK_SHRINK);

  // percent_ is not packed into the card: it only keeps the text that drawRing paints in the
  // ring's middle.
  percent_.set_text(progress_.percentText());
  bytes_.set_text(progress_.bytesText());
  // The download starts once, after the dialog's first frame.
  firstDraw_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        // Later frames must not schedule the start again.
        firstDraw_.disconnect();
        // Idle lets the current draw finish first; the token covers a view destroyed before the
        // idle call runs.
        Glib::signal_idle().connect_once([life = life_.token(), this] {
          if (!life.expired()) start();
        });
        // The handler runs before on_draw, and returning true would end the signal there and leave
        // the card unpainted.
        return false;
      },
      false);
  show_all();
}

// The body cancels while all members still exist. life_ is declared last and so is destroyed
// first, ahead of the task scope and the labels that the progress callback writes to.
HqDownloadView::~HqDownloadView() {
  firstDraw_.disconnect();
  if (!cancelSource_.isCancelled()) cancelSource_.cancel();
}

// started_ is not reset, so one view runs at most one download.
void HqDownloadView::start() {
  if (started_) return;
  started_ = true;
  tasks_.spawn([this] { return run(); });
}

platform::Task<void> HqDownloadView::run() {
  MediaFetchOptions o;
  o.cancel = cancelSource_.token();
  o.preferHq = true;
  o.priority = true;
  // The callback may outlive the view (the fetch finishes on its own).
  o.onProgress = [life = life_.token(), this](std::int64_t got, std::int64_t total) {
    if (!life.expired()) onProgress(got, total);
  };
  std::optional<fs::path> file;
  bool failed = false;
  try {
    // The call itself sits inside the try, so a fetch that throws before returning its task is
    // handled like one that fails while awaited.
    auto fetch = fetch_(media_, o);
    file = co_await std::move(fetch);
  } catch (const std::exception& e) {
    if (!isCancellation(e, cancelSource_)) {
      g_debug("HqDownload: %s", e.what());
      failed = true;
    }
  }
  // The toast comes before close(), while the view is still in place to serve as its context.
  if (failed) AppToast::error(this, "Could not save the file");
  close(std::move(file));
}

void HqDownloadView::onProgress(std::int64_t received, std::int64_t total) {
  // When report() gives false, the labels and the ring keep what they show.
  if (!progress_.report(received, total, std::chrono::steady_clock::now())) return;
  percent_.set_text(progress_.percentText());
  bytes_.set_text(progress_.bytesText());
  // The number is painted with the arc, so without this redraw neither would change on screen.
  ring_.queue_draw();
}

void HqDownloadView::close(std::optional<fs::path> file) {
  std::any value;
  // The any must hold exactly an fs::path, the type the awaiting function casts to; without a file
  // it stays empty.
  if (file) value = *file;
  if (auto* layer = layerOf(this)) layer->close(std::move(value));
}

bool HqDownloadView::drawRing(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = ring_.get_allocated_width(), h = ring_.get_allocated_height();
  // At 88 px the radius is 39, so the 6 px stroke covers 36 to 42 and stays inside the edge at 44.
  const double r = std::min(w, h) / 2 - 5;
  cr->set_line_width(6);
  cr->set_source_rgba(0.49, 0.44, 0.94, 0.18);
  cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
  cr->stroke();
  const double f = progress_.ringFraction();
  // With round caps an arc of no length could still leave a dot, so nothing is drawn at zero.
  if (f > 0) {
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_source_rgb(0.49, 0.44, 0.94);
    // The arc starts at twelve o'clock and runs clockwise: a fraction of 0.25 ends at three
    // o'clock.
    cr->arc(w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + 2 * M_PI * f);
    cr->stroke();
  }
  // The percentage in the middle.
  auto layout = ring_.create_pango_layout(percent_.get_text());
  Pango::FontDescription font;
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_size(15 * PANGO_SCALE);
  layout->set_font_description(font);
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  cr->set_source_rgb(0.1, 0.08, 0.19);
  cr->move_to((w - tw) / 2, (h - th) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

platform::Task<std::optional<fs::path>> showHqDownloadProgressDialog(Gtk::Widget* context, std::shared_ptr<ApiClient> api,
                                                                     MediaInfo media, HqDownloadFetch fetch) {
  if (!fetch)
    fetch = [api](const MediaInfo& m, MediaFetchOptions o) { return MediaCache::getForMedia(api, m, std::move(o)); };
  auto* view = Gtk::make_managed<HqDownloadView>(std::move(media), std::move(fetch), AppLocalizations::of().isHungarian());
  auto shown = ModalLayer::open(AppOverlayHost::of(context), view, "app-barrier", /*barrierDismissible*/ false);
  std::any result = co_await std::move(shown);
  // The pointer form of any_cast gives null for an empty result instead of throwing.
  if (auto* p = std::any_cast<fs::path>(&result)) co_return *p;
  co_return std::nullopt;
}

}  // namespace vantrel
