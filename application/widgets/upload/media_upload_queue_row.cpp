/*
 * Shows one job snapshot as a row: MediaUploadQueueRow::setJob passes it to the labels, the
 * progress widget and the UploadQueueThumb. The thumbnail remembers which path it last tried, so
 * repeated progress updates do not decode the same file again. Pictures are decoded within the
 * call, while video frames come from a task in scope_ that queues a redraw when it ends. The row
 * style is fixed at construction and decides which of two progress widgets exists in the row, and
 * setJob branches on the same style.
 */
#include "application/widgets/upload/media_upload_queue_row.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>

#include "application/core/upload/upload_video_thumbnail.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/upload/upload_status_texts.h"
#include "application/widgets/upload/upload_view_style.h"
#include "platform/async/async.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

using upload_style::roundedRect;
using upload_style::setColor;

namespace {

const char* kindIconName(MediaUploadKind kind) {
  switch (kind) {
    case MediaUploadKind::image: return "image-x-generic-symbolic";
    case MediaUploadKind::video: return "camera-video-symbolic";
    case MediaUploadKind::audio: return "audio-input-microphone-symbolic";
    case MediaUploadKind::file: return "text-x-generic-symbolic";
  }
  // Reached only by a value outside the named kinds; it falls back to the file icon.
  return "text-x-generic-symbolic";
}

void drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, const char* name, double cx, double cy, int size,
              std::uint32_t argb, double opacity) {
  Glib::RefPtr<Gdk::Pixbuf> icon;
  // A failed lookup or load leaves icon null, which leads to the plain disc below.
  try {
    auto info = Gtk::IconTheme::get_default()->lookup_icon(name, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
    if (info) icon = info.load_icon();
  } catch (...) {
  }
  if (!icon) {
    // No icon theme: a plain mark keeps the tile readable.
    setColor(cr, argb, opacity);
    cr->arc(cx, cy, size / 4.0, 0, 2 * M_PI);
    cr->fill();
    return;
  }
  // Symbolic icons are drawn as a mask in the accent.
  cr->save();
  setColor(cr, argb, opacity);
  // The pixbuf is set as source only to obtain a pattern that already carries the centring offset.
  // Used as a mask, its alpha decides where the accent lands and its own colours are dropped.
  Gdk::Cairo::set_source_pixbuf(cr, icon, cx - size / 2.0, cy - size / 2.0);
  auto pattern = cr->get_source();
  setColor(cr, argb, opacity);
  cr->mask(pattern);
  cr->restore();
}

void drawCover(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& pb, double edge) {
  const double sx = edge / pb->get_width();
  const double sy = edge / pb->get_height();
  const double s = std::max(sx, sy);
  cr->save();
  cr->translate((edge - pb->get_width() * s) / 2, (edge - pb->get_height() * s) / 2);
  cr->scale(s, s);
  Gdk::Cairo::set_source_pixbuf(cr, pb, 0, 0);
  cr->paint();
  cr->restore();
}

// Phases not listed here count as not running and get the fainter panel border.
bool isRunning(MediaUploadPhase p) {
  return p == MediaUploadPhase::preparing || p == MediaUploadPhase::uploading || p == MediaUploadPhase::finalizing;
}

// Pango sizes are 1024ths of a point, so 13 becomes 13312. The text is escaped because file names
// may hold ampersands or angle brackets; the colour is inserted as it is and must be a valid
// colour string.
std::string span(const std::string& text, double pt, const std::string& color, bool bold) {
  return "<span size=\"" + std::to_string(static_cast<int>(pt * 1024)) + "\" foreground=\"" + color + "\"" +
         (bold ? " weight=\"bold\"" : "") + ">" + Glib::Markup::escape_text(text) + "</span>";
}

// Moves alpha from the front to the end: 0xFF1F6B5A at 0.95 gives 255 × 0.95 = 242.25, rounded to
// 242, hence #1f6b5af2. Opacity must stay within 0 to 1, or alpha may no longer fit two digits.
std::string hexColor(std::uint32_t argb, double opacity) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                static_cast<unsigned>(std::lround(((argb >> 24) & 0xFF) * opacity)));
  return buf;
}

}  // namespace

UploadQueueThumb::UploadQueueThumb(int edge, std::uint32_t accent) : edge_(edge), accent_(accent) {
  set_size_request(edge, edge);
  set_valign(Gtk::ALIGN_START);
}

