#pragma once
// A short text on a styled pill (an unread count), drawn from its CSS like a label. A new text of
// the same size paints again only: a label lays the whole window out again for each new count.
#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include <memory>
#include <optional>
#include <string>

#include "application/widgets/kit/painted_copy.h"

namespace vantrel {

class DigitGlyphs;

class CountBadge : public Gtk::Widget {
 public:
  CountBadge();
  void setText(const std::string& text);
  const std::string& text() const { return text_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_style_updated() override;
  void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;
  void on_direction_changed(Gtk::TextDirection previous) override;

 private:
  struct Size {
    int width = -1;
    int height = -1;
    bool operator==(const Size&) const = default;
  };
  // Border box: the text's extent (none for no text), at least the CSS min-width and min-height,
  // plus padding and border (the CSS minimum sizes hold for the content, as for GTK's own widgets).
  Size size() const;
  // What the style adds around the text: padding and border, and the least content size.
  struct Frame {
    int width = -1;
    int height = -1;
    int minWidth = 0;
    int minHeight = 0;
  };
  const Frame& frame() const;
  const Glib::RefPtr<Pango::Layout>& layout() const;
  // The shared shaped digits when the text is a count this font can put together, else null.
  const DigitGlyphs* digits() const;
  void forget();
  // Its CSS box (background and border), as the style now draws it at this size.
  void paintBox(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

  std::string text_;
  mutable Glib::RefPtr<Pango::Layout> layout_;
  // Asked once per font: null when this font's digits cannot be put together.
  mutable std::optional<std::shared_ptr<const DigitGlyphs>> digits_;
  mutable Size size_;
  std::optional<GdkRGBA> color_;
  mutable Frame frame_;
  // The box as last drawn, kept as a copy (a new count paints it again): its rounded fill cost
  // more than the digits. A style or state forgets it.
  struct BoxKey {
    int width = -1;
    int height = -1;
    bool operator==(const BoxKey&) const = default;
  };
  PaintedCopy<BoxKey> box_;
};

}  // namespace vantrel
