/*
 * Builds the parts that two-period data pages are put together from: app bar, pager, list card and
 * day row. KittenPeriodPages keeps page_, the selector's segment and the stack's visible child in
 * step, and sends both taps and swipes through selectPage to do so. The free functions that build
 * widgets return managed ones, so the caller must pack them into a container, which then owns
 * them. A row's bar takes a fraction that the caller works out beforehand with
 * kittenDataFillFraction.
 */
#include "application/screens/pet_health/kitten_data_page_kit.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/levelbar.h>

#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/pet_health/vetrane_data_elements.h"
#include "application/widgets/shell/app_bar_back.h"

namespace vantrel {

namespace {

// Puts the CSS on this one widget's style context, so each tile or bar can carry its own accent.
// The + 1 lets it win over sheets added at the plain application priority.
void dataKitStyle(Gtk::Widget& w, const std::string& css) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data(css);
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

void ensureDataKitStyles() {
  installStyleSheetOnce(R"css(
    .kitten-data-bar-track { min-height: 5px; border-radius: 4px; }
    .kitten-data-icon-tile { border-radius: 10px; padding: 6px; }
  )css");
}

}  // namespace

Gtk::Box* kittenDataPageAppBar(const std::string& title) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackAndHomeLeading(petHealthText("Home", "Kezdőlap")), Gtk::PACK_SHRINK);
  auto* t = Gtk::make_managed<Gtk::Label>(title);
  t->get_style_context()->add_class("app-bar-title");
  t->set_ellipsize(Pango::ELLIPSIZE_END);
  bar->pack_start(*t, Gtk::PACK_SHRINK);
  return bar;
}

KittenPeriodPages::KittenPeriodPages(std::vector<std::string> labels, std::uint32_t accent, int initialPage,
                                     bool swipeable)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), page_(std::clamp(initialPage, 0, 1)) {
  // page_ is already clamped to 0 or 1 (an initialPage of 5 becomes 1), so the selector and the
  // stack start from the same index.
  selector_ = Gtk::make_managed<VetranePeriodSelector>(std::move(labels), page_, accent, [this](int i) { selectPage(i); });
  selector_->set_margin_start(16);
  selector_->set_margin_end(16);
  selector_->set_margin_top(8);
  pack_start(*selector_, Gtk::PACK_SHRINK);
  stack_ = Gtk::make_managed<Gtk::Stack>();
  stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
  stack_->set_transition_duration(240);
  auto* area = Gtk::make_managed<Gtk::EventBox>();
  area->set_name("KittenPeriodPagesArea");
  area->add(*stack_);
  area_ = area;
  if (swipeable) {
    auto drag = Gtk::GestureDrag::create(*area);
    // In the capture phase this gesture sees the drag before the page's own widgets, such as a
    // scrolled list, can take it.
    drag->set_propagation_phase(Gtk::PHASE_CAPTURE);
    // The handler captures a raw pointer because a RefPtr held by the gesture's own signal would
    // form a cycle and keep it alive for good.
    auto* d = drag.get();
    drag->signal_drag_update().connect([d](double dx, double dy) {
      // Claiming takes the sequence away from the page's widgets. It needs over 24 px and more
      // sideways than vertical travel, so vertical scrolling is left alone.
      if (std::abs(dx) > 24 && std::abs(dx) > std::abs(dy)) d->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    });
    drag->signal_drag_end().connect([this](double dx, double dy) {
      // A dx of -60 with a dy of 10 moves from page 0 to page 1; on page 1 the same swipe asks for
      // page 2, which selectPage ignores. A 30 px drag is claimed but turns no page.
      if (std::abs(dx) > 40 && std::abs(dx) > std::abs(dy)) selectPage(page_ + (dx < 0 ? 1 : -1));
    });
    // The widget doesn't own its gesture, so without this reference swiping would end with the
    // constructor.
    drag_ = drag;
  }
  pack_start(*area, Gtk::PACK_EXPAND_WIDGET);
}

void KittenPeriodPages::addPage(Gtk::Widget& page) {
  // The count before adding is the new page's index; selectPage later finds the page by the name
  // made from it.
  const int n = static_cast<int>(stack_->get_children().size());
  stack_->add(page, "period" + std::to_string(n));
  if (n == page_) {
    // A stack switches only to a child that is itself visible, so the page is shown first.
    page.show_all();
    stack_->set_visible_child(page);
  }
}

void KittenPeriodPages::selectPage(int i) {
  if (i < 0 || i > 1) return;
  page_ = i;
  // After a swipe the selector has not heard of the change, so its segment is moved here.
  selector_->setSelectedIndex(i);
  stack_->set_visible_child("period" + std::to_string(i));
}

