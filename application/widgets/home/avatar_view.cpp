#include "application/widgets/home/avatar_view.h"

#include <cmath>

#include <pangomm/layout.h>

namespace vantrel {

namespace {

void setRgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alpha = 1) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, alpha);
}

}  // namespace

AvatarView::AvatarView(double radius) : radius_(radius) {
  const int size = static_cast<int>(std::ceil(radius * 2));
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

void AvatarView::showUser(const std::optional<AppUser>& user, const std::optional<std::string>& nameOverride,
                          bool presence) {
  const std::string name = avatarName(nameOverride, user ? &*user : nullptr);
  initials_ = avatarInitials(name);
  colour_ = avatarPaletteIndex(name);
  bot_ = user && user->isBot;
  group_ = false;
  mark_ = presenceMarkFor(user ? &*user : nullptr, presence);
  queue_draw();
}

void AvatarView::showGroup(const std::string& name) {
  initials_ = avatarInitials(name);
  colour_ = avatarPaletteIndex(name);
  bot_ = false;
  group_ = true;
  mark_ = PresenceMark::none;
  queue_draw();
}

bool AvatarView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double r = radius_;
  cr->arc(r, r, r, 0, 2 * M_PI);
  setRgb(cr, bot_ ? 0xFFE9DDFF : kAvatarPalette[colour_]);
  cr->fill();
  // Initials; a bot gets "AI" in the container's ink, a group a two-head mark.
  std::string text = bot_ ? "AI" : group_ ? "\u25CF\u25CF" : initials_;
  auto layout = create_pango_layout(text);
  Pango::FontDescription font;
  font.set_family("Sans");
  font.set_weight(Pango::WEIGHT_SEMIBOLD);
  font.set_absolute_size((group_ ? 0.5 : 0.8) * r * PANGO_SCALE);
  layout->set_font_description(font);
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  setRgb(cr, bot_ ? 0xFF4A2C8F : 0xFFFFFFFF);
  cr->move_to(r - tw / 2.0, r - th / 2.0);
  layout->show_in_cairo_context(cr);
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
  return true;
}

}  // namespace vantrel
