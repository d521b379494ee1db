/*
 * Shows a conversation's pictures and videos as square cells, three to a row under day headings,
 * and loads older pages as the user nears the bottom. load() fetches a page, drops repeats,
 * resolves how each item can be opened and hands over to rebuild(), which recreates the headings
 * and cells from items_. A cell paints itself from the shared image store and reports taps and
 * menu requests by its index in items_. Those lead to the gallery or the action menu, where a
 * reply closes the screen with a result and a forward opens another screen on top.
 */
#include "application/screens/chat/chat_media_grid_screen.h"

#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/errors/app_errors.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_screen_texts.h"
#include "application/screens/chat/forward_screen.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/services/media/saving/media_metadata_lines.h"
#include "application/widgets/bubbles/message_action_menu.h"
#include "application/widgets/home/avatar_view.h"
#include "application/core/common/app_fonts.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/empty_state.h"

namespace vantrel {

namespace {

constexpr double kRadius = 4;
// In microseconds, the unit of g_get_monotonic_time().
constexpr double kFadeInUs = 120000;
// Used between the cells and as the side margin of the whole grid, so the outer gaps match the
// inner ones.
constexpr int kSpacing = 4;

// An absolute size is in device units and ignores the font DPI, so `px` stays in step with the
// pixel offsets used in the drawing code.
Pango::FontDescription font(double px, Pango::Weight weight) {
  Pango::FontDescription f;
  f.set_family(kAppTextFont);
  f.set_absolute_size(px * PANGO_SCALE);
  f.set_weight(weight);
  return f;
}

// White text with a soft shadow; returns the text's width.
double paintText(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& w, const std::string& text, double x, double baselineY,
                 double px, Pango::Weight weight, bool shadow) {
  // `baselineY` is in effect the bottom of the text box: the layout is drawn from its top, at
  // baselineY minus its height. With baselineY 115 and a height of 14 it starts at 101, and the
  // shadow one pixel lower at 102.
  auto layout = w.create_pango_layout(text);
  layout->set_font_description(font(px, weight));
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  if (shadow) {
    cr->set_source_rgba(0, 0, 0, 0.45);
    cr->move_to(x, baselineY - th + 1);
    layout->show_in_cairo_context(cr);
  }
  cr->set_source_rgba(1, 1, 1, 1);
  cr->move_to(x, baselineY - th);
  layout->show_in_cairo_context(cr);
  return tw;
}

// The "You" pill with its right edge at `right`, its top at `top`.
void paintYouPill(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& w, const std::string& text, double right, double top) {
  auto layout = w.create_pango_layout(text);
  layout->set_font_description(font(9, Pango::WEIGHT_BOLD));
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  // 6 px of padding at each side and 2 px above and below: a text of 18 x 11 gives a pill of 30 x
  // 15. The left edge follows from the width, as the caller fixes the right one.
  const double pw = tw + 12, ph = th + 4, x = right - pw;
  roundedRectPath(cr, x, top, pw, ph, 8);
  cr->set_source_rgba(1, 1, 1, 0.22);
  // Keeps the path, so the thin border below is stroked along the same outline.
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, 0.35);
  cr->set_line_width(0.5);
  cr->stroke();
  cr->set_source_rgba(1, 1, 1, 1);
  cr->move_to(x + 6, top + 2);
  layout->show_in_cairo_context(cr);
}

// A knockout badge ("HQ", a duration) at the bottom left; returns its width.
double paintBadge(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& w, const std::string& text, double x, double bottom) {
  auto layout = w.create_pango_layout(text);
  layout->set_font_description(font(9.5, Pango::WEIGHT_BOLD));
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  // 4 px of padding at each side and 1 px above and below, measured up from `bottom`. The returned
  // width lets the caller place text after the badge.
  const double bw = tw + 8, bh = th + 2;
  roundedRectPath(cr, x, bottom - bh, bw, bh, 4);
  cr->set_source_rgba(0, 0, 0, 0.55);
  cr->fill();
  cr->set_source_rgba(1, 1, 1, 0.95);
  cr->move_to(x + 4, bottom - bh + 1);
  layout->show_in_cairo_context(cr);
  return bw;
}

// Minutes and seconds, with hours only from 3600 s on: 65,000 ms gives "1:05" and 3,725,000 ms
// gives "1:02:05". Part seconds are cut off, so 59,999 ms is "0:59", and a negative length counts
// as 0.
std::string durationText(std::int64_t ms) {
  const std::int64_t s = std::max<std::int64_t>(0, ms / 1000);
  char buf[24];
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                               static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return buf;
}

// The cell's picture: the decrypting load for encrypted media, the list thumbnail through the
// authenticated loader otherwise, none for what this device cannot open.
std::optional<BubbleImageRequest> requestFor(const ResolvedGridItem& r, int thumbPx) {
  const bool video = r.item.type == "video";
  // Tested first, so that no request is ever built for an item whose key is missing.
  if (r.access == GridMediaAccess::sealed) return std::nullopt;
  if (auto e2e = encryptedMediaRequest(r.item.media, video, thumbPx)) return e2e;
  // An encrypted descriptor the encrypted loader does not take (a pending one) is not a picture.
  if (r.access == GridMediaAccess::decrypt) return std::nullopt;
  // Left for plain media. Without a thumbnail path there is no request, and the cell keeps its
  // placeholder.
  const auto path = chatListThumbPath(r.item.media, false);
  if (!path || path->empty()) return std::nullopt;
  BubbleImageRequest req;
  req.source = *path;
  req.decodeWidth = thumbPx;
  return req;
}

}  // namespace

