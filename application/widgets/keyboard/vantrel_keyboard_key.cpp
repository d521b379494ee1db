/*
 * Draws one on-screen key and turns mouse and touch events into press, tap and long-press
 * callbacks. Both kinds of event feed the same contact methods, which share the flags for a held
 * key, a possible tap and a running long press, so a contact ends as a tap, a long press or
 * neither. Drawing takes palette, border and roundness from the nearest KeyboardPaletteScope and
 * eases fill and shape towards them. Callbacks are copied out of the description before they run,
 * because one of them may replace it through setConfig().
 */
#include "application/widgets/keyboard/vantrel_keyboard_key.h"

#include <atkmm/object.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/keyboard/keyboard_palette.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

namespace {

constexpr double kSideGap = 2;
constexpr double kCornerRadius = 10;
constexpr double kIconSize = 22;

Glib::RefPtr<Pango::Layout> textLayout(Gtk::Widget& w, const std::string& text, double px, Pango::Weight weight,
                                       double letterSpacing = 0) {
  auto layout = w.create_pango_layout(text);
  Pango::FontDescription font("Roboto, Noto Sans, Cantarell, sans-serif");
  // An absolute size is in device units, so the text does not grow with the font resolution
  // setting. Pango counts in 1/1024 of a unit: 19 becomes 19456.
  font.set_absolute_size(px * PANGO_SCALE);
  font.set_weight(weight);
  layout->set_font_description(font);
  if (letterSpacing != 0) {
    Pango::AttrList attrs;
    auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(letterSpacing * PANGO_SCALE));
    attrs.insert(spacing);
    layout->set_attributes(attrs);
  }
  // A line break inside a label then does not start a second line.
  layout->set_single_paragraph_mode(true);
  return layout;
}

void strokeIcon(const Cairo::RefPtr<Cairo::Context>& cr, VantrelKeyIcon icon, double cx, double cy,
                const Gdk::RGBA& colour) {
  // The scale is 22 / 24, about 0.92, and the grid's middle (12, 12) lands on (cx, cy). Line
  // widths shrink with it: 2 units come out about 1.83 pixels wide.
  const double s = kIconSize / 24.0;  // drawn on a 24-unit grid
  cr->save();
  cr->translate(cx - 12 * s, cy - 12 * s);
  cr->scale(s, s);
  setSource(cr, colour);
  cr->set_line_width(2);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  switch (icon) {
    case VantrelKeyIcon::enter:
      cr->move_to(19, 5);
      cr->line_to(19, 13);
      cr->line_to(6, 13);
      cr->stroke();
      cr->move_to(10, 9);
      cr->line_to(6, 13);
      cr->line_to(10, 17);
      cr->stroke();
      break;
    case VantrelKeyIcon::backspace:
      cr->move_to(8, 5);
      cr->line_to(21, 5);
      cr->line_to(21, 19);
      cr->line_to(8, 19);
      cr->line_to(2.5, 12);
      cr->close_path();
      cr->stroke();
      cr->move_to(11.5, 9);
      cr->line_to(17.5, 15);
      cr->move_to(17.5, 9);
      cr->line_to(11.5, 15);
      cr->stroke();
      break;
    case VantrelKeyIcon::shift:
    case VantrelKeyIcon::capsLock:
      cr->move_to(12, 3.5);
      cr->line_to(20.5, 12.5);
      cr->line_to(15.5, 12.5);
      // Caps lock shortens the arrow's stem from 19.5 to 16.5 to make room for the bar at 20.5.
      cr->line_to(15.5, icon == VantrelKeyIcon::capsLock ? 16.5 : 19.5);
      cr->line_to(8.5, icon == VantrelKeyIcon::capsLock ? 16.5 : 19.5);
      cr->line_to(8.5, 12.5);
      cr->line_to(3.5, 12.5);
      cr->close_path();
      if (icon == VantrelKeyIcon::capsLock) {
        // Keeps the path, so the filled arrow also gets the rounded outline and is as large as the
        // hollow one. The bar is then a new path, drawn by the stroke shared with plain shift.
        cr->fill_preserve();
        cr->stroke();
        cr->move_to(8.5, 20.5);
        cr->line_to(15.5, 20.5);
      }
      cr->stroke();
      break;
    case VantrelKeyIcon::emoji:
      cr->arc(12, 12, 9, 0, 2 * M_PI);
      cr->stroke();
      cr->arc(9, 10, 1.3, 0, 2 * M_PI);
      cr->fill();
      cr->arc(15, 10, 1.3, 0, 2 * M_PI);
      cr->fill();
      // Angles grow clockwise here because y points down, so 0.2 to 0.8 of pi is the lower part of
      // the circle: a smile.
      cr->arc(12, 12.5, 4.5, 0.2 * M_PI, 0.8 * M_PI);
      cr->stroke();
      break;
    case VantrelKeyIcon::close:
      cr->move_to(6.5, 6.5);
      cr->line_to(17.5, 17.5);
      cr->move_to(17.5, 6.5);
      cr->line_to(6.5, 17.5);
      cr->stroke();
      break;
    case VantrelKeyIcon::none: break;
  }
  cr->restore();
}

