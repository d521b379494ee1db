/*
 * Shows a message's menu as a modal overlay: a bar of quick reactions above a card with a details
 * header and the actions. showMessageActionMenu computes the place, builds the widgets, opens them
 * in a ModalLayer and starts the opening animation. The view and its callbacks work on one Shared
 * state, which the view owns and the callbacks hold weakly. A click stores its choice and closes
 * the layer; the close handler then emits the closed signal and runs the choice on a later turn of
 * the main loop. A global pointer names the current overlay, and opening another dismisses it
 * first.
 */
#include "application/widgets/bubbles/message_action_menu.h"

#include <atk/atk.h>
#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "application/core/chat/bubbles/bubble_effect.h"
#include "application/core/shell/time_format.h"
#include "application/widgets/bubbles/bubble_layout.h"
#include "application/core/common/app_fonts.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/css_colour.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"

namespace vantrel {

// The state of one overlay. The view holds the lasting reference; callbacks lock a weak one for
// the length of a call. The widget pointers own nothing and are cleared when the view is
// destroyed, so callbacks must test them before use.
struct MessageActionOverlay::Shared {
  MessageActionOverlay* view = nullptr;
  ModalLayer* layer = nullptr;
  // Goes from true to false once, in onLayerClosed, and guards against closing twice.
  bool open = true;
  sigc::signal<void()> closed;
  std::function<void()> then;  // the choice, run once the overlay has closed
  OverlayPlacement placement;
  bool animate = true;
  // Zero until the first frame of the opening has been seen.
  gint64 startUs = 0;
  // Progress of the opening, 0..1. The default of 1 means fully shown, which is also the state
  // without animation.
  double t = 1;
  // Id of the opening's tick callback, zero when none is running.
  guint tick = 0;
  std::shared_ptr<double> markT;  // the chosen reaction's mark, 0..1; none without one
  gint64 markStartUs = 0;
  Gtk::Widget* markCell = nullptr;
};

namespace {

constexpr double kWidth = 280;
constexpr int kTransitionMs = 180;
constexpr int kReactionMarkMs = 140;
constexpr double kActiveReactionScale = 1.08;
constexpr Argb kViolet = 0xFF7C6FF0, kInk = 0xFF1A1430, kRed = 0xFFE05252;

// The overlay now shown, or null. It does not own the view; closing and destruction both clear it.
MessageActionOverlay* gCurrent = nullptr;

// The header's top margin of -8px cancels the card's 8px padding so that its gradient reaches the
// card's edge, and its 19px corners are the card's 20px less the 1px border. Changing one of these
// values means changing its partner.
constexpr const char* kSheet =
    ".message-action-barrier { background-color: rgba(0,0,0,0.22); }"
    ".message-action-card { background: #FFFFFF; border: 1px solid #EDEAF6; border-radius: 20px;"
    "  box-shadow: 0 4px 14px rgba(124,111,240,0.14); padding: 8px 0; }"
    ".message-action-reactions { background: #FFFFFF; border: 1px solid #EDEAF6; border-radius: 26px;"
    "  box-shadow: 0 4px 14px rgba(124,111,240,0.14); padding: 0 6px; }"
    ".message-action-reactions button { padding: 0; min-height: 0; min-width: 0; border: none;"
    "  background: none; box-shadow: none; }"
    ".message-action-header { background: linear-gradient(to bottom, #FAF9FF, #F3F1FC);"
    "  border-bottom: 1px solid #EDEAF6; border-radius: 19px 19px 0 0; margin-top: -8px; padding: 12px 12px 10px 12px; }"
    ".message-action-tile { background: rgba(255,255,255,0.85); border: 1px solid #EDEAF6; border-radius: 14px;"
    "  padding: 0 8px; }"
    ".message-action-row { border-radius: 0; padding: 8px 14px; border: none; background: none; box-shadow: none; }"
    ".message-action-row:hover, .message-action-row:focus { background: #F6F4FD; }"
    ".message-action-sep { min-height: 1px; background: #F3F1FB; }"
    ".message-action-sep.destructive { min-height: 8px; background: #F0DCDC; }";

// In GTK 3 a provider added to a widget's own style context does not reach its children, so the
// CSS must be set on the very widget it styles.
void styleWith(Gtk::Widget& w, const std::string& css) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data(css);
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The label is managed, so the container it is packed into owns it. Text too long for its place
// ends in an ellipsis and does not wrap.
Gtk::Label* styledLabel(const std::string& text, const std::string& css, float xalign = 0) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(xalign);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  l->set_single_line_mode(true);
  styleWith(*l, css);
  return l;
}

// Some actions share an icon, such as pin with pinOutlined and select with check. There is no
// default case, so a compiler can warn about an enumerator left out; the last return covers a
// value outside the enum.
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

// Replaces the alpha and keeps the colour: violet 0xFF7C6FF0 at 0.16 gives round(40.8) = 41, so
// 0x297C6FF0. The alpha must lie in 0..1 to fit its byte.
Argb tint(Argb c, double alpha) { return (static_cast<Argb>(std::lround(alpha * 255)) << 24) | (c & 0xFFFFFF); }

// A rounded square badge tinted with its colour, holding an icon or the receipt mark.
Gtk::Widget* menuBadge(int size, double radius, Argb fill, const std::string& icon, int iconSize, Argb ink,
                       std::optional<ReceiptState> receipt = std::nullopt) {
  auto* area = Gtk::make_managed<Gtk::DrawingArea>();
  area->set_size_request(size, size);
  area->set_valign(Gtk::ALIGN_CENTER);
  area->set_halign(Gtk::ALIGN_START);
  // Captures by value, as the handler draws long after this call has returned.
  area->signal_draw().connect([=](const Cairo::RefPtr<Cairo::Context>& cr) {
    bubbleRoundedRect(cr->cobj(), {0, 0, double(size), double(size)}, {radius, radius, radius, radius});
    setSource(cr, rgba(fill));
    cr->fill();
    // A receipt state takes the place of the icon, whose name is then not used.
    if (receipt)
      paintReceiptMark(cr->cobj(), size / 2.0 - 5.5, size / 2.0 - 5.5, *receipt, false, ink);
    else
      paintIcon(cr, icon, iconSize, size / 2.0, size / 2.0, rgba(ink));
    return true;
  });
  return area;
}

// One reaction cell: a 40 x 40 circle holding the emoji, marked and a little larger when chosen.
// The chosen one grows into its mark over 140 ms (`markT` runs 0..1; the others stay at 0).
Gtk::Widget* reactionCell(const std::string& emoji, const std::shared_ptr<double>& markT) {
  auto* area = Gtk::make_managed<Gtk::DrawingArea>();
  area->set_size_request(34, 46);
  // Shares the progress value with the tick that advances it, so each redraw reads the current
  // state. A cell without one draws at plain size with no circle.
  area->signal_draw().connect([area, emoji, markT](const Cairo::RefPtr<Cairo::Context>& cr) {
    const double cx = area->get_allocated_width() / 2.0, cy = area->get_allocated_height() / 2.0;
    const double t = markT ? *markT : 0;
    // Halfway through, at t = 0.5, the scale is 1.04: the circle's radius is 20.8 and the emoji's
    // size 23.92 px.
    const double scale = 1 + (kActiveReactionScale - 1) * t;
    if (t > 0) {
      cr->arc(cx, cy, 20 * scale, 0, 2 * std::numbers::pi);
      setSource(cr, rgba(tint(kViolet, 0.14 * t)));
      // Keeps the path so that the outline below strokes the same circle.
      cr->fill_preserve();
      setSource(cr, rgba(tint(kViolet, 0.36 * t)));
      cr->set_line_width(1);
      cr->stroke();
    }
    // Made anew for each draw because the font size follows the scale, and released at the end of
    // the handler.
    PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kAppTextFont);
    pango_font_description_set_absolute_size(font, 23 * scale * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, emoji.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    cr->move_to(cx - logical.width / 2.0, cy - logical.height / 2.0);
    cr->set_source_rgb(0, 0, 0);
    pango_cairo_show_layout(cr->cobj(), layout);
    g_object_unref(layout);
    return true;
  });
  return area;
}

// Without a settings object, animations count as enabled.
bool animationsEnabled() {
  auto settings = Gtk::Settings::get_default();
  return !settings || settings->property_gtk_enable_animations().get_value();
}

void onLayerClosed(const std::shared_ptr<MessageActionOverlay::Shared>& s);

// Closes the overlay with a choice to run once it is gone.
void closeWith(const std::shared_ptr<MessageActionOverlay::Shared>& s, std::function<void()> then) {
  // Does nothing once the overlay has closed, so a late click or dismissal has no effect.
  if (!s->open) return;
  // Stored before the layer is told to close, because onLayerClosed picks it up from there.
  s->then = std::move(then);
  if (s->layer)
    s->layer->close({});
  else
    onLayerClosed(s);
}

void onLayerClosed(const std::shared_ptr<MessageActionOverlay::Shared>& s) {
  if (!s->open) return;
  // Set before the signal goes out, so a handler that calls dismiss returns at once and does not
  // start a second close.
  s->open = false;
  // Compared first because a newer overlay may already hold the slot, and an older one closing
  // must not clear it.
  if (gCurrent == s->view) gCurrent = nullptr;
  s->closed.emit();
  // The choice runs on the next turn, after the layer's own handler has returned, so it may open
  // dialogs or pages of its own.
  if (auto then = std::move(s->then)) Glib::signal_idle().connect_once([then] { then(); });
}

}  // namespace

