/*
 * Builds a scrolling page with one card per cat out of shared provider state. The constructor lays
 * out the app bar and an empty body box, subscribes to the providers and calls update(), which
 * clears the body and fills it again with a placeholder, a text for an empty list, or the cards.
 * Provider changes, a pull and a crossing of the 480 px width all end in update(), so cards are
 * rebuilt rather than edited in place. cardFor() returns one card and also appends to cards_,
 * dots_ and motions_, which update() has to clear first. It looks pets up in the copy pets_, so
 * refresh() renews that copy before it rebuilds.
 */
#include "application/screens/pet_health/kitten_health_list_screen.h"

#include <glibmm/markup.h>
#include <algorithm>
#include <cmath>

#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/core/pet_health/vetrane_vaccination_summary.h"
#include "application/core/pet_health/weight_diff_rules.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/offline_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"
#include "application/core/transport/api_provider.h"
#include "application/core/common/app_provider_container.h"
#include "application/screens/pet_health/kitten_vitals_views.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/pet_health/kitten_health_card_motion.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_bar_back.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

// Colours are 0xAARRGGBB. Expired leaves the switch and shares the red return below it, so a value
// outside the three cases is red too.
std::uint32_t vaccinationColour(VetraneVaccinationStatus s) {
  switch (s) {
    case VetraneVaccinationStatus::valid:
      return 0xFF22C55E;
    case VetraneVaccinationStatus::dueSoon:
      return 0xFFEAB308;
    case VetraneVaccinationStatus::expired:
      break;
  }
  return 0xFFEF4444;
}

// A band across the card's top-right corner: "Due" on red when every dot is expired, else
// "Due soon" on amber.
class VaccinationSash : public Gtk::DrawingArea {
 public:
  VaccinationSash(std::string text, std::uint32_t colour) : text_(std::move(text)), colour_(colour) {
    set_name("VaccinationSash");
    set_size_request(96, 96);
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_START);
  }
  const std::string& text() const { return text_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    // The origin moves to the top-right corner and the axes turn 45 degrees clockwise, so x runs
    // along the band and y measures the distance from the corner into the card. The band then
    // covers y 30 to 46 and is longer than the visible part, which leaves its ends outside the
    // widget.
    cr->translate(w, 0);
    cr->rotate(M_PI / 4);
    // The band crosses the corner far enough in for the longer Hungarian text.
    cr->rectangle(-90, 30, 180, 16);
    cr->set_source_rgb(((colour_ >> 16) & 0xFF) / 255.0, ((colour_ >> 8) & 0xFF) / 255.0, (colour_ & 0xFF) / 255.0);
    cr->fill();
    auto layout = create_pango_layout("");
    layout->set_markup(petHealthSpan(text_, 0xFFFFFFFF, "bold", 8));
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    // The text is centred on x 0 and on y 38, the middle of the band (30 + 16 / 2). Changing the
    // rectangle means changing this 38 as well.
    cr->move_to(-tw / 2.0, 38 - th / 2.0);
    layout->show_in_cairo_context(cr);
    return true;
  }

 private:
  std::string text_;
  std::uint32_t colour_;
};

