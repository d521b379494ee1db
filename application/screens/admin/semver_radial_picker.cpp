/*
 * Reads a version text into three numbers, lets the user turn them on drawn wheels and reports the
 * result as text. Parsed numbers go to the wheels through setValue(), which is silent; scrolling,
 * dragging and keys go through step(), which calls back only when the value really moved. The
 * picker then rewrites its headline and passes the version on. The wheels hold the only copy of
 * the picked numbers, so parts() and version() need all three wheels to exist.
 */
#include "application/screens/admin/semver_radial_picker.h"

#include <gdk/gdkkeysyms.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

// Empty, non-digit or longer than nine characters gives 0, so stoi sees at most 999999999, which
// fits an int, and cannot throw. "150" gives 99, "2x" gives 0 and "07" gives 7.
int readPart(const std::string& s) {
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); })) return 0;
  return std::clamp(std::stoi(s), 0, 99);
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  // A first non-blank was found, so a last one exists too: for "  1.2 " the ends are 2 and 4, a
  // length of 3.
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

void setRgb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned rgb, double alpha) {
  cr->set_source_rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

}  // namespace

SemverParts parseSemverParts(const std::string& text) {
  std::string t = trimmed(text);
  // Trimmed again after the prefix: in "v 1.2" the leading blank would otherwise end the text at
  // the cut below.
  if (!t.empty() && (t[0] == 'v' || t[0] == 'V')) t = trimmed(t.substr(1));
  // The suffix is cut before the split, so its own dots don't count: "v1.2.3-beta.4" leaves
  // "1.2.3".
  t = t.substr(0, t.find_first_of("-+ \t\r\n"));
  std::vector<std::string> segs;
  std::size_t from = 0;
  while (true) {
    const auto dot = t.find('.', from);
    // Stored before the loop can end, so even an empty text yields one segment and segs[0] is
    // there to read.
    segs.push_back(t.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  SemverParts p;
  p.major = readPart(segs[0]);
  if (segs.size() >= 2) p.minor = readPart(segs[1]);
  if (segs.size() >= 3) p.patch = readPart(segs[2]);
  return p;
}

std::string formatSemverParts(const SemverParts& p) {
  return std::to_string(p.major) + "." + std::to_string(p.minor) + "." + std::to_string(p.patch);
}

// Checks the form only, not the wheels' range: "100.0.0" passes, while "v1.2.3" and "1.2" fail.
// The regex is compiled once, on the first call.
bool isPlainSemver(const std::string& text) {
  static const std::regex plain(R"(^\d+\.\d+\.\d+$)");
  return std::regex_match(text, plain);
}

SemverDigitWheel::SemverDigitWheel(int maxPart, unsigned accentRgb) : maxPart_(maxPart), accent_(accentRgb) {
  set_size_request(72, 230);
  set_can_focus(true);
  // GDK delivers only the events asked for here, and the keys also need the focus that a click
  // grabs.
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
             Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK);
}

// Clamps to 0..maxPart_ and redraws without calling back, so code can place a wheel without
// setting off a report.
void SemverDigitWheel::setValue(int value) {
  value = std::clamp(value, 0, maxPart_);
  if (value == value_) return;
  value_ = value;
  queue_draw();
}

// Compares after clamping, so a step of -1 at 0 changes nothing and reports nothing.
void SemverDigitWheel::step(int delta) {
  const int before = value_;
  setValue(value_ + delta);
  if (value_ != before && onChanged_) onChanged_(value_);
}

bool SemverDigitWheel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height(), mid = h / 2;
  const double alpha = is_sensitive() ? 1.0 : 0.45;
  for (int i = value_ - 3; i <= value_ + 3; ++i) {
    if (i < 0 || i > maxPart_) continue;
    const double y = mid + (i - value_) * kItemHeight;
    // Closeness to the centre: 1, 0.6, 0.2 and 0 at distances 0 to 3, which gives font sizes of
    // 26, 21.6, 17.2 and 15. Only the centre passes the 0.99 test for the accent.
    const double c = std::clamp(1.0 - std::abs(i - value_) / 2.5, 0.0, 1.0);
    auto layout = create_pango_layout(std::to_string(i));
    Pango::FontDescription font;
    font.set_family("Sans");
    font.set_weight(i == value_ ? Pango::WEIGHT_BOLD : Pango::WEIGHT_SEMIBOLD);
    font.set_absolute_size((15 + 11 * c) * PANGO_SCALE);
    layout->set_font_description(font);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    // Off the centre: the muted grey-violet at 35 %; towards the centre: the accent.
    const double a = i == value_ ? 1.0 : 0.35 + 0.65 * c * 0.5;
    if (c > 0.99) setRgb(cr, accent_, alpha * a);
    else cr->set_source_rgba(0.45, 0.42, 0.58, alpha * a);
    cr->move_to((w - tw) / 2, y - th / 2.0);
    layout->show_in_cairo_context(cr);
  }
  return true;
}

