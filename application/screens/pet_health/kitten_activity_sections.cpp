/*
 * Builds two cards about a kitten's activity: distance charts for this month and this year, and
 * weight against distance over 2 or 5 months. Each section's constructor makes a two-page pager,
 * fills both pages with a chart or a text saying there is no data, and wraps it in a card with a
 * subtitle. A page turn goes through goToPage, which calls back into the section to change the
 * subtitle and then tells the section's owner. The charts are built once from the data given, so
 * new data needs a new section. The data buttons open further screens with that same data.
 */
#include "application/screens/pet_health/kitten_activity_sections.h"

#include <cmath>

#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>

#include "application/core/pet_health/vetrane_activity_rules.h"
#include "application/core/pet_health/vetrane_comparison_rules.h"
#include "application/core/pet_health/vetrane_image.h"
#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/screens/pet_health/kitten_daily_activity_screen.h"
#include "application/screens/pet_health/kitten_health_page_args.h"
#include "application/screens/pet_health/kitten_weight_activity_data_screen.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/pet_health/vetrane_comparison_chart.h"
#include "application/widgets/pet_health/vetrane_trend_chart.h"
#include "application/widgets/pets/cat_icon.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

// The provider belongs to this one widget and doesn't reach its children. Its priority, one above
// the application's, lets it win over style sheets added at application level.
void activitySectionStyle(Gtk::Widget& w, const std::string& css) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data(css);
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// A section card's header whose subtitle follows the page.
Gtk::Box* activitySectionCard(Gtk::Widget* icon, const std::string& title, Gtk::Label*& subtitle, Gtk::Widget* body) {
  auto* card = petHealthSurfaceCard();
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  icon->set_valign(Gtk::ALIGN_START);
  header->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  titles->pack_start(*petHealthLabel(title, "pet-health-title"), Gtk::PACK_SHRINK);
  // Handed back through the reference: the sections pass their subtitle_ member, which stays
  // unusable for their page callbacks until this has run.
  subtitle = petHealthLabel("", "pet-health-subtitle");
  titles->pack_start(*subtitle, Gtk::PACK_SHRINK);
  header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*header, Gtk::PACK_SHRINK);
  body->set_margin_top(10);
  card->pack_start(*body, Gtk::PACK_SHRINK);
  return card;
}

Gtk::Label* activityEmptyLabel(const std::string& text) {
  auto* l = petHealthLabel(text, "pet-health-grey", true);
  l->set_name("KittenActivityEmptyText");
  l->set_valign(Gtk::ALIGN_START);
  l->set_halign(Gtk::ALIGN_START);
  return l;
}

// Page 0 is the shorter span and any other number the longer one. The same words serve as
// subtitle, tooltip and the end of the empty text.
std::string activityPageLabel(int page, bool comparison) {
  if (comparison) return page == 0 ? petHealthText("Past 2 months", "Elmúlt 2 hónap") : petHealthText("Past 5 months", "Elmúlt 5 hónap");
  return page == 0 ? petHealthText("This month", "Ez a hónap") : petHealthText("This year", "Ez az év");
}

}  // namespace

// Gives no value, rather than 0, when the name matches no pet or there is no distance for it.
std::optional<double> kittenTodayWalkKm(platform::state::ProviderContainer& c, const std::string& name) {
  const auto* pet = kittenPetForName(c.read(kittenTrackingProvider).pets, name);
  if (!pet) return std::nullopt;
  const auto meters = kittenWalkMetersFor(*pet, c.read(kittenDailyWalkProvider));
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // distances.
  if (!meters || !(*meters > 0)) return std::nullopt;
  return *meters / 1000;
}

