#include "application/widgets/bubbles/message_action_menu.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <gtkmm/drawingarea.h>

#include "application/core/shell/time_format.h"
#include "application/widgets/bubbles/bubble_layout.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/css_colour.h"

namespace vantrel {
namespace {

// The overlay's white cards: a hairline border and a soft violet shadow.
constexpr const char* kCardCss =
    "box { background: #FFFFFF; border: 1px solid #EDEAF6; box-shadow: 0 4px 14px rgba(124,111,240,0.14); } ";

std::string cssRgba(Argb c, double alpha) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.2f)", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, alpha);
  return buf;
}

void styleWith(Gtk::Widget& w, const std::string& css) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data(css);
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Label* styledLabel(const std::string& text, const std::string& css, float xalign = 0) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(xalign);
  styleWith(*l, css);
  return l;
}

const char* menuIconName(MenuIcon icon) {
  switch (icon) {
    case MenuIcon::reply: return "mail-reply-sender-symbolic";
    case MenuIcon::edit: return "document-edit-symbolic";
    case MenuIcon::forward: return "mail-forward-symbolic";
    case MenuIcon::pin:
    case MenuIcon::pinOutlined: return "view-pin-symbolic";
    case MenuIcon::select:
    case MenuIcon::check: return "object-select-symbolic";
    case MenuIcon::copy: return "edit-copy-symbolic";
    case MenuIcon::download: return "document-save-symbolic";
    case MenuIcon::transcribe: return "audio-input-microphone-symbolic";
    case MenuIcon::translate: return "preferences-desktop-locale-symbolic";
    case MenuIcon::sparkles: return "starred-symbolic";
    case MenuIcon::photoSize: return "zoom-fit-best-symbolic";
    case MenuIcon::trash: return "user-trash-symbolic";
  }
  return "open-menu-symbolic";
}

// A rounded square badge tinted with its colour, holding the icon in that colour.
Gtk::Widget* menuBadge(int size, double radius, Argb fill, const std::string& icon, int iconSize, Argb ink) {
  auto* area = Gtk::make_managed<Gtk::DrawingArea>();
  area->set_size_request(size, size);
  area->set_valign(Gtk::ALIGN_CENTER);
  area->signal_draw().connect([=](const Cairo::RefPtr<Cairo::Context>& cr) {
    bubbleRoundedRect(cr->cobj(), {0, 0, double(size), double(size)}, {radius, radius, radius, radius});
    setSource(cr, rgba(fill));
    cr->fill();
    paintIcon(cr, icon, iconSize, size / 2.0, size / 2.0, rgba(ink));
    return true;
  });
  return area;
}

Argb tint(Argb c, double alpha) { return (static_cast<Argb>(std::lround(alpha * 255)) << 24) | (c & 0xFFFFFF); }

std::string receiptGlyph(std::optional<ReceiptState> s) {
  if (!s) return "✓";
  return *s == ReceiptState::sent ? "✓" : "✓✓";
}

}  // namespace