Gtk::Box* kittenDataListCard(Gtk::Widget* icon, const std::string& label, const std::string& count,
                             const std::vector<Gtk::Widget*>& rows) {
  auto* card = petHealthSurfaceCard();
  card->set_name("KittenDataListCard");
  // The dividers inside ask for height; the card keeps to its content on a short page.
  card->set_vexpand(false);
  // Without padding the dividers can reach the card's edges; the header and the day rows bring
  // their own margins.
  dataKitStyle(*card, ".pet-health-card { padding: 0; }");
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->set_margin_start(16);
  header->set_margin_end(16);
  header->set_margin_top(14);
  header->set_margin_bottom(10);
  header->pack_start(*icon, Gtk::PACK_SHRINK);
  header->pack_start(*petHealthLabel(label, "pet-health-title"), Gtk::PACK_EXPAND_WIDGET);
  auto* n = petHealthLabel(count, "pet-health-small");
  n->set_name("KittenDataListCount");
  header->pack_start(*n, Gtk::PACK_SHRINK);
  card->pack_start(*header, Gtk::PACK_SHRINK);
  card->pack_start(*petHealthDivider(1), Gtk::PACK_SHRINK);
  for (auto* r : rows) card->pack_start(*r, Gtk::PACK_SHRINK);
  return card;
}

double kittenDataFillFraction(double value, double largest) {
  // The negated test catches NaN as well as zero and negative numbers, ahead of the division.
  if (!(largest > 0)) return 0.08;
  // The floor keeps a small day visible: 0.1 of 5 is 0.02 and becomes 0.08, while 2.5 of 5 stays
  // 0.5.
  return std::clamp(value / largest, 0.08, 1.0);
}

Gtk::Widget* kittenDataDayRow(Gtk::Widget* icon, std::uint32_t accent, const VetraneChartPoint& p, double fraction,
                              bool divider) {
  ensureDataKitStyles();
  const auto hex = petHealthHex(accent);
  auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  outer->set_name("KittenDataDayRow");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_margin_start(16);
  row->set_margin_end(16);
  row->set_margin_top(12);
  row->set_margin_bottom(12);
  auto* tile = Gtk::make_managed<Gtk::Box>();
  tile->get_style_context()->add_class("kitten-data-icon-tile");
  dataKitStyle(*tile, ".kitten-data-icon-tile { background-color: alpha(" + hex + ", 0.10); }");
  tile->pack_start(*icon, Gtk::PACK_SHRINK);
  tile->set_valign(Gtk::ALIGN_START);
  row->pack_start(*tile, Gtk::PACK_SHRINK);
  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* value = Gtk::make_managed<Gtk::Label>();
  value->set_markup(petHealthSpan(p.valueLabel, petHealthInkColour(), "bold", 14));
  value->set_xalign(0);
  value->set_name("KittenDataDayValue");
  first->pack_start(*value, Gtk::PACK_EXPAND_WIDGET);
  auto* weekday = Gtk::make_managed<Gtk::Label>();
  weekday->set_markup(petHealthSpan(vetraneFormatSkeleton(p.date, "E"), accent, "600", 11));
  first->pack_end(*weekday, Gtk::PACK_SHRINK);
  right->pack_start(*first, Gtk::PACK_SHRINK);
  auto* caption = petHealthLabel(p.caption, "pet-health-small", true);
  caption->set_name("KittenDataDayCaption");
  right->pack_start(*caption, Gtk::PACK_SHRINK);
  auto* bar = Gtk::make_managed<Gtk::LevelBar>();
  bar->set_name("KittenDataDayBar");
  bar->set_min_value(0);
  bar->set_max_value(1);
  bar->set_value(fraction);
  bar->set_margin_top(8);
  bar->get_style_context()->add_class("kitten-data-bar-track");
  // The accent is written into the CSS text, hence a provider per bar. The block.filled rule gives
  // the filled part one colour at low and high fractions alike.
  dataKitStyle(*bar, "levelbar trough { min-height: 5px; border-radius: 4px; border: none; background-color: alpha(" + hex +
                         ", 0.08); } levelbar block.filled { border-radius: 4px; border: none; background-color: alpha(" +
                         hex + ", 0.55); } levelbar block.empty { background-color: transparent; border: none; }");
  right->pack_start(*bar, Gtk::PACK_SHRINK);
  row->pack_start(*right, Gtk::PACK_EXPAND_WIDGET);
  outer->pack_start(*row, Gtk::PACK_SHRINK);
  if (divider) {
    auto* d = petHealthDivider(1);
    d->set_margin_start(72);
    outer->pack_start(*d, Gtk::PACK_SHRINK);
  }
  return outer;
}

}  // namespace vantrel