bool SemverDigitWheel::on_scroll_event(GdkEventScroll* e) {
  if (!is_sensitive()) return false;
  if (e->direction == GDK_SCROLL_UP) step(-1);
  else if (e->direction == GDK_SCROLL_DOWN) step(1);
  else if (e->direction == GDK_SCROLL_SMOOTH && std::abs(e->delta_y) > 0.01) step(e->delta_y > 0 ? 1 : -1);
  return true;
}

bool SemverDigitWheel::on_button_press_event(GdkEventButton* e) {
  if (!is_sensitive() || e->button != 1) return false;
  grab_focus();
  dragging_ = true;
  dragStartY_ = e->y;
  dragStartValue_ = value_;
  return true;
}

// Counts from where the drag began, not from the last event, so rounding doesn't add up: pressed
// at y 150 on value 5, the pointer at y 58 gives 92 / 46 = 2 steps, so 7.
bool SemverDigitWheel::on_motion_notify_event(GdkEventMotion* e) {
  if (!dragging_) return false;
  // Dragging up brings the larger numbers to the centre.
  const int target = dragStartValue_ + static_cast<int>(std::lround((dragStartY_ - e->y) / kItemHeight));
  if (std::clamp(target, 0, maxPart_) != value_) step(std::clamp(target, 0, maxPart_) - value_);
  return true;
}

bool SemverDigitWheel::on_button_release_event(GdkEventButton* e) {
  if (!dragging_ || e->button != 1) return false;
  dragging_ = false;
  return true;
}

bool SemverDigitWheel::on_key_press_event(GdkEventKey* e) {
  if (!is_sensitive()) return false;
  // The comma yields true even when step() changes nothing, so the key stays consumed at either
  // end of the range.
  if (e->keyval == GDK_KEY_Up) return step(-1), true;
  if (e->keyval == GDK_KEY_Down) return step(1), true;
  return false;
}

