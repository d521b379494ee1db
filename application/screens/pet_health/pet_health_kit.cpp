/*
 * Supplies the shared text, style and widget helpers of the pet-health pages. Texts are picked by
 * the active language at the moment of the call, and colours come from the applied theme. The
 * label and card helpers only attach CSS class names, so they look right only once
 * ensurePetHealthStyles has installed the sheet; petHealthSpan instead writes colour and size into
 * the markup itself. The avatar draws a placeholder until its detached fetch stores a picture and
 * asks for a redraw. Widgets are returned as managed pointers, so the container they are added to
 * owns them.
 */
#include "application/screens/pet_health/pet_health_kit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <gdkmm/general.h>
#include <glib.h>
#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/separator.h>
#include <pangomm/layout.h>

#include "application/core/errors/api_error_message.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/transport/api_client.h"
#include "application/l10n/app_localizations.h"
#include "application/services/media/cache/cached_picture.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_loader.h"

namespace vantrel {

bool petHealthHungarian() { return AppLocalizations::of().isHungarian(); }
std::string petHealthText(const char* en, const char* hu) { return petHealthHungarian() ? hu : en; }
// Rethrowing is the way to look inside an exception_ptr. Anything not derived from std::exception,
// Glib::Error among them, falls through to the general text; a null pointer gives an empty string.
std::string petHealthErrorText(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return apiErrorMessage(e);
  } catch (...) {
  }
  return petHealthText("Request failed", "A kérés sikertelen");
}

std::string petHealthLanguageCode() { return petHealthHungarian() ? "hu" : "en"; }

// Keeps at most one of the two sheets on the screen. Going from light to dark removes
// providers[0], builds providers[1] if it is needed for the first time and installs it; going back
// reuses providers[0]. The statics have no lock, so this belongs on the GTK thread.
void ensurePetHealthStyles() {
  static Glib::RefPtr<Gtk::CssProvider> providers[2];
  static int installed = -1;
  const auto& c = AppTheme::applied().colours();
  const int which = c.dark ? 1 : 0;
  auto screen = Gdk::Screen::get_default();
  // Without a screen nothing is recorded as installed, so a later call tries again. When the right
  // sheet is already in place the call ends here, which makes it cheap for every page to call.
  if (!screen || installed == which) return;
  if (installed >= 0) Gtk::StyleContext::remove_provider_for_screen(screen, providers[installed]);
  if (!providers[which]) {
    const std::string border = c.dark ? c.lilac : "#ECEAF2";
    const std::string css =
        ".pet-health-card { background-color: " + c.surface + "; border: 1px solid " + border +
        "; border-radius: 16px; padding: 16px; box-shadow: 0 2px 6px alpha(black, 0.05); }\n"
        ".pet-health-title { font-size: 14px; font-weight: 700; color: " + c.ink + "; }\n"
        ".pet-health-subtitle { font-size: 12px; color: " + c.muted + "; }\n"
        ".pet-health-grey { color: " + c.muted + "; }\n"
        ".pet-health-small { font-size: 12px; color: " + c.muted + "; }\n"
        ".pet-health-tiny { font-size: 10px; font-weight: 600; color: " + c.muted + "; }\n"
        ".pet-health-value { font-weight: 600; color: " + c.ink + "; }\n"
        ".pet-health-strong { font-weight: 700; font-size: 12px; color: " + c.ink + "; }\n"
        ".pet-health-name { font-size: 16px; font-weight: 700; color: " + c.ink + "; }\n"
        ".pet-health-body { font-size: 13px; color: " + c.ink + "; }\n"
        ".pet-health-italic { font-style: italic; color: " + c.muted + "; }\n"
        ".pet-health-banner { background-color: alpha(#F59E0B, 0.14); border: 1px solid alpha(#F59E0B, 0.45);"
        " border-radius: 12px; padding: 10px 12px; color: #B45309; font-weight: 600; }\n"
        ".pet-health-pill { border-radius: 999px; padding: 2px 10px; min-height: 0; font-size: 12px; }\n"
        ".pet-health-tivolan { border-radius: 999px; padding: 4px 12px; font-weight: 600; }\n"
        ".pet-health-summary { border-radius: 12px; padding: 10px; }\n"
        ".pet-health-row:hover { background-color: alpha(" + c.primary + ", 0.06); border-radius: 8px; }\n"
        ".pet-health-divider { background-color: " + c.divider + "; min-height: 1px; }\n"
        // Blood test tables: the light colours are the lab sheet's; a dark page takes tints.
        ".pet-health-blood-row { padding: 6px 8px; }\n"
        ".pet-health-blood-row-abnormal { background-color: " + std::string(c.dark ? "alpha(#DC2626, 0.16)" : "#FFF1F2") + "; }\n"
        ".pet-health-blood-row-even { background-color: " + std::string(c.dark ? c.surface : "#FFFFFF") + "; }\n"
        ".pet-health-blood-row-odd { background-color: " + std::string(c.dark ? "alpha(white, 0.04)" : "#FAFAFA") + "; }\n"
        ".pet-health-blood-abnormal { color: #DC2626; font-weight: 700; }\n"
        ".pet-health-badge { border-radius: 999px; padding: 1px 8px; font-size: 11px; font-weight: 700; }\n"
        ".pet-health-badge-red { background-color: #FEE2E2; color: #DC2626; }\n"
        ".pet-health-badge-green { background-color: #D1FAE5; color: #059669; }\n"
        ".pet-health-badge-grey { background-color: alpha(#6B7280, 0.14); color: " + c.muted + "; }\n";
    providers[which] = Gtk::CssProvider::create();
    providers[which]->load_from_data(css);
  }
  // The priority lies above that of sheets added at plain application priority, so these classes
  // win where both set the same property.
  Gtk::StyleContext::add_provider_for_screen(screen, providers[which], GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  installed = which;
}

// Drops the alpha byte: 0xFFF97316 becomes "#F97316". Transparency has to be expressed in some
// other way.
std::string petHealthHex(std::uint32_t argb) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06X", argb & 0xFFFFFF);
  return b;
}