std::string borderColour(const std::optional<std::string>& sex) {
  std::string up = sex.value_or("");
  for (auto& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // FEMALE has to be tested first because it contains MALE; the other way round every female would
  // get the blue border. A missing or different sex falls through to grey.
  if (up.find("FEMALE") != std::string::npos) return "alpha(#F38FB6, 0.75)";
  if (up.find("MALE") != std::string::npos) return "alpha(#6FB1F0, 0.75)";
  return "#D9D9DE";
}

// The cat's own weight records win; the separate diff list is asked only when they give no
// difference. The first entry that matches by id or by name is taken, and without a match there is
// no value, so the card leaves the change out.
std::optional<int> weightDiffForKitten(const VetraneKitten& k, const std::vector<VetraneWeightDiff>& diffs) {
  if (auto own = vetraneWeightDiffSincePrevious(k.weightRecords)) return own;
  // Names are compared without outer blanks, tabs and newlines and with case folded byte by byte,
  // so " Luna" equals "luna". A name of nothing but blanks becomes empty instead of passing npos
  // to substr.
  auto norm = [](std::string s) {
    const auto a = s.find_first_not_of(" \t\n");
    const auto b = s.find_last_not_of(" \t\n");
    s = a == std::string::npos ? "" : s.substr(a, b - a + 1);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (const auto& d : diffs)
    if (d.patientId == k.id || norm(d.name) == norm(k.name)) return weightDiffGrams(d);
  return std::nullopt;
}

}  // namespace

// The dots of the vaccination summary, or one hollow circle without entries. Dot j of card
// `card` grows from nothing with an elastic ease over 350 + 80 card + 100 j ms.
class KittenVaccinationDots : public Gtk::DrawingArea {
 public:
  KittenVaccinationDots(VetraneVaccinationSummary s, std::size_t card) : s_(std::move(s)), card_(card) {
    set_name("VaccinationDots");
    // At least one slot is reserved, for the hollow circle. Each dot is 11 px wide with a gap of
    // 4, so three dots ask for 3 * 11 + 2 * 4 = 41 px; the step of 15 in on_draw is the same 11 +
    // 4.
    const int n = std::max<std::size_t>(1, s_.dots.size());
    set_size_request(n * 11 + (n - 1) * 4, 14);
    set_halign(Gtk::ALIGN_START);
    grown_.assign(s_.dots.size(), 0);
  }
  const VetraneVaccinationSummary& summary() const { return s_; }
  // Also true without entries, since all_of holds for an empty list. The hollow circle therefore
  // needs no animation and never holds back motionSettled().
  bool grown() const { return std::all_of(grown_.begin(), grown_.end(), [](double g) { return g >= 1; }); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (s_.dots.empty()) {
      cr->arc(5.5, 7, 4.75, 0, 2 * M_PI);
      cr->set_source_rgb(0.6, 0.6, 0.65);
      cr->set_line_width(1.5);
      cr->stroke();
      return true;
    }
    double x = 0;
    for (std::size_t j = 0; j < s_.dots.size(); ++j) {
      const auto c = vaccinationColour(s_.dots[j].status);
      cr->set_source_rgb(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
      const double r = 3;
      // The floor keeps the scale above zero: cairo cannot invert a zero scale and would put the
      // context into an error state, which would lose the later dots as well.
      const double scale = std::max(petHealthEaseOutElastic(grown_[j]), 1e-3);
      cr->save();
      // Moving to the dot's centre, scaling and moving back makes it grow around its own middle.
      // Save and restore keep the scale from adding up from dot to dot.
      cr->translate(x + 5.5, 7);
      cr->scale(scale, scale);
      cr->translate(-(x + 5.5), -7);
      // Four quarter arcs of radius 3 are joined into a rounded square from y 1.5 to 12.5. The new
      // sub-path stops cairo from drawing a line to the first arc from an earlier point.
      cr->begin_new_sub_path();
      cr->arc(x + 11 - r, 1.5 + r, r, -M_PI / 2, 0);
      cr->arc(x + 11 - r, 12.5 - r, r, 0, M_PI / 2);
      cr->arc(x + r, 12.5 - r, r, M_PI / 2, M_PI);
      cr->arc(x + r, 1.5 + r, r, M_PI, 1.5 * M_PI);
      cr->close_path();
      cr->fill();
      cr->restore();
      x += 15;
    }
    return true;
  }
  void on_map() override {
    Gtk::DrawingArea::on_map();
    // One tick at a time: a second map while one runs adds nothing, and once all dots are grown a
    // new map does not replay the growth.
    if (tick_ || grown()) return;
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      // Off screen the tick ends itself; GTK drops a destroyed widget's ticks.
      if (!get_mapped()) {
        tick_ = 0;
        return false;
      }
      const gint64 us = clock->get_frame_time();
      // The start is taken from the first frame and kept, so time spent unmapped counts as well: a
      // dot mapped again later goes on from where the clock has got to, not from zero.
      if (startUs_ < 0) startUs_ = us;
      const double ms = (us - startUs_) / 1000.0;
      // Progress is linear here and eased only in on_draw. For card 2 and dot 1 the length is 350
      // + 160 + 100 = 610 ms, so after 305 ms its value is 0.5; min stops it at 1, which is what
      // grown() looks for.
      for (std::size_t j = 0; j < grown_.size(); ++j)
        grown_[j] = std::min(1.0, ms / (350.0 + 80.0 * static_cast<double>(card_) + 100.0 * static_cast<double>(j)));
      queue_draw();
      if (!grown()) return true;
      tick_ = 0;
      return false;
    });
  }

 private:
  VetraneVaccinationSummary s_;
  std::size_t card_;
  std::vector<double> grown_;
  guint tick_ = 0;
  gint64 startUs_ = -1;
};