Gtk::Widget* showMessageActionMenu(Gtk::Widget& anchor, double x, double y, const Message& target,
                                   const std::vector<MessageMenuEntry>& actions, const std::string& viewerId,
                                   bool hungarian, std::function<void(const MessageMenuEntry&)> onChoose,
                                   std::function<void(const std::string&)> onReact,
                                   const std::vector<MessageMenuDetailLine>& details) {
  const bool reactions = menuOffersReactions(target) && onReact;
  if (actions.empty() && !reactions) return nullptr;
  auto* pop = new Gtk::Popover(anchor);
  Gdk::Rectangle at(static_cast<int>(x), static_cast<int>(y), 1, 1);
  pop->set_pointing_to(at);
  pop->set_position(Gtk::POS_TOP);
  pop->set_modal(true);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  box->set_size_request(280, -1);
  box->set_margin_top(8), box->set_margin_bottom(8), box->set_margin_start(8), box->set_margin_end(8);
  // Choices run after the overlay has closed, so they may open dialogs of their own.
  auto closeThen = [pop](std::function<void()> then) {
    pop->popdown();
    Glib::signal_idle().connect_once([then] { then(); });
  };
  if (reactions) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    bar->set_homogeneous(true);
    styleWith(*bar, kCardCss + std::string("box { border-radius: 26px; padding: 3px 4px; }"));
    const auto active = activeReaction(target, viewerId);
    for (const auto& emoji : quickReactionEmojis()) {
      auto* b = Gtk::make_managed<Gtk::Button>(emoji);
      b->set_relief(Gtk::RELIEF_NONE);
      styleWith(*b, std::string("button { font-size: 23px; min-height: 40px; border-radius: 20px; ") +
                        (active == emoji ? "background: rgba(124,111,240,0.14); border: 1px solid rgba(124,111,240,0.36);" : "") + "}");
      b->signal_clicked().connect([closeThen, onReact, emoji] { closeThen([onReact, emoji] { onReact(emoji); }); });
      bar->pack_start(*b);
    }
    box->pack_start(*bar);
  }
  // Header: sent, delivered and read.
  MessageMenuContext ctx{.viewerId = viewerId, .hungarian = hungarian};
  const auto lines = menuTimestamps(target, ctx, &formatMenuTimestamp, hungarian ? "hu" : "en");
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  styleWith(*card, kCardCss + std::string("box { border-radius: 20px; padding: 4px 0; }"));
  for (const auto& line : lines) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_margin_start(10), row->set_margin_end(10), row->set_margin_top(4), row->set_margin_bottom(4);
    auto* badge = Gtk::make_managed<Gtk::Label>(receiptGlyph(line.receipt));
    badge->set_size_request(26, 26);
    styleWith(*badge, "label { color: " + cssHex(line.accent) + "; font-weight: 700; border-radius: 9px; background: " +
                          cssRgba(line.accent, line.muted ? 0.10 : 0.16) + "; }");
    auto* label = styledLabel(line.label, "label { font-size: 12.5px; font-weight: 600; }");
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* value = styledLabel(line.value, line.muted ? "label { font-size: 12.5px; font-style: italic; color: #9A93B5; }"
                                                     : "label { font-size: 12.5px; font-weight: 700; color: #1A1430; }",
                              1);
    value->set_size_request(118, -1);
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*value, Gtk::PACK_SHRINK);
    card->pack_start(*row);
  }
  // Details: compact tiles two to a row, then the full-width lines.
  Gtk::FlowBox* tiles = nullptr;
  for (const auto& d : details) {
    auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    cell->set_margin_start(10), cell->set_margin_end(10), cell->set_margin_top(4), cell->set_margin_bottom(4);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(d.icon.empty() ? "dialog-information-symbolic" : d.icon, Gtk::ICON_SIZE_MENU);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* value = styledLabel(d.value, "label { font-size: 12.5px; font-weight: 700; color: #1A1430; }");
    value->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* label = styledLabel(d.label, "label { font-size: 11px; color: #9A93B5; }");
    texts->pack_start(*value, Gtk::PACK_SHRINK);
    texts->pack_start(*label, Gtk::PACK_SHRINK);
    cell->pack_start(*icon, Gtk::PACK_SHRINK);
    cell->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (!d.compact) {
      card->pack_start(*cell);
      continue;
    }
    if (!tiles) {
      tiles = Gtk::make_managed<Gtk::FlowBox>();
      tiles->set_selection_mode(Gtk::SELECTION_NONE);
      tiles->set_min_children_per_line(2);
      tiles->set_max_children_per_line(2);
      tiles->set_homogeneous(true);
      card->pack_start(*tiles);
    }
    tiles->add(*cell);
  }
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const auto& a = actions[i];
    if (i > 0 || !lines.empty() || !details.empty()) {
      auto* sep = Gtk::make_managed<Gtk::Separator>();
      styleWith(*sep, a.destructive ? "separator { min-height: 8px; background: #F0DCDC; }" : "separator { background: #F3F1FB; }");
      card->pack_start(*sep);
    }
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    styleWith(*b, "button { border-radius: 0; padding: 8px 12px; }");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    const Argb accent = a.destructive ? 0xFFE05252 : a.colour;
    row->pack_start(*menuBadge(36, 12, a.destructive ? 0xFFFDEAEA : tint(a.colour, 0.14), menuIconName(a.icon), 19, accent),
                    Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(a.label);
    label->set_xalign(0);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    b->add(*row);
    const Argb ink = a.destructive ? 0xFFE05252 : 0xFF1A1430;
    styleWith(*label, "label { font-size: 15px; font-weight: 600; color: " + cssHex(ink) + "; }");
    b->get_accessible()->set_name(a.label);
    b->signal_clicked().connect([closeThen, onChoose, a] { closeThen([onChoose, a] { onChoose(a); }); });
    card->pack_start(*b);
  }
  box->pack_start(*card);
  pop->add(*box);
  // A popover closed because its window went is freed with it: the idle is tied to its life.
  pop->signal_closed().connect([pop] {
    Glib::signal_idle().connect_once(sigc::track_obj([pop] { delete pop; }, *pop));
  });
  box->show_all();
  pop->popup();
  return pop;
}

}  // namespace vantrel