// Skips the "#" and reads the rest as hexadecimal, then sets full alpha: "#1F2937" gives
// 0xFF1F2937. Text that is not hexadecimal makes stoul throw.
std::uint32_t petHealthInkColour() {
  const auto& ink = AppTheme::applied().colours().ink;  // "#RRGGBB"
  return 0xFF000000u | static_cast<std::uint32_t>(std::stoul(ink.substr(1), nullptr, 16));
}

// Only this exact value is replaced; every other colour, even a similar dark one, passes through
// unchanged.
std::uint32_t petHealthOnPage(std::uint32_t argb) { return argb == 0xFF1F2937 ? petHealthInkColour() : argb; }

// Pango takes the size in 1024ths of a point, and at 96 dpi a pixel is three quarters of a point:
// 13 px gives 13 * 1024 * 3 / 4 = 9984, or 9.75 pt. Multiplying first avoids losing the fraction
// in integer division. The text is escaped, so "&" or "<" in it is harmless to the markup; the
// weight is inserted as it is and must be one Pango knows.
std::string petHealthSpan(const std::string& text, std::uint32_t argb, const char* weight, int px) {
  return "<span foreground=\"" + petHealthHex(argb) + "\" weight=\"" + weight + "\" size=\"" +
         std::to_string(px * PANGO_SCALE * 3 / 4) + "\">" + Glib::Markup::escape_text(text) + "</span>";
}

// The text is taken literally, not as markup. With wrap on, a word too long for the line is broken
// between characters instead of forcing the label wider.
Gtk::Label* petHealthLabel(const std::string& text, const char* cssClass, bool wrap) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  if (cssClass) l->get_style_context()->add_class(cssClass);
  l->set_xalign(0);
  if (wrap) {
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  }
  return l;
}

Gtk::Box* petHealthSurfaceCard() {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  card->get_style_context()->add_class("pet-health-card");
  return card;
}

// A null icon, an empty subtitle or a null body just leaves that part out. The gap below the
// header is set on the body itself and replaces any top margin it had.
Gtk::Box* petHealthSectionCard(const std::string& title, const char* icon, std::uint32_t iconColour, Gtk::Widget* body,
                               const std::string& subtitle) {
  auto* card = petHealthSurfaceCard();
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  if (icon) {
    auto* glyph = Gtk::make_managed<Gtk::Label>();
    glyph->set_markup(petHealthSpan(icon, iconColour, "bold", 16));
    glyph->set_valign(Gtk::ALIGN_START);
    header->pack_start(*glyph, Gtk::PACK_SHRINK);
  }
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  titles->pack_start(*petHealthLabel(title, "pet-health-title"), Gtk::PACK_SHRINK);
  if (!subtitle.empty()) titles->pack_start(*petHealthLabel(subtitle, "pet-health-subtitle"), Gtk::PACK_SHRINK);
  header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*header, Gtk::PACK_SHRINK);
  if (body) {
    body->set_margin_top(10);
    card->pack_start(*body, Gtk::PACK_SHRINK);
  }
  return card;
}