// Half of the space the capped column leaves over, plus the 16 px page margin. Side by side at
// 1000 px: 968 available, cap 720, so 124 + 16 = 140. Stacked at 400 px: 368 is below the cap of
// 380, so only the 16 remain, which is also the result for widths under 32.
double kittenHealthListHorizontalInset(bool sideBySide, double width) {
  const double available = std::max(0.0, width - 32);
  const double cap = sideBySide ? 720 : 380;
  return (available - std::min(available, cap)) / 2 + 16;
}

KittenHealthListScreen::KittenHealthListScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  ensurePetHealthStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(petHealthText("Kittens Health", "Macskák egészsége"));
  title->get_style_context()->add_class("app-bar-title");
  bar->pack_start(*title, Gtk::PACK_SHRINK);
  tivolan_ = Gtk::make_managed<Gtk::Button>();
  {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("find-location-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>("Tivolan"), Gtk::PACK_SHRINK);
    tivolan_->add(*row);
    // The button is left out of show_all() further down, and that call then skips its children
    // too, so the icon and label have to be shown here.
    row->show_all();
  }
  tivolan_->set_name("TivolanButton");
  tivolan_->get_style_context()->add_class("pet-health-tivolan");
  tivolan_->set_tooltip_text("Tivolan");
  tivolan_->signal_clicked().connect([] {
    pushAppPage(appNavigator(), AppPage{"KittenTrackingScreen", ""}, PushOptions{.backFallback = homeScreenPage()})
        .detach();
  });
  // Keeps the show_all() at the end of the constructor from revealing the button; its visibility
  // belongs to update() alone.
  tivolan_->set_no_show_all(true);
  bar->pack_end(*tivolan_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);

  bodyBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pack_start(*bodyBox_, Gtk::PACK_EXPAND_WIDGET);
  // Copied before the first update(), because cardFor() looks each cat's pet up in this copy.
  pets_ = scope_.read(kittenTrackingProvider).pets;
  scope_.listen(vetraneShowHealthProvider, [this](const bool*, const bool&) { update(); });
  scope_.listen(vetraneKittensListProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(vetraneWeightDiffsProvider, [this](const auto*, const auto&) { update(); });
  // This state can change without touching the page, so the rebuild is limited to changes the
  // button depends on. A missing previous state counts as a change.
  scope_.listen(kittenTrackingProvider, [this](const KittenTrackingState* before, const KittenTrackingState& now) {
    // Only the four switches of the Tivolan button; the cards keep the pets copied on open.
    if (!before || before->trackingAvailable() != now.trackingAvailable() || before->homeCardEnabled != now.homeCardEnabled)
      update();
  });
  update();
  show_all();
}

void KittenHealthListScreen::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Box::on_size_allocate(a);
  // The layout switches at 480 px. Equal widths are skipped through lastWidth_, which matters
  // because setting the margin below asks for another layout pass that comes back here.
  const bool side = a.get_width() >= 480;
  if (side != sideBySide_ || (a.get_width() != lastWidth_ && column_)) {
    lastWidth_ = a.get_width();
    if (side != sideBySide_) {
      sideBySide_ = side;
      // The rebuild waits for the idle loop since it discards the very children that are being
      // allocated now. sideBySide_ is already set, so further allocations on the same side queue
      // no second rebuild. The token check covers a page destroyed before the idle call runs.
      Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
        if (!life.expired()) update();
      });
    } else if (column_) {
      // Keeps the Tivolan button near the right edge of the centred column as the window is
      // resized: an inset of 140 gives a margin of 126, and the smallest inset of 16 gives 2.
      const int inset = static_cast<int>(kittenHealthListHorizontalInset(sideBySide_, a.get_width()));
      tivolan_->set_margin_end(std::max(0, inset - 14));
    }
  }
}