// ---- the cell -----------------------------------------------------------------------------

ChatMediaGridCell::ChatMediaGridCell(ResolvedGridItem item, int thumbPx, bool mine, bool hungarian,
                                     std::shared_ptr<BubbleImageStore> images, std::function<void()> onTap,
                                     std::function<void(ChatMediaGridCell&, double, double)> onMenu)
    : item_(std::move(item)),
      mine_(mine),
      hungarian_(hungarian),
      images_(std::move(images)),
      request_(requestFor(item_, thumbPx)),
      onTap_(std::move(onTap)),
      onMenu_(std::move(onMenu)) {
  // request_ is computed from item_, since the parameter has been moved from by then. Members are
  // initialised in the order of their declaration, so item_ has to be declared before request_.
  set_name("ChatMediaGridCell");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  longPress_ = Gtk::GestureLongPress::create(*this);
  longPress_->signal_pressed().connect([this](double x, double y) {
    // Remembered so that the release ending this press does not count as a tap as well.
    longPressed_ = true;
    if (onMenu_) onMenu_(*this, x, y);
  });
  // The signal is for the store as a whole, not for one picture; the redraw simply looks up this
  // cell's own request again.
  if (images_) changed_ = images_->signalChanged().connect([this] { queue_draw(); });
}

// The store is shared and may outlive the cell, and both signal handlers and the tick callback use
// `this`, so all of them are cut here.
ChatMediaGridCell::~ChatMediaGridCell() {
  changed_.disconnect();
  badgeChanged_.disconnect();
  removeTickCallback(*this, fadeTick_);
}

// The badge exists only for an item of somebody else whose user is known. An existing AvatarView
// is reused for a changed user, which keeps its redraw connection; otherwise the handler is
// disconnected before the view goes.
void ChatMediaGridCell::setOwner(bool mine, const std::optional<AppUser>& sender) {
  const bool wasBadge = static_cast<bool>(badge_);
  mine_ = mine;
  if (!mine && sender) {
    if (!badge_) {
      badge_ = std::make_unique<AvatarView>(8);
      badgeChanged_ = badge_->signalRedraw().connect([this] { queue_draw(); });
    }
    badge_->showUser(sender);  // no online mark
  } else if (badge_) {
    badgeChanged_.disconnect();
    badge_.reset();
  }
  if (wasBadge || badge_ || mine) queue_draw();
}

// 0 until on_draw() first finds the picture, then rising linearly with time: 30,000 µs after that
// moment gives 0.25, and from 120,000 µs on it stays at 1.
double ChatMediaGridCell::pictureOpacity() const {
  if (!pictureSince_) return 0;
  return std::clamp((g_get_monotonic_time() - pictureSince_) / kFadeInUs, 0.0, 1.0);
}

