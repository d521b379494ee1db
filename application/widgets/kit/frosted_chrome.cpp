/*
 * Paints rounded panels from a style value and builds the bars and shells on top of that.
 * ChromeBox holds the style and draws shadows, fill, gradient, children and border from it, while
 * the shells mostly work out a style and hand it to setStyle. The navigation shell works its style
 * out again on allocation and when the layout preference changes, the composer shell when it is
 * mapped, when the wallpaper chrome signals a change and when its photo flag is set.
 */
#include "application/widgets/kit/frosted_chrome.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "application/core/common/app_provider_container.h"
#include "application/core/shell/layout_mode.h"
#include "application/widgets/kit/chat_wallpaper_chrome.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

namespace {

Gdk::RGBA white(double alpha) { return withAlpha(rgba(0xFFFFFFFF), alpha); }

// Adds half the blur, the spread and the size of the offset, and takes the largest sum: an offset
// of 8 with a blur of 24 gives 12 + 0 + 8 = 20 pixels. Without shadows the result is 0.
double shadowExtent(const ChromeStyle& s) {
  double e = 0;
  for (const auto& sh : s.shadows) e = std::max(e, sh.blur / 2 + sh.spread + std::fabs(sh.dy));
  return std::ceil(e);
}

}  // namespace

ChromeBox::ChromeBox(ChromeStyle style, Gtk::Orientation o) : Gtk::Box(o), style_(std::move(style)) {
  set_app_paintable(true);
}

void ChromeBox::setStyle(ChromeStyle style) {
  style_ = std::move(style);
  queue_draw();
}

void ChromeBox::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // Shadows paint outside the box.
  extendClip(*this, allocation, static_cast<int>(shadowExtent(style_)));
}

bool ChromeBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height(), r = style_.radius;
  // Shadows come before the clip is set, as they lie outside the rounded box and would be cut away
  // by it.
  for (const auto& sh : style_.shadows) paintSoftShadow(cr, 0, 0, w, h, r, sh.colour, sh.dy, sh.blur, sh.spread);
  cr->save();
  roundedRectPath(cr, 0, 0, w, h, r);
  cr->clip();
  if (style_.fill) {
    setSource(cr, *style_.fill);
    cr->paint();
  }
  if (!style_.gradient.empty()) {
    auto g = Cairo::LinearGradient::create(0, 0, 0, h);
    for (const auto& [stop, c] : style_.gradient)
      g->add_color_stop_rgba(stop, c.get_red(), c.get_green(), c.get_blue(), c.get_alpha());
    cr->set_source(g);
    cr->paint();
  }
  // Children are drawn inside the same clip, so a child with square corners cannot show past the
  // rounded ones. The restore then drops the clip before the border is stroked.
  Gtk::Box::on_draw(cr);
  cr->restore();
  if (style_.border) {
    setSource(cr, *style_.border);
    cr->set_line_width(style_.borderWidth);
    // A stroke is centred on its path, so the path moves inwards by half the width to keep the
    // line inside the box: width 1 and radius 26 give an inset of 0.5 and a radius of 25.5. With
    // radius 0 the max below keeps the result from going negative.
    const double half = style_.borderWidth / 2;
    if (style_.borderTopOnly) {
      cr->move_to(0, half);
      cr->line_to(w, half);
    } else {
      roundedRectPath(cr, half, half, w - 2 * half, h - 2 * half, std::max(0.0, r - half));
    }
    cr->stroke();
  }
  return true;
}

Gdk::RGBA FrostedChrome::navTint() { return white(0.42); }
Gdk::RGBA FrostedChrome::headerTint() { return white(0.78); }
Gdk::RGBA FrostedChrome::panelTint() { return white(0.82); }

ChromeStyle FrostedChrome::surfaceStyle(double radius, const Gdk::RGBA& tint) {
  ChromeStyle s;
  s.radius = radius;
  s.fill = withAlpha(tint, 0.98);
  // The sheen weakens downwards over the tint: 0x80, 0x45 and 0x28 out of 255 are opacities of
  // about 0.50, 0.27 and 0.16.
  s.gradient = {{0, white(0x80 / 255.0)}, {0.48, white(0x45 / 255.0)}, {1, white(0x28 / 255.0)}};
  return s;
}

ChromeStyle FrostedChrome::solidNavSurfaceStyle(double radius) {
  ChromeStyle s;
  s.radius = radius;
  // No fill lies under this gradient, so it alone decides how much shows through, from 0.96 at the
  // top to about 0.16 at the bottom.
  s.gradient = {{0, white(0.96)}, {1, white(0x28 / 255.0)}};
  return s;
}

ChromeBox* FrostedChrome::surface(double radius, Gtk::Widget& child, const Gdk::RGBA& tint) {
  auto* box = Gtk::make_managed<ChromeBox>(surfaceStyle(radius, tint));
  box->pack_start(child, Gtk::PACK_EXPAND_WIDGET);
  return box;
}

