/*
 * Builds a row of buttons with one marked as selected, and a tinted card of statistics. A click on
 * a segment only calls the owner's callback; the mark moves when the owner answers with
 * setSelectedIndex, which restyles the row. Both pieces first install a shared style sheet for
 * shapes and spacing, then add accent and theme colours to single widgets through their own
 * providers, because those colours differ from one instance to the next.
 */
#include "application/widgets/pet_health/vetrane_data_elements.h"

#include <cstdio>

#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include "application/core/pet_health/vetrane_activity_rules.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

// Keeps the lower 24 bits only, so the alpha byte has no effect: 0xFF6FB1F0 becomes "#6FB1F0".
// Transparency is added in the CSS with alpha().
std::string dataElementsHex(std::uint32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06X", c & 0xFFFFFF);
  return b;
}

void ensureDataElementStyles() {
  installStyleSheetOnce(R"css(
    .vetrane-period-selector { border-radius: 12px; padding: 3px; border: 1px solid alpha(#9CA3AF, 0.25); }
    .vetrane-period-segment { border-radius: 10px; padding: 6px 4px; background: transparent; border: none;
                              box-shadow: none; }
    .vetrane-summary-card { border-radius: 16px; padding: 16px; }
    .vetrane-summary-label { font-size: 10px; font-weight: 600; color: #6B7280; }
  )css");
}

void dataElementStyleWith(Gtk::Widget& w, const std::string& css) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data(css);
  // A provider added to one widget's context styles that widget and not its children. The priority
  // is one above the application's, so it wins over rules at that level.
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

}  // namespace

VetranePeriodSelector::VetranePeriodSelector(std::vector<std::string> labels, int selectedIndex, std::uint32_t accent,
                                             std::function<void(int)> onSelected)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2), labels_(std::move(labels)), selected_(selectedIndex), accent_(accent) {
  ensureDataElementStyles();
  set_name("VetranePeriodSelector");
  set_homogeneous(true);
  get_style_context()->add_class("vetrane-period-selector");
  dataElementStyleWith(*this, ".vetrane-period-selector { background-color: " + AppTheme::applied().colours().surface + "; }");
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name("VetranePeriodSegment");
    b->set_relief(Gtk::RELIEF_NONE);
    b->get_style_context()->add_class("vetrane-period-segment");
    // Left empty here: restyle finds this label as the button's child and fills in text, colour
    // and weight.
    b->add(*Gtk::make_managed<Gtk::Label>());
    // Every tap reports its index, the selected segment's too.
    b->signal_clicked().connect([onSelected, i] {
      if (onSelected) onSelected(static_cast<int>(i));
    });
    pack_start(*b);
    segments_.push_back(b);
  }
  // Needs the filled segments_, so it comes after the loop.
  restyle();
}

// Doesn't call the callback, so an owner can use it from inside that callback without starting a
// loop. An index outside the row is stored and leaves no segment marked.
void VetranePeriodSelector::setSelectedIndex(int index) {
  if (index == selected_) return;
  selected_ = index;
  restyle();
}

void VetranePeriodSelector::restyle() {
  const auto a = dataElementsHex(accent_);
  const auto muted = AppTheme::applied().colours().muted;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    const bool on = static_cast<int>(i) == selected_;
    auto* b = segments_[i];
    // The class has to match the selector of the provider added below, or the selected background
    // would not apply.
    if (on)
      b->get_style_context()->add_class("vetrane-period-selected");
    else
      b->get_style_context()->remove_class("vetrane-period-selected");
    dataElementStyleWith(*b, on ? ".vetrane-period-selected { background-color: alpha(" + a + ", 0.12); }"
                     : ".vetrane-period-segment { background-color: transparent; }");
    if (auto* l = dynamic_cast<Gtk::Label*>(b->get_child()))
      l->set_markup("<span size=\"" + std::to_string(13 * PANGO_SCALE * 3 / 4) + "\" foreground=\"" +
                    (on ? a : muted) + "\" weight=\"" + (on ? "bold" : "500") + "\">" +
                    Glib::Markup::escape_text(labels_[i]) + "</span>");
  }
}

// The card is managed, so the caller has to put it into a container, which then owns it. A null
// header is left out, and nothing here shows the widgets; that is up to the caller.
Gtk::Box* vetraneDataSummaryCard(std::uint32_t accent, Gtk::Widget* header, const std::vector<VetraneDataSummaryStat>& stats) {
  ensureDataElementStyles();
  const auto a = dataElementsHex(accent);
  const auto& colours = AppTheme::applied().colours();
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  card->set_name("VetraneDataSummaryCard");
  card->get_style_context()->add_class("vetrane-summary-card");
  dataElementStyleWith(*card, ".vetrane-summary-card { border: 1px solid alpha(" + a + ", 0.22); background-image: linear-gradient(135deg, alpha(" +
                       a + ", 0.10), " + colours.surface + "); }");
  if (header) card->pack_start(*header, Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  for (std::size_t i = 0; i < stats.size(); ++i) {
    const auto& s = stats[i];
    // A divider goes before every stat but the first, so three stats get two.
    if (i) {
      auto* div = Gtk::make_managed<Gtk::Box>();
      div->set_size_request(1, 40);
      div->set_valign(Gtk::ALIGN_CENTER);
      // The divider has no class of its own, so the rule names the box node; it reaches no other
      // box, as the provider belongs to this widget.
      dataElementStyleWith(*div, "box { background-color: alpha(" + a + ", 0.15); }");
      row->pack_start(*div, Gtk::PACK_SHRINK);
    }
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    col->set_name("VetraneDataSummaryStat");
    auto* icon = Gtk::make_managed<Gtk::Label>();
    icon->set_markup("<span size=\"" + std::to_string(18 * PANGO_SCALE * 3 / 4) + "\" foreground=\"" +
                     dataElementsHex(s.colour) + "\">" + Glib::Markup::escape_text(s.icon) + "</span>");
    auto* value = Gtk::make_managed<Gtk::Label>();
    // On a dark page the deep value colour would sink: the stat's own colour instead.
    const auto valueColour = colours.dark ? s.colour : vetraneDataStatValueColor(s.colour);
    value->set_markup("<span size=\"" + std::to_string(15 * PANGO_SCALE * 3 / 4) + "\" weight=\"bold\" foreground=\"" +
                      dataElementsHex(valueColour) + "\">" + Glib::Markup::escape_text(s.value) + "</span>");
    value->set_name("VetraneDataSummaryValue");
    auto* label = Gtk::make_managed<Gtk::Label>(s.label);
    label->get_style_context()->add_class("vetrane-summary-label");
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    for (auto* w : std::initializer_list<Gtk::Widget*>{icon, value, label}) col->pack_start(*w, Gtk::PACK_SHRINK);
    row->pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
  }
  // Every stat the same share of the width.
  row->set_homogeneous(false);
  card->pack_start(*row, Gtk::PACK_SHRINK);
  return card;
}

}  // namespace vantrel