void ChatMediaGridCell::paintSenderBadge(const Cairo::RefPtr<Cairo::Context>& cr, double right, double top) {
  if (!badge_) return;
  // The avatar (radius 8) inside a white ring of 1.5 with a soft shadow.
  const double r = 8, ring = 1.5, cx = right - r - ring, cy = top + r + ring;
  cr->save();
  cr->arc(cx, cy + 1, r + ring + 0.5, 0, 2 * M_PI);
  cr->set_source_rgba(0, 0, 0, 0.25);
  cr->fill();
  cr->arc(cx, cy, r + ring, 0, 2 * M_PI);
  cr->set_source_rgba(1, 1, 1, 0.85);
  cr->fill();
  // Moves the origin to the avatar's top left corner, where the view starts painting.
  cr->translate(cx - r, cy - r);
  badge_->paint(cr);
  cr->restore();
}

bool ChatMediaGridCell::showsPicture() const {
  return request_ && images_ && images_->lookup(*request_) != nullptr;
}

std::string ChatMediaGridCell::timeText() const { return formatMessageTime(item_.item.createdAt); }

// Together with the height below, which equals the width offered, this keeps the cells square at
// whatever width the grid gives them.
Gtk::SizeRequestMode ChatMediaGridCell::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ChatMediaGridCell::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 48;
  natural = 120;
}

void ChatMediaGridCell::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = width;
}

// Asked without a width, the cell answers with the same 48 and 120 as for its width, so this
// estimate is square as well.
void ChatMediaGridCell::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = 48;
  natural = 120;
}

void ChatMediaGridCell::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  minimum = natural = height;
}

