#include "application/widgets/home/avatar_view.h"

#include <cmath>
#include <list>
#include <unordered_map>

#include <gdkmm/general.h>
#include <glib.h>
#include <pangomm/layout.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/services/media/cache/media_cache.h"
#include "application/core/common/app_fonts.h"
#include "platform/async/main_context.h"
#include "platform/async/worker_pool.h"
#include "platform/state/state.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

void setRgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alpha = 1) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, alpha);
}

// Decoded pictures by stored reference, decode width and auth epoch: rows that are bound again
// (a recycled list, a rebuilt strip) show their picture at once instead of decoding it again.
class PictureMemory {
 public:
  static constexpr std::size_t kMax = 256;
  Glib::RefPtr<Gdk::Pixbuf> find(const std::string& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return {};
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
  }
  void put(const std::string& key, Glib::RefPtr<Gdk::Pixbuf> p) {
    if (auto it = index_.find(key); it != index_.end()) order_.erase(it->second);
    order_.emplace_front(key, std::move(p));
    index_[key] = order_.begin();
    while (order_.size() > kMax) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
  }
  void clear() {
    order_.clear();
    index_.clear();
  }
  std::size_t size() const { return order_.size(); }

 private:
  std::list<std::pair<std::string, Glib::RefPtr<Gdk::Pixbuf>>> order_;
  std::unordered_map<std::string, decltype(order_)::iterator> index_;
};

PictureMemory& memory() {
  static PictureMemory m;
  return m;
}

std::string memoryKey(const std::string& url, int width, int epoch) {
  return url + "-" + std::to_string(epoch) + "@" + std::to_string(width);
}

// Counts the picture loads whose frames live (main thread only).
std::size_t gLoadsAlive = 0;
struct LoadAlive {
  LoadAlive() { ++gLoadsAlive; }
  ~LoadAlive() { --gLoadsAlive; }
  LoadAlive(const LoadAlive&) = delete;
  LoadAlive& operator=(const LoadAlive&) = delete;
};

}  // namespace

void AvatarView::clearPictureMemoryForTesting() { memory().clear(); }
std::size_t AvatarView::loadsAlive() { return gLoadsAlive; }
std::size_t AvatarView::picturesKept() { return memory().size(); }