// on_draw compares these strings to choose its branch, so changing one means changing both places.
// A picture that has not loaded is a fallback, while a video past preparing without a frame is a
// placeholder.
std::string UploadQueueThumb::shown() const {
  if (job_.kind == MediaUploadKind::image && image_) return "image";
  if (job_.kind == MediaUploadKind::video && job_.phase != MediaUploadPhase::preparing)
    return videoFrame_ ? "video-frame" : "video-placeholder";
  return "fallback";
}

// on_draw dereferences sentBytes() and bytesTotal without a test of its own, relying on this
// having returned true. Keep both presence checks here.
bool UploadQueueThumb::showsByteBand() const {
  const auto sent = job_.sentBytes();
  return job_.bytesTotal && *job_.bytesTotal > 0 && sent &&
         (job_.phase == MediaUploadPhase::uploading || job_.phase == MediaUploadPhase::finalizing) &&
         (job_.kind == MediaUploadKind::image || job_.kind == MediaUploadKind::video) &&
         !formatUploadByteProgress(*sent, *job_.bytesTotal).empty();
}

void UploadQueueThumb::setJob(const MediaUploadJobState& job) {
  job_ = job;
  // imageTried_ also covers failed attempts, so an unreadable picture is not decoded again on each
  // update. A different path starts a new attempt.
  if (job.kind == MediaUploadKind::image && (job.localPath != imagePath_ || !imageTried_)) {
    imagePath_ = job.localPath;
    imageTried_ = true;
    image_.reset();
    try {
      // Decoded at the shown size, not the file's.
      const int px = edge_ * std::max(1, get_scale_factor());
      // With edge 48 and scale factor 2, px is 96 and the limits passed are 192. The margin over
      // the tile's own pixels suits drawCover, which crops the longer side.
      image_ = platform::image::pictureFromFile(imagePath_, px * 2, px * 2);
      // Applied before storing, as a rotation can swap width and height and drawCover measures the
      // stored picture.
      if (image_) image_ = image_->apply_embedded_orientation();
    } catch (...) {
      image_.reset();
    }
  }
  if (job.kind == MediaUploadKind::video && job.phase != MediaUploadPhase::preparing && videoPath_ != job.localPath) {
    // Stored before the load, which reads it. It also stays set after a failure, so each new path
    // is tried once and not on every update.
    videoPath_ = job.localPath;
    loadVideoFrame();
  }
  queue_draw();
}

void UploadQueueThumb::loadVideoFrame() {
  videoLoaded_ = false;
  videoFrame_.reset();
  // The task compares this copy with videoPath_ after its wait, since setJob may have moved on to
  // another file by then.
  const std::string path = videoPath_;
  scope_.spawn([this, path]() -> platform::Task<void> {
    co_await platform::yieldToMain();
    auto t = extractVideoThumbJpegBytes(path, 160, 60);
    std::optional<std::string> bytes;
    try {
      bytes = co_await std::move(t);
    } catch (...) {
    }
    videoLoaded_ = true;
    // A late result for an earlier path is dropped. Failed extraction, empty bytes or a failed
    // decode leave videoFrame_ null, so the placeholder stays.
    if (bytes && !bytes->empty() && path == videoPath_) {
      try {
        videoFrame_ = platform::image::pictureFromBytes(bytes->data(), bytes->size());
      } catch (...) {
      }
    }
    queue_draw();
  });
}