bool ChatMediaGridCell::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const bool video = item_.item.type == "video";
  cr->save();
  // The clip lasts until the restore() at the end, so the picture, the dark strip and the badges
  // are all cut to the rounded corners.
  roundedRectPath(cr, 0, 0, w, h, kRadius);
  cr->clip();
  cairo_surface_t* picture = request_ && images_ ? images_->lookup(*request_) : nullptr;
  if (picture && !pictureSince_) {
    // The arriving picture fades in from nothing over 120 ms.
    pictureSince_ = g_get_monotonic_time();
    fadeTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      // Queued before the test, so the frame that ends the fade still gets a draw at full opacity.
      queue_draw();
      if (pictureOpacity() < 1) return true;
      // The callback ends by returning false; clearing the id keeps the destructor from removing
      // one that is already gone.
      fadeTick_ = 0;
      return false;
    });
  }
  if (picture) {
    // The placeholder's tone under the fading picture.
    if (video) cr->set_source_rgb(0.13, 0.12, 0.17);
    else cr->set_source_rgb(0.91, 0.90, 0.95);
    cr->paint();
    const double sw = cairo_image_surface_get_width(picture), sh = cairo_image_surface_get_height(picture);
    // The larger ratio makes the picture cover the cell and crops what sticks out. A 240 x 160
    // picture in a 120 x 120 cell has ratios 0.5 and 0.75; at 0.75 it is 180 x 120, and the
    // centring shifts it 30 px to the left. The lower bound of 1 prevents a division by zero for
    // an empty surface.
    const double scale = std::max(w / std::max(1.0, sw), h / std::max(1.0, sh));
    cr->save();
    cr->translate((w - sw * scale) / 2, (h - sh * scale) / 2);
    cr->scale(scale, scale);
    cairo_set_source_surface(cr->cobj(), picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint_with_alpha(pictureOpacity());
    cr->restore();
  } else {
    // The compact placeholder on the highest surface tone: dark for a video, with the kind's mark.
    if (video) cr->set_source_rgb(0.13, 0.12, 0.17);
    else cr->set_source_rgb(0.91, 0.90, 0.95);
    cr->paint();
    if (!video) {
      auto theme = Gtk::IconTheme::get_default();
      const int size = 24;
      // load_icon() throws when the theme lacks the icon. The cell then shows the plain tone, as
      // an exception must not leave a draw handler.
      try {
        // A padlock tells a picture whose key is missing from one that has merely not arrived.
        const char* icon = item_.access == GridMediaAccess::sealed ? "changes-prevent-symbolic" : "image-x-generic-symbolic";
        auto pix = theme->load_icon(icon, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
        if (pix) {
          Gdk::Cairo::set_source_pixbuf(cr, pix, (w - pix->get_width()) / 2, (h - pix->get_height()) / 2);
          cr->paint_with_alpha(0.45);
        }
      } catch (const Glib::Error&) {
      }
    }
  }
  if (video) {
    // The play mark: a 36 px filled circle, 70 % white, with the triangle cut out.
    const double cx = w / 2, cy = h / 2, r = 18;
    cr->set_source_rgba(1, 1, 1, 0.7);
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    cr->fill();
    cr->set_source_rgba(0, 0, 0, 0.55);
    cr->move_to(cx - 5, cy - 8);
    cr->line_to(cx + 9, cy);
    cr->line_to(cx - 5, cy + 8);
    cr->close_path();
    cr->fill();
    // An unknown or zero length gets no badge rather than "0:00".
    if (item_.item.media.durationMs && *item_.item.media.durationMs > 0)
      paintBadge(cr, *this, durationText(*item_.item.media.durationMs), 5, h - 4);
    if (mine_) paintYouPill(cr, *this, chatScreenText(ChatScreenText::mediaGridYou, hungarian_), w - 4, 4);
    else paintSenderBadge(cr, w - 4, 4);
  } else {
    // The darkening under the time is 28 px high, but at most a third of the cell: a cell of 60 px
    // gets 20.
    const double strip = std::min(28.0, h / 3);
    auto gradient = Cairo::LinearGradient::create(0, h - strip, 0, h);
    gradient->add_color_stop_rgba(0, 0, 0, 0, 0);
    gradient->add_color_stop_rgba(1, 0, 0, 0, 0.72);
    cr->set_source(gradient);
    cr->rectangle(0, h - strip, w, strip);
    cr->fill();
    double x = 6;
    // The time moves right by the badge's width and a gap: a badge 20 px wide covers 5 to 25, and
    // the time then starts at 30 instead of 6.
    if (item_.item.media.hasHqOriginal()) x += paintBadge(cr, *this, "HQ", 5, h - 4) + 4;
    paintText(cr, *this, timeText(), x, h - 5, 10, Pango::WEIGHT_SEMIBOLD, true);
    if (mine_) {
      // paintYouPill() takes a top edge, while here the bottom edge is fixed. One letter in the
      // pill's font gives the text height, and 4 is the pill's vertical padding; font and padding
      // must match those in paintYouPill().
      auto layout = create_pango_layout("X");
      layout->set_font_description(font(9, Pango::WEIGHT_BOLD));
      int tw = 0, th = 0;
      layout->get_pixel_size(tw, th);
      paintYouPill(cr, *this, chatScreenText(ChatScreenText::mediaGridYou, hungarian_), w - 5, h - 5 - (th + 4));
    } else {
      paintSenderBadge(cr, w - 5, h - 5 - 19);
    }
  }
  cr->restore();
  return true;
}

bool ChatMediaGridCell::on_button_press_event(GdkEventButton* event) {
  // A double click also delivers its own event type after the plain presses; it is swallowed, so
  // it does not count as one more press.
  if (event->type != GDK_BUTTON_PRESS) return true;
  if (event->button == 3) {
    if (onMenu_) onMenu_(*this, event->x, event->y);
    return true;
  }
  if (event->button == 1) {
    // A tap needs a press that began on this cell; the release handler checks this flag and
    // longPressed_ together.
    pressed_ = true;
    longPressed_ = false;
  }
  return true;
}

bool ChatMediaGridCell::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1 && pressed_ && !longPressed_ && onTap_) {
    // Reset before the call, because the tap may destroy this cell and no member may be touched
    // after it.
    pressed_ = false;
    auto tap = onTap_;  // the tap may rebuild the grid
    tap();
    return true;
  }
  pressed_ = false;
  return true;
}

// ---- the screen ---------------------------------------------------------------------------