// A stadium is a rounded rectangle whose radius is half its short side.
void shapePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // The radius is held to half the short side: a 30 by 16 box that asks for 10 gets 8.
  roundedRectPath(cr, x, y, w, h, std::min(r, std::min(w, h) / 2));
}

Gdk::RGBA borderColour(InAppKeyboardBorderColor c) {
  switch (c) {
    case InAppKeyboardBorderColor::white: return rgba(0xFFFFFFFF);
    case InAppKeyboardBorderColor::black: return rgba(0xFF000000);
    case InAppKeyboardBorderColor::gray: break;
  }
  return rgba(0xFF9E9EA3);
}

}  // namespace

VantrelKeyboardKey::VantrelKeyboardKey(VantrelKeyboardKeyConfig config) : config_(std::move(config)) {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::TOUCH_MASK);
  set_can_focus(false);
  get_style_context()->add_class("vantrel-keyboard-key");
  signal_touch_event().connect([this](GdkEventTouch* e) { return onTouch(e); });
  // A broken grab (another window took the pointer) cancels the contact.
  signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
    cancelPointer();
    return false;
  });
  applyAccessibleName();
}

VantrelKeyboardKey::~VantrelKeyboardKey() = default;

void VantrelKeyboardKey::setConfig(VantrelKeyboardKeyConfig config) {
  // Compared before config_ is replaced, and rounded up as in the height request: going from 42.2
  // to 42.8 asks for 43 both times and needs no new layout.
  const bool resized = std::ceil(config.height) != std::ceil(config_.height);
  config_ = std::move(config);
  applyAccessibleName();
  if (resized) queue_resize();
  queue_draw();
}

std::string VantrelKeyboardKey::accessibleName() const {
  if (config_.semanticLabel) return *config_.semanticLabel;
  return config_.label.value_or("");
}

void VantrelKeyboardKey::applyAccessibleName() {
  if (auto accessible = get_accessible()) {
    accessible->set_name(accessibleName());
    accessible->set_role(Atk::ROLE_PUSH_BUTTON);
  }
}

void VantrelKeyboardKey::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = static_cast<int>(std::ceil(config_.height));
}

void VantrelKeyboardKey::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // A tiny minimum lets the row divide its width by key spans even on a narrow screen; the natural
  // width makes the key square.
  minimum = 1;
  natural = static_cast<int>(std::ceil(config_.height));
}

