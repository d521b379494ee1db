#include "application/widgets/media/media_bank_recent_strip.h"

#include <gdkmm/general.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cmath>

#include "application/core/data/media_bank_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/app_localizations.h"
#include "application/services/media/cache/cached_picture.h"
#include "application/widgets/kit/container_children.h"

namespace vantrel {

namespace {

// One tile: the picture covering the rounded square, a broken-image mark while it cannot be
// loaded, the play mark over a video, the thin border drawn over everything. A file (no picture
// to load) shows its type's icon instead of a broken image.
class StripThumb : public Gtk::DrawingArea {
 public:
  explicit StripThumb(const MediaBankItem& item) : video_(item.type == "video") {
    if (item.type == "video") placeholder_ = "";
    else if (item.type == "image") placeholder_ = "image-missing-symbolic";
    else if (item.type == "audio") placeholder_ = "audio-x-generic-symbolic";
    else placeholder_ = "text-x-generic-symbolic";
    set_size_request(MediaBankRecentStrip::kHeight, MediaBankRecentStrip::kHeight);
  }
  void setPicture(Glib::RefPtr<Gdk::Pixbuf> p) {
    picture_ = std::move(p);
    queue_draw();
  }
  bool hasPicture() const { return static_cast<bool>(picture_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height(), r = 14;
    // The outline is needed twice, because clip() uses up the path before the border is stroked.
    // begin_new_sub_path() keeps cairo from drawing a line from an earlier point to the first arc.
    auto rounded = [&] {
      cr->begin_new_sub_path();
      cr->arc(w - r, r, r, -M_PI / 2, 0);
      cr->arc(w - r, h - r, r, 0, M_PI / 2);
      cr->arc(r, h - r, r, M_PI / 2, M_PI);
      cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
      cr->close_path();
    };
    cr->save();
    rounded();
    cr->clip();
    if (video_ && !picture_) cr->set_source_rgb(0.16, 0.13, 0.25);
    else cr->set_source_rgb(1, 1, 1);
    cr->paint();
    if (picture_) {
      // The larger ratio makes the picture cover the tile and the overhang is split between both
      // sides. In a 96 x 96 tile a 96 x 54 picture gets s = max(1, 1.78), is drawn about 171 px
      // wide and starts at x = -37.
      const double s = std::max(w / picture_->get_width(), h / picture_->get_height());
      cr->save();
      cr->translate((w - picture_->get_width() * s) / 2, (h - picture_->get_height() * s) / 2);
      cr->scale(s, s);
      Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
      cr->paint();
      cr->restore();
    } else if (!placeholder_.empty()) {
      drawIcon(cr, placeholder_, 20, w, h, 0.45);
    }
    if (video_) {
      // The play circle: 28 px, white at 70 %.
      const double cx = w / 2, cy = h / 2, pr = 14;
      cr->set_source_rgba(1, 1, 1, 0.7);
      cr->arc(cx, cy, pr, 0, 2 * M_PI);
      cr->fill();
      cr->set_source_rgba(0.1, 0.1, 0.1, 0.75);
      // The corners at -4, -4 and +7 average to about the centre, so the triangle looks centred in
      // its circle.
      cr->move_to(cx - 4, cy - 6.5);
      cr->line_to(cx + 7, cy);
      cr->line_to(cx - 4, cy + 6.5);
      cr->close_path();
      cr->fill();
    }
    // Dropping the clip first keeps the border whole; otherwise the outer half of the stroke would
    // be cut off at the corners.
    cr->restore();
    rounded();
    cr->set_source_rgb(0xD8 / 255.0, 0xD8 / 255.0, 0xDC / 255.0);
    cr->set_line_width(0.5);
    cr->stroke();
    return true;
  }

 private:
  void drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, int size, double w, double h,
                double alpha) {
    try {
      // A theme without this icon makes load_icon throw; the tile then stays plain, as an
      // exception must not leave a draw handler.
      auto icon = Gtk::IconTheme::get_default()->load_icon(name, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
      if (!icon) return;
      Gdk::Cairo::set_source_pixbuf(cr, icon, (w - icon->get_width()) / 2, (h - icon->get_height()) / 2);
      cr->paint_with_alpha(alpha);
    } catch (const Glib::Error&) {
    }
  }

  // Kept apart from the placeholder because the play mark is also drawn over a loaded picture.
  bool video_;
  std::string placeholder_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
};

}  // namespace

MediaBankRecentStrip::MediaBankRecentStrip(platform::state::ProviderContainer& container,
                                           std::function<void(const MediaBankItem&)> onTap)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), onTap_(std::move(onTap)), scope_(container) {
  get_style_context()->add_class("media-bank-recent-strip");
  scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroll_.set_size_request(-1, kHeight);
  scroll_.add(row_);
  pack_start(scroll_, Gtk::PACK_SHRINK);
  // The listener covers later changes; the direct call below builds the row for the state the
  // provider is in now.
  scope_.listen(mediaBankProvider, [this](const auto*, const auto&) { rebuild(); });
  rebuild();
}

void MediaBankRecentStrip::rebuild() {
  // Thumbnails still loading for the previous row find their generation gone.
  generation_ = std::make_shared<int>(0);
  discardChildren(row_);
  items_.clear();
  thumbnailsShown_ = 0;
  const auto& t = AppLocalizations::of();
  const auto& bank = container_.read(mediaBankProvider);
  const MediaBankViewState* v = bank.valueOrNull();
  if (!v && !bank.hasError()) {
    state_ = "loading";
    auto* spin = Gtk::make_managed<Gtk::Spinner>();
    spin->start();
    spin->set_hexpand(true);
    // A failure replaces the row only when there is nothing to show: with items still at hand,
    // v->error is ignored here and the items stay.
    row_.pack_start(*spin, Gtk::PACK_EXPAND_WIDGET);
  } else if (!v || (v->items.empty() && v->error)) {
    state_ = "error";
    auto* retry = Gtk::make_managed<Gtk::Button>(t.pick("Retry", "Újra"));
    retry->set_valign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] {
      auto& n = platform::state::notifierOf(container_, mediaBankProvider);
      tasks_.spawn([&n] { return n.refresh(); });
    });
    row_.pack_start(*retry, Gtk::PACK_SHRINK);
  } else if (v->items.empty()) {
    state_ = "empty";
    auto* note = Gtk::make_managed<Gtk::Label>(
        t.pick("No items in your media bank yet.", "Még nincs elem a média bankban."));
    note->get_style_context()->add_class("dim-label");
    note->set_hexpand(true);
    row_.pack_start(*note, Gtk::PACK_EXPAND_WIDGET);
  } else {
    state_.clear();
    // Tasks get a weak reference only. generation_ is the one strong owner, so replacing it in the
    // next rebuild expires them all at once.
    std::weak_ptr<void> alive = generation_;
    for (const MediaBankItem& item : v->items) {
      auto* b = Gtk::make_managed<Gtk::Button>();
      b->set_size_request(kHeight, kHeight);
      b->set_relief(Gtk::RELIEF_NONE);
      b->get_style_context()->add_class("media-bank-strip-tile");
      b->set_tooltip_text(item.media.name.value_or(item.type));
      b->add(*Gtk::make_managed<StripThumb>(item));
      // The item is captured by copy, since the provider's list may be replaced while the button
      // lives.
      b->signal_clicked().connect([this, item] {
        if (onTap_) onTap_(item);
      });
      row_.pack_start(*b, Gtk::PACK_SHRINK);
      items_.push_back(b);
      // The thumbnail, else the full file where that is a picture (a video's or a document's
      // bytes are never fetched to be decoded as one).
      const std::string url = item.media.thumbUrl.value_or(item.type == "image" ? item.media.url : std::string());
      if (!url.empty()) tasks_.spawn([this, url, b, alive] { return loadThumb(url, b, alive); });
    }
  }
  row_.show_all();
}