AvatarView::AvatarView(double radius) : radius_(radius) {
  // Drawn in its parent's window: a list shows dozens of avatars, and every window of its own is
  // walked by each frame and each repaint of the window above it. It takes no input of its own.
  set_has_window(false);
  const int size = static_cast<int>(std::ceil(radius * 2));
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

AvatarView::~AvatarView() { fetching_.cancel(); }

int AvatarView::decodeWidth() const { return avatarDecodeWidth(get_scale_factor(), radius_); }

void AvatarView::showUser(const std::optional<AppUser>& user, const std::optional<std::string>& nameOverride,
                          bool presence) {
  const Look before = look();
  const std::string name = avatarName(nameOverride, user ? &*user : nullptr);
  setName(name);
  bot_ = user && user->isBot;
  group_ = false;
  mark_ = presenceMarkFor(user ? &*user : nullptr, presence);
  serverUrl_ = user ? user->avatarUrl : std::nullopt;
  if (user && !user->isBot) {
    watchLocalPicture(user->id);
  } else {
    localWatch_.reset();
    localUser_.clear();
    setLocalPicture(std::nullopt);
  }
  if (!localPath_) setPicture(serverUrl_);
  // A row bound again for a new message mostly shows the same avatar: it is not painted again.
  if (look() != before) redraw();
}

void AvatarView::setName(const std::string& name) {
  if (name == name_ && !name_.empty()) return;
  name_ = name;
  initials_ = avatarInitials(name);
  colour_ = avatarPaletteIndex(name);
}

void AvatarView::watchLocalPicture(const std::string& userId) {
  auto& container = appProviderContainer();
  if (userId != localUser_ || !localWatch_) {
    localUser_ = userId;
    localWatch_ = std::make_unique<platform::state::WatchScope>(container);
    // Marked stale after a new picture is saved: every view of the contact loads it again.
    localWatch_->listen(contactAvatarPathProvider(userId), [this](const auto*, const std::optional<std::string>& path) {
      setLocalPicture(path);
      if (!localPath_) setPicture(serverUrl_);
      redraw();
    });
  }
  setLocalPicture(container.read(contactAvatarPathProvider(userId)));
}

void AvatarView::setLocalPicture(const std::optional<std::string>& path) {
  std::optional<std::string> next = path && !path->empty() ? path : std::nullopt;
  if (next == localPath_) return;
  localPath_ = std::move(next);
  picture_.reset();
  url_.reset();
  ++generation_;
  if (localPath_) decodeLocal(*localPath_, generation_).detach();
}

platform::Task<void> AvatarView::decodeLocal(std::string path, int generation) {
  const int width = decodeWidth();
  try {
    auto decode = [path, width] { return platform::image::pictureFromFile(path, width, width); };
    auto decoded = platform::runInWorker(std::move(decode));
    auto picture = co_await platform::guarded(lifetime_, std::move(decoded));
    if (generation != generation_ || !picture) co_return;
    picture_ = picture;
    redraw();
  } catch (const std::exception& e) {
    // An unreadable local picture leaves the circle without one.
    g_debug("AvatarView: local picture not loaded: %s", e.what());
  } catch (const Glib::Error& e) {
    g_debug("AvatarView: local picture not decoded: %s", e.what().c_str());
  }
}

void AvatarView::showGroup(const std::string& name, const std::optional<std::string>& avatarUrl) {
  localWatch_.reset();
  localUser_.clear();
  const Look before = look();
  setLocalPicture(std::nullopt);
  setName(name);
  bot_ = false;
  group_ = true;
  mark_ = PresenceMark::none;
  setPicture(avatarUrl);
  if (look() != before) redraw();
}

void AvatarView::setPicture(const std::optional<std::string>& storedUrl) {
  if (!storedUrl && !url_) return;
  auto& container = appProviderContainer();
  const auto api = container.read(apiProvider);
  // Blank, pending, non-http(s) references give no picture: the fallback.
  std::optional<std::string> url = api && api->networkImageUrl(storedUrl) ? storedUrl : std::nullopt;
  if (url == url_) return;
  url_ = std::move(url);
  picture_.reset();
  fetching_.cancel();
  ++generation_;
  if (!url_) return;
  if (!epochWatch_) {
    // Every token refresh looks the picture up again: from the cache when it is there, else from
    // the server with the new authorisation.
    epochWatch_ = std::make_unique<platform::state::WatchScope>(container);
    epochWatch_->listen(mediaAuthEpochProvider, [this](const int*, const int&) {
      if (!url_) return;
      ++generation_;
      load();
    });
  }
  load();
}

void AvatarView::load() {
  epoch_ = appProviderContainer().read(mediaAuthEpochProvider);
  if (auto hit = memory().find(memoryKey(*url_, decodeWidth(), epoch_))) {
    picture_ = hit;
    redraw();
    return;
  }
  fetching_.cancel();
  if (startQueued_) return;
  startQueued_ = true;
  platform::postToMain([this, life = lifetime_.token()] {
    if (life.expired()) return;
    startQueued_ = false;
    startLoad();
  });
}

void AvatarView::startLoad() {
  // What the avatar shows by now: no picture of the server needs no load.
  if (!url_ || localPath_) return;
  if (auto hit = memory().find(memoryKey(*url_, decodeWidth(), epoch_))) {
    if (hit != picture_) {
      picture_ = hit;
      redraw();
    }
    return;
  }
  fetching_.cancel();
  fetching_ = platform::CancellationSource();
  fetch(*url_, epoch_, generation_).detach();
}

platform::Task<void> AvatarView::fetch(std::string url, int epoch, int generation) {
  const LoadAlive alive;
  const int width = decodeWidth();
  try {
    // The session's REST client of this container: its pipeline carries the bearer token to the
    // server's own origin (and refreshes it once on a 401).
    auto api = appProviderContainer().read(apiProvider);
    auto file = MediaCache::getFile(api, url, fetching_.token());
    const auto path = co_await platform::guarded(lifetime_, std::move(file));
    if (generation != generation_) co_return;
    auto decode = [file = path.string(), width] { return platform::image::pictureFromFile(file, width, width); };
    auto decoded = platform::runInWorker(std::move(decode));
    auto picture = co_await platform::guarded(lifetime_, std::move(decoded));
    if (generation != generation_ || !picture) co_return;
    memory().put(memoryKey(url, width, epoch), picture);
    picture_ = picture;
    redraw();
  } catch (const std::exception& e) {
    // A picture that cannot be loaded leaves the fallback; nothing is reported.
    g_debug("AvatarView: picture not loaded: %s", e.what());
  } catch (const Glib::Error& e) {
    g_debug("AvatarView: picture not decoded: %s", e.what().c_str());
  }
}

bool AvatarView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paint(cr);
  return true;
}