SemverRadialPicker::SemverRadialPicker(std::string value, int maxPart, std::function<void(std::string)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 18), onChanged_(std::move(onChanged)) {
  installStyleSheetOnce(R"css(
    .semver-hero { border-radius: 18px; padding: 14px; background-color: alpha(#7C6FF0, 0.10); }
    .semver-caption { font-size: 11px; font-weight: 700; letter-spacing: 3px; color: alpha(@theme_fg_color, 0.6); }
    .semver-version { font-size: 36px; font-weight: 700; }
    .semver-wheels { border-radius: 18px; padding: 0 8px; background-color: alpha(#7C6FF0, 0.06); }
    .semver-band { border-radius: 12px; background-color: alpha(#7C6FF0, 0.12); }
    .semver-wheel-caption { font-size: 12px; color: alpha(@theme_fg_color, 0.6); }
    .semver-dot { border-radius: 4px; background-color: alpha(@theme_fg_color, 0.25); min-width: 7px; min-height: 7px; }
  )css");
  auto* heroBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  heroBox->get_style_context()->add_class("semver-hero");
  auto* caption = Gtk::make_managed<Gtk::Label>("MINIMUM");
  caption->get_style_context()->add_class("semver-caption");
  heroBox->pack_start(*caption, Gtk::PACK_SHRINK);
  hero_.get_style_context()->add_class("semver-version");
  heroBox->pack_start(hero_, Gtk::PACK_SHRINK);
  pack_start(*heroBox, Gtk::PACK_SHRINK);

  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->get_style_context()->add_class("semver-wheels");
  auto* band = Gtk::make_managed<Gtk::Box>();
  band->get_style_context()->add_class("semver-band");
  band->set_size_request(-1, 50);
  band->set_valign(Gtk::ALIGN_CENTER);
  band->set_margin_start(8);
  band->set_margin_end(8);
  // The band is the overlay's main child and the wheels lie over it, so the numbers are drawn on
  // top of the band.
  overlay->add(*band);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  row->set_halign(Gtk::ALIGN_CENTER);
  const SemverParts start = parseSemverParts(value);
  constexpr std::array<unsigned, 3> accents = {0x7C6FF0, 0x5CCBB4, 0xF38FB6};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      auto* dot = Gtk::make_managed<Gtk::Box>();
      dot->get_style_context()->add_class("semver-dot");
      dot->set_valign(Gtk::ALIGN_CENTER);
      row->pack_start(*dot, Gtk::PACK_SHRINK);
    }
    auto* wheel = Gtk::make_managed<SemverDigitWheel>(maxPart, accents[static_cast<std::size_t>(i)]);
    wheel->set_name(std::string("semver-wheel-") + std::to_string(i));
    // Clamped once more to maxPart: with a maximum of 50, "1.75.0" starts at 1.50.0.
    wheel->setValue(i == 0 ? start.major : i == 1 ? start.minor : start.patch);
    wheel->setOnChanged([this](int) { changed(); });
    wheels_[static_cast<std::size_t>(i)] = wheel;
    row->pack_start(*wheel, Gtk::PACK_SHRINK);
  }
  overlay->add_overlay(*row);
  overlay->set_size_request(-1, 230);
  pack_start(*overlay, Gtk::PACK_SHRINK);
  // 27 is the gap between two wheels, 10 + a 7 px dot + 10; with captions as wide as a wheel (72),
  // each stands under its own.
  auto* captions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 27);
  captions->set_halign(Gtk::ALIGN_CENTER);
  for (const char* c : {"Major", "Minor", "Patch"}) {
    auto* l = Gtk::make_managed<Gtk::Label>(c);
    l->get_style_context()->add_class("semver-wheel-caption");
    l->set_size_request(72, -1);
    captions->pack_start(*l, Gtk::PACK_SHRINK);
  }
  pack_start(*captions, Gtk::PACK_SHRINK);
  hero_.set_text("v" + version());
}

SemverParts SemverRadialPicker::parts() const {
  return {wheels_[0]->value(), wheels_[1]->value(), wheels_[2]->value()};
}

std::string SemverRadialPicker::version() const { return formatSemverParts(parts()); }

// The headline is set before the callback runs, so the callback already finds the new text there.
void SemverRadialPicker::changed() {
  hero_.set_text("v" + version());
  if (onChanged_) onChanged_(version());
}

// The silent setValue() calls give one report for the whole jump instead of up to three with
// half-changed versions. It reports even when no number changed.
void SemverRadialPicker::jumpToVersion(const std::string& text) {
  const auto p = parseSemverParts(text);
  wheels_[0]->setValue(p.major);
  wheels_[1]->setValue(p.minor);
  wheels_[2]->setValue(p.patch);
  changed();
}

// Insensitivity reaches the child wheels, and their scroll, press and key handlers test for it.
void SemverRadialPicker::setEnabled(bool enabled) {
  set_sensitive(enabled);
  set_opacity(enabled ? 1.0 : 0.45);
}

}  // namespace vantrel
