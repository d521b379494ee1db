/*
 * Paints a cat's disc in one pass: drawing is clipped to a centred circle, then either the picture
 * covers it or a pastel and an initial, both derived from the name, fill it. The name and size are
 * set at construction, so setPicture is what changes the look afterwards; a null or zero-sized
 * picture leaves the letter.
 */
#include "application/widgets/pets/kitten_pet_avatar.h"

#include <cmath>

#include <gdkmm/general.h>
#include <glibmm/ustring.h>
#include <pangomm/layout.h>

namespace vantrel {

std::uint32_t kittenAvatarPastelFor(const std::string& name) {
  static constexpr std::uint32_t kPastels[] = {0xFFEDE9FF, 0xFFE6F7F2, 0xFFFDEAF2, 0xFFFFF3E0, 0xFFE8F2FE};
  // FNV-1a over the bytes: the same on every run and every machine.
  std::uint32_t h = 2166136261u;
  // Unsigned arithmetic wraps modulo 2^32, and the unsigned char keeps bytes above 127 from being
  // sign-extended. An empty name skips the loop and takes 2166136261 % 5 = 1, the second pastel.
  for (const unsigned char c : name) h = (h ^ c) * 16777619u;
  return kPastels[h % 5];
}

std::string kittenAvatarInitial(const std::string& name) {
  const Glib::ustring u(name);
  if (u.empty() || !u.validate()) return name.empty() ? "?" : name.substr(0, 1);
  return u.substr(0, 1).uppercase();
}

KittenPetAvatar::KittenPetAvatar(std::string name, int size) : name_(std::move(name)), size_(size) {
  set_size_request(size, size);
  set_valign(Gtk::ALIGN_CENTER);
}

void KittenPetAvatar::setPicture(Glib::RefPtr<Gdk::Pixbuf> picture) {
  picture_ = std::move(picture);
  queue_draw();
}

bool KittenPetAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double r = size_ / 2.0;
  const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
  cr->arc(cx, cy, r, 0, 2 * M_PI);
  cr->clip();
  if (picture_ && picture_->get_width() > 0 && picture_->get_height() > 0) {
    // The larger ratio covers the circle: at size 40 an 80 x 160 picture gets max(0.5, 0.25) = 0.5
    // and is drawn 40 x 80, the clip cutting the excess.
    const double scale = std::max(size_ / static_cast<double>(picture_->get_width()), size_ / static_cast<double>(picture_->get_height()));
    cr->translate(cx, cy);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, -picture_->get_width() / 2.0, -picture_->get_height() / 2.0);
    cr->paint();
    return true;
  }
  const std::uint32_t bg = kittenAvatarPastelFor(name_);
  cr->set_source_rgb(((bg >> 16) & 0xFF) / 255.0, ((bg >> 8) & 0xFF) / 255.0, (bg & 0xFF) / 255.0);
  cr->paint();
  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription font("Sans Bold 11");
  layout->set_font_description(font);
  layout->set_text(kittenAvatarInitial(name_));
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  cr->set_source_rgb(0x3B / 255.0, 0x33 / 255.0, 0x57 / 255.0);
  cr->move_to(cx - tw / 2.0, cy - th / 2.0);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace vantrel
