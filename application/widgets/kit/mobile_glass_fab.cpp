/*
 * Draws a round button entirely by hand, with shadow, disc, border, state highlight and icon, in
 * place of GTK's own button drawing. Colours missing from the options are taken from the applied
 * theme once, at construction. The icon is either painted directly or, when stroked, drawn by a
 * child widget that lays white copies under the coloured one.
 */
#include "application/widgets/kit/mobile_glass_fab.h"

#include <cmath>

#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

namespace {
Gdk::RGBA themeColour(const std::string& hex) { return Gdk::RGBA(hex); }
}  // namespace

StrokedMaterialIcon::StrokedMaterialIcon(std::string iconName, int size, Gdk::RGBA colour)
    : iconName_(std::move(iconName)), size_(size), colour_(colour) {
  set_size_request(size_, size_);
}

bool StrokedMaterialIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0, d = kOutlineOffset;
  static constexpr int kDirs[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const auto white = rgba(0xFFFFFFFF);
  // The white copies go first so the coloured icon covers their middle and only a rim stays.
  // Diagonal copies move 0.6 on both axes, about 0.85 pixels away.
  for (const auto& dir : kDirs) paintIcon(cr, iconName_, size_, cx + dir[0] * d, cy + dir[1] * d, white);
  paintIcon(cr, iconName_, size_, cx, cy, colour_);
  return true;
}

MobileGlassFab::MobileGlassFab(MobileGlassFabOptions options) : o_(std::move(options)) {
  const auto& colours = AppTheme::applied().colours();
  iconColour_ = o_.iconColour.value_or(themeColour(colours.ink));
  background_ = o_.background.value_or(themeColour(colours.surface));
  get_style_context()->add_class("glass-fab");
  set_relief(Gtk::RELIEF_NONE);
  set_size_request(o_.size, o_.size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  if (!o_.tooltip.empty()) set_tooltip_text(o_.tooltip);
  // The default size of 56 gives 32.48, rounded to 32. The draw handler repeats this formula for
  // the unstroked icon, so both must change together.
  const int iconPx = static_cast<int>(std::lround(o_.size * 0.58));
  if (o_.stroked) {
    auto* icon = Gtk::make_managed<StrokedMaterialIcon>(o_.iconName, iconPx, iconColour_);
    add(*icon);
  }
  signal_clicked().connect([this] {
    // Calling an empty std::function throws, so a button without a handler has to be checked for
    // here.
    if (o_.onPressed) o_.onPressed();
  });
  show_all();
}

void MobileGlassFab::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Button::on_size_allocate(allocation);
  // Room for the shadow drawn outside the disc: elevation 6 extends the clip by 12, while the
  // shadow has offset 3 and blur 12.
  extendClip(*this, allocation, static_cast<int>(std::ceil(o_.elevation * 2)));
}

bool MobileGlassFab::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  // The disc shrinks to fit a small allocation and is centred in a large one: size 56 in 80 × 60
  // gives x = 12 and y = 2.
  const double d = std::min<double>(o_.size, std::min(w, h)), x = (w - d) / 2, y = (h - d) / 2, r = d / 2;
  if (o_.elevation > 0)
    paintSoftShadow(cr, x, y, d, d, r, withAlpha(rgba(0xFF000000), 0.26),
                    o_.elevation / 2, o_.elevation * 2);
  cr->arc(x + r, y + r, r, 0, 2 * M_PI);
  setSource(cr, background_);
  cr->fill();
  if (o_.borderColour) {
    // Half the border width is taken off the radius so that the stroke's outer edge meets the
    // disc's edge.
    cr->arc(x + r, y + r, r - o_.borderWidth / 2, 0, 2 * M_PI);
    setSource(cr, *o_.borderColour);
    cr->set_line_width(o_.borderWidth);
    cr->stroke();
  }
  if (get_state_flags() & (Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE)) {
    cr->arc(x + r, y + r, r, 0, 2 * M_PI);
    setSource(cr, withAlpha(iconColour_, (get_state_flags() & Gtk::STATE_FLAG_ACTIVE) ? 0.12 : 0.06));
    cr->fill();
  }
  if (o_.stroked) {
    // The constructor adds the child under this same flag, so get_child() is not null here.
    propagate_draw(*get_child(), cr);
  } else {
    paintIcon(cr, o_.iconName, static_cast<int>(std::lround(o_.size * 0.58)), w / 2, h / 2, iconColour_);
  }
  return true;
}

}  // namespace vantrel
