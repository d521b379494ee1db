/*
 * Shows one vault item as a cropped picture over which a placeholder and a corner mark are laid.
 * Mapping the tile starts the first load(), and update() starts later ones; load() checks the
 * session, builds the request and spawns loadTask(), which fetches the file, decodes it on a
 * worker and stores the result. generation_ ties these together: each load() raises it, and a task
 * whose number is no longer current drops its result. The state fields change first and
 * applyLook() then brings the widgets in line with them.
 */
#include "application/widgets/vault/personal_vault_grid_thumb.h"

#include <gdkmm/general.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "application/core/vault/personal_vault_session.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/media/offline_media_placeholder.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

const char* kCss = R"(
.vault-thumb-mark { color: #FFFFFF; -gtk-icon-shadow: 0 1px 3px rgba(0, 0, 0, 0.55); }
)";

}  // namespace

// The decrypted picture cropped to fill the tile, with a centred play symbol on a video.
class PersonalVaultGridThumb::Picture : public Gtk::DrawingArea {
 public:
  explicit Picture(PersonalVaultGridThumb& owner) : owner_(owner) {}

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const auto& p = owner_.picture_;
    if (!p) return false;
    const double w = get_allocated_width(), h = get_allocated_height();
    // The larger ratio fills the tile and lets the other side overflow. A 400 by 200 picture in a
    // 100 by 100 tile scales by 0.5 to 200 by 100, and the offset of -50 crops both sides equally.
    const double s = std::max(w / p->get_width(), h / p->get_height());
    cr->save();
    cr->rectangle(0, 0, w, h);
    cr->clip();
    cr->translate((w - p->get_width() * s) / 2, (h - p->get_height() * s) / 2);
    cr->scale(s, s);
    Gdk::Cairo::set_source_pixbuf(cr, p, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    // Drops the clip and the picture's scale, so the play symbol is drawn in tile units.
    cr->restore();
    if (owner_.spec_.type == "video") {
      // A quarter of the shorter side, at most 22: a 60 pixel tile gets 15, and tiles from 88 up
      // get 22.
      const double r = std::min(22.0, std::min(w, h) / 4);
      cr->set_source_rgba(0, 0, 0, 0.45);
      cr->arc(w / 2, h / 2, r, 0, 2 * G_PI);
      cr->fill();
      cr->set_source_rgb(1, 1, 1);
      cr->move_to(w / 2 - r * 0.35, h / 2 - r * 0.5);
      cr->line_to(w / 2 + r * 0.55, h / 2);
      cr->line_to(w / 2 - r * 0.35, h / 2 + r * 0.5);
      cr->close_path();
      cr->fill();
    }
    return true;
  }

 private:
  PersonalVaultGridThumb& owner_;
};

PersonalVaultGridThumb::PersonalVaultGridThumb(platform::state::ProviderContainer& container,
                                               PersonalVaultGridThumbSpec spec, PersonalVaultMaterialize materialize,
                                               int decodeWidth)
    : container_(container), spec_(std::move(spec)), materialize_(std::move(materialize)), decodeWidth_(decodeWidth) {
  installStyleSheetOnce(kCss);
  set_name("PersonalVaultGridThumb");
  pictureArea_ = Gtk::make_managed<Picture>(*this);
  add(*pictureArea_);
  ChatMediaPlaceholderOptions o;
  o.loading = true;
  o.borderRadius = 0;
  o.width = o.height = 1;  // fills the tile the grid gives it
  placeholder_ = chatMediaPlaceholder(spec_.type == "video" ? OfflineMediaKind::video : OfflineMediaKind::image, o);
  placeholder_->set_hexpand(true);
  placeholder_->set_vexpand(true);
  add_overlay(*placeholder_);
  mark_.set_pixel_size(16);
  mark_.set_halign(Gtk::ALIGN_START);
  mark_.set_valign(Gtk::ALIGN_END);
  mark_.set_margin_start(6);
  mark_.set_margin_bottom(6);
  mark_.get_style_context()->add_class("vault-thumb-mark");
  add_overlay(mark_);
  // Lets pointer events through the mark to the tile below.
  set_overlay_pass_through(mark_, true);
  applyLook();
  show_all();
  // The first load waits for the tile's first frame, and only runs while the tile is shown.
  signal_map().connect([this] {
    // Mapping can happen again each time the tile is shown, so a tile that has already started a
    // load is left alone.
    if (loads_ > 0 || generation_ > 0) return;
    platform::state::addPostFrameCallback([this] { load(); },
                                          [this, alive = life_.token()] { return !alive.expired() && get_mapped(); });
  });
}