std::optional<VetraneTrendChartConfig> buildActivityTrendChart(const std::vector<VetraneDailyActivity>& days,
                                                               std::uint32_t accent, std::function<void()> onOpenData) {
  const bool hu = petHealthHungarian();
  VetraneTrendChartConfig c;
  c.inputs.points = buildActivityChartPoints(days, hu, platform::clock().wallNow());
  // Without points there is no chart, and the caller shows its empty text; this also keeps the
  // average below from dividing by zero.
  if (c.inputs.points.empty()) return std::nullopt;
  double total = 0;
  for (const auto& p : c.inputs.points) total += p.value;
  const auto hex = petHealthHex(accent);
  auto stat = [&](const std::string& label, const std::string& value) {
    // Pango sizes are in 1024ths of a point: 12 * 1024 * 3 / 4 = 9216, which is 9 pt or 12 pixels
    // at 96 dpi. Multiplying first matters, as 3 / 4 alone is 0 in whole numbers.
    c.headerMarkup.push_back("<span size=\"" + std::to_string(12 * PANGO_SCALE * 3 / 4) + "\" weight=\"600\"><span>" +
                             Glib::Markup::escape_text(label) + "</span><span foreground=\"" + hex + "\">" +
                             Glib::Markup::escape_text(value) + "</span></span>");
  };
  stat(petHealthText("Total distance: ", "Összes távolság: "), formatVetraneKm(total));
  // The mean is taken over the chart's points, not over the days of the calendar: points of 1, 2
  // and 6 km give a total of 9 and an average of 3.
  stat(petHealthText("Average: ", "Átlag: "), formatVetraneKm(total / c.inputs.points.size()));
  stat(petHealthText("Days tracked: ", "Rögzített napok: "), std::to_string(c.inputs.points.size()));
  c.inputs.axisUnit = VetraneTrendAxisUnit::kilometers;
  c.axisTitle = petHealthText("Distance (km)", "Távolság (km)");
  c.dataButtonLabel = petHealthText("Show activity data", "Aktivitásadatok megjelenítése");
  c.areaLabel = petHealthText("Area chart", "Területdiagram");
  c.barLabel = petHealthText("Bar chart", "Oszlopdiagram");
  c.accentColor = accent;
  c.onOpenData = std::move(onOpenData);
  return c;
}

