/*
 * Draws a two-part switch between a shelf and a vault as custom-painted chips: the active one
 * stretches and shows icon and label, the other shrinks to an icon. A tap only calls the owner's
 * callback; the look changes when the owner answers with set(), which passes each chip its state
 * and asks for a redraw. The owner also feeds the animation phase through set(). sealPulseOf turns
 * that phase into a value that drives the resting vault's border strength and the angle of its
 * ring.
 */
#include "application/widgets/media/media_bank_realm_switcher.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/layout.h>

#include <cmath>

#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

const char* kCss = R"(
.media-bank-realm-track { background: #F3F1FB; border: 1px solid #E8E4F4; border-radius: 999px; padding: 3px; }
)";

// Only the low 24 bits are read as red, green and blue. Opacity comes from `alpha` alone, so
// six-digit colours are enough.
void rgba(const Cairo::RefPtr<Cairo::Context>& cr, unsigned argb, double alpha = 1) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, alpha);
}

// Two half circles of radius h / 2, joined by straight edges that cairo adds between the arcs and
// on closing. It needs w to be at least h, or the half circles would cross.
void pill(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
  const double r = h / 2;
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, M_PI / 2);
  cr->arc(x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
  cr->close_path();
}

}  // namespace

MediaBankRealmSwitcher::Chip::Chip(bool isShelf, std::string label) : isShelf_(isShelf), label_(std::move(label)) {
  set_name(isShelf ? "ShelfChip" : "VaultChip");
  // Asks for the button events that on_button_release_event depends on.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  // This is also the collapsed width, because the inactive chip gets no share of the spare room.
  set_size_request(44, 34);
  set_tooltip_text(label_);
}

// Without a sealPulse no ring is drawn; the redraw is requested even when nothing changed.
void MediaBankRealmSwitcher::Chip::set(bool selected, bool expanded, std::optional<double> sealPulse) {
  selected_ = selected;
  expanded_ = expanded;
  sealPulse_ = sealPulse;
  queue_draw();
}

bool MediaBankRealmSwitcher::Chip::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1 && onTap) onTap();
  // Releases of other buttons are swallowed as well and do not reach the parent.
  return true;
}