PersonalVaultGridThumb::~PersonalVaultGridThumb() = default;

void PersonalVaultGridThumb::update(PersonalVaultGridThumbSpec spec) {
  // Compared before spec_ is overwritten. A change outside these four fields only refreshes the
  // look.
  const bool reload = spec.itemId != spec_.itemId || spec.blobUrl != spec_.blobUrl || spec.thumbUrl != spec_.thumbUrl ||
                      spec.keepOffline != spec_.keepOffline;
  const bool started = generation_ > 0;
  spec_ = std::move(spec);
  applyLook();
  // Before the first load nothing needs restarting, because that load will read the new spec_
  // anyway.
  if (reload && started) load();
}

void PersonalVaultGridThumb::load() {
  // Raised before the early returns, so a task still running is outdated even when this load fails
  // at once.
  const int generation = ++generation_;
  const auto& session = container_.read(personalVaultSessionProvider);
  // The key is read further down only after this check. A locked session also drops the picture
  // already decoded.
  if (!session.unlocked()) {
    loading_ = false;
    failed_ = true;
    picture_.reset();
    applyLook();
    return;
  }
  loading_ = true;
  failed_ = false;
  picture_.reset();
  const bool hasThumb = spec_.thumbUrl && !spec_.thumbUrl->empty();
  // A video is never downloaded whole for its tile.
  if (spec_.type == "video" && !hasThumb) {
    loading_ = false;
    failed_ = true;
    applyLook();
    return;
  }
  applyLook();
  PersonalVaultMaterializeRequest r;
  r.itemId = spec_.itemId;
  r.offline = spec_.keepOffline;
  r.masterKey = *session.masterKey;
  if (hasThumb) {
    // The thumbnail's sealed buffer carries its own nonce.
    r.slot = "thumb";
    r.url = *spec_.thumbUrl;
    r.extension = ".jpg";
  } else {
    r.slot = "full";
    r.url = spec_.blobUrl;
    r.nonce = spec_.blobNonce;
  }
  tasks_.spawn(loadTask(std::move(r), generation));
}

// Both parameters are taken by value, so they live in the coroutine frame across the suspensions.
platform::Task<void> PersonalVaultGridThumb::loadTask(PersonalVaultMaterializeRequest request, int generation) {
  ++loads_;
  Glib::RefPtr<Gdk::Pixbuf> picture;
  bool ok = true;
  try {
    const std::string path = co_await materialize_(std::move(request));
    // Captures copies of the path and width, so the worker thread never touches the widget.
    auto decode = [path, w = decodeWidth_] { return platform::image::pictureFromFile(path, w, w); };
    try {
      picture = co_await platform::runInWorker(std::move(decode));
    } catch (...) {
      // ok stays true here, so an undecodable file leaves failed() false with no picture; only a
      // failed fetch sets it.
      picture.reset();  // not a picture: the placeholder stays
    }
  } catch (...) {
    ok = false;
  }
  // If update() starts load 2 while load 1 is waiting, load 1 finds 1 != 2 and leaves the newer
  // load's state alone.
  if (generation != generation_) co_return;  // a newer load took over
  loading_ = false;
  failed_ = !ok;
  picture_ = picture;
  applyLook();
}

void PersonalVaultGridThumb::applyLook() {
  const auto kind = spec_.type == "video" ? OfflineMediaKind::video : OfflineMediaKind::image;
  // Starts from the current options so that only the loading flag changes and the size and radius
  // set in the constructor remain.
  ChatMediaPlaceholderOptions o = placeholder_->options();
  o.loading = loading_;
  placeholder_->update(kind, o);
  // Depends on the picture alone, so a failed load keeps the placeholder, with its loading state
  // off.
  placeholder_->set_visible(!picture_);
  mark_.set_from_icon_name(spec_.keepOffline ? "folder-download-symbolic" : "weather-overcast-symbolic",
                           Gtk::ICON_SIZE_BUTTON);
  mark_.set_pixel_size(16);
  pictureArea_->queue_draw();
}

}  // namespace vantrel