ChromeBox* FrostedChrome::solidNavSurface(double radius, Gtk::Widget& child) {
  auto* box = Gtk::make_managed<ChromeBox>(solidNavSurfaceStyle(radius));
  box->pack_start(child, Gtk::PACK_EXPAND_WIDGET);
  return box;
}

FrostedNavShell::FrostedNavShell(Gtk::Widget& child) : scope_(appProviderContainer()) {
  get_style_context()->add_class("frosted-nav-shell");
  set_size_request(-1, 44);
  pack_start(child, Gtk::PACK_EXPAND_WIDGET);
  // A changed preference need not bring a new allocation, so it has to trigger the restyle itself.
  scope_.listen(appLayoutPreferenceProvider,
                [this](const AppLayoutPreference*, const AppLayoutPreference&) { restyle(); });
  restyle();
}

void FrostedNavShell::on_size_allocate(Gtk::Allocation& allocation) {
  restyle();  // first: the shadow's clip follows the style
  ChromeBox::on_size_allocate(allocation);
}

void FrostedNavShell::restyle() {
  const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
  // Until the shell sits in a window there is no width to judge by, and NAN is passed for it, as
  // happens in the constructor's call.
  const double width = window ? window->get_width() : NAN;
  const bool expanded =
      resolveAppLayoutMode(width, scope_.read(appLayoutPreferenceProvider)) == AppLayoutMode::expanded;
  // The radius is 0 until the first style is set, which lets the constructor's call through even
  // when expanded_ already matches. Later calls, one for each allocation, stop here unless the
  // mode flips, so resizing alone queues no extra redraw.
  if (expanded == expanded_ && style().radius > 0) return;
  expanded_ = expanded;
  const auto violet = rgba(0xFF7B6FD4);
  ChromeStyle s = expanded ? FrostedChrome::solidNavSurfaceStyle(26) : FrostedChrome::surfaceStyle(26, FrostedChrome::navTint());
  s.border = white(0.55);
  s.shadows = {expanded ? ChromeShadow{withAlpha(violet, 0.08), 3, 8} : ChromeShadow{withAlpha(violet, 0.10), 8, 24}};
  setStyle(std::move(s));
}

FrostedPanelShell::FrostedPanelShell(Gtk::Widget& child, FrostedPanelOptions o) {
  ChromeStyle s;
  s.radius = o.radius;
  // Solid takes precedence: a colour given together with it has no effect.
  s.fill = o.solid ? white(1) : withAlpha(o.colour.value_or(FrostedChrome::panelTint()), 0.98);
  s.border = o.border;
  s.shadows = o.shadows;
  setStyle(std::move(s));
  set_hexpand(true);
  // The padding is put on the child as margins and replaces those the child had.
  child.set_margin_start(o.padding);
  child.set_margin_end(o.padding);
  child.set_margin_top(o.padding);
  child.set_margin_bottom(o.padding);
  pack_start(child, Gtk::PACK_EXPAND_WIDGET);
}

ChatHeaderExtensionPanel::ChatHeaderExtensionPanel(Gtk::Widget& child)
    : FrostedPanelShell(child, {.radius = 0, .colour = FrostedChrome::headerTint(), .padding = 0, .solid = true}) {}

double chatWallpaperPanelFillAlpha(bool photoWallpaper) { return photoWallpaper ? 0.6 : 1.0; }

FrostedComposerShell::FrostedComposerShell(Gtk::Widget& child, bool photoWallpaper) {
  pack_start(child, Gtk::PACK_EXPAND_WIDGET);
  setPhotoWallpaper(photoWallpaper);
}

FrostedComposerShell::~FrostedComposerShell() { wallpaperChanged_.disconnect(); }

void FrostedComposerShell::setPhotoWallpaper(bool photo) {
  photoWallpaper_ = photo;
  restyle();
}

void FrostedComposerShell::on_map() {
  ChromeBox::on_map();
  // A shell can be mapped more than once, perhaps under another chrome, so the old connection goes
  // first or restyle would run twice for each change.
  wallpaperChanged_.disconnect();
  if (auto* chrome = ChatWallpaperChrome::nearest(*this))
    wallpaperChanged_ = chrome->signalChanged().connect(sigc::mem_fun(*this, &FrostedComposerShell::restyle));
  restyle();
}

void FrostedComposerShell::restyle() {
  ChromeStyle s;
  s.fill = photoWallpaper_ ? white(chatWallpaperPanelFillAlpha(true)) : ChatWallpaperChrome::panelFill(*this, white(1));
  // The line is painted over the fill in the same colour, so a translucent fill gets a denser top
  // edge: 0.6 over 0.6 covers 1 - 0.4 × 0.4 = 0.84.
  s.border = s.fill;
  s.borderTopOnly = true;
  setStyle(std::move(s));
}

FrostedHeaderStrip::FrostedHeaderStrip() {
  ChromeStyle s;
  s.fill = white(1);
  setStyle(std::move(s));
  set_hexpand(true);
  set_vexpand(true);
}

}  // namespace vantrel