// Awaits the list's reload, then copies the pets again and rebuilds. The list's listener may
// already have redrawn the cards with the old copy, so the update() here is what brings the new
// pets into them.
platform::Task<void> KittenHealthListScreen::refresh() {
  auto& notifier = platform::state::notifierOf(appProviderContainer(), vetraneKittensListProvider);
  co_await platform::guarded(lifetime_, notifier.refresh());
  pets_ = scope_.read(kittenTrackingProvider).pets;
  update();
}

// Defined here because deleting through unique_ptr needs the complete PetHealthMotion, which the
// header only declares. The motions were given references to cards and tiles, so they go while
// those widgets still exist.
KittenHealthListScreen::~KittenHealthListScreen() { motions_.clear(); }

// A page without cards counts as settled, since both lists are empty then. The dots are asked
// separately because they run their own tick instead of a PetHealthMotion.
bool KittenHealthListScreen::motionSettled() const {
  return std::all_of(motions_.begin(), motions_.end(), [](const auto& m) { return m->settled(); }) &&
         std::all_of(dots_.begin(), dots_.end(), [](const auto* d) { return d->grown(); });
}

void KittenHealthListScreen::update() {
  // The motions go before the widgets they move.
  motions_.clear();
  // dots_, cards_ and column_ are plain pointers to widgets owned by the body box. They are
  // emptied along with it so that motionSettled(), cards() and on_size_allocate() do not reach a
  // discarded widget.
  dots_.clear();
  discardChildren(*bodyBox_);
  cards_.clear();
  column_ = nullptr;
  auto placeholder = [&](PetHealthPlaceholder kind, Body b, const std::string& failure = {}) {
    body_ = b;
    bodyText_ = showPetHealthPlaceholder(*bodyBox_, kind, failure);
  };
  const bool shown = scope_.read(vetraneShowHealthProvider);
  const auto& tracking = scope_.read(kittenTrackingProvider);
  // Set before the early returns, so the button is right for every state of the body, including
  // hidden.
  tivolan_->set_visible(shown && tracking.trackingAvailable() && tracking.homeCardEnabled);
  if (!shown) {
    placeholder(PetHealthPlaceholder::hidden, Body::hidden);
    return;
  }
  const auto& list = scope_.read(vetraneKittensListProvider);
  // An error fills the page only when there is no value to show. A failed reload that still has
  // its earlier list goes on to the cards, and neither error nor value means loading.
  if (list.hasError() && !list.hasValue()) {
    placeholder(PetHealthPlaceholder::failed, Body::failed, petHealthErrorText(list.errorOrNull()));
    return;
  }
  const auto* pets = list.valueOrNull();
  if (!pets) {
    placeholder(PetHealthPlaceholder::loading, Body::loading);
    return;
  }
  scroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  content->set_margin_top(12);
  content->set_margin_bottom(28);
  content->set_margin_start(16);
  content->set_margin_end(16);
  if (pets->empty()) {
    body_ = Body::empty;
    bodyText_ = scope_.read(isOfflineProvider)
                    ? petHealthText("No saved health records yet — open health while online first",
                                    "Még nincs mentett adat — nyisd meg online először")
                    : petHealthText("Not enough weigh-ins yet", "Még nincs elég mérés");
    auto* l = petHealthLabel(bodyText_, "pet-health-grey", true);
    l->set_xalign(0.5);
    l->set_margin_top(40);
    content->pack_start(*l, Gtk::PACK_SHRINK);
  } else {
    body_ = Body::cards;
    bodyText_.clear();
    // 1 stands for a page not yet allocated; it fails the test for more than 32 below, so the
    // column gets no fixed width. At 400 px stacked the request is min(380, 368) = 368, at 1000 px
    // side by side it is 720.
    const int width = std::max(get_allocated_width(), 1);
    column_ = Gtk::make_managed<Gtk::Box>(sideBySide_ ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL,
                                          sideBySide_ ? 14 : 12);
    column_->set_homogeneous(sideBySide_);
    column_->set_halign(Gtk::ALIGN_CENTER);
    // Before the first allocation the width is unknown: the column takes what it needs.
    const int cap = sideBySide_ ? 720 : 380;
    column_->set_size_request(width > 32 ? std::min(cap, width - 32) : -1, -1);
    // The index goes along because it staggers the entrances: later cards and their tiles settle
    // later.
    for (std::size_t i = 0; i < pets->size(); ++i) column_->pack_start(*cardFor((*pets)[i], i), Gtk::PACK_EXPAND_WIDGET);
    column_->set_valign(Gtk::ALIGN_START);
    content->pack_start(*column_, Gtk::PACK_SHRINK);
  }
  scroll_->add(*content);
  auto* pull = Gtk::make_managed<VantrelRefreshIndicator>([this] { return refresh(); }, *scroll_);
  bodyBox_->pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
  bodyBox_->show_all();
}