// The arguments are taken by value so that they live in the coroutine's frame across the await.
// The button may be touched only after alive has been checked, because rebuild() destroys it.
platform::Task<void> MediaBankRecentStrip::loadThumb(std::string url, Gtk::Button* button, std::weak_ptr<void> alive) {
  try {
    // The client the bank's list came through: its base URL resolves the items' server paths.
    auto api = container_.read(apiClientInputProvider);
    if (!api) api = container_.read(apiProvider);
    // Decoded at the tile's width in device pixels; the tile covers with it.
    const int px = static_cast<int>(std::lround(kHeight * std::max(1, get_scale_factor())));
    auto picture = co_await platform::guarded(life_, fetchCachedPicture(api, url, px, -1));
    // The row may have been rebuilt meanwhile: then the button is gone.
    if (alive.expired() || !picture) co_return;
    auto* thumb = dynamic_cast<StripThumb*>(button->get_child());
    if (!thumb) co_return;
    thumb->setPicture(picture);
    // Stale tasks have returned by now, so the count that rebuild() set to zero covers the current
    // row alone.
    ++thumbnailsShown_;
  } catch (const std::exception& e) {
    // A failed fetch leaves the tile with its placeholder. Glib::Error needs its own handler as it
    // does not derive from std::exception.
    g_debug("media bank thumb: %s", e.what());
  } catch (const Glib::Error& e) {
    g_debug("media bank thumb: %s", e.what().c_str());
  }
}

}  // namespace vantrel