Gtk::Box* petHealthInfoRow(const std::string& label, const std::string& value) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_homogeneous(false);
  auto* l = petHealthLabel(label, "pet-health-small", true);
  l->set_valign(Gtk::ALIGN_START);
  auto* v = petHealthLabel(value, "pet-health-value", true);
  // Right alignment of a value that wraps takes both settings: xalign places the block, justify
  // lines up the rows inside it.
  v->set_xalign(1);
  v->set_justify(Gtk::JUSTIFY_RIGHT);
  v->set_valign(Gtk::ALIGN_START);
  // 4 : 5 of the width.
  l->set_size_request(1, -1);
  v->set_size_request(1, -1);
  auto* left = Gtk::make_managed<Gtk::Box>();
  auto* right = Gtk::make_managed<Gtk::Box>();
  left->pack_start(*l, Gtk::PACK_EXPAND_WIDGET);
  right->pack_start(*v, Gtk::PACK_EXPAND_WIDGET);
  auto* grid = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  grid->set_homogeneous(false);
  row->pack_start(*left, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(*right, Gtk::PACK_EXPAND_WIDGET);
  row->set_margin_top(4);
  row->set_margin_bottom(4);
  return row;
}

// The label takes the spare width and may wrap, while the value keeps its natural width at the
// end.
Gtk::Box* petHealthMetricRow(const std::string& label, const std::string& value) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->pack_start(*petHealthLabel(label, "pet-health-value", true), Gtk::PACK_EXPAND_WIDGET);
  auto* v = petHealthLabel(value, "pet-health-small");
  v->set_xalign(1);
  row->pack_end(*v, Gtk::PACK_SHRINK);
  return row;
}

// The height is the room the divider occupies, not the thickness of the line: at the default 16 a
// thin line sits centred with space above and below, and at 1 there is only the line.
Gtk::Widget* petHealthDivider(int height) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  box->set_size_request(-1, height);
  auto* line = Gtk::make_managed<Gtk::Separator>();
  line->get_style_context()->add_class("pet-health-divider");
  line->set_valign(Gtk::ALIGN_CENTER);
  box->pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
  line->set_vexpand(true);
  line->set_valign(Gtk::ALIGN_CENTER);
  return box;
}

// The name is copied because the placeholder is drawn long after the kitten reference may have
// ended. The client is passed on to resolve the image before it is moved into the fetch. When no
// address is found, no fetch starts and the placeholder stays.
KittenHealthAvatar::KittenHealthAvatar(std::shared_ptr<ApiClient> api, const VetraneKitten& kitten,
                                       const TractivePet* pet, int size, double radius)
    : name_(kitten.name), size_(size), radius_(radius) {
  set_name("KittenHealthAvatar");
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  auto image = resolveKittenHealthImage(api, kitten, pet);
  if (image.url) fetch(std::move(api), std::move(image)).detach();
}

// The parameters are taken by value so that the coroutine owns them across its suspension;
// references to the constructor's locals would dangle by then. As the task is detached, nobody
// waits for a result, and a failed picture is only logged.
platform::Task<void> KittenHealthAvatar::fetch(std::shared_ptr<ApiClient> api, KittenHealthImage image) {
  try {
    // The media cache sends the bearer token only to the app's own server: the tracker's
    // picture gets it, a pet-health picture on its own host never does.
    auto load = fetchCachedPicture(api, *image.url, size_ * 2, size_ * 2);
    // The guard ties the wait to lifetime_, so picture_ and queue_draw are not touched once the
    // widget is gone. The picture is requested at twice the widget's size, 80 by 80 for a size of
    // 40.
    picture_ = co_await platform::guarded(lifetime_, std::move(load));
    queue_draw();
  } catch (const platform::OwnerGone&) {
    // Passed on ahead of the general handlers, so a vanished widget ends the task and is not
    // logged as a failed picture.
    throw;
  } catch (const std::exception& e) {
    g_debug("KittenHealthAvatar: picture not loaded: %s", e.what());
  } catch (const Glib::Error& e) {
    // Glib::Error does not derive from std::exception here, so without a handler of its own a
    // decoding error would leave the coroutine.
    g_debug("KittenHealthAvatar: picture not decoded: %s", e.what().c_str());
  }
}