bool UploadQueueThumb::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double e = edge_;
  const double radius = edge_ >= 50 ? 12 : 14;
  // This clip stays in force for the rest of the drawing, so the picture, the tint and the byte
  // band all get the rounded corners.
  roundedRect(cr, 0, 0, e, e, radius);
  cr->clip();
  const std::string what = shown();
  if (what == "image") {
    drawCover(cr, image_, e);
  } else if (what == "video-frame") {
    drawCover(cr, videoFrame_, e);
    // Darkens the frame so that the white play icon stands out on bright footage.
    cr->set_source_rgba(0, 0, 0, 0.22);
    cr->paint();
    drawIcon(cr, "media-playback-start-symbolic", e / 2, e / 2, 22, 0xFFFFFFFF, 1.0);
  } else {
    const std::uint32_t tint = what == "video-placeholder" ? kUploadRowVioletAccent : accent_;
    setColor(cr, tint, 0.08);
    cr->paint();
    // The half-pixel inset puts the one pixel line on whole pixels and keeps it from being halved
    // by the clip.
    roundedRect(cr, 0.5, 0.5, e - 1, e - 1, radius);
    setColor(cr, tint, 0.14);
    cr->set_line_width(1);
    cr->stroke();
    drawIcon(cr, kindIconName(what == "video-placeholder" ? MediaUploadKind::video : job_.kind), e / 2, e / 2, 24, tint,
             0.75);
  }
  if (showsByteBand()) {
    const double bandH = e * 0.42;
    auto grad = Cairo::LinearGradient::create(0, e - bandH, 0, e);
    grad->add_color_stop_rgba(0, 0, 0, 0, 0);
    grad->add_color_stop_rgba(1, 0, 0, 0, 0.55);
    cr->set_source(grad);
    cr->rectangle(0, e - bandH, e, bandH);
    cr->fill();
    // Draws one centred line with its top at y and returns the drawn height, which places the next
    // line. On an edge of 52 the limit is 48, so text 60 wide is scaled by 0.8; narrower text is
    // not enlarged.
    auto layoutLine = [&](const std::string& text, double pt, double alpha, double y) {
      auto layout = create_pango_layout(text);
      Pango::FontDescription font;
      font.set_size(static_cast<int>(pt * PANGO_SCALE));
      font.set_weight(Pango::WEIGHT_SEMIBOLD);
      layout->set_font_description(font);
      int w = 0, h = 0;
      layout->get_pixel_size(w, h);
      const double scale = w > e - 4 ? (e - 4) / w : 1.0;  // shrink to fit the band
      cr->save();
      cr->translate((e - w * scale) / 2, y);
      cr->scale(scale, scale);
      cr->set_source_rgba(1, 1, 1, alpha);
      layout->show_in_cairo_context(cr);
      cr->restore();
      return h * scale;
    };
    const double pt = edge_ >= 50 ? 8.5 : 7.5;
    const std::string bytes = formatUploadByteProgress(*job_.sentBytes(), *job_.bytesTotal);
    const std::string speed = job_.phase == MediaUploadPhase::uploading ? formatUploadSpeed(job_.bytesPerSecond) : "";
    // One line starts 14 pixels above the bottom and two start 24 above it: 38 or 28 on an edge of
    // 52. Speed is shown only while uploading, so finalizing has the byte line alone.
    const double y = speed.empty() ? e - 14 : e - 24;
    const double h = layoutLine(bytes, pt, 1.0, y);
    if (!speed.empty()) layoutLine(speed, pt * 0.85, 0.92, y + h);
  }
  return true;
}

// The chat-panel bar: a capsule track with a gradient fill, no moving state.
class MediaUploadQueueRow::CapsuleBar : public Gtk::DrawingArea {
 public:
  explicit CapsuleBar(std::uint32_t accent) : accent_(accent) { set_size_request(-1, 5); }
  void setProgress(std::optional<double> p) {
    // Unknown progress becomes 0 and shows an empty track, unlike the other row style, whose bar
    // pulses.
    progress_ = std::clamp(p.value_or(0.0), 0.0, 1.0);
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    roundedRect(cr, 0, 0, w, h, h / 2);
    setColor(cr, accent_, 0.12);
    cr->fill();
    if (progress_ > 0) {
      // The fill is at least as wide as it is high, so its round ends keep their shape: 0.01 of
      // 200 pixels is 2, raised to 5 on a bar 5 high. Zero progress draws no fill.
      const double fw = std::max(h, w * progress_);
      auto grad = Cairo::LinearGradient::create(0, 0, fw, 0);
      grad->add_color_stop_rgba(0, ((accent_ >> 16) & 0xFF) / 255.0, ((accent_ >> 8) & 0xFF) / 255.0,
                                (accent_ & 0xFF) / 255.0, 0.85);
      grad->add_color_stop_rgba(1, 0x5C / 255.0, 0xCB / 255.0, 0xB4 / 255.0, 1.0);
      roundedRect(cr, 0, 0, fw, h, h / 2);
      cr->set_source(grad);
      cr->fill();
    }
    return true;
  }

 private:
  std::uint32_t accent_;
  double progress_ = 0;
};