ChatMediaGridScreen::ChatMediaGridScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      conversationId_(page.arg),
      hungarian_(AppLocalizations::of().isHungarian()),
      scope_(appProviderContainer()) {
  set_name("ChatMediaGridScreen");
  get_style_context()->add_class("app-page");
  installStyleSheetOnce(".chat-media-day { font-size: 13px; font-weight: 600; color: #6B6390; }");
  // The store gets a function that reads the API client, not a client fixed at this moment. It
  // belongs to the screen and is shared with the cells, so it stays when rebuild() replaces them.
  images_ = std::make_shared<BubbleImageStore>([this] { return scope_.container().read(apiClientInputProvider); }, 240);
  // The cells' owner badges follow the signed-in user and the users list.
  auto owners = [this](const auto*, const auto&) { updateOwners(); };
  // Both listeners refresh the owner marks in place. Until the first rebuild cells_ is empty and
  // they have nothing to do.
  scope_.listen(usersProvider, owners);
  scope_.listen(signedInUserIdProvider, owners);

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back->set_tooltip_text(AppLocalizations::of().isHungarian() ? "Vissza" : "Back");
  back->set_relief(Gtk::RELIEF_NONE);
  back->signal_clicked().connect([] { popAppRoute(appNavigator()); });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(chatScreenText(ChatScreenText::mediaGridTitle, hungarian_));
  title->get_style_context()->add_class("app-bar-title");
  bar->pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);

  loader_ = Gtk::make_managed<AppLoader>(36);
  loader_->set_halign(Gtk::ALIGN_CENTER);
  loader_->set_valign(Gtk::ALIGN_CENTER);
  content_.add(*loader_, "loader");
  errorLabel_.set_line_wrap(true);
  errorLabel_.set_justify(Gtk::JUSTIFY_CENTER);
  errorLabel_.set_margin_start(24);
  errorLabel_.set_margin_end(24);
  content_.add(errorLabel_, "error");
  empty_ = Gtk::make_managed<EmptyState>("camera-photo-symbolic", chatScreenText(ChatScreenText::mediaGridEmpty, hungarian_));
  content_.add(*empty_, "empty");
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  sections_.set_margin_start(kSpacing);
  sections_.set_margin_end(kSpacing);
  sections_.set_margin_bottom(8);
  scroll_.add(sections_);
  scroll_.get_vadjustment()->signal_value_changed().connect([this] { onScrolled(); });
  // `changed` reports a new content or view height without any scrolling, so a first page too
  // short to fill the view still leads to the next one.
  scroll_.get_vadjustment()->signal_changed().connect([this] { onScrolled(); });
  content_.add(scroll_, "grid");
  content_.set_vexpand(true);
  pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Chosen after show_all(), as the stack switches only to visible children; the first load then
  // starts with the loader in view.
  content_.set_visible_child("loader");
  tasks_.spawn(load(false));
}

ChatMediaGridScreen::~ChatMediaGridScreen() = default;

std::vector<std::string> ChatMediaGridScreen::dayTitles() const {
  std::vector<std::string> out;
  for (auto* h : headers_) out.push_back(h->get_text());
  return out;
}

// Asks for the footer's own visible flag, which follows hasMore_; before the first grid is built
// there is no footer and the answer is false.
bool ChatMediaGridScreen::footerShown() const { return footer_ && footer_->get_visible(); }

void ChatMediaGridScreen::loadMore() { tasks_.spawn(load(true)); }

// With `more` false it loads the newest page and replaces what is held; with `more` true it
// appends the page before the oldest item. listed_ keeps everything the server returned, items_
// just what the grid shows.
platform::Task<void> ChatMediaGridScreen::load(bool more) {
  // One page at a time, and none after the last; the first load is not subject to this test.
  if (more && (loading_ || !hasMore_)) co_return;
  loading_ = true;
  if (!more) error_.reset();
  std::optional<Timestamp> cursor;
  // Taken from listed_, not items_: the oldest item may be of a type the grid leaves out, and the
  // cursor has to move past it all the same.
  if (more && !listed_.empty()) cursor = listed_.back().createdAt;
  try {
    auto api = scope_.container().read(apiClientInputProvider);
    if (!api) throw StateError("Not signed in");
    auto fetch = fetchChatMedia(api, conversationId_, cursor);
    auto page = co_await platform::guarded(life_, std::move(fetch));
    // The old content goes only after the fetch has succeeded.
    if (!more) {
      listed_.clear();
      items_.clear();
    }
    auto fresh = uniqueSharedMediaPage(listed_, page);
    // Copied before the loop below moves items out of `fresh`; in the other order listed_ would
    // receive emptied items.
    listed_.insert(listed_.end(), fresh.begin(), fresh.end());
    std::vector<MediaGridItem> shown;
    for (auto& i : fresh)
      if (isChatMediaGridType(i.type)) shown.push_back(std::move(i));
    auto resolve = resolveChatMediaGridItems(scope_.container(), conversationId_, std::move(shown));
    auto resolved = co_await platform::guarded(life_, std::move(resolve));
    items_.insert(items_.end(), resolved.begin(), resolved.end());
    // A short page is the last one. A full page that adds nothing new also ends the loading, since
    // the cursor would stay where it is and the same page would come back for ever.
    hasMore_ = static_cast<int>(page.size()) >= kChatMediaPage && (!more || !fresh.empty());
    loading_ = false;
  } catch (const platform::OwnerGone&) {
    // guarded() throws this when the screen is gone. Passing it on skips rebuild() and the member
    // writes, which would touch a destroyed object.
    throw;
  } catch (const std::exception& e) {
    loading_ = false;
    error_ = apiErrorMessage(e);
  }
  // Reached after success and after an ordinary failure alike, so the loader is replaced in both
  // cases.
  rebuild();
}