// A starting page other than 0 or 1 becomes 0. onPage isn't called for the starting page, so the
// owner sets its own first texts. The pages themselves come later, through addPage.
KittenTwoPagePager::KittenTwoPagePager(std::vector<std::string> tooltips, std::uint32_t colour, int page, int height,
                                       bool swipeable, std::function<void(int)> onPage)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), colour_(colour), page_(page < 0 || page > 1 ? 0 : page),
      onPage_(std::move(onPage)) {
  installStyleSheetOnce(R"css(
    .kitten-pager-chevron { min-width: 28px; min-height: 28px; padding: 0; border-radius: 14px; }
    .kitten-pager-dot { min-height: 7px; min-width: 7px; padding: 0; border-radius: 4px; border: none;
                        background-image: none; box-shadow: none; }
  )css");
  set_name("KittenTwoPagePager");
  stack_ = Gtk::make_managed<Gtk::Stack>();
  stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
  stack_->set_transition_duration(280);
  // Both pages get the size of the larger one, so the card keeps its height when a page turns.
  stack_->set_homogeneous(true);
  stack_->set_size_request(-1, height);
  auto* area = Gtk::make_managed<Gtk::EventBox>();
  area->set_name("KittenPagerArea");
  area->add(*stack_);
  area_ = area;
  // Smooth scrolling has to be asked for, or touchpads would not deliver the deltas read below.
  area->add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                   Gdk::BUTTON_MOTION_MASK);
  if (swipeable) {
    // A horizontal drag anywhere on the page turns it; buttons and the chart keep their clicks
    // until the drag is clearly sideways.
    auto drag = Gtk::GestureDrag::create(*area);
    // In the capture phase the gesture sees a press before the buttons and the chart inside the
    // page do.
    drag->set_propagation_phase(Gtk::PHASE_CAPTURE);
    // The handler holds a plain pointer, because a RefPtr to the gesture inside its own handler
    // would keep it alive for good.
    auto* d = drag.get();
    drag->signal_drag_update().connect([d](double dx, double dy) {
      // Claiming takes the drag away from the widgets below. It happens past 24 pixels, but a turn
      // needs more than 40, so a drag of 30 cancels a click and turns nothing.
      if (std::abs(dx) > 24 && std::abs(dx) > std::abs(dy)) d->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    });
    drag->signal_drag_end().connect([this](double dx, double dy) {
      // A drag to the left leads onward: dx = -60 on page 0 opens page 1, while on page 1 goToPage
      // ignores it.
      if (std::abs(dx) > 40 && std::abs(dx) > std::abs(dy)) goToPage(page_ + (dx < 0 ? 1 : -1));
    });
    // A GTK 3 widget doesn't own its gestures; without this reference the gesture would end with
    // the constructor.
    drag_ = drag;
    // Sideways scrolling stays here: it turns the page and never reaches the page's list.
    area->signal_scroll_event().connect([this](GdkEventScroll* e) {
      if (e->direction == GDK_SCROLL_LEFT || e->direction == GDK_SCROLL_RIGHT) {
        goToPage(page_ + (e->direction == GDK_SCROLL_RIGHT ? 1 : -1));
        return true;
      }
      if (e->direction == GDK_SCROLL_SMOOTH && std::abs(e->delta_x) > std::abs(e->delta_y)) {
        // Small deltas add up until they reach one whole step: three of 0.4 make 1.2, so the third
        // turns the page and the sum starts again at 0.
        scrollDx_ += e->delta_x;
        if (std::abs(scrollDx_) >= 1) {
          goToPage(page_ + (scrollDx_ > 0 ? 1 : -1));
          scrollDx_ = 0;
        }
        // Taken even when the page hasn't turned yet, so the list outside doesn't move with a
        // half-finished swipe.
        return true;
      }
      // Mostly vertical scrolling passes on to the list around the card.
      return false;
    });
  }
  pack_start(*area, Gtk::PACK_SHRINK);
  auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  controls->set_halign(Gtk::ALIGN_CENTER);
  previous_ = Gtk::make_managed<Gtk::Button>("‹");
  next_ = Gtk::make_managed<Gtk::Button>("›");
  previous_->set_name("KittenPagerPrevious");
  next_->set_name("KittenPagerNext");
  // Fewer than two tooltips are allowed; a missing one leaves an empty text.
  previous_->set_tooltip_text(tooltips.size() > 0 ? tooltips[0] : "");
  next_->set_tooltip_text(tooltips.size() > 1 ? tooltips[1] : "");
  for (auto* b : {previous_, next_}) {
    b->set_relief(Gtk::RELIEF_NONE);
    b->get_style_context()->add_class("kitten-pager-chevron");
  }
  previous_->signal_clicked().connect([this] { goToPage(page_ - 1); });
  next_->signal_clicked().connect([this] { goToPage(page_ + 1); });
  controls->pack_start(*previous_, Gtk::PACK_SHRINK);
  for (int i = 0; i < 2; ++i) {
    auto* dot = Gtk::make_managed<Gtk::Button>();
    dot->set_name("KittenPagerDot");
    dot->set_valign(Gtk::ALIGN_CENTER);
    dot->get_style_context()->add_class("kitten-pager-dot");
    if (i < static_cast<int>(tooltips.size())) dot->set_tooltip_text(tooltips[i]);
    dot->signal_clicked().connect([this, i] { goToPage(i); });
    controls->pack_start(*dot, Gtk::PACK_SHRINK);
    dots_.push_back(dot);
  }
  controls->pack_start(*next_, Gtk::PACK_SHRINK);
  pack_start(*controls, Gtk::PACK_SHRINK);
  // Needs the arrows and the dots to exist, so it comes last; it sets their state for the starting
  // page.
  restyle();
}

// Names each page after its position, and goToPage finds it by that name, so pages have to be
// added in order, page 0 first.
void KittenTwoPagePager::addPage(Gtk::Widget& page) {
  const int n = static_cast<int>(stack_->get_children().size());
  stack_->add(page, "page" + std::to_string(n));
  if (n == page_) {
    // A Gtk::Stack switches only to a child that is itself visible, so the page is shown before it
    // is chosen.
    page.show_all();
    stack_->set_visible_child(page);
  }
}