// Builds one card from top to bottom: name, photo, weight change, stats grid and weekly summary,
// with the sash laid over them. It registers the button, the dots and the motions in the members
// as it goes, so calling it outside a rebuild would leave extra entries there.
Gtk::Widget* KittenHealthListScreen::cardFor(const VetraneKitten& k, std::size_t index) {
  const auto accent = vetraneKittenAccent(k.sex);
  const auto* pet = kittenPetForName(pets_, k.name);
  const auto* diffList = scope_.read(vetraneWeightDiffsProvider).valueOrNull();
  // While the diff list has no value an empty one is passed, so only the cat's own records can
  // give a change. The listener on that provider rebuilds the cards when it changes.
  const auto diff = weightDiffForKitten(k, diffList ? *diffList : std::vector<VetraneWeightDiff>{});

  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name("KittenHealthCard");
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("pet-health-card");
  auto css = Gtk::CssProvider::create();
  // The accent shadow grows while the pointer is over the card (its rise is the card's motion).
  const auto shadow = petHealthHex(accent);
  // Each button gets its own provider because border and shadow depend on the cat's sex. A
  // provider added to one widget's context styles that widget only, and the raised priority puts
  // it above rules at plain application level.
  css->load_from_data("button { border: 2px solid " + borderColour(k.sex) +
                      "; padding: 12px; box-shadow: 0 4px 12px alpha(" + shadow +
                      ", 0.10); transition: box-shadow 180ms cubic-bezier(0.215, 0.61, 0.355, 1); }"
                      " button:hover { box-shadow: 0 10px 22px alpha(" + shadow + ", 0.22); }");
  button->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
  // The id is copied into the handler, so a click does not depend on k, a reference into a list
  // that a reload can replace.
  button->signal_clicked().connect([id = k.id] {
    pushAppPage(appNavigator(), AppPage{"KittenHealthDetailScreen", id}).detach();
  });
  cards_.push_back(button);
  // Cards come in one after another, 70 ms apart: the third starts after 140 ms and moves for 520
  // ms.
  motions_.push_back(std::make_unique<PetHealthMotion>(
      *button, PetHealthMotion::Entrance{.delayMs = static_cast<int>(70 * index), .durationMs = 520, .riseFraction = 0.08},
      true));

  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  auto* name = petHealthLabel(k.name, "pet-health-name");
  name->set_xalign(0.5);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  col->pack_start(*name, Gtk::PACK_SHRINK);
  auto* avatar = Gtk::make_managed<KittenHealthAvatar>(appProviderContainer().read(apiProvider), k, pet, 72, 14);
  avatar->set_valign(Gtk::ALIGN_CENTER);
  auto* photo = Gtk::make_managed<Gtk::Overlay>();
  // The glow is the overlay's main child and so decides its size; the avatar is drawn on top of
  // it.
  photo->add(*Gtk::make_managed<PetHealthPhotoGlow>(accent));
  photo->add_overlay(*avatar);
  photo->set_halign(Gtk::ALIGN_CENTER);
  col->pack_start(*photo, Gtk::PACK_SHRINK);
  if (diff) {
    // The difference is a whole number of grams, so grey is left for exactly 0: +1 is already
    // green and -1 red.
    const std::uint32_t c = *diff >= 1 ? 0xFF059669 : *diff < 0 ? 0xFFDC2626 : 0xFF9CA3AF;
    auto* d = Gtk::make_managed<Gtk::Label>();
    d->set_markup(petHealthSpan(formatVetraneWeightDiffGrams(*diff), c, "bold", 16));
    col->pack_start(*d, Gtk::PACK_SHRINK);
    auto* since = petHealthLabel(petHealthText("since previous", "az előzőhöz képest"), "pet-health-tiny");
    since->set_xalign(0.5);
    col->pack_start(*since, Gtk::PACK_SHRINK);
  }

  // The stats grid: two tiles a row.
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_row_spacing(6);
  grid->set_column_spacing(8);
  grid->set_column_homogeneous(true);
  grid->set_margin_top(6);
  int tile = 0;
  // Tiles fill the grid in the order of the calls, so tile 3 lands in column 1 of row 1. The
  // counter moves only when a tile is added; a cat without a readable birth date leaves no hole,
  // as the next tile takes the place.
  auto addTile = [&](const std::string& label, Gtk::Widget* value) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    if (!label.empty()) box->pack_start(*petHealthLabel(label, "pet-health-tiny"), Gtk::PACK_SHRINK);
    box->pack_start(*value, Gtk::PACK_SHRINK);
    grid->attach(*box, tile % 2, tile / 2);
    // Tiles are staggered by length: tile 2 of card 1 takes 380 + 60 + 100 = 540 ms.
    motions_.push_back(std::make_unique<PetHealthMotion>(
        *box,
        PetHealthMotion::Entrance{.durationMs = static_cast<int>(380 + 60 * index + 50 * tile), .risePx = 6}, false));
    ++tile;
  };
  const auto summary = summarizeVaccinations(k.vaccinations);
  auto* dots = Gtk::make_managed<KittenVaccinationDots>(summary, index);
  dots_.push_back(dots);
  addTile(petHealthText("Vaccinations", "Oltások"), dots);
  const auto today = vetraneLocalDate(platform::clock().wallNow());
  if (k.birthDate)
    if (auto birth = vetraneParseDate(*k.birthDate)) {
      auto* age = petHealthLabel(formatKittenAgeText(*birth, today), "pet-health-strong", true);
      addTile(petHealthText("Age", "Kor"), age);
    }
  {
    auto* last = Gtk::make_managed<Gtk::Label>();
    last->set_xalign(0);
    const auto sorted = vetraneWeightsByDate(k.weightRecords);
    if (sorted.empty()) {
      last->set_markup(petHealthSpan("—", 0xFF9CA3AF, "bold", 12));
    } else {
      std::string m = "<b>" + std::to_string(sorted.back().weightGrams) + " g</b>";
      // Noon of the local day is formatted, well away from either midnight, so the label keeps the
      // recorded day. If the date cannot be parsed, the weight stands alone.
      if (auto d = vetraneParseDate(sorted.back().date))
        m += petHealthSpan(" · " + vetraneFormatSkeleton(vetraneLocalMidnight(*d) + std::chrono::hours(12), "MMMd"),
                           0xFF9CA3AF, "normal", 10);
      // Pango counts sizes in 1024ths of a point, so 12 * 1024 * 3 / 4 = 9216 is 9 pt, which
      // equals 12 px at 96 dpi.
      last->set_markup("<span size=\"" + std::to_string(12 * PANGO_SCALE * 3 / 4) + "\">" + m + "</span>");
    }
    last->get_style_context()->add_class("pet-health-value");
    addTile(petHealthText("Last weight", "Utolsó súly"), last);
  }
  addTile("", kittenVitalsCompactColumn(pet, true, 12, "bold"));
  col->pack_start(*grid, Gtk::PACK_SHRINK);

  // The weekly summary box.
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  box->get_style_context()->add_class("pet-health-summary");
  auto boxCss = Gtk::CssProvider::create();
  const auto a = petHealthHex(accent);
  boxCss->load_from_data(".pet-health-summary { background-color: alpha(" + a + ", 0.08); border: 1px solid alpha(" +
                         a + ", 0.25); }");
  box->get_style_context()->add_provider(boxCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
  box->set_margin_top(8);
  auto* heading = Gtk::make_managed<Gtk::Label>();
  heading->set_markup(petHealthSpan(petHealthText("Health summary", "Egészségügyi összefoglaló"), accent, "bold", 12));
  heading->set_xalign(0);
  box->pack_start(*heading, Gtk::PACK_SHRINK);
  const auto text = k.healthSummary ? k.healthSummary->textForLocale(petHealthLanguageCode()) : std::nullopt;
  // Text of nothing but whitespace counts as none. hasText can be true only if healthSummary is
  // present, which is why the branch below may dereference it unchecked.
  const bool hasText = text && text->find_first_not_of(" \t\r\n") != std::string::npos;
  if (hasText) {
    box->pack_start(*vetraneHealthSummaryBody(*text, "pet-health-small"), Gtk::PACK_SHRINK);
    // A readable date becomes a short month and day, an unreadable one is shown as received, and
    // an empty one stays empty. The byline gets its range only when both ends are non-empty.
    auto day = [](const std::string& s) -> std::string {
      if (s.empty()) return s;
      const auto d = vetraneParseIsoDate(s);
      return d ? vetraneFormatSkeleton(vetraneLocalMidnight(*d) + std::chrono::hours(12), "MMMd") : s;
    };
    const auto start = day(k.healthSummary->reportPeriodStart), end = day(k.healthSummary->reportPeriodEnd);
    std::string byline = petHealthText("Report by Orlaine", "Orlaine jelentése");
    if (!start.empty() && !end.empty()) byline += " · " + start + " – " + end;
    box->pack_start(*petHealthLabel(byline, "pet-health-tiny", true), Gtk::PACK_SHRINK);
  } else {
    // Two cases without text: no summary record at all gives the Monday notice, while a record
    // lacking text for this language gives the line with the cat's name.
    const std::string placeholder =
        !k.healthSummary ? petHealthText("Weekly summary updates Monday morning.",
                                         "A heti összefoglaló hétfő reggel frissül.")
                         : (petHealthHungarian() ? k.name + " rövid egészségügyi összefoglalója itt jelenik meg."
                                                 : "A brief health summary for " + k.name + " will appear here.");
    box->pack_start(*petHealthLabel(placeholder, "pet-health-italic", true), Gtk::PACK_SHRINK);
  }
  col->pack_start(*box, Gtk::PACK_SHRINK);
  overlay->add(*col);
  // The dots test keeps a cat without entries from getting a sash through allExpired alone. One
  // expired and one valid entry give no sash; when all are expired the red "Due" wins over "Due
  // soon".
  if (summary.hasDueSoon || (!summary.dots.empty() && summary.allExpired)) {
    const bool due = summary.allExpired;
    auto* sash = Gtk::make_managed<VaccinationSash>(
        due ? petHealthText("Due", "Esedékes") : petHealthText("Due soon", "Hamarosan esedékes"),
        due ? 0xFFDC2626 : 0xFFEAB308);
    overlay->add_overlay(*sash);
    // Lets clicks on the sash through to the card button beneath, so that corner opens the page
    // like the rest of the card.
    overlay->set_overlay_pass_through(*sash, true);
  }
  button->add(*overlay);
  return button;
}

}  // namespace vantrel
