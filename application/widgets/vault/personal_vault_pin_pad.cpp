/*
 * Drives a six-digit entry from taps and hardware keys. Both routes meet in append, backspace and
 * submit; the first two change entered_ and then call refresh, which turns settings_ and entered_
 * into widget states. The owner steers the pad through update, which also ends in refresh, and
 * hears back through onChanged and onSubmit. digits_ and keys_ share one index, so the button at a
 * position shows the text at that position. The box width follows the pad's allocation through an
 * idle callback, which the destructor disconnects.
 */
#include "application/widgets/vault/personal_vault_pin_pad.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include "application/l10n/app_localizations.h"
#include "application/widgets/keyboard/keyboard_haptics.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

// The constructor attaches these classes, and refresh toggles the extra "error" class on the lock
// icon. Dots paints with Cairo and repeats the accent and error colours as numbers in on_draw, so
// a colour change here needs the same change there.
const char* kCss = R"(
.vault-pin-lock { color: #7C6FF0; }
.vault-pin-lock.error { color: #E35D6A; }
.vault-pin-title { font-weight: bold; font-size: 20px; }
.vault-pin-subtitle { color: #6B6390; }
.vault-pin-error { color: #E35D6A; }
.vault-pin-key { font-size: 20px; font-weight: 600; min-height: 52px; border-radius: 14px; }
.vault-pin-submit { min-height: 44px; border-radius: 22px; }
)";

// A uniform index below `bound` from the secure random source (rejection keeps it unbiased).
unsigned secureIndexBelow(unsigned bound) {
  // The limit is the largest multiple of bound that fits in 256. For bound 10 it is 250: bytes
  // 0..249 give each index 25 times, and 250..255 are drawn again. The bound must lie in 1..256:
  // zero would divide by zero, and a larger one makes the limit 0, so the loop would not end.
  const unsigned limit = 256u - 256u % bound;
  for (;;) {
    unsigned char b = 0;
    if (RAND_bytes(&b, 1) != 1) throw std::runtime_error("secure random source failed");
    if (b < limit) return b % bound;
  }
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // A new sub-path keeps Cairo from joining the first arc to an earlier current point. The four
  // arcs run clockwise from the top right corner, and Cairo adds the straight edges between them.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -G_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, G_PI / 2);
  cr->arc(x + r, y + h - r, r, G_PI / 2, G_PI);
  cr->arc(x + r, y + r, r, G_PI, 3 * G_PI / 2);
  cr->close_path();
}

// The order is empty until setPinPadDigitOrderForTesting stores one. As a static inside a function
// it is built on first use, so it does not depend on start-up order.
std::optional<std::array<std::string, 10>>& fixedOrder() {
  static std::optional<std::array<std::string, 10>> order;
  return order;
}

}  // namespace

void setPinPadDigitOrderForTesting(std::optional<std::array<std::string, 10>> order) { fixedOrder() = std::move(order); }

std::array<std::string, 10> shuffledPinPadDigits() {
  if (fixedOrder()) return *fixedOrder();
  std::array<std::string, 10> d;
  for (int i = 0; i < 10; ++i) d[i] = std::to_string(i);
  // Fisher-Yates from the top: position i swaps with a random position in 0..i, itself included,
  // which makes each order equally likely. Leaving out i itself would rule out the orders in which
  // a digit stays put.
  for (unsigned i = 9; i > 0; --i) std::swap(d[i], d[secureIndexBelow(i + 1)]);
  return d;
}

double pinPadBoxWidth(double screenWidth) {
  // The 40 is the five gaps of 8 between six boxes. A width of 360 gives a row of 232 and boxes of
  // 32. Widths up to 336 give the lower bound of 28, and from 424 up the row stops at 296, which
  // makes boxes of about 42.7.
  const double row = std::clamp(screenWidth - 128, 180.0, 296.0);
  return std::clamp((row - 40) / 6, 28.0, 46.0);
}

// The six boxes: "•" in the filled ones, the accent border on the one the next digit goes to
// (the last when all are filled), every border in the error colour in the error look.
class PersonalVaultPinPad::Dots : public Gtk::DrawingArea {
 public:
  void set(std::size_t filled, bool error) {
    filled_ = filled;
    error_ = error;
    queue_draw();
  }
  void setBoxWidth(double w) {
    // An unchanged width must not ask for a new size: the request leads to another layout pass,
    // which schedules this call again through on_size_allocate.
    if (w == boxWidth_) return;
    boxWidth_ = w;
    set_size_request(static_cast<int>(6 * w + 5 * 8), static_cast<int>(w * 56 / 44));
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // The height uses the same 56:44 ratio as the size request in setBoxWidth, and the start
    // offset the same total width, so these formulas have to change together.
    const double w = boxWidth_, h = w * 56 / 44;
    const double x0 = (get_allocated_width() - (6 * w + 5 * 8)) / 2;
    // With two digits entered the accent sits on index 2, the third box. With six entered the
    // index is held at 5, the last box.
    const std::size_t current = std::min<std::size_t>(filled_, kPinLength - 1);
    for (std::size_t i = 0; i < kPinLength; ++i) {
      const double x = x0 + i * (w + 8);
      const bool accent = !error_ && i == current;
      const double line = error_ || accent ? 2 : 1;
      // Cairo centres a stroke on its path, so the path is inset by half the line width. Both the
      // 1 and 2 pixel borders then stay within the box and are not cut off at the widget's edge.
      roundedRect(cr, x + line / 2, line / 2, w - line, h - line, 12);
      cr->set_source_rgb(1, 1, 1);
      // The path is kept after filling because the border stroke below uses it again.
      cr->fill_preserve();
      if (error_) cr->set_source_rgb(0xE3 / 255.0, 0x5D / 255.0, 0x6A / 255.0);
      else if (accent) cr->set_source_rgb(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0);
      else cr->set_source_rgb(0xED / 255.0, 0xEA / 255.0, 0xF6 / 255.0);
      cr->set_line_width(line);
      cr->stroke();
      if (i < filled_) {
        cr->set_source_rgb(0x1A / 255.0, 0x14 / 255.0, 0x30 / 255.0);
        cr->arc(x + w / 2, h / 2, 5, 0, 2 * G_PI);
        cr->fill();
      }
    }
    return true;
  }
 private:
  std::size_t filled_ = 0;
  bool error_ = false;
  double boxWidth_ = 0;
};

PersonalVaultPinPad::PersonalVaultPinPad(Settings settings)
    : settings_(std::move(settings)), digits_(shuffledPinPadDigits()) {
  installStyleSheetOnce(kCss);
  set_name("PersonalVaultPinPad");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_can_focus(true);
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_margin_top(24);
  column_.set_margin_bottom(24);
  column_.set_margin_start(16);
  column_.set_margin_end(16);

  lock_.set_from_icon_name("changes-prevent-symbolic", Gtk::ICON_SIZE_DIALOG);
  lock_.set_pixel_size(44);
  lock_.get_style_context()->add_class("vault-pin-lock");
  column_.pack_start(lock_, Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("vault-pin-title");
  title_.set_margin_top(12);
  title_.set_justify(Gtk::JUSTIFY_CENTER);
  title_.set_line_wrap(true);
  column_.pack_start(title_, Gtk::PACK_SHRINK);
  subtitle_.get_style_context()->add_class("vault-pin-subtitle");
  subtitle_.set_justify(Gtk::JUSTIFY_CENTER);
  subtitle_.set_line_wrap(true);
  subtitle_.set_max_width_chars(40);
  subtitle_.set_margin_top(6);
  column_.pack_start(subtitle_, Gtk::PACK_SHRINK);

  dots_ = Gtk::make_managed<Dots>();
  dots_->setBoxWidth(pinPadBoxWidth(360));
  dots_->set_halign(Gtk::ALIGN_CENTER);
  dots_->set_margin_top(20);
  column_.pack_start(*dots_, Gtk::PACK_SHRINK);
  error_.get_style_context()->add_class("vault-pin-error");
  error_.set_justify(Gtk::JUSTIFY_CENTER);
  error_.set_line_wrap(true);
  error_.set_margin_top(10);
  // The show_all at the end of the constructor would otherwise reveal the empty error line;
  // refresh alone decides its visibility.
  error_.set_no_show_all(true);
  column_.pack_start(error_, Gtk::PACK_SHRINK);

  keypad_.set_row_spacing(10);
  keypad_.set_column_spacing(10);
  keypad_.set_column_homogeneous(true);
  keypad_.set_size_request(280, -1);
  keypad_.set_halign(Gtk::ALIGN_CENTER);
  keypad_.set_margin_top(20);
  for (int i = 0; i < 10; ++i) {
    auto* b = Gtk::make_managed<Gtk::Button>(digits_[i]);
    b->set_can_focus(false);  // keys never take the focus: typed digits and Enter stay the pad's
    b->get_style_context()->add_class("vault-pin-key");
    // The handler looks its digit up by position, which holds because digits_ is not changed after
    // construction.
    b->signal_clicked().connect([this, i] { append(digits_[i]); });
    keys_[i] = b;
    // The first nine positions fill a 3 by 3 grid, so position 5 lands in column 2, row 1. The
    // tenth goes to the middle of the fourth row, between an empty box and the backspace key.
    if (i < 9) keypad_.attach(*b, i % 3, i / 3);
    else keypad_.attach(*b, 1, 3);
  }
  keypad_.attach(*Gtk::make_managed<Gtk::Box>(), 0, 3);
  backspace_.set_image_from_icon_name("edit-clear-symbolic", Gtk::ICON_SIZE_BUTTON);
  backspace_.set_tooltip_text(AppLocalizations::of().isHungarian() ? "Törlés" : "Delete");
  backspace_.set_relief(Gtk::RELIEF_NONE);
  backspace_.set_can_focus(false);
  backspace_.get_style_context()->add_class("vault-pin-key");
  backspace_.signal_clicked().connect([this] { backspace(); });
  keypad_.attach(backspace_, 2, 3);
  column_.pack_start(keypad_, Gtk::PACK_SHRINK);

  submit_.set_can_focus(false);
  submit_.set_size_request(280, -1);
  submit_.set_halign(Gtk::ALIGN_CENTER);
  submit_.set_margin_top(20);
  submit_.get_style_context()->add_class("suggested-action");
  submit_.get_style_context()->add_class("vault-pin-submit");
  submit_.add(submitLabel_);
  submit_.signal_clicked().connect([this] { submit(); });
  column_.pack_start(submit_, Gtk::PACK_SHRINK);
  add(column_);

  add_events(Gdk::KEY_PRESS_MASK);
  // Passing false connects the handler ahead of the default one, so the pad sees a key before the
  // scrolled window can use it for scrolling. Keys that handleKey declines go on as usual.
  signal_key_press_event().connect([this](GdkEventKey* e) { return handleKey(e->keyval, e->type); }, false);
  // The pad takes the keyboard as soon as it shows.
  signal_map().connect([this] { grab_focus(); });
  // This has to follow the creation of dots_ and the ten keys, because refresh uses them without a
  // null check.
  update(settings_.title, settings_.subtitle, settings_.submitLabel, settings_.errorText, settings_.busy);
  show_all();
}

// The idle callback holds a raw pointer to the pad and would run on a destroyed object if it were
// still pending.
PersonalVaultPinPad::~PersonalVaultPinPad() { resize_.disconnect(); }

void PersonalVaultPinPad::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::ScrolledWindow::on_size_allocate(allocation);
  // The boxes follow the width the pad is given, as they follow the screen's; resized after this
  // layout pass, never inside it.
  pendingBoxWidth_ = pinPadBoxWidth(allocation.get_width());
  // One idle callback serves several allocations: later ones only overwrite pendingBoxWidth_, and
  // the last width wins. Returning false removes the callback, so the next allocation can schedule
  // a new one.
  if (!resize_.connected())
    resize_ = Glib::signal_idle().connect([this] {
      dots_->setBoxWidth(pendingBoxWidth_);
      return false;
    });
}

void PersonalVaultPinPad::update(const std::string& title, const std::string& subtitle, const std::string& submitLabel,
                                 std::optional<std::string> errorText, bool busy) {
  settings_.title = title;
  settings_.subtitle = subtitle;
  settings_.submitLabel = submitLabel;
  // An empty error text counts as no error; otherwise refresh would show the error look with a
  // blank line.
  if (errorText && errorText->empty()) errorText.reset();
  settings_.errorText = std::move(errorText);
  settings_.busy = busy;
  title_.set_text(title);
  subtitle_.set_text(subtitle);
  submitLabel_.set_text(submitLabel);
  refresh();
}

std::optional<std::string> PersonalVaultPinPad::shownError() const {
  // The label keeps its last text while hidden, so its visible flag tells whether an error stands.
  if (!error_.get_visible()) return std::nullopt;
  return std::string(error_.get_text());
}

// The digit must be 0..9. Other values are not found in digits_, and the index would then run past
// the end of keys_.
Gtk::Button& PersonalVaultPinPad::digitKey(int digit) {
  const auto at = std::find(digits_.begin(), digits_.end(), std::to_string(digit));
  return *keys_[at - digits_.begin()];
}

bool PersonalVaultPinPad::handleKey(guint keyval, GdkEventType type) {
  if (settings_.busy || type != GDK_KEY_PRESS) return false;
  // Going through Unicode covers the number row and the numeric keypad alike. The typed character
  // is entered as it is, whatever the shuffled order on screen.
  const gunichar c = gdk_keyval_to_unicode(keyval);
  if (c >= '0' && c <= '9') {
    append(std::string(1, static_cast<char>(c)));
    // A digit counts as handled even when append ignores it because six are already entered.
    return true;
  }
  switch (keyval) {
    case GDK_KEY_BackSpace:
      backspace();
      return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      submit();
      return true;
    default:
      return false;
  }
}

void PersonalVaultPinPad::append(const std::string& digit) {
  if (settings_.busy || entered_.size() >= kPinLength) return;
  // The owner is told before the entry changes, so enteredCount still gives the old number inside
  // the callback. If the owner clears the error there through update, the refresh below then draws
  // the new count. The pad must outlive the callback, since its members are used afterwards.
  if (settings_.onChanged) settings_.onChanged();
  entered_ += digit;
  // Refreshing before onSubmit shows the sixth box filled and the digit keys disabled by the time
  // the owner is called.
  refresh();
  vantrelKeyboardSelectionClick();
  // The sixth digit submits.
  if (entered_.size() == kPinLength && settings_.onSubmit) settings_.onSubmit(entered_);
}

void PersonalVaultPinPad::backspace() {
  if (settings_.busy || entered_.empty()) return;
  if (settings_.onChanged) settings_.onChanged();
  entered_.pop_back();
  refresh();
  vantrelKeyboardSelectionClick();
}

// The sixth digit already submits by itself, so this path sends the same six digits again, for
// example after an error, as the entry is not cleared.
void PersonalVaultPinPad::submit() {
  if (settings_.busy || entered_.size() != kPinLength) return;
  if (settings_.onSubmit) settings_.onSubmit(entered_);
}

void PersonalVaultPinPad::refresh() {
  const bool error = settings_.errorText.has_value();
  auto lockStyle = lock_.get_style_context();
  if (error) lockStyle->add_class("error");
  else lockStyle->remove_class("error");
  error_.set_visible(error);
  if (error) error_.set_text(*settings_.errorText);
  dots_->set(entered_.size(), error);
  // Six entered digits switch the digit keys off until backspace makes room, while a busy pad also
  // turns off the submit button.
  const bool keysOn = !settings_.busy && entered_.size() < kPinLength;
  for (auto* k : keys_) k->set_sensitive(keysOn);
  submit_.set_sensitive(!settings_.busy && entered_.size() == kPinLength);
  Gtk::Widget& want = settings_.busy ? static_cast<Gtk::Widget&>(spinner_) : submitLabel_;
  // A button holds a single child, so the old one is removed before the other goes in. The label
  // and the spinner are members and survive the removal. The explicit show is needed for a spinner
  // that was outside the tree when show_all ran.
  if (submit_.get_child() != &want) {
    submit_.remove();
    submit_.add(want);
    want.show();
  }
  spinner_.property_active() = settings_.busy;
}

}  // namespace vantrel