// Arrows, dots, drags and scrolling all come through here, so callers may pass page_ - 1 or page_
// + 1 without checking the ends. A call for the current page does nothing and reports nothing.
void KittenTwoPagePager::goToPage(int i) {
  if (i < 0 || i > 1 || i == page_) return;
  page_ = i;
  stack_->set_visible_child("page" + std::to_string(i));
  restyle();
  // Reported after page_ has changed, so a callback that asks the pager for its page gets the new
  // one.
  if (onPage_) onPage_(i);
}

// On page 0 the back arrow is off and the forward one on; on page 1 it is the other way round. The
// current page's dot widens from 7 to 18 pixels and takes the accent colour.
void KittenTwoPagePager::restyle() {
  previous_->set_sensitive(page_ >= 1);
  next_->set_sensitive(page_ < 1);
  const auto hex = petHealthHex(colour_);
  for (std::size_t i = 0; i < dots_.size(); ++i) {
    const bool on = static_cast<int>(i) == page_;
    dots_[i]->set_size_request(on ? 18 : 7, 7);
    activitySectionStyle(*dots_[i], std::string(".kitten-pager-dot { background-color: ") +
                                        (on ? hex : std::string("alpha(#9CA3AF, 0.45)")) + "; }");
  }
}

KittenDailyActivitySummary::KittenDailyActivitySummary(std::vector<VetraneDailyActivity> activities,
                                                       std::uint32_t accent, std::optional<double> todayKm, int page,
                                                       std::function<void(int)> onPage)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), activities_(std::move(activities)), accent_(accent), todayKm_(todayKm) {
  set_name("KittenDailyActivitySummary");
  pager_ = Gtk::make_managed<KittenTwoPagePager>(
      std::vector<std::string>{activityPageLabel(0, false), activityPageLabel(1, false)}, accent_, page, 400, true,
      [this, onPage](int p) {
        // subtitle_ is set only further down, by activitySectionCard; this is fine because the
        // pager stays silent about its starting page.
        subtitle_->set_text(activityPageLabel(p, false));
        if (onPage) onPage(p);
      });
  // Read once for both pages, so month and year come from the same day even around midnight. In
  // March, page 0 takes that year's third month and page 1 the whole year.
  const auto today = vetraneLocalDate(platform::clock().wallNow());
  const int y = static_cast<int>(today.year());
  const std::vector<VetraneDailyActivity> pages[2] = {
      filterActivities(activities_, y, static_cast<unsigned>(today.month())), filterActivities(activities_, y)};
  for (int i = 0; i < 2; ++i) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // The button under a chart opens the data on that chart's own page, whatever the pager shows
    // by then.
    if (auto config = buildActivityTrendChart(pages[i], accent_, [this, i] { openData(i); })) {
      auto* chart = Gtk::make_managed<VetraneTrendChart>(std::move(*config));
      chart->set_name("KittenActivityChart");
      // Set only for a page that has a chart; for the other case empty_ holds the text shown
      // instead.
      dataButtons_[i] = &chart->dataButton();
      box->pack_start(*chart, Gtk::PACK_SHRINK);
    } else {
      empty_[i] = petHealthText("No activity recorded yet", "Még nincs rögzített aktivitás") + " (" +
                  activityPageLabel(i, false) + ")";
      box->pack_start(*activityEmptyLabel(empty_[i]), Gtk::PACK_SHRINK);
    }
    pager_->addPage(*box);
  }
  auto* icon = Gtk::make_managed<CatIcon>(0xFF6FB1F0, 18);
  auto* card = activitySectionCard(icon, petHealthText("Daily activity", "Napi aktivitás"), subtitle_, pager_);
  // Asks the pager instead of using the page argument, as the pager may have replaced a number out
  // of range.
  subtitle_->set_text(activityPageLabel(pager_->page(), false));
  pack_start(*card, Gtk::PACK_SHRINK);
}

// Today's distance plays no part in this card's own charts; it is only handed on to the opened
// screen. The push is detached, so nothing here waits for it.
void KittenDailyActivitySummary::openData(int page) {
  const KittenDailyActivityInputs in{activities_, accent_, page, todayKm_};
  pushAppPage(appNavigator(), AppPage{std::string(KittenDailyActivityScreen::kPageType), in.toArg()}).detach();
}

