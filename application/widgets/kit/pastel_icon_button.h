#pragma once
// A tinted square (or round) icon button: a white-to-tint gradient, the icon in its colour, a
// faint border and shadow of the same colour. Dimmed and inert without a callback.
#include <gdkmm/rgba.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace vantrel {

struct PastelIconButtonOptions {
  std::string tooltip;
  std::string iconName;
  Gdk::RGBA colour;
  Gdk::RGBA tint;
  std::function<void()> onPressed;
  int size = 42;
  int iconSize = 20;
  double cornerRadius = 14;
  bool circle = false;
  double elevation = 2;
  Gtk::Widget* badge = nullptr;  // managed; 1 px from the top-right corner
  bool enabledWithoutCallback = false;
};

class PastelIconButton : public Gtk::Button {
 public:
  static constexpr double kDisabledOpacity = 0.42;
  explicit PastelIconButton(PastelIconButtonOptions options);
  bool enabled() const { return static_cast<bool>(o_.onPressed) || o_.enabledWithoutCallback; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  PastelIconButtonOptions o_;
};

}  // namespace vantrel