void ChatMediaGridScreen::rebuild() {
  // A GTK widget reports a width of 1 until its first allocation; 360 then stands in for choosing
  // the thumbnail size.
  const int width = get_allocated_width() > 1 ? get_allocated_width() : 360;
  thumbPx_ = chatMediaGridThumbPx(width, get_scale_factor());
  // The error and empty pages are for a screen with nothing to show. Once there are items, a
  // failed later page leaves the grid up.
  if (items_.empty()) {
    if (loading_) content_.set_visible_child("loader");
    else if (error_) {
      errorLabel_.set_text(*error_);
      content_.set_visible_child("error");
    } else {
      content_.set_visible_child("empty");
    }
    return;
  }
  // Read before the children are destroyed and set again at the end, so that an added page does
  // not move the view.
  const double scrolled = scroll_.get_vadjustment()->get_value();
  for (auto* child : sections_.get_children()) gtk_widget_destroy(child->gobj());
  // These lists hold plain pointers to the widgets just destroyed, so they are emptied before
  // anything can follow them.
  headers_.clear();
  cells_.clear();
  const std::string me = scope_.container().read(signedInUserIdProvider);
  const std::vector<AppUser>* users = scope_.container().read(usersProvider).valueOrNull();
  std::vector<MediaGridItem> plain;
  plain.reserve(items_.size());
  // Same order and length as items_, which is what makes a group's firstIndex usable as an index
  // into items_.
  for (const auto& r : items_) plain.push_back(r.item);
  const std::string locale = hungarian_ ? "hu" : "en";
  for (const auto& group : groupMediaByDay(plain)) {
    auto* header = Gtk::manage(new Gtk::Label(formatDaySectionLabel(group.day, locale,
                                                                   chatScreenText(ChatScreenText::linksToday, hungarian_),
                                                                   chatScreenText(ChatScreenText::linksYesterday, hungarian_))));
    header->set_xalign(0);
    header->set_margin_top(14);
    header->set_margin_bottom(6);
    header->set_margin_start(4);
    header->get_style_context()->add_class("chat-media-day");
    sections_.pack_start(*header, Gtk::PACK_SHRINK);
    headers_.push_back(header);
    auto* grid = Gtk::manage(new Gtk::FlowBox());
    grid->set_selection_mode(Gtk::SELECTION_NONE);
    grid->set_homogeneous(true);
    // An equal minimum and maximum fix the grid at three columns; the homogeneous setting makes
    // them equally wide.
    grid->set_min_children_per_line(3);
    grid->set_max_children_per_line(3);
    grid->set_row_spacing(kSpacing);
    grid->set_column_spacing(kSpacing);
    grid->set_activate_on_single_click(false);
    for (std::size_t k = 0; k < group.items.size(); ++k) {
      // A group that starts at 5 has its third item (k = 2) at items_[7]. The cell's callbacks
      // keep this number, not a reference into items_, which may reallocate when a page is
      // appended.
      const std::size_t index = group.firstIndex + k;
      const auto& r = items_[index];
      // An empty id must not match, or items could pass for the user's own while nobody is signed
      // in.
      const bool mine = !me.empty() && r.item.senderId && *r.item.senderId == me;
      auto* cell = Gtk::manage(new ChatMediaGridCell(
          r, thumbPx_, mine, hungarian_, images_, [this, index] { openGallery(index); },
          [this, index](ChatMediaGridCell& c, double x, double y) { showMenu(index, c, x, y); }));
      // The constructor merely takes the `mine` flag; the sender's avatar is created here, if the
      // user is already known.
      cell->setOwner(mine, r.item.senderId ? lookupAppUser(users, *r.item.senderId) : std::nullopt);
      grid->add(*cell);
      cells_.push_back(cell);
    }
    sections_.pack_start(*grid, Gtk::PACK_SHRINK);
  }
  footer_ = Gtk::manage(new AppLoader(24));
  footer_->set_halign(Gtk::ALIGN_CENTER);
  footer_->set_margin_top(12);
  footer_->set_margin_bottom(12);
  sections_.pack_start(*footer_, Gtk::PACK_SHRINK);
  sections_.show_all();
  // After show_all(), which would otherwise reveal the footer on the last page too.
  footer_->set_visible(hasMore_);
  scroll_.get_vadjustment()->set_value(scrolled);
  content_.set_visible_child("grid");
}