bool VantrelKeyboardKey::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const KeyboardPaletteScope* scope = KeyboardPaletteScope::of(*this);
  // Without a palette scope among its ancestors the key draws nothing.
  if (!scope) return false;
  const KeyboardPalette& p = scope->keyboardPalette();
  // The request was rounded up, but the key is painted at its exact height: 42.4 asks for 43 and
  // draws 42.4.
  const double width = get_allocated_width(), height = std::min<double>(get_allocated_height(), config_.height);
  // The shape eases between the rounded rectangle and the circle (a stadium when elongated).
  const double round = roundness_.valueFor(scope->keyboardCircularKeys() ? 1.0 : 0.0);
  const double boxW = std::max(0.0, width - 2 * kSideGap);
  // The diameter of the circle form. With 44 by 42 allocated, boxW is 40 and d is 40: the round
  // form is 40 by 40 at (2, 1) with radius 20, the other 40 by 42 with radius 10. An elongated key
  // keeps its box and changes only the radius.
  const double d = config_.elongated ? 0 : std::min(boxW, height);
  const double w = keyboardMix(boxW, config_.elongated ? boxW : d, round);
  const double h = keyboardMix(height, config_.elongated ? height : d, round);
  const double x = kSideGap + (boxW - w) / 2, y = (height - h) / 2;
  const double radius = keyboardMix(kCornerRadius, std::min(w, h) / 2, round);
  // Primary wins over highlighted, and highlighted over functional. The text colour below follows
  // the same order, except that functional keys use the ordinary key text.
  Gdk::RGBA fill = config_.primary ? p.primaryKey : config_.highlighted ? p.highlightedKey : config_.functional ? p.functionalKey : p.key;
  // An explicit elevation overrides the rule that functional and primary keys lie flat and the
  // others are raised by 0.6.
  const double elevation = config_.elevation.value_or(config_.functional || config_.primary ? 0.0 : 0.6);
  // A translucent key with its own elevation is blended onto white first, or its shadow would show
  // through the face.
  if (config_.elevation && fill.get_alpha() < 1) fill = keyboardCompositeOver(fill, rgba(0xFFFFFFFF));
  fill = fill_.valueFor(fill);
  if (elevation > 0) paintSoftShadow(cr, x, y, w, h, std::min(radius, std::min(w, h) / 2), p.shadow, elevation, 2 * elevation);
  shapePath(cr, x, y, w, h, radius);
  setSource(cr, fill);
  cr->fill();

  const auto& border = scope->keyboardBorder();
  if (border.enabled) {
    const double half = border.width / 2;
    // A stroke is centred on its path, so the path moves in by half the width: a border of 2 is
    // inset by 1 and stays inside the key.
    shapePath(cr, x + half, y + half, w - border.width, h - border.width, radius);
    setSource(cr, borderColour(border.color));
    cr->set_line_width(border.width);
    cr->stroke();
  }

  cr->save();
  shapePath(cr, x, y, w, h, radius);
  // Keeps hint, caption and label inside the key's outline until restore().
  cr->clip();
  const Gdk::RGBA text = config_.primary ? p.primaryText : config_.highlighted ? p.highlightedText : p.keyText;
  const double boxLeft = kSideGap, boxRight = width - kSideGap;
  if (config_.hint) {
    auto layout = textLayout(*this, *config_.hint, 10, Pango::WEIGHT_SEMIBOLD);
    int lw = 0, lh = 0;
    layout->get_pixel_size(lw, lh);
    setSource(cr, withAlpha(text, 0.72 * text.get_alpha()));
    cr->move_to(boxRight - 6 - lw, 3);
    layout->show_in_cairo_context(cr);
  }
  if (config_.caption) {
    auto layout = textLayout(*this, *config_.caption, 9, Pango::WEIGHT_SEMIBOLD, 0.15);
    int lw = 0, lh = 0;
    layout->get_pixel_size(lw, lh);
    setSource(cr, withAlpha(rgba(0xFF8E8E93), 0.55));
    cr->move_to(boxLeft + 10, height - 6 - lh);
    layout->show_in_cairo_context(cr);
  }
  if (config_.icon != VantrelKeyIcon::none) {
    strokeIcon(cr, config_.icon, width / 2, height / 2, text);
  } else if (config_.label) {
    // Counts characters, not bytes, so an accented letter is still one. Up to two characters are
    // drawn at 19, longer labels at 12.
    const bool shortLabel = g_utf8_strlen(config_.label->c_str(), -1) < 3;
    auto layout = textLayout(*this, *config_.label, shortLabel ? 19 : 12, Pango::WEIGHT_MEDIUM);
    int lw = 0, lh = 0;
    layout->get_pixel_size(lw, lh);
    setSource(cr, text);
    cr->move_to((width - lw) / 2, (height - lh) / 2);
    layout->show_in_cairo_context(cr);
  }
  cr->restore();
  return true;
}

// Events are never stopped here: the keyboard above follows the same pointer for its swipe.
bool VantrelKeyboardKey::on_button_press_event(GdkEventButton* event) {
  // A double click also sends its own event type on top of the two plain presses; it is dropped
  // here, as is a press while the key is already held.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS || down_) return false;
  beginContact(event->x_root, event->y_root);
  return false;
}