// The spacing of 10 is the gap between the reaction bar and the card.
MessageActionOverlay::MessageActionOverlay(std::shared_ptr<Shared> shared)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), shared_(std::move(shared)) {
  shared_->view = this;
}

MessageActionOverlay::~MessageActionOverlay() {
  // Stops the opening's tick while the widget still exists.
  removeTickCallback(*this, shared_->tick);
  shared_->markCell = nullptr;  // its tick, on the cell that goes with this, stops on its next frame
  if (gCurrent == this) gCurrent = nullptr;
  // A callback may still hold a locked reference to the state, so the pointers are cleared and it
  // sees that the view is gone.
  shared_->view = nullptr;
  shared_->layer = nullptr;
}

// Closes without a choice; on a closed overlay it does nothing.
void MessageActionOverlay::dismiss() { closeWith(shared_, nullptr); }
bool MessageActionOverlay::isOpen() const { return shared_->open; }
sigc::signal<void()>& MessageActionOverlay::signalClosed() { return shared_->closed; }
const OverlayPlacement& MessageActionOverlay::placement() const { return shared_->placement; }
double MessageActionOverlay::shownProgress() const { return shared_->t; }
// Runs from 1 to 1.08 with the mark's progress, and is 1 when no reaction is marked.
double MessageActionOverlay::activeReactionScale() const {
  return shared_->markT ? 1 + (kActiveReactionScale - 1) * *shared_->markT : 1;
}
MessageActionOverlay* MessageActionOverlay::current() { return gCurrent; }

