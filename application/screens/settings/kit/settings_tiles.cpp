/*
 * Builds the rows of the settings pages from managed labels packed into an event box that catches
 * the clicks. A click or tap() runs the row's onTap callback. The switch row puts a request
 * protocol on top: a tap or a move of the switch asks through onChanged, and setValue alone
 * decides the position that stays. Its flag applying_ tells the row's own writes to the switch
 * from the user's, and the value and time of the last tap tell an echo from a new request.
 */
#include "application/screens/settings/kit/settings_tiles.h"

#include <gtkmm/stylecontext.h>

#include <gtkmm/image.h>

#include <cmath>

#include "application/screens/settings/kit/settings_pastel_icon.h"

#include "application/widgets/kit/settings_style.h"

namespace vantrel {

// At the default scale this gives 88 or 72 px; a text scale of 1.5 gives 132 or 108.
double settingsTileMinHeight(bool withSubtitle, double textScale) { return (withSubtitle ? 88 : 72) * textScale; }

// Null comes back for a missing text only: an empty string still gets a label and its two lines of
// height.
Gtk::Label* settingsTileSubtitle(const std::optional<std::string>& text, double textScale) {
  if (!text) return nullptr;
  auto* label = Gtk::make_managed<Gtk::Label>(*text);
  label->get_style_context()->add_class("settings-tile-subtitle");
  label->set_xalign(0);
  label->set_yalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_lines(2);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_max_width_chars(1);  // wraps at the row's width instead of widening it
  // At scale 1 the sum is 2 * 12 * 1.35 = 32.4, rounded up to 33 px so that the second line is not
  // cut.
  label->set_size_request(-1, static_cast<int>(std::ceil(2 * kSettingsSubtitleSize * kSettingsSubtitleLineHeight * textScale)));
  return label;
}

Gtk::Label* settingsTileTitle(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class("settings-tile-title");
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_max_width_chars(1);
  return label;
}

SettingsListTile::SettingsListTile(Gtk::Widget& leading, Gtk::Widget& title, const std::optional<std::string>& subtitle,
                                   Gtk::Widget* trailing, std::function<void()> onTap)
    : onTap_(std::move(onTap)) {
  installSettingsStyles();
  get_style_context()->add_class("settings-tile");
  set_visible_window(false);
  set_size_request(-1, static_cast<int>(settingsTileMinHeight(subtitle.has_value())));
  row_.set_margin_start(16);
  row_.set_margin_end(16);
  row_.set_valign(Gtk::ALIGN_CENTER);
  leading.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(leading, Gtk::PACK_SHRINK);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(title, Gtk::PACK_SHRINK);
  subtitle_ = settingsTileSubtitle(subtitle);
  if (subtitle_) texts_.pack_start(*subtitle_, Gtk::PACK_SHRINK);
  row_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  if (trailing) {
    trailing->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_end(*trailing, Gtk::PACK_SHRINK);
  }
  add(row_);
}

bool SettingsListTile::on_button_release_event(GdkEventButton* event) {
  // An insensitive row, or one without a callback, ignores the click, yet the event still counts
  // as handled and does not go on to the parent.
  if (event->button == 1 && onTap_ && is_sensitive()) onTap_();
  return true;
}

// The base gets no trailing widget: switch_ is not constructed until the base is done, so the body
// packs it into row_.
SettingsSwitchTile::SettingsSwitchTile(Gtk::Widget& leading, Gtk::Widget& title, const std::optional<std::string>& subtitle,
                                       bool value, std::function<void(bool)> onChanged)
    : SettingsListTile(leading, title, subtitle, nullptr, {}), value_(value), onChanged_(std::move(onChanged)) {
  switch_.get_style_context()->add_class("settings-switch");
  switch_.set_valign(Gtk::ALIGN_CENTER);
  // Set before the handler below is connected, so the starting value is not taken for a request.
  switch_.set_active(value_);
  switch_.set_state(value_);
  row_.pack_end(switch_, Gtk::PACK_SHRINK);
  onTap_ = [this] {
    // Noted before asking, because the caller may answer with setValue at once and so change
    // value_.
    tapValue_ = !value_;
    tapAtUs_ = g_get_monotonic_time();
    request(!value_);
  };
  // The switch asks; only the caller's setValue moves it. A click on the switch reaches the row
  // too, and the switch asks once its slide ends: that second ask of the same value is dropped,
  // so a caller that answers later (a server) is asked once.
  switch_.signal_state_set().connect(
      [this](bool state) {
        if (applying_) return false;
        // With value_ false, a tap notes true and asks; a switch signal for true within the next
        // second is the echo. A signal for false, or a later one, is a new request.
        const bool echo = tapAtUs_ != 0 && state == tapValue_ && g_get_monotonic_time() - tapAtUs_ < 1'000'000;
        tapAtUs_ = 0;
        if (!echo) request(state);
        // Shows the stored value again, which is the new one if the caller has already accepted
        // it. Returning true then keeps the switch's default handler from taking over the
        // requested state.
        setValue(value_);
        return true;
      },
      false);
  // Carries enabled() over to the widget, so a row built without onChanged starts insensitive.
  setEnabled(true);
}

void SettingsSwitchTile::request(bool value) {
  if (enabled() && onChanged_) onChanged_(value);
}

void SettingsSwitchTile::setValue(bool value) {
  value_ = value;
  // Both setters can raise the state signal again; the flag makes the handler let it pass instead
  // of asking the caller.
  applying_ = true;
  switch_.set_active(value);
  switch_.set_state(value);
  applying_ = false;
}

void SettingsSwitchTile::setEnabled(bool enabled) {
  enabled_ = enabled;
  set_sensitive(this->enabled());
}

namespace {
Gtk::Widget* navChevron() {
  auto* disc = Gtk::make_managed<Gtk::Box>();
  disc->get_style_context()->add_class("settings-chevron");
  disc->set_size_request(28, 28);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  icon->set_pixel_size(19);
  icon->set_halign(Gtk::ALIGN_CENTER);
  disc->set_hexpand(false);
  disc->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
  return disc;
}
}  // namespace

SettingsNavTile::SettingsNavTile(const std::string& iconName, const std::string& title,
                                 const std::optional<std::string>& subtitle, std::function<void()> onTap,
                                 bool showChevron)
    : SettingsListTile(*settingsPastelIcon(iconName, title), *settingsTileTitle(title), subtitle,
                       showChevron ? navChevron() : nullptr, std::move(onTap)) {
  get_style_context()->add_class("settings-nav-tile");
}

}  // namespace vantrel