void AvatarView::redraw() {
  queue_draw();
  redraw_.emit();
}

void AvatarView::paint(const Cairo::RefPtr<Cairo::Context>& cr) {
  const PaintKey key{look(), localPath_.has_value(), picture_ ? static_cast<const void*>(picture_->gobj()) : nullptr,
                     pango_context_get_serial(gtk_widget_get_pango_context(GTK_WIDGET(gobj())))};
  // The presence mark's white ring reaches 2 px past the square.
  const double side = std::ceil(2 * radius_ + 2);
  painted_.paint(cr, key, side, side, [this](const Cairo::RefPtr<Cairo::Context>& on) { paintDirect(on); });
}

void AvatarView::paintDirect(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double r = radius_;
  if (picture_) {
    // Scaled to cover the 2r square, clipped to the circle.
    cr->save();
    cr->arc(r, r, r, 0, 2 * M_PI);
    cr->clip();
    const double w = picture_->get_width(), h = picture_->get_height();
    const double scale = std::max(2 * r / w, 2 * r / h);
    cr->translate(r - w * scale / 2, r - h * scale / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    cr->restore();
  } else if (localPath_) {
    // A local picture loading or unreadable: the circle without a picture.
    cr->arc(r, r, r, 0, 2 * M_PI);
    setRgb(cr, 0xFF9A93B5, 0.24);
    cr->fill();
  } else {
    cr->arc(r, r, r, 0, 2 * M_PI);
    setRgb(cr, bot_ ? 0xFFE9DDFF : kAvatarPalette[colour_]);
    cr->fill();
    // Initials; a bot gets "AI" in the container's ink, a group a two-head mark.
    std::string text = bot_ ? "AI" : group_ ? "\u25CF\u25CF" : initials_;
    auto layout = create_pango_layout(text);
    Pango::FontDescription font;
    font.set_family(kAppTextFont);
    font.set_weight(Pango::WEIGHT_SEMIBOLD);
    font.set_absolute_size((group_ ? 0.5 : 0.8) * r * PANGO_SCALE);
    layout->set_font_description(font);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    setRgb(cr, bot_ ? 0xFF4A2C8F : 0xFFFFFFFF);
    cr->move_to(r - tw / 2.0, r - th / 2.0);
    layout->show_in_cairo_context(cr);
  }
  if (mark_ != PresenceMark::none) {
    const double d = mark_ == PresenceMark::car ? 0.72 * r : 0.6 * r;
    const double cx = 2 * r - d / 2, cy = 2 * r - d / 2;
    cr->arc(cx, cy, d / 2 + 2, 0, 2 * M_PI);
    setRgb(cr, 0xFFFFFFFF);
    cr->fill();
    cr->arc(cx, cy, d / 2, 0, 2 * M_PI);
    setRgb(cr, mark_ == PresenceMark::car ? 0xFFE8C96A : 0xFF34C759);
    cr->fill();
  }
}

}  // namespace vantrel