bool MediaBankRealmSwitcher::Chip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  // The half-pixel inset puts a 1 px outline on whole pixels and keeps it inside the widget.
  pill(cr, 0.5, 0.5, w - 1, h - 1);
  // Under the dark table the shelf keeps its place beside the vault on a dark chip of its own:
  // the light one was a white slab among dark panels.
  const bool dark = AppTheme::applied().colours().dark;
  // The dark shelf is tested first, so the shelf branches further down apply to the light theme
  // only. The vault's fill is the same in both themes.
  if (isShelf_ && dark) {
    if (selected_) {
      auto g = Cairo::LinearGradient::create(0, 0, w, h);
      g->add_color_stop_rgb(0, 0x36 / 255.0, 0x2F / 255.0, 0x52 / 255.0);
      g->add_color_stop_rgb(1, 0x2A / 255.0, 0x24 / 255.0, 0x40 / 255.0);
      cr->set_source(g);
    } else {
      cr->set_source_rgba(1, 1, 1, 0.06);
    }
  } else if (isShelf_ && selected_) {
    auto g = Cairo::LinearGradient::create(0, 0, w, h);
    g->add_color_stop_rgb(0, 1, 1, 1);
    g->add_color_stop_rgb(1, 0xF0 / 255.0, 0xFD / 255.0, 0xF9 / 255.0);
    cr->set_source(g);
  } else if (isShelf_) {
    cr->set_source_rgba(1, 1, 1, 0.7);
  } else if (selected_) {
    auto g = Cairo::LinearGradient::create(0, 0, w, h);
    g->add_color_stop_rgb(0, 0x34 / 255.0, 0x2A / 255.0, 0x50 / 255.0);
    g->add_color_stop_rgb(1, 0x1C / 255.0, 0x16 / 255.0, 0x2C / 255.0);
    cr->set_source(g);
  } else {
    // The glow's centre sits left of and above the middle: a 44 by 34 chip has it at (18.7, 11.9)
    // with a radius of 23.1.
    const double r = 1.05 * std::max(w, h) / 2;
    auto g = Cairo::RadialGradient::create(w / 2 * (1 - 0.15), h / 2 * (1 - 0.3), 0, w / 2 * (1 - 0.15), h / 2 * (1 - 0.3), r);
    g->add_color_stop_rgb(0, 0x4A / 255.0, 0x3D / 255.0, 0x6A / 255.0);
    g->add_color_stop_rgb(1, 0x22 / 255.0, 0x1B / 255.0, 0x36 / 255.0);
    cr->set_source(g);
  }
  // The path is kept because the outline below strokes the same pill.
  cr->fill_preserve();
  // The resting vault's outline has an opacity of 0.38 plus the pulse. With pulses from 0.43 to
  // 0.67 that is 0.81 to 1.05, hence the cap at 1.
  cr->set_line_width(selected_ ? 1.2 : 1);
  if (isShelf_ && dark)
    selected_ ? rgba(cr, 0x7C6FF0, 0.55) : rgba(cr, 0x3A3252);
  else if (isShelf_)
    selected_ ? rgba(cr, 0x7C6FF0, 0.35) : rgba(cr, 0xE4E0F0);
  else
    selected_ ? rgba(cr, 0x7C6FF0, 0.5) : rgba(cr, 0xF38FB6, std::min(1.0, 0.38 + sealPulse_.value_or(0)));
  cr->stroke();
  if (!isShelf_ && !expanded_ && sealPulse_) {
    // The seal ring: a quarter arc swinging with the pulse, starting at twelve o'clock for 0.
    const double radius = 0.38 * std::min(w, h);
    // As sealPulseOf stays between 0.43 and 0.67, the arc's start swings between about 155 and 241
    // degrees clockwise from twelve.
    const double start = *sealPulse_ * 2 * M_PI - M_PI / 2;
    cr->begin_new_path();
    cr->arc(w / 2, h / 2, radius, start, start + M_PI / 2);
    rgba(cr, 0x7C6FF0, 0.4);
    cr->set_line_width(1.2);
    cr->stroke();
  }
  const char* iconName = isShelf_ ? "folder-pictures-symbolic" : "changes-prevent-symbolic";
  const int iconSize = expanded_ ? 18 : 19;
  auto theme = Gtk::IconTheme::get_default();
  Glib::RefPtr<Gdk::Pixbuf> icon;
  // An icon that the theme lacks or cannot load leaves `icon` null, and the chip is drawn without
  // it; no exception leaves the draw handler.
  try {
    Gdk::RGBA colour;
    if (isShelf_ && dark)
      colour.set_rgba(expanded_ ? 0xC4 / 255.0 : 0.94, expanded_ ? 0xBC / 255.0 : 0.93, 1, expanded_ ? 1 : 0.7);
    else if (isShelf_)
      colour.set_rgba(expanded_ ? 0x7C / 255.0 : 0.2, expanded_ ? 0x6F / 255.0 : 0.2, expanded_ ? 0xF0 / 255.0 : 0.25,
                      expanded_ ? 1 : 0.58);
    else
      colour.set_rgba(0xF0 / 255.0, 0xEB / 255.0, 1, expanded_ ? 1 : 0.9);
    auto info = theme->lookup_icon(iconName, iconSize, Gtk::ICON_LOOKUP_FORCE_SIZE);
    bool symbolic = false;
    // The same colour fills all four symbolic roles, so the icon has a single tint.
    if (info) icon = info.load_symbolic(colour, colour, colour, colour, symbolic);
  } catch (const Glib::Error&) {
  }
  auto layout = create_pango_layout(label_);
  Pango::FontDescription font("Sans Bold 10.5");
  layout->set_font_description(font);
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  if (!expanded_) {
    if (icon) {
      Gdk::Cairo::set_source_pixbuf(cr, icon, (w - icon->get_width()) / 2, (h - icon->get_height()) / 2);
      cr->paint();
    }
    return true;
  }
  // The label's share is capped so that a long one leaves room at the sides. At 200 px wide, a 60
  // px label gives 84 and the icon starts at 58; a 300 px label counts as 142, which gives 166 and
  // a start at 17.
  const double total = iconSize + 6 + std::min<double>(tw, w - iconSize - 40);
  double x = (w - total) / 2;
  if (icon) {
    Gdk::Cairo::set_source_pixbuf(cr, icon, x, (h - icon->get_height()) / 2);
    cr->paint();
  }
  x += iconSize + 6;
  // Pango ellipsizes only against a set width. In those examples the text gets 110 px, enough for
  // the 60 px label, and 151 px, which shortens the 300 px one.
  layout->set_width(static_cast<int>((w - x - 8) * PANGO_SCALE));
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  if (isShelf_ && !dark)
    rgba(cr, 0x1F1A30);
  else
    rgba(cr, 0xF4F0FF);
  cr->move_to(x, (h - th) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

MediaBankRealmSwitcher::MediaBankRealmSwitcher(std::string shelfLabel, std::string vaultLabel,
                                               std::function<void()> onShelf, std::function<void()> onVault)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 5),
      onShelf_(std::move(onShelf)),
      onVault_(std::move(onVault)),
      shelf_(true, std::move(shelfLabel)),
      vault_(false, std::move(vaultLabel)) {
  installStyleSheetOnce(kCss);
  set_name("MediaBankRealmSwitcher");
  get_style_context()->add_class("media-bank-realm-track");
  set_margin_start(16);
  set_margin_end(16);
  set_margin_bottom(12);
  shelf_.onTap = [this] {
    // A shelf tap is reported only while the vault is active, whereas a vault tap is reported even
    // when the vault is already open.
    if (vaultActive_ && onShelf_) onShelf_();
  };
  vault_.onTap = [this] {
    if (onVault_) onVault_();
  };
  pack_start(shelf_, Gtk::PACK_SHRINK);
  pack_start(vault_, Gtk::PACK_SHRINK);
  set(false, 0);
}

