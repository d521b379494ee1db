#include "application/widgets/kit/count_badge.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/digit_glyphs.h"

namespace vantrel {

CountBadge::CountBadge() : Glib::ObjectBase("CountBadge") {
  set_has_window(false);
  // A state (hover, backdrop) may give the text and the box another colour.
  signal_state_flags_changed().connect([this](Gtk::StateFlags) {
    color_.reset();
    box_.forget();
  });
}

void CountBadge::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  const Size before = size_;
  // The same layout takes the new text: making and freeing one per text cost more than its shaping.
  if (layout_) layout_->set_text(text_);
  size_ = Size{};
  if (before.width >= 0 && size() == before) {
    queue_draw();
  } else {
    queue_resize();
  }
}

void CountBadge::forget() {
  color_.reset();
  layout_.reset();
  digits_.reset();
  frame_ = Frame{};
  size_ = Size{};
  box_.forget();
}

const Glib::RefPtr<Pango::Layout>& CountBadge::layout() const {
  if (!layout_) layout_ = const_cast<CountBadge*>(this)->create_pango_layout(text_);
  return layout_;
}

const CountBadge::Frame& CountBadge::frame() const {
  if (frame_.width >= 0) return frame_;
  auto style = get_style_context();
  const auto state = style->get_state();
  const Gtk::Border padding = style->get_padding(state);
  const Gtk::Border border = style->get_border(state);
  gtk_style_context_get(style->gobj(), static_cast<GtkStateFlags>(state), "min-width", &frame_.minWidth, "min-height",
                        &frame_.minHeight, nullptr);
  frame_.width = padding.get_left() + padding.get_right() + border.get_left() + border.get_right();
  frame_.height = padding.get_top() + padding.get_bottom() + border.get_top() + border.get_bottom();
  return frame_;
}

const DigitGlyphs* CountBadge::digits() const {
  if (!DigitGlyphs::covers(text_)) return nullptr;
  if (!digits_) digits_ = DigitGlyphs::forContext(const_cast<CountBadge*>(this)->get_pango_context()->gobj());
  return digits_->get();
}

CountBadge::Size CountBadge::size() const {
  if (size_.width >= 0) return size_;
  const Frame& f = frame();
  // No text (a hidden badge GTK measures as its row is realised): the pill alone, no layout.
  int tw = 0, th = 0;
  if (const DigitGlyphs* d = digits()) {
    d->pixelSize(text_, tw, th);
  } else if (!text_.empty()) {
    layout()->get_pixel_size(tw, th);
  }
  size_.width = std::max(f.minWidth, tw) + f.width;
  size_.height = std::max(f.minHeight, th) + f.height;
  return size_;
}

Gtk::SizeRequestMode CountBadge::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void CountBadge::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = size().width; }

void CountBadge::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = size().height; }

bool CountBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto style = get_style_context();
  const int w = get_allocated_width();
  const int h = get_allocated_height();
  paintBox(cr, w, h);
  if (text_.empty()) return false;
  // Centred on whole pixels, as a label places its text in a larger allocation.
  if (const DigitGlyphs* d = digits()) {
    int tw = 0, th = 0;
    d->pixelSize(text_, tw, th);
    // The colour is asked once per style and state: the style lookup cost as much as the digits.
    if (!color_) {
      GdkRGBA c;
      gtk_style_context_get_color(style->gobj(), gtk_style_context_get_state(style->gobj()), &c);
      color_ = c;
    }
    cr->save();
    cairo_set_source_rgba(cr->cobj(), color_->red, color_->green, color_->blue, color_->alpha);
    d->draw(cr->cobj(), std::floor((w - tw) / 2.0), std::floor((h - th) / 2.0), text_);
    cr->restore();
    return false;
  }
  Pango::Rectangle ink, logical;
  layout()->get_pixel_extents(ink, logical);
  style->render_layout(cr, std::floor((w - logical.get_width()) / 2.0) - logical.get_x(),
                       std::floor((h - logical.get_height()) / 2.0), layout());
  return false;
}

void CountBadge::paintBox(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(gobj()));
  box_.paint(cr, BoxKey{width, height}, width, height, [style, width, height](const Cairo::RefPtr<Cairo::Context>& on) {
    gtk_render_background(style, on->cobj(), 0, 0, width, height);
    gtk_render_frame(style, on->cobj(), 0, 0, width, height);
  });
}

void CountBadge::on_style_updated() {
  Gtk::Widget::on_style_updated();
  forget();
  queue_resize();
}

void CountBadge::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
  Gtk::Widget::on_screen_changed(previous);
  forget();
}

// The text's direction is the context's: shaped digits are for left to right only.
void CountBadge::on_direction_changed(Gtk::TextDirection previous) {
  Gtk::Widget::on_direction_changed(previous);
  forget();
  queue_resize();
}

}  // namespace vantrel