// The content grows from 0.92 to full size about its top centre while the layer fades in; GTK 3
// has no widget transforms, so the scale is applied to the drawing only.
bool MessageActionOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (shared_->t < 1) {
    const double s = 0.92 + 0.08 * kEaseOutCubic(shared_->t);
    const double cx = get_allocated_width() / 2.0;
    // Moving the centre to the origin, scaling and moving back keeps the centre line in place, and
    // the top edge stays at y = 0. With a width of 280 and a scale of 0.92, the left edge starts
    // at 140 - 128.8 = 11.2.
    cr->translate(cx, 0);
    cr->scale(s, s);
    cr->translate(-cx, 0);
  }
  return Gtk::Box::on_draw(cr);
}

// Takes x and y in the anchor's coordinates. Returns the view, which its container owns and not
// the caller, or null when there is neither an action nor a reaction to offer.
MessageActionOverlay* showMessageActionMenu(Gtk::Widget& anchor, double x, double y, const Message& target,
                                            const std::vector<MessageMenuEntry>& actions, const std::string& viewerId,
                                            bool hungarian, std::function<void(const MessageMenuEntry&)> onChoose,
                                            std::function<void(const std::string&)> onReact,
                                            const std::vector<MessageMenuDetailLine>& details) {
  // The bar needs a message that takes reactions, a callback to report to and at least one emoji.
  const bool reactions = menuOffersReactions(target) && onReact && !quickReactionEmojis().empty();
  // Leaves before the dismissal below, so a call with nothing to show keeps an overlay that is
  // already open.
  if (actions.empty() && !reactions) return nullptr;
  installStyleSheetOnce(kSheet);
  if (gCurrent) gCurrent->dismiss();  // one overlay at a time

  MessageMenuContext ctx{.viewerId = viewerId, .hungarian = hungarian};
  const auto lines = menuTimestamps(target, ctx, &formatMenuTimestamp, hungarian ? "hu" : "en");
  // The placement is worked out from counts, before any widget exists. Full rows and compact tiles
  // are counted apart, over both the timestamps and the extra details.
  int rowLines = 0, compactLines = 0;
  for (const auto& l : lines) (l.compact ? compactLines : rowLines) += 1;
  for (const auto& d : details) (d.compact ? compactLines : rowLines) += 1;

  // The anchor in the host's coordinates; the host is the window's size.
  AppOverlayHost* host = AppOverlayHost::of(&anchor);
  double W = 0, H = 0;
  std::optional<std::pair<double, double>> at;
  // GTK 3 gives a widget a width of 1 until it is laid out, so a larger one shows that the host
  // has a real size.
  if (host && host->get_allocated_width() > 1) {
    W = host->get_allocated_width();
    H = host->get_allocated_height();
    int hx = 0, hy = 0;
    // Fails when the two widgets share no toplevel; the position then stays empty and the
    // placement goes without an anchor.
    if (anchor.translate_coordinates(*host, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), hx, hy))
      at = std::make_pair(double(hx), double(hy));
  } else if (auto* top = anchor.get_toplevel(); top && top->get_allocated_width() > 1) {
    // The toplevel supplies a size only; no anchor position is worked out on this path.
    W = top->get_allocated_width();
    H = top->get_allocated_height();
  } else {
    W = 1280, H = 720;
  }

  auto shared = std::make_shared<MessageActionOverlay::Shared>();
  shared->placement = overlayPlacement(at, W, H, 0, 0, reactions, static_cast<int>(actions.size()), rowLines, compactLines);
  auto* view = Gtk::make_managed<MessageActionOverlay>(shared);
  view->set_size_request(static_cast<int>(kWidth), -1);
  // With both alignments at the start, the margins below act as the view's x and y.
  view->set_halign(Gtk::ALIGN_START);
  view->set_valign(Gtk::ALIGN_START);
  view->set_margin_start(static_cast<int>(std::lround(shared->placement.left)));
  view->set_margin_top(static_cast<int>(std::lround(shared->placement.top)));
  // Callbacks capture this one, so that none of them keeps the state alive after the view is gone.
  std::weak_ptr<MessageActionOverlay::Shared> weak = shared;
  // Holds the first reaction at first; the first action replaces it when there is a card.
  Gtk::Widget* firstFocus = nullptr;

  if (reactions) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    bar->set_homogeneous(true);
    bar->get_style_context()->add_class("message-action-reactions");
    const auto active = activeReaction(target, viewerId);
    for (const auto& emoji : quickReactionEmojis()) {
      auto* b = Gtk::make_managed<Gtk::Button>();
      b->set_relief(Gtk::RELIEF_NONE);
      std::shared_ptr<double> mark;
      // Only the first cell that matches the viewer's reaction gets a mark. The test on markT
      // stops a repeated emoji from replacing it, since there is one progress value and one
      // markCell.
      if (active == emoji && !shared->markT) mark = shared->markT = std::make_shared<double>(0);
      auto* cell = reactionCell(emoji, mark);
      if (mark) shared->markCell = cell;
      b->add(*cell);
      // The cell is only a drawing, so assistive technology has no text to read unless the button
      // is named here.
      b->get_accessible()->set_name(emoji);
      // The emoji and callback are copied into the handler and again into the choice, which runs
      // when this button may no longer exist.
      b->signal_clicked().connect([weak, onReact, emoji] {
        if (auto s = weak.lock()) closeWith(s, [onReact, emoji] { onReact(emoji); });
      });
      bar->pack_start(*b);
      if (!firstFocus) firstFocus = b;
    }
    view->pack_start(*bar, Gtk::PACK_SHRINK);
  }

  if (!actions.empty()) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->get_style_context()->add_class("message-action-card");
    // Without timestamps or details the card starts straight with its actions.
    if (!lines.empty() || !details.empty()) {
      auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
      header->get_style_context()->add_class("message-action-header");
      atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(header->gobj())), ATK_ROLE_HEADER);
      // Adds one full line to the header: badge, label and value. A muted line gets a paler badge
      // and a grey italic value; its icon is paler too, but a receipt mark keeps the full accent.
      auto rowLine = [&](const std::string& label, const std::string& value, Argb accent, bool muted,
                         std::optional<ReceiptState> receipt, const std::string& icon) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        row->pack_start(*menuBadge(26, 9, tint(accent, muted ? 0.10 : 0.16), icon, 15,
                                   muted && !receipt ? tint(accent, 0.55) : accent, receipt),
                        Gtk::PACK_SHRINK);
        row->pack_start(*styledLabel(label, "label { font-size: 12.5px; font-weight: 600; color: #1A1430; }"),
                        Gtk::PACK_EXPAND_WIDGET);
        auto* v = styledLabel(value, muted ? "label { font-size: 12.5px; font-weight: 500; font-style: italic; color: #9A93B5; }"
                                           : "label { font-size: 12.5px; font-weight: 700; color: #1A1430; }",
                              1);
        // A common minimum width lines the values up in a column, with their text set to the
        // right.
        v->set_size_request(118, -1);
        row->pack_end(*v, Gtk::PACK_SHRINK);
        header->pack_start(*row, Gtk::PACK_SHRINK);
      };
      struct Tile {
        std::string label, value, icon;
        Argb accent;
      };
      // Compact lines wait here while full rows are packed at once, so the tiles come below all
      // the rows whatever the order of the input.
      std::vector<Tile> tiles;
      for (const auto& l : lines) {
        if (l.compact)
          tiles.push_back({l.label, l.value, "document-open-recent-symbolic", l.accent});
        else
          rowLine(l.label, l.value, l.accent, l.muted, l.receipt, "document-open-recent-symbolic");
      }
      for (const auto& d : details) {
        // A detail without an icon of its own gets the general information icon.
        const std::string icon = d.icon.empty() ? "dialog-information-symbolic" : d.icon;
        if (d.compact)
          tiles.push_back({d.label, d.value, icon, kViolet});
        else
          rowLine(d.label, d.value, kViolet, false, std::nullopt, icon);
      }
      if (!tiles.empty()) {
        auto* grid = Gtk::make_managed<Gtk::Grid>();
        grid->set_row_spacing(8);
        grid->set_column_spacing(8);
        grid->set_column_homogeneous(true);
        // The extra gap is needed only when full rows stand above the tiles.
        if (rowLines > 0) grid->set_margin_top(8);
        // Two columns at the card's width (at least 250 wide), else one.
        const int columns = kWidth - 24 >= 250 ? 2 : 1;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
          auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
          tile->get_style_context()->add_class("message-action-tile");
          tile->set_size_request(-1, 58);
          tile->pack_start(*menuBadge(32, 10, tint(tiles[i].accent, 0.16), tiles[i].icon, 17, tiles[i].accent), Gtk::PACK_SHRINK);
          auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
          texts->set_valign(Gtk::ALIGN_CENTER);
          texts->pack_start(*styledLabel(tiles[i].label, "label { font-size: 10.5px; font-weight: 600; color: #6E6790; }"),
                            Gtk::PACK_SHRINK);
          texts->pack_start(*styledLabel(tiles[i].value, "label { font-size: 11.5px; font-weight: 700; color: #1A1430; }"),
                            Gtk::PACK_SHRINK);
          tile->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
          // The width of 280 less 24 is 256, which passes the 250 test and gives two columns.
          // Tiles 0, 1 and 2 then go to column 0 of row 0, column 1 of row 0 and column 0 of row
          // 1.
          grid->attach(*tile, static_cast<int>(i) % columns, static_cast<int>(i) / columns);
        }
        header->pack_start(*grid, Gtk::PACK_SHRINK);
      }
      card->pack_start(*header, Gtk::PACK_SHRINK);
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
      const auto& a = actions[i];
      // The first action has no line above it unless it is destructive; a destructive one always
      // gets the thick tinted band, which sets it apart from what comes before.
      if (i > 0 || a.destructive) {
        auto* sep = Gtk::make_managed<Gtk::Box>();
        sep->get_style_context()->add_class("message-action-sep");
        if (a.destructive) sep->get_style_context()->add_class("destructive");
        card->pack_start(*sep, Gtk::PACK_SHRINK);
      }
      auto* b = Gtk::make_managed<Gtk::Button>();
      b->set_relief(Gtk::RELIEF_NONE);
      b->get_style_context()->add_class("message-action-row");
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
      // Red overrides the action's own colour when it is destructive, in the badge here and in the
      // label below.
      const Argb accent = a.destructive ? kRed : a.colour;
      row->pack_start(*menuBadge(36, 12, a.destructive ? 0xFFFDEAEA : tint(a.colour, 0.14), menuIconName(a.icon), 19, accent),
                      Gtk::PACK_SHRINK);
      auto* label = Gtk::make_managed<Gtk::Label>(a.label);
      label->set_xalign(0);
      label->set_ellipsize(Pango::ELLIPSIZE_END);
      styleWith(*label, "label { font-size: 15px; font-weight: 600; color: " + cssHex(a.destructive ? kRed : kInk) + "; }");
      row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
      b->add(*row);
      b->get_accessible()->set_name(a.label);
      // Although `a` is a reference into the caller's vector, capturing it by value copies the
      // entry, so the click does not depend on that vector still being there.
      b->signal_clicked().connect([weak, onChoose, a] {
        if (auto s = weak.lock()) closeWith(s, [onChoose, a] { onChoose(a); });
      });
      card->pack_start(*b, Gtk::PACK_SHRINK);
      if (i == 0) firstFocus = b;  // the keyboard starts on the first action
    }
    view->pack_start(*card, Gtk::PACK_SHRINK);
  }

  // The fade (ease-out) and the scale (ease-out cubic) of the opening, on the frame clock.
  shared->animate = animationsEnabled();
  shared->t = shared->animate ? 0 : 1;
  if (shared->animate) {
    shared->tick = view->add_tick_callback([weak](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      auto s = weak.lock();
      // Returning false removes the callback, here because the view or its state is gone.
      if (!s || !s->view) return false;
      const gint64 now = clock->get_frame_time();
      // The clock starts at the first frame and not at the call, so time spent building and laying
      // out does not eat into the animation.
      if (!s->startUs) s->startUs = now;
      // Frame times are in microseconds: 90000 after the start is 90 ms, and 90 / 180 gives 0.5.
      // The clamp makes a late last frame end at exactly 1.
      s->t = std::clamp((now - s->startUs) / 1000.0 / kTransitionMs, 0.0, 1.0);
      if (s->layer) s->layer->set_opacity(kEaseOut(s->t));
      s->view->queue_draw();
      if (s->t < 1) return true;
      // GTK drops the callback when it returns false, so the id is cleared first and the
      // destructor does not try to remove one that no longer exists.
      s->tick = 0;
      return false;
    });
  }

  // The chosen reaction's mark (linear, on the frame clock of its cell).
  if (shared->markT) {
    // markT and markCell are set together while the bar is built, so the cell exists whenever this
    // block runs.
    if (!shared->animate) {
      *shared->markT = 1;
    } else {
      // This id is not kept. The tick ends by itself at full progress, or when the destructor has
      // cleared markCell.
      shared->markCell->add_tick_callback([weak](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        auto s = weak.lock();
        if (!s || !s->markCell || !s->markT) return false;
        const gint64 now = clock->get_frame_time();
        // The mark has a start time of its own, as its 140 ms run apart from the 180 ms of the
        // opening.
        if (!s->markStartUs) s->markStartUs = now;
        *s->markT = std::clamp((now - s->markStartUs) / 1000.0 / kReactionMarkMs, 0.0, 1.0);
        s->markCell->queue_draw();
        return *s->markT < 1;
      });
    }
  }

  // The call does not wait for the layer to close; the end is reported through the handler set
  // below.
  auto shown = ModalLayer::open(host, view, "message-action-barrier", /*barrierDismissible*/ true);
  shown.detach();
  shared->layer = ModalLayer::top();
  // The topmost layer is taken to be the new one, so its child is compared with the view before a
  // name, an opacity and a close handler are set on it.
  if (shared->layer && shared->layer->child() == view) {
    shared->layer->get_accessible()->set_name("Dismiss");
    // Starts invisible when animating, so the menu does not flash at full opacity before the first
    // tick.
    shared->layer->set_opacity(shared->animate ? 0 : 1);
    shared->layer->setOnClosed([weak] {
      if (auto s = weak.lock()) onLayerClosed(s);
    });
  }
  // Comes after opening, since a widget has to be inside a window before it can take the keyboard
  // focus.
  if (firstFocus && host) firstFocus->grab_focus();
  gCurrent = view;
  return view;
}

}  // namespace vantrel
