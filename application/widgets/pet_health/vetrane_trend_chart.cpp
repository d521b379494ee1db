/*
 * Builds a card around one chart canvas from a stored configuration and a little view state: area
 * or bars, folded or not, and the touched index. Clicks and new configurations change that state
 * and then go through rebuild(), which refills the header, hands the canvas a fresh spec, restyles
 * the chips and refills the value list. The spec comes from a free function that touches no
 * widget, reading just its arguments and the applied theme.
 */
#include "application/widgets/pet_health/vetrane_trend_chart.h"

#include <cstdio>

#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

// The mask drops the alpha byte, so 0xFF6FB1F0 gives "#6FB1F0".
std::string hex(std::uint32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06X", c & 0xFFFFFF);
  return b;
}

void ensureTrendStyles() {
  installStyleSheetOnce(R"css(
    .vetrane-chip { font-size: 13px; font-weight: 600; border-radius: 10px; padding: 8px 4px;
                    background: alpha(#9CA3AF, 0.14); border: 1px solid alpha(#9CA3AF, 0.5); }
    .vetrane-data-button { border-radius: 10px; background: transparent; }
    .vetrane-list-value { font-size: 13px; font-weight: 600; }
    .vetrane-list-caption { font-size: 12px; color: #6B7280; }
  )css");
}

// Loading replaces what the provider held before, so a deselected chip falls back to the shared
// sheet's background and border and keeps just the muted text colour. Each chip needs its own
// provider, or styling one would recolour the other.
void styleChip(Gtk::Button& b, const Glib::RefPtr<Gtk::CssProvider>& css, bool selected, std::uint32_t accent) {
  const auto a = hex(accent);
  css->load_from_data(selected ? ".vetrane-chip { background: alpha(" + a + ", 0.12); border-color: alpha(" + a +
                                     ", 0.5); color: " + a + "; }"
                               : ".vetrane-chip { color: " + AppTheme::applied().colours().muted + "; }");
  (void)b;
}

}  // namespace

ChartSpec vetraneTrendChartSpec(const VetraneTrendChartConfig& c, bool areaMode, std::optional<int> touched) {
  const auto l = vetraneTrendLayout(c.inputs);
  ChartSpec s;
  s.form = areaMode ? ChartSpec::Form::area : ChartSpec::Form::bars;
  for (const auto& p : l.sorted) s.values.push_back(p.value);
  s.minY = l.minY;
  s.maxY = l.maxY;
  // Five lines, both ends included: from 2 with an interval of 0.5 they lie at 2, 2.5, 3, 3.5 and
  // 4.
  for (int k = 0; k <= 4; ++k) s.gridYs.push_back(l.minY + k * l.interval);
  for (double v : vetraneYLabelValues(l, c.inputs)) s.yLabels.emplace_back(v, formatVetraneAxisY(v, c.inputs.axisUnit));
  // Labels are keyed by index in the sorted series: 10 points with a step of 3 label 0, 3, 6 and
  // 9. The step must be above zero, or the loop would not end.
  for (std::size_t i = 0; i < l.sorted.size(); i += l.labelStep)
    s.xLabels.emplace_back(static_cast<int>(i), formatVetraneAxisX(l.sorted[i].date));
  s.axisTitle = c.axisTitle;
  const bool dark = AppTheme::applied().colours().dark;
  if (dark) {
    s.gridColour = 0xFF2F2943;
    s.labelColour = 0xFFB2A9D6;
  }
  s.colour = c.accentColor;
  s.dotRadius = l.dotRadius;
  s.barWidth = l.barWidth;
  // Both bounds are dereferenced here, so the flag may be set only when both are present. The
  // baseline flags below carry the same duty for their own values.
  if (l.hasSafeZone) {
    // The same green, let through on a dark page.
    s.bands.push_back({*c.inputs.safeZoneLower, *c.inputs.safeZoneUpper, dark ? 0x40EBF3EBu : 0xFFEBF3EBu});
    for (double b : {*c.inputs.safeZoneLower, *c.inputs.safeZoneUpper})
      s.lines.push_back({b, 0xFFB8DDB5, 0.75, formatVetraneAxisY(b, c.inputs.axisUnit), 10, true});
  }
  if (l.showBaselineLower) s.lines.push_back({*c.inputs.baselineLower, 0xFFDC2626, 0.75, "LOW", 9, true});
  if (l.showBaselineUpper) s.lines.push_back({*c.inputs.baselineUpper, 0xFFDC2626, 0.75, "", 9, true});
  s.touched = touched;
  // The series is copied into the closure because the layout dies with this call while the spec
  // lives on. A touched index can outlast a longer series, so one beyond the end yields an empty
  // text.
  s.tooltip = [sorted = l.sorted](int i) {
    return i >= 0 && static_cast<std::size_t>(i) < sorted.size() ? vetraneTrendTooltip(sorted[i]) : std::string();
  };
  return s;
}

VetraneTrendChart::VetraneTrendChart(VetraneTrendChartConfig config)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), config_(std::move(config)) {
  ensureTrendStyles();
  set_name("VetraneTrendChart");
  header_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  header_->set_margin_bottom(12);
  pack_start(*header_, Gtk::PACK_SHRINK);
  canvas_ = Gtk::make_managed<ChartCanvas>();
  canvas_->set_size_request(-1, 220);
  // Kept here because rebuild() replaces the whole spec and has to pass the touched point back in.
  canvas_->onTouched([this](std::optional<int> i) { touched_ = i; });
  pack_start(*canvas_, Gtk::PACK_SHRINK);
  auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  chips->set_homogeneous(true);
  chips->set_margin_top(10);
  areaChip_ = Gtk::make_managed<Gtk::Button>();
  barChip_ = Gtk::make_managed<Gtk::Button>();
  for (auto* b : {areaChip_, barChip_}) {
    b->get_style_context()->add_class("vetrane-chip");
    b->set_relief(Gtk::RELIEF_NONE);
    chips->pack_start(*b);
  }
  areaCss_ = Gtk::CssProvider::create();
  barCss_ = Gtk::CssProvider::create();
  // One step above application priority lets these rules win over equal selectors at that
  // priority. A provider added to a context styles that widget alone; the label inside inherits
  // the text colour.
  areaChip_->get_style_context()->add_provider(areaCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  barChip_->get_style_context()->add_provider(barCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  areaChip_->signal_clicked().connect([this] { setAreaMode(true); });
  barChip_->signal_clicked().connect([this] { setAreaMode(false); });
  pack_start(*chips, Gtk::PACK_SHRINK);
  dataButton_ = Gtk::make_managed<Gtk::Button>();
  dataButton_->get_style_context()->add_class("vetrane-data-button");
  dataButton_->set_margin_top(8);
  dataButton_->signal_clicked().connect([this] {
    // Tested at each click, so a configuration set later can switch between opening and unfolding
    // without a new connection.
    if (config_.onOpenData) {
      config_.onOpenData();
      return;
    }
    expanded_ = !expanded_;
    rebuild();
  });
  pack_start(*dataButton_, Gtk::PACK_SHRINK);
  list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pack_start(*list_, Gtk::PACK_SHRINK);
  rebuild();
}

void VetraneTrendChart::setConfig(VetraneTrendChartConfig config) {
  config_ = std::move(config);
  rebuild();
}

void VetraneTrendChart::setAreaMode(bool area) {
  area_ = area;
  // Cleared before the rebuild so the new form starts without a tooltip; pressing the chip already
  // selected clears it too.
  touched_.reset();
  rebuild();
}

void VetraneTrendChart::rebuild() {
  const bool empty = config_.inputs.points.empty();
  set_visible(!empty);
  // Without this, a show_all() on a parent would bring the empty card back.
  set_no_show_all(empty);
  discardChildren(*header_);
  for (const auto& m : config_.headerMarkup) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup(m);
    l->set_xalign(0);
    l->set_line_wrap(true);
    header_->pack_start(*l, Gtk::PACK_SHRINK);
  }
  header_->set_visible(!config_.headerMarkup.empty());
  canvas_->setSpec(vetraneTrendChartSpec(config_, area_, touched_));
  areaChip_->set_label(config_.areaLabel);
  barChip_->set_label(config_.barLabel);
  styleChip(*areaChip_, areaCss_, area_, config_.accentColor);
  styleChip(*barChip_, barCss_, !area_, config_.accentColor);
  const char* icon = config_.onOpenData ? "  ↗" : expanded_ ? "  ▴" : "  ▾";
  dataButton_->set_label(config_.dataButtonLabel + icon);
  // set_label() has just put plain text in the child label, so the colour must be applied again
  // after it. The label is escaped since a bare "&" would make the markup invalid.
  if (auto* child = dynamic_cast<Gtk::Label*>(dataButton_->get_child()))
    child->set_markup("<span foreground=\"" + hex(config_.accentColor) + "\" weight=\"600\">" +
                      Glib::Markup::escape_text(config_.dataButtonLabel + icon) + "</span>");
  discardChildren(*list_);
  if (!config_.onOpenData && expanded_) {
    list_->set_margin_top(8);
    auto sorted = vetraneTrendLayout(config_.inputs).sorted;
    // Walks backwards, so the last entry of the sorted series is the top row.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      row->set_margin_top(4);
      row->set_margin_bottom(4);
      auto* v = Gtk::make_managed<Gtk::Label>(it->valueLabel);
      v->get_style_context()->add_class("vetrane-list-value");
      v->set_xalign(0);
      auto* c = Gtk::make_managed<Gtk::Label>(it->caption);
      c->get_style_context()->add_class("vetrane-list-caption");
      row->pack_start(*v, Gtk::PACK_EXPAND_WIDGET);
      row->pack_end(*c, Gtk::PACK_SHRINK);
      list_->pack_start(*row, Gtk::PACK_SHRINK);
    }
  }
  // Rows created after the card was first shown start hidden and need this call.
  list_->show_all();
  header_->show_all();
}

}  // namespace vantrel