// One full swing per unit of `pulse`: 0 gives 0.55, 0.25 gives 0.67 and 0.75 gives 0.43.
double MediaBankRealmSwitcher::sealPulseOf(double pulse) { return 0.55 + 0.12 * std::sin(2 * M_PI * pulse); }

void MediaBankRealmSwitcher::set(bool vaultActive, double pulse) {
  // The shelf must be expanded exactly when the vault is inactive. Once that holds, a call that
  // changes only the pulse skips the repacking, so animation steps cost just a redraw.
  if (vaultActive != vaultActive_ || !shelf_.get_parent() || shelf_.expanded() == vaultActive) {
    vaultActive_ = vaultActive;
    // Changes expand and fill in place, without removing the chip: the active one takes the spare
    // width and the other falls back to its requested size.
    gtk_box_set_child_packing(gobj(), GTK_WIDGET(shelf_.gobj()), !vaultActive, !vaultActive, 0, GTK_PACK_START);
    gtk_box_set_child_packing(gobj(), GTK_WIDGET(vault_.gobj()), vaultActive, vaultActive, 0, GTK_PACK_START);
  }
  // This comes after the test above, which reads the shelf's expanded state as the previous call
  // left it.
  shelf_.set(!vaultActive, !vaultActive, std::nullopt);
  // Only the resting vault receives a pulse; while the vault is active the phase is ignored.
  vault_.set(vaultActive, vaultActive, vaultActive ? std::nullopt : std::optional<double>(sealPulseOf(pulse)));
}

}  // namespace vantrel