MediaUploadQueueRow::MediaUploadQueueRow(const MediaUploadJobState& job, MediaUploadQueueRowStyle style,
                                         std::uint32_t accent, std::function<void()> onCancel)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10),
      style_(style),
      accent_(accent),
      onCancel_(std::move(onCancel)),
      thumb_(style == MediaUploadQueueRowStyle::chatPanel ? 48 : 52, accent) {
  const bool panel = style == MediaUploadQueueRowStyle::chatPanel;
  set_name(panel ? "upload-row-panel" : "upload-row");
  pack_start(thumb_, Gtk::PACK_SHRINK);
  for (Gtk::Label* l : {&kind_, &name_, &status_}) {
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    // Keeps a long file name from widening the row: the label asks for almost no width, expands
    // into the free space and is ellipsized there.
    l->set_max_width_chars(1);
    l->set_hexpand(true);
  }
  firstLine_.pack_start(kind_, Gtk::PACK_EXPAND_WIDGET);
  firstLine_.pack_end(percent_, Gtk::PACK_SHRINK);
  column_.pack_start(firstLine_, Gtk::PACK_SHRINK);
  column_.pack_start(name_, Gtk::PACK_SHRINK);
  column_.pack_start(status_, Gtk::PACK_SHRINK);
  // Only one of the two bars is packed. capsule_ stays null in the other style, and setJob uses it
  // without a test because it checks the same style.
  if (panel) {
    capsule_ = std::make_unique<CapsuleBar>(accent);
    capsule_->set_margin_top(4);
    column_.pack_start(*capsule_, Gtk::PACK_SHRINK);
  } else {
    bar_.set_margin_top(4);
    column_.pack_start(bar_, Gtk::PACK_SHRINK);
  }
  column_.set_hexpand(true);
  column_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
  cancel_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  cancel_.set_relief(Gtk::RELIEF_NONE);
  cancel_.set_valign(panel ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
  cancel_.set_size_request(32, 32);
  cancel_.signal_clicked().connect([this] {
    if (onCancel_) onCancel_();
  });
  pack_end(cancel_, Gtk::PACK_SHRINK);
  if (panel) {
    set_border_width(10);
    upload_style::applyCss(*this, "#upload-row-panel { background-color: rgba(255,255,255,0.72); border-radius: 18px; }");
  }
  // Has to follow the creation of capsule_, which setJob uses at once in the panel style.
  setJob(job);
  show_all_children();
}

// The timeout's lambda holds a bare this and is not disconnected automatically, so it would
// otherwise pulse a destroyed bar.
MediaUploadQueueRow::~MediaUploadQueueRow() { pulse_.disconnect(); }

void MediaUploadQueueRow::setJob(const MediaUploadJobState& job) {
  job_ = job;
  const auto& t = AppLocalizations::of();
  const bool panel = style_ == MediaUploadQueueRowStyle::chatPanel;
  cancel_.set_tooltip_text(t.pick("Cancel", "Mégse"));
  thumb_.setJob(job);
  const std::string kind = mediaUploadKindLabel(t, job.kind);
  if (panel) {
    kind_.set_markup(span(kind, 13, hexColor(accent_, 0.95), true));
    percent_.set_visible(job.progress.has_value());
    if (job.progress) percent_.set_markup(span(std::to_string(uploadPercent(*job.progress)) + "%", 12, hexColor(accent_, 0.9), true));
    name_.set_markup(span(job.fileName, 11, "#0000007a", false));
    status_.set_markup(span(mediaUploadRowStatusText(t, job), 11, "#0000008c", false));
    capsule_->setProgress(job.progress);
    upload_style::applyCss(*this, std::string("#upload-row-panel { border: 1px solid ") +
                                      upload_style::cssColor(accent_, isRunning(job.phase) ? 0.28 : 0.14) + "; }");
  } else {
    percent_.set_visible(false);
    kind_.set_markup(span(kind, 14, "#202124", true));
    name_.set_markup(span(job.fileName, 12, "#5f6368", false));
    status_.set_markup(span(mediaUploadRowStatusText(t, job), 12, "#5f6368", false));
    // Stops the timer of the previous snapshot first. Otherwise each update without progress would
    // add another timer, and a bar with known progress would go on pulsing.
    pulse_.disconnect();
    if (job.progress) {
      bar_.set_fraction(std::clamp(*job.progress, 0.0, 1.0));
    } else {
      // Unknown progress moves.
      bar_.pulse();
      // Returning true repeats the pulse every 120 ms. Each update restarts this timer, so the
      // immediate pulse above keeps the bar moving even when updates come faster than that.
      pulse_ = Glib::signal_timeout().connect([this] {
        bar_.pulse();
        return true;
      }, 120);
    }
  }
  // Status text as plain text for readers.
  status_.set_tooltip_text(mediaUploadRowStatusText(t, job));
}

}  // namespace vantrel