// Changes the marks on the existing cells, without a rebuild that would recreate them and start
// their pictures fading again.
void ChatMediaGridScreen::updateOwners() {
  const std::string me = scope_.container().read(signedInUserIdProvider);
  const std::vector<AppUser>* users = scope_.container().read(usersProvider).valueOrNull();
  for (auto* cell : cells_) {
    const auto& sender = cell->item().item.senderId;
    cell->setOwner(!me.empty() && sender && *sender == me, sender ? lookupAppUser(users, *sender) : std::nullopt);
  }
}

void ChatMediaGridScreen::onScrolled() {
  if (!hasMore_ || loading_ || items_.empty()) return;
  auto adj = scroll_.get_vadjustment();
  // The left side is the bottom edge of the view: a value of 900 and a page size of 600 give 1500.
  // The next page is requested once that edge is within kLoadMoreExtent of the content's end.
  if (adj->get_value() + adj->get_page_size() >= adj->get_upper() - kLoadMoreExtent) loadMore();
}

void ChatMediaGridScreen::openGallery(std::size_t index) {
  // All items go in, in the order of items_, so the cell's index is also the gallery's starting
  // position.
  std::vector<GalleryMediaItem> gallery;
  gallery.reserve(items_.size());
  for (const auto& r : items_) {
    GalleryMediaItem g;
    g.id = r.item.messageId;
    g.type = r.item.type;
    g.media = r.item.media;
    g.createdAt = r.item.createdAt;
    g.senderId = r.item.senderId;
    // Without its key the URL serves ciphertext: the gallery shows its placeholder instead.
    if (r.access == GridMediaAccess::sealed)
      g.resolveLocalPath = []() -> platform::Task<std::optional<std::string>> {
        throw StateError("Encrypted media without its key");
        // Never reached, but it makes the lambda a coroutine: the exception then surfaces when the
        // task is awaited, not at the call that creates it.
        co_return std::nullopt;
      };
    gallery.push_back(std::move(g));
  }
  // `mutable` lets the body move the captured gallery on; in a const lambda std::move would
  // silently copy it.
  tasks_.spawn([this, gallery = std::move(gallery), index]() mutable -> platform::Task<void> {
    auto open = openChatMediaGallery(index, std::move(gallery), GalleryOpenOptions{.conversationId = conversationId_});
    const auto pick = co_await platform::guarded(life_, std::move(open));
    if (!pick) co_return;
    // A reply goes back to the chat; a forward opens over the grid, as the cell's own does.
    if (pick->reply) {
      finishWithResult(*pick);
      co_return;
    }
    // Looked up by message id, because the user may have paged to another item in the gallery and
    // `index` names the one it was opened with.
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i].item.messageId == pick->messageId) onCellAction(i, SharedMediaSheetAction::forward);
  });
}