// Clips to a rounded square first, so picture and placeholder get the same outline. The radius is
// capped at half the size, which means a large one gives a circle. The four arcs run clockwise
// from the top right corner, and cairo joins them with straight edges.
bool KittenHealthAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double s = size_, r = std::min(radius_, s / 2);
  cr->begin_new_sub_path();
  cr->arc(s - r, r, r, -M_PI / 2, 0);
  cr->arc(s - r, s - r, r, 0, M_PI / 2);
  cr->arc(r, s - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 1.5 * M_PI);
  cr->close_path();
  cr->clip();
  if (picture_) {
    // The larger ratio makes the picture cover the square with the excess cut off evenly. A 200 by
    // 100 picture in a size of 40 has ratios 0.2 and 0.4; at 0.4 it becomes 80 by 40 and is
    // shifted by (40 - 80) / 2 = -20. The shift comes before the scaling because it is in widget
    // pixels.
    const double scale = std::max(s / picture_->get_width(), s / picture_->get_height());
    cr->translate((s - picture_->get_width() * scale) / 2, (s - picture_->get_height() * scale) / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    return true;
  }
  cr->set_source_rgb(0xEE / 255.0, 0xE9 / 255.0, 0xFB / 255.0);
  cr->paint();
  auto layout = create_pango_layout("");
  if (s >= 64) {
    layout->set_markup(petHealthSpan("🐾", 0xFF8B7FD6, "normal", 40));
  } else {
    std::string letter = "?";
    if (!name_.empty()) {
      // Reads a whole UTF-8 character rather than a byte, so "Á" stays intact. g_unichar_to_utf8
      // writes no terminator; the zeroed buffer provides it, with room beyond the six bytes it can
      // write at most.
      gunichar c = g_utf8_get_char(name_.c_str());
      char buf[8] = {};
      g_unichar_to_utf8(g_unichar_toupper(c), buf);
      letter = buf;
    }
    layout->set_markup(petHealthSpan(letter, 0xFF4B4470, "bold", 13));
  }
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  cr->move_to((s - tw) / 2, (s - th) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

// Adds to the box without emptying it, so a caller switching from one state to another has to
// clear it first. The failure text is used only for the failed kind.
std::string showPetHealthPlaceholder(Gtk::Box& box, PetHealthPlaceholder kind, const std::string& failure) {
  if (kind == PetHealthPlaceholder::loading) {
    auto* loader = Gtk::make_managed<AppLoader>(36);
    loader->set_halign(Gtk::ALIGN_CENTER);
    loader->set_valign(Gtk::ALIGN_CENTER);
    box.pack_start(*loader, Gtk::PACK_EXPAND_WIDGET);
    box.show_all();
    return {};
  }
  const std::string text = kind == PetHealthPlaceholder::failed
                               ? failure
                               : petHealthText("Kitten health records are only available to kitten tracking viewers.",
                                               "Az egészségügyi adatok csak a macskakövetés nézői számára érhetők el.");
  auto* l = petHealthLabel(text, "pet-health-grey", true);
  l->set_xalign(0.5);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  l->set_margin_start(24);
  l->set_margin_end(24);
  l->set_valign(Gtk::ALIGN_CENTER);
  box.pack_start(*l, Gtk::PACK_EXPAND_WIDGET);
  box.show_all();
  return text;
}

std::string formatKittenAgeText(VetraneDate birth, VetraneDate today) {
  const int by = static_cast<int>(birth.year()), bm = static_cast<int>(static_cast<unsigned>(birth.month())),
            bd = static_cast<int>(static_cast<unsigned>(birth.day()));
  const int ty = static_cast<int>(today.year()), tm = static_cast<int>(static_cast<unsigned>(today.month())),
            td = static_cast<int>(static_cast<unsigned>(today.day()));
  int years = ty - by;
  // The year counts only once the birthday is reached: born 20 May 2023, a cat is still at 0 years
  // on 19 May 2024.
  if (tm < bm || (tm == bm && td < bd)) --years;
  const bool hu = petHealthHungarian();
  if (years >= 1) {
    if (years == 1) return hu ? "1 éves" : "1 year old";
    return std::to_string(years) + (hu ? " éves" : " years old");
  }
  // Reached only below one full year. The same cat gets 12 months from the calendar difference,
  // less one because day 19 is before day 20, so "11 months old". The floor of 1 covers the first
  // weeks, and also a birth date later than today.
  int months = (ty - by) * 12 + tm - bm;
  if (td < bd) --months;
  months = std::max(1, months);
  if (hu) return std::to_string(months) + " hónapos";
  return months == 1 ? "1 month old" : std::to_string(months) + " months old";
}

}  // namespace vantrel