KittenWeightActivityComparisonSection::KittenWeightActivityComparisonSection(const VetraneKitten& k,
                                                                             std::optional<double> todayKm, int page,
                                                                             std::function<void(int)> onPage)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), kitten_(k) {
  set_name("KittenWeightActivityComparisonSection");
  constexpr std::uint32_t orange = kVetraneComparisonWeightColour;
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  // Swiping is off for this pager: only the arrows and dots turn its pages, and sideways drags and
  // scrolling get no handler here.
  pager_ = Gtk::make_managed<KittenTwoPagePager>(
      std::vector<std::string>{activityPageLabel(0, true), activityPageLabel(1, true)}, orange, page, 356, false,
      [this, onPage](int p) {
        subtitle_->set_text(activityPageLabel(p, true));
        if (onPage) onPage(p);
      });
  const bool hu = petHealthHungarian();
  // A missing or unreadable birth date leaves this empty, and both charts are then built without
  // one.
  const auto birthText = k.birthDate ? vetraneParseIsoDate(*k.birthDate) : std::nullopt;
  for (int i = 0; i < 2; ++i) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // Page 0 covers 2 months and page 1 covers 5. Unlike the daily card, today's distance goes
    // into the series itself.
    auto series = buildWeightActivityComparisonSeries(k.dailyActivities, hu, i == 0 ? 2 : 5, todayKm, k.weightRecords,
                                                      platform::clock().wallNow());
    if (series) {
      VetraneComparisonChartConfig c{std::move(*series),
                                     petHealthText("Weight (kg)", "Súly (kg)"),
                                     petHealthText("Distance (km)", "Távolság (km)"),
                                     petHealthText("Weight", "Súly"),
                                     petHealthText("Activity", "Aktivitás"),
                                     birthText};
      box->pack_start(*Gtk::make_managed<VetraneWeightActivityComparisonChart>(std::move(c)), Gtk::PACK_SHRINK);
    } else {
      empty_[i] = petHealthText("No activity recorded yet", "Még nincs rögzített aktivitás") + " (" +
                  activityPageLabel(i, true) + ")";
      box->pack_start(*activityEmptyLabel(empty_[i]), Gtk::PACK_SHRINK);
    }
    pager_->addPage(*box);
  }
  body->pack_start(*pager_, Gtk::PACK_SHRINK);
  showData_ = Gtk::make_managed<Gtk::Button>();
  showData_->set_name("KittenComparisonShowData");
  showData_->get_style_context()->add_class("vetrane-data-button");
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_markup(petHealthSpan(petHealthText("Show data", "Adatok megjelenítése") + "  ↗", orange, "600", 13));
  showData_->add(*label);
  activitySectionStyle(*showData_, "button { border: 1px solid alpha(#F97316, 0.35); border-radius: 10px; background: transparent; }");
  // The button stands below the pager and works for empty pages too. It reads the pager's page at
  // the click, so the data screen opens on the span then in view.
  showData_->signal_clicked().connect([this] {
    KittenWeightActivityDataInputs in;
    in.weights = kitten_.weightRecords;
    in.activities = kitten_.dailyActivities;
    // The date is passed on as its original text, but only if it can be parsed.
    if (kitten_.birthDate && vetraneParseIsoDate(*kitten_.birthDate)) in.birthDate = kitten_.birthDate;
    in.initialPage = pager_->page();
    pushAppPage(appNavigator(), AppPage{std::string(KittenWeightActivityDataScreen::kPageType), in.toArg()}).detach();
  });
  body->pack_start(*showData_, Gtk::PACK_SHRINK);
  auto* icon = Gtk::make_managed<Gtk::Label>();
  icon->set_markup(petHealthSpan("📈", orange, "bold", 16));
  auto* card = activitySectionCard(icon, petHealthText("Weight vs Activity Comparison", "Súly vs aktivitás összehasonlítás"),
                                   subtitle_, body);
  subtitle_->set_text(activityPageLabel(pager_->page(), true));
  pack_start(*card, Gtk::PACK_SHRINK);
}

}  // namespace vantrel