void ChatMediaGridScreen::onCellAction(std::size_t index, SharedMediaSheetAction action) {
  // The index may come from a menu opened earlier, so it is checked against the current items.
  if (index >= items_.size()) return;
  const auto& item = items_[index].item;
  if (action == SharedMediaSheetAction::reply) {
    finishWithResult(SharedMediaPopResult{.messageId = item.messageId, .reply = true});
    return;
  }
  openForwardScreen({item.toForwardMessage(conversationId_)});
}

void ChatMediaGridScreen::showMenu(std::size_t index, ChatMediaGridCell& cell, double x, double y) {
  if (index >= items_.size()) return;
  // Copied, because the menu is built in a task that can outlast both this call and the present
  // contents of items_.
  const ResolvedGridItem r = items_[index];
  auto& c = scope_.container();
  const std::string me = c.read(signedInUserIdProvider);
  const bool mine = !me.empty() && r.item.senderId && *r.item.senderId == me;
  // Stays an ellipsis when the sender is missing or not in the users list.
  std::string from = "…";
  if (mine) {
    from = chatScreenText(ChatScreenText::mediaGridYou, hungarian_);
  } else if (r.item.senderId) {
    if (auto u = lookupAppUser(c.read(usersProvider).valueOrNull(), *r.item.senderId)) from = u->displayName;
  }
  auto run = [this, r, from, me, index, &cell, x, y]() -> platform::Task<void> {
    std::vector<MediaMetadataLine> lines;
    // An item without its key is never fetched for its details: the blob would be ciphertext.
    if (r.access == GridMediaAccess::sealed) {
      lines = fallbackMetadataLines(hungarian_, r.item.media, r.item.type);
    } else {
      auto build = buildMediaMetadataMenuLines(hungarian_, hungarian_ ? "hu" : "en", r.item.media,
                                               scope_.container().read(apiClientInputProvider), r.item.type);
      lines = co_await platform::guarded(life_, std::move(build));
    }
    // Loading the details takes time, in which a rebuild may have destroyed the cell. The address
    // is compared before `cell` is used, and the menu is dropped if another cell has taken its
    // place or the cell is no longer on screen.
    if (index >= cells_.size() || cells_[index] != &cell || !cell.get_mapped()) co_return;
    std::vector<MessageMenuDetailLine> details{
        {chatScreenText(ChatScreenText::mediaGridFrom, hungarian_), from, "avatar-default-symbolic", false}};
    for (const auto& l : lines) details.push_back({l.label, l.value, l.icon, l.compactMetadata});
    // The menu offers these two actions alone, so the handler below can treat whatever is not a
    // reply as a forward.
    const std::vector<MessageMenuEntry> actions{
        {MenuChoice::reply, chatScreenText(ChatScreenText::menuReply, hungarian_), MenuIcon::reply, 0xFF7C6FF0, false,
         MessageAction::reply},
        {MenuChoice::forward, chatScreenText(ChatScreenText::menuForward, hungarian_), MenuIcon::forward, 0xFF6FB1F0,
         false, MessageAction::forward}};
    showMessageActionMenu(
        cell, x, y, r.item.toForwardMessage(conversationId_), actions, me, hungarian_,
        [this, index](const MessageMenuEntry& e) {
          onCellAction(index, e.choice == MenuChoice::reply ? SharedMediaSheetAction::reply : SharedMediaSheetAction::forward);
        },
        nullptr, details);
  };
  tasks_.spawn(run);
}

void ChatMediaGridScreen::finishWithResult(SharedMediaPopResult result) {
  auto& nav = appNavigator();
  // Pops only while this screen is the top route; otherwise the result would close, and be
  // delivered to, some other page.
  if (nav.top() && nav.top()->widget == this) nav.pop(std::any(result));
}

// Opens the grid and waits until it is closed. The result holds a value only if finishWithResult()
// closed it.
platform::Task<std::optional<SharedMediaPopResult>> openChatMediaGrid(std::string conversationId) {
  auto push = pushAppPage(appNavigator(), AppPage{std::string(ChatMediaGridScreen::kPageType), std::move(conversationId)});
  const std::any result = co_await std::move(push);
  // The pointer form of any_cast gives null for an empty or different value instead of throwing,
  // so leaving by the back button ends in nullopt.
  if (const auto* pick = std::any_cast<SharedMediaPopResult>(&result)) co_return *pick;
  co_return std::nullopt;
}

}  // namespace vantrel
