#include "application/widgets/media/offline_media_placeholder.h"

#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double r) {
  roundedRectPath(cr, 0, 0, w, h, r);
}

const char* iconFor(OfflineMediaKind k) {
  switch (k) {
    case OfflineMediaKind::image: return "image-x-generic-symbolic";
    case OfflineMediaKind::video: return "media-playback-start-symbolic";
    case OfflineMediaKind::sticker: return "face-smile-symbolic";
    case OfflineMediaKind::file: return "text-x-generic-symbolic";
  }
  return "image-missing";
}

}  // namespace

OfflineMediaPlaceholder::OfflineMediaPlaceholder(OfflineMediaKind kind, ChatMediaPlaceholderOptions options)
    : kind_(kind), options_(options) {
  set_name("OfflineMediaPlaceholder");
  update(kind, options);
}

OfflineMediaPlaceholder::~OfflineMediaPlaceholder() {
  // A placeholder freed with its destroyed parent has no widget left, nor its tick.
  removeTickCallback(*this, tick_);
}

void OfflineMediaPlaceholder::update(OfflineMediaKind kind, ChatMediaPlaceholderOptions options) {
  kind_ = kind;
  options_ = options;
  set_size_request(static_cast<int>(std::lround(options_.width)), static_cast<int>(std::lround(options_.height)));
  syncSpin();
  queue_draw();
}

void OfflineMediaPlaceholder::syncSpin() {
  if (options_.loading && !tick_) {
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      angle_ = std::fmod(static_cast<double>(clock->get_frame_time()) / 1e6 * 2 * M_PI, 2 * M_PI);
      queue_draw();
      return true;
    });
  } else if (!options_.loading && tick_) {
    removeTickCallback(*this, tick_);
  }
}

bool OfflineMediaPlaceholder::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const bool darkVideo = kind_ == OfflineMediaKind::video && !options_.compact;
  roundedRect(cr, w, h, options_.borderRadius);
  if (darkVideo)
    cr->set_source_rgb(0x1C / 255.0, 0x1C / 255.0, 0x1E / 255.0);
  else
    cr->set_source_rgb(0xD8 / 255.0, 0xD8 / 255.0, 0xDC / 255.0);
  cr->fill();
  const double fg = darkVideo ? 1.0 : 0x8E / 255.0;
  if (options_.loading) {
    const double r = options_.compact ? 8 : 14;
    cr->set_line_width(options_.compact ? 2 : 3);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_source_rgba(fg, fg, fg, 0.9);
    cr->arc(w / 2, h / 2, r, angle_, angle_ + 1.5 * M_PI);
    cr->stroke();
    return true;
  }
  const int size = options_.compact ? 20 : darkVideo ? 44 : 32;
  if (darkVideo) {
    cr->set_source_rgba(0, 0, 0, 0.55);
    cr->arc(w / 2, h / 2, size / 2.0 + 6, 0, 2 * M_PI);
    cr->fill();
  }
  try {
    auto theme = Gtk::IconTheme::get_default();
    auto info = theme->lookup_icon(iconFor(kind_), size, Gtk::ICON_LOOKUP_FORCE_SIZE);
    if (info) {
      bool symbolic = false;
      const Gdk::RGBA colour(darkVideo ? "#FFFFFF" : "#8E8E93");
      auto pb = info.load_symbolic(colour, colour, colour, colour, symbolic);
      Gdk::Cairo::set_source_pixbuf(cr, pb, (w - pb->get_width()) / 2, (h - pb->get_height()) / 2);
      cr->paint();
    }
  } catch (const Glib::Error&) {
    // No icon theme: the plain tile stays.
  }
  return true;
}

OfflineMediaPlaceholder* chatMediaPlaceholder(OfflineMediaKind kind, ChatMediaPlaceholderOptions options) {
  return Gtk::make_managed<OfflineMediaPlaceholder>(kind, options);
}

}  // namespace vantrel
