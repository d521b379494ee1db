#pragma once
// A cat's small round avatar: its picture scaled to cover the circle, or, without one, the first
// letter of its name on a pastel chosen by the name (the same name, the same colour).
#include <cstdint>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

namespace vantrel {

// One of five pastels, by a stable hash of the name.
std::uint32_t kittenAvatarPastelFor(const std::string& name);
// The name's first character in upper case; "?" for an empty name.
std::string kittenAvatarInitial(const std::string& name);

class KittenPetAvatar : public Gtk::DrawingArea {
 public:
  KittenPetAvatar(std::string name, int size);
  void setPicture(Glib::RefPtr<Gdk::Pixbuf> picture);
  bool hasPicture() const { return static_cast<bool>(picture_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string name_;
  int size_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
};

}  // namespace vantrel