bool VantrelKeyboardKey::on_motion_notify_event(GdkEventMotion* event) {
  if (!sequence_) moveContact(event->x_root, event->y_root);
  return false;
}

bool VantrelKeyboardKey::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1 && !sequence_) endContact();
  return false;
}

// Touches arrive as such (not as an emulated mouse), so fingers overlapping on two keys each
// type: every key follows the finger that went down on it.
bool VantrelKeyboardKey::onTouch(GdkEventTouch* event) {
  switch (event->type) {
    case GDK_TOUCH_BEGIN:
      if (down_) return false;
      beginContact(event->x_root, event->y_root);
      // Set after beginContact(), which clears it. From here on mouse motion and other fingers are
      // ignored until this touch ends.
      sequence_ = event->sequence;
      break;
    case GDK_TOUCH_UPDATE:
      if (down_ && event->sequence == sequence_) moveContact(event->x_root, event->y_root);
      break;
    case GDK_TOUCH_END:
      if (down_ && event->sequence == sequence_) endContact();
      break;
    case GDK_TOUCH_CANCEL:
      if (down_ && event->sequence == sequence_) cancelPointer();
      break;
    default: break;
  }
  return false;
}

void VantrelKeyboardKey::beginContact(double xRoot, double yRoot) {
  down_ = true;
  tapPossible_ = true;
  longPressActive_ = false;
  sequence_ = nullptr;
  originX_ = xRoot;
  originY_ = yRoot;
  // The timer runs only if something listens for the press itself. On other keys a long hold still
  // ends as a tap.
  if (config_.onLongPress || config_.onLongPressStart || config_.onLongPressMoveUpdate) {
    longPressTimer_ = platform::Timer::once(std::chrono::milliseconds(kLongPressMs), [this] {
      if (!down_ || !tapPossible_) return;
      // From now on the release reports the end of a long press instead of a tap.
      tapPossible_ = false;
      longPressActive_ = true;
      if (auto start = config_.onLongPressStart) start();
      if (auto press = config_.onLongPress) press();
    });
  }
  if (auto down = config_.onPointerDown) down();
}

void VantrelKeyboardKey::moveContact(double xRoot, double yRoot) {
  if (!down_) return;
  const double dx = xRoot - originX_, dy = yRoot - originY_;
  if (longPressActive_) {
    if (auto move = config_.onLongPressMoveUpdate) move(dx, dy);
  } else if (tapPossible_ && std::hypot(dx, dy) > kTouchSlop) {
    tapPossible_ = false;
    longPressTimer_.cancel();
  }
}

void VantrelKeyboardKey::endContact() {
  if (!down_) return;
  down_ = false;
  sequence_ = nullptr;
  longPressTimer_.cancel();
  // The flags are saved and cleared before any callback, so one that leads back into this key
  // finds it at rest.
  const bool wasLongPress = longPressActive_, tap = tapPossible_;
  longPressActive_ = tapPossible_ = false;
  // Copies: a callback may hand this key a new description.
  if (auto up = config_.onPointerUp) up();
  // The pointer-up callback has already run in each case; a contact that slid too far gets nothing
  // more.
  if (wasLongPress) {
    if (auto end = config_.onLongPressEnd) end();
  } else if (tap) {
    if (auto onTap = config_.onTap) onTap();
  }
}

// A key taken off the screen while held (its page was redrawn) follows that contact no further.
void VantrelKeyboardKey::on_unrealize() {
  // State is dropped without calling back, so neither a pointer-up nor a cancel is reported for
  // this contact.
  down_ = tapPossible_ = longPressActive_ = false;
  sequence_ = nullptr;
  longPressTimer_.cancel();
  Gtk::DrawingArea::on_unrealize();
}

void VantrelKeyboardKey::cancelPointer() {
  if (!down_) return;
  down_ = false;
  sequence_ = nullptr;
  longPressTimer_.cancel();
  const bool wasLongPress = longPressActive_;
  longPressActive_ = tapPossible_ = false;
  // A cancelled contact reports the cancel, and a long-press cancel if one was running, but no
  // tap.
  if (auto cancel = config_.onPointerCancel) cancel();
  if (wasLongPress) {
    if (auto cancelLong = config_.onLongPressCancel) cancelLong();
  }
}

}  // namespace vantrel
