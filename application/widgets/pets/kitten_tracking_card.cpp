/*
 * Keeps the home's pet card in step with its providers. A change in a listened provider runs
 * update(), which picks between placeholder, card and nothing and rebuilds that frame only when
 * the choice or the arrangement changes; rebuildRows() then fills the card with one row per pet.
 * It first gathers what the rows depend on into a RowsInput and stops when that equals the last
 * one, so repeated notifications cost no new widgets or picture fetches. Between rebuilds the zone
 * lines tick on their own and write their text back into rows_. A click opens the health list or
 * the tracking screen.
 */
#include "application/widgets/pets/kitten_tracking_card.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

#include "application/core/home/home_module_slots.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/pet_health/weight_diff_rules.h"
#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_home_classic_layout.h"
#include "application/core/pets/kitten_l10n.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/app_localizations.h"
#include "application/services/media/cache/cached_picture.h"
#include "application/widgets/home/home_card_frame.h"
#include "application/widgets/home/home_loading_placeholder.h"
#include "application/widgets/home/home_styles.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/pets/kitten_pet_views.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/clock.h"
#include "platform/http/path_segment.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

constexpr std::uint32_t kMuted = 0xFF8A7FC2;
constexpr std::uint32_t kWalk = 0xFF6B5FC0;
constexpr std::uint32_t kInk = 0xFF1F2937;

bool hungarian() { return AppLocalizations::of().isHungarian(); }
std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

Timestamp now() { return std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow()); }

std::string hex(std::uint32_t argb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFF);
  return buf;
}

// A span of markup at a size in pixels (Pango's sizes are points: 0.75 of a pixel at 96 dpi).
std::string span(const std::string& text, std::uint32_t argb, int weight, double px, double letterSpacing = 0) {
  // Escaped because pet names and zone labels are free text and a stray & or < would break the
  // markup. The size and the letter spacing are both whole 1024ths of a point: 10 px is 7.5 points
  // or 7680, and a spacing of 1.2 px rounds from 921.6 to 922.
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string m = "<span foreground=\"" + hex(argb) + "\" weight=\"" + std::to_string(weight) + "\" size=\"" +
                  std::to_string(static_cast<int>(std::lround(px * 0.75 * PANGO_SCALE))) + "\"";
  if (letterSpacing > 0)
    m += " letter_spacing=\"" + std::to_string(static_cast<int>(std::lround(letterSpacing * 0.75 * PANGO_SCALE))) + "\"";
  m += ">" + std::string(escaped) + "</span>";
  g_free(escaped);
  return m;
}

Gtk::Label* markupLabel(const std::string& markup) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_markup(markup);
  l->set_xalign(0);
  return l;
}

std::string upperText(const std::string& text) { return Glib::ustring(text).uppercase(); }

// The cat glyph of a pet: the first pet in name order gets the black cat, then they alternate.
std::string catGlyph(const std::vector<TractivePet>& pets, const std::string& petId) {
  // Sorted on a copy, so the rows keep the state's own order. Borak and Luna get the black cat and
  // the plain one whichever comes first in the list; pets of equal name keep their order there.
  // Names compare by bytes, and an id that is not found counts as index 0, the black cat.
  auto sorted = pets;
  std::stable_sort(sorted.begin(), sorted.end(), [](const TractivePet& a, const TractivePet& b) { return a.name < b.name; });
  std::size_t index = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (sorted[i].id == petId) index = i;
  return index % 2 == 1 ? "\U0001F408" : "\U0001F408\u200D\u2B1B";
}

KittenZoneActivityContent zoneLineContent(const TractivePet& pet, const KittenPetZoneUi& zone) {
  return {.zone = zone.label,
          .activity = kittenActivityLabel(hungarian(), pet.activityState),
          .zoneColour = zone.colour,
          .restColour = kMuted,
          .zoneEmphasis = zone.outside || zone.safeOrLabel,
          .fontPx = 12};
}

// The card's surface: white with the pet card's border and corners and a pale blue band at 28 %
// of its width.
class CardSurface : public HomeCardFrame {
 public:
  explicit CardSurface(bool classic)
      : HomeCardFrame(HomeCardLook{.fill = 0xFFFFFFFF, .border = kHomeKittenCardBorder, .corners = homeKittenCardCorners(classic)},
                      Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("KittenTrackingCardSurface");
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    cr->save();
    appendHomeCardPath(cr, look(), 0, 0, w, h);
    auto band = Cairo::LinearGradient::create(0, 0, w, 0);
    band->add_color_stop_rgb(0, 1, 1, 1);
    band->add_color_stop_rgb(0.28, 0xE8 / 255.0, 0xF4 / 255.0, 0xFA / 255.0);
    band->add_color_stop_rgb(1, 1, 1, 1);
    cr->set_source(band);
    cr->fill();
    // Inset by half a pixel so that the 1 px stroke covers whole edge pixels instead of straddling
    // the widget's border, where half of it would be cut off.
    appendHomeCardPath(cr, look(), 0.5, 0.5, w - 1, h - 1, 0.5);
    setSourceArgb(cr, kHomeKittenCardBorder);
    cr->set_line_width(1);
    cr->stroke();
    cr->restore();
    // Calls the box's drawing directly, passing over HomeCardFrame's own, since the surface and
    // border are already painted; this draws the children on top.
    return Gtk::Box::on_draw(cr);
  }
};

// A 48 px circle: a 3 px ring (red when the pet is outside), inside it the pet's picture from the
// server (through the media cache, with the session's authorisation), else its letter on a pastel
// disc.
class PetAvatar : public Gtk::DrawingArea {
 public:
  PetAvatar(std::shared_ptr<ApiClient> api, const TractivePet& pet, bool redRing)
      : name_(pet.name), redRing_(redRing) {
    set_name("KittenTrackingAvatar");
    set_has_window(false);  // the card's pictures take no input: no window each for a frame to walk
    set_size_request(48, 48);
    set_valign(Gtk::ALIGN_START);
    // The fetch starts only with a client, a sign that the pet has a picture, and an id that can
    // stand as one path segment, as the id goes into the URL. In other cases the letter stays. The
    // task is detached; lifetime_ ties its result to this widget.
    if (api && (pet.customAvatarUrl || pet.tractiveProfilePictureId) && platform::http::isPathSegmentValue(pet.id))
      fetch(api, api->mediaUrl(KittenTrackingNotifier::petAvatarPath(pet.id))).detach();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (redRing_) {
      // A 3 px stroke at radius 22.5 covers 21 to 24: it touches the edge of the 48 px square
      // outside and the 21 px picture disc inside.
      cr->arc(24, 24, 22.5, 0, 2 * M_PI);
      setSourceArgb(cr, 0xFFD32F2F);
      cr->set_line_width(3);
      cr->stroke();
    }
    cr->arc(24, 24, 21, 0, 2 * M_PI);
    cr->clip();
    if (picture_) {
      // The larger ratio covers the 42 px disc: an 84 x 126 picture gets max(0.5, 0.33) = 0.5,
      // becomes 42 x 63, and starts at y -7.5 so that the clip trims top and bottom alike.
      const double scale = std::max(42.0 / picture_->get_width(), 42.0 / picture_->get_height());
      cr->translate(24 - picture_->get_width() * scale / 2, 24 - picture_->get_height() * scale / 2);
      cr->scale(scale, scale);
      Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
      cr->paint();
      return true;
    }
    setSourceArgb(cr, petPastelColour(name_));
    cr->paint();
    auto layout = create_pango_layout("");
    layout->set_markup(span(weightDiffInitial(name_), 0xFF4B4470, 700, 16.8));
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    cr->move_to(24 - tw / 2.0, 24 - th / 2.0);
    layout->show_in_cairo_context(cr);
    return true;
  }

 private:
  // The client and the URL are taken by value, so they live in the coroutine's frame while it
  // waits. picture_ is assigned only after guarded() returns normally; on a failure the letter
  // remains and the reason goes to the debug log.
  platform::Task<void> fetch(std::shared_ptr<ApiClient> api, std::string url) {
    try {
      picture_ = co_await platform::guarded(lifetime_, fetchCachedPicture(api, url, 84, -1));
      queue_draw();
    } catch (const platform::OwnerGone&) {
      // The widget is gone, so no member may be touched here; the handler stands ahead of the
      // general ones to keep this from being logged as a failed load.
      throw;
    } catch (const std::exception& e) {
      g_debug("KittenTrackingCard: picture not loaded: %s", e.what());
    } catch (const Glib::Error& e) {
      g_debug("KittenTrackingCard: picture not decoded: %s", e.what().c_str());
    }
  }
  std::string name_;
  bool redRing_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  platform::Lifetime lifetime_;
};

// The activity icon: the cat glyph while active, the sleepy letters while resting or sleeping,
// else a small lilac dot.
class ActivityIcon : public Gtk::DrawingArea {
 public:
  ActivityIcon(std::string kind, std::string glyph) : kind_(std::move(kind)), glyph_(std::move(glyph)) {
    set_name("KittenHomeActivityIcon");
    set_has_window(false);
    if (kind_ == "cat")
      set_size_request(30, 30);
    else if (kind_ == "sleep")
      set_size_request(31, 26);
    else
      set_size_request(10, 10);
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    if (kind_ == "dot") {
      cr->arc(w / 2, h / 2, 5, 0, 2 * M_PI);
      setSourceArgb(cr, 0xFFB8A4E8);
      cr->fill();
      return true;
    }
    if (kind_ == "cat") {
      auto layout = create_pango_layout("");
      layout->set_markup(span(glyph_, kInk, 400, 25.2));
      int tw = 0, th = 0;
      layout->get_pixel_size(tw, th);
      cr->move_to((w - tw) / 2, (h - th) / 2);
      layout->show_in_cairo_context(cr);
      return true;
    }
    // The mini sleep badge (25 x 20) scaled to 0.72, on the middle of the right edge.
    const double scale = 0.72;
    // With the requested 31 x 26 the badge measures 18 x 14.4 and starts at (13, 5.8). The letters
    // below are placed in the unscaled 25 x 20 coordinates.
    cr->translate(w - 25 * scale, (h - 20 * scale) / 2);
    cr->scale(scale, scale);
    struct Z {
      const char* letter;
      double size;
      std::uint32_t colour;
      double left, top;
    } letters[] = {{"z", 8, 0xFF64B5F6, 0, 8}, {"Z", 10, 0xFF42A5F5, 8, 4}, {"z", 11, 0xFF1E88E5, 15, 0}};
    for (const auto& z : letters) {
      auto layout = create_pango_layout("");
      layout->set_markup("<i>" + span(z.letter, z.colour, 700, z.size) + "</i>");
      // A white outline from four shifted white copies, then the letter.
      auto white = create_pango_layout("");
      white->set_markup("<i>" + span(z.letter, 0xFFFFFFFF, 700, z.size) + "</i>");
      for (auto [dx, dy] : {std::pair{-1.5, 0.0}, {1.5, 0.0}, {0.0, -1.5}, {0.0, 1.5}}) {
        // Drawn under the letter, and scaled too: an offset of 1.5 appears as 1.08 px. Each letter
        // is finished before the next, so a later outline may lie over an earlier letter.
        cr->move_to(z.left + dx, z.top + dy);
        white->show_in_cairo_context(cr);
      }
      cr->move_to(z.left, z.top);
      layout->show_in_cairo_context(cr);
    }
    return true;
  }

 private:
  std::string kind_, glyph_;
};

}  // namespace

// Whatever decides how the rows look belongs in here: a value left out would change without the
// rows being built again. The equality is the defaulted one, member by member.
struct KittenTrackingCard::RowsInput {
  std::vector<TractivePet> pets;
  std::vector<GeofenceZone> geofences;
  std::vector<KittenPetZoneUi> zones;  // of the time they were read at: a fix's age moves them
  KittenDailyWalkState walk;
  bool classicLayout = false;
  const ApiClient* api = nullptr;
  // The local day is part of the input because the walk shown is today's: after midnight the next
  // update rebuilds the rows even with the same data.
  std::string today;
  bool hungarian = false;
  bool operator==(const RowsInput&) const = default;
};

KittenTrackingCard::~KittenTrackingCard() = default;

KittenTrackingCard::KittenTrackingCard(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(container) {
  ensureHomeStyles();
  set_name("KittenTrackingCard");
  // The listeners all run the same update(), which reads the current values anew, so it doesn't
  // matter which provider reported or in what order. The first update() below comes after the
  // subscriptions and fills the card without waiting for a change.
  scope_.listen(homeModuleCardsInputsProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(kittenTrackingProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(kittenDailyWalkProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(kittenHomeClassicLayoutProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(homeModuleSlotsProvider, [this](const auto*, const auto&) { update(); });
  update();
  show();
}

void KittenTrackingCard::requestHomeTier() {
  // After the frame, while the card still shows its pets (not its placeholder).
  platform::state::addPostFrameCallback(
      [this] {
        // Read again when the callback runs, as the state may have moved on since update() asked
        // for it; the token keeps the callback from a card destroyed meanwhile.
        const auto& s = scope_.read(kittenTrackingProvider);
        if (s.showHomeCard() && !s.showHomeCardLoading())
          platform::state::notifierOf(scope_.container(), kittenTrackingProvider).setWatchTier("home");
      },
      [life = lifetime_.token()] { return !life.expired(); });
}

void KittenTrackingCard::update() {
  const auto next = scope_.read(homeModuleCardsInputsProvider).kitten;
  const bool classic = scope_.read(homeModuleSlotsProvider).petHealth && scope_.read(kittenHomeClassicLayoutProvider);
  if (next != showing_ || classic != classic_ || !child_) {
    if (child_) discardChild(*this, *child_);
    child_ = nullptr;
    // These point into the tree just discarded. Clearing shownInput_ matters as much: with it
    // left, rebuildRows would find equal input, return early and leave the new card empty.
    pets_ = nullptr;
    live_ = nullptr;
    rows_.clear();
    shownInput_.reset();
    // Taken before showing_ is overwritten. A change of arrangement alone goes from card to card
    // and so doesn't ask for the tier again.
    const bool turnedCard = next == KittenHomeCard::card && showing_ != KittenHomeCard::card;
    showing_ = next;
    classic_ = classic;
    if (next == KittenHomeCard::loading) {
      child_ = Gtk::make_managed<HomeKittenCardPlaceholder>(classic);
    } else if (next == KittenHomeCard::card) {
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->set_name("KittenTrackingCardButton");
      button->set_relief(Gtk::RELIEF_NONE);
      button->get_style_context()->add_class("home-banner");
      button->set_margin_start(16);
      button->set_margin_end(16);
      // The weight card sits right under it in the classic arrangement.
      button->set_margin_bottom(classic ? 4 : 8);
      button->signal_clicked().connect([this] {
        // Read at the click, so this provider needs no listener: the page follows its value at
        // that moment.
        pushAppPage(appNavigator(),
                    AppPage{scope_.read(vetraneShowHealthProvider) ? "KittenHealthListScreen" : "KittenTrackingScreen", ""})
            .detach();
      });
      auto* surface = Gtk::make_managed<CardSurface>(classic);
      auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
      inner->set_margin_start(14);
      inner->set_margin_top(12);
      inner->set_margin_end(14);
      inner->set_margin_bottom(8);
      auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      auto* title = markupLabel(span(upperText(tr("Kittens", "Macskák")), kMuted, 700, 10, 1.2));
      title->set_name("KittenTrackingCardTitle");
      heading->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
      auto* chip = Gtk::make_managed<HomeCardFrame>(HomeCardLook{.radius = 10, .fill = 0xFFFFE8EC, .borderless = true});
      chip->set_name("KittenLiveChip");
      auto* chipText = markupLabel(span(tr("LIVE", "ÉLŐ"), 0xFFE91E63, 700, 10));
      chipText->set_margin_start(8);
      chipText->set_margin_end(8);
      chipText->set_margin_top(2);
      chipText->set_margin_bottom(2);
      chip->pack_start(*chipText, Gtk::PACK_SHRINK);
      // show_all skips a widget marked no_show_all together with its children, so the text is
      // shown by hand and the chip stays hidden until rebuildRows finds a live pet.
      chipText->show();
      chip->set_no_show_all(true);
      chip->set_valign(Gtk::ALIGN_CENTER);
      heading->pack_end(*chip, Gtk::PACK_SHRINK);
      live_ = chipText;
      inner->pack_start(*heading, Gtk::PACK_SHRINK);
      pets_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
      pets_->set_margin_top(6);
      inner->pack_start(*pets_, Gtk::PACK_SHRINK);
      surface->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
      button->add(*surface);
      child_ = Gtk::make_managed<HomeContentFadeIn>(button);
    }
    if (child_) {
      pack_start(*child_, Gtk::PACK_SHRINK);
      child_->show_all();
    }
    if (turnedCard) requestHomeTier();
  }
  // Runs at each update while a card is up, also when the frame was kept; the placeholder has no
  // pets_ and is passed over.
  if (pets_) rebuildRows();
}

void KittenTrackingCard::rebuildRows() {
  const auto& state = scope_.read(kittenTrackingProvider);
  const auto& walk = scope_.read(kittenDailyWalkProvider);
  const bool classicLayout = scope_.read(kittenHomeClassicLayoutProvider);
  const auto api = scope_.read(apiProvider);
  const auto today = kittenLocalDayKey();
  const auto at = now();
  const bool hu = hungarian();
  auto input = std::make_unique<RowsInput>(RowsInput{.pets = state.pets,
                                                     .geofences = state.geofences,
                                                     .zones = {},
                                                     .walk = walk,
                                                     .classicLayout = classicLayout,
                                                     .api = api.get(),
                                                     .today = today,
                                                     .hungarian = hu});
  // One zone per pet in the same order, as the loop below pairs them by index. Computed with the
  // current time, so an ageing fix can alter the input without any new data.
  for (const auto& pet : state.pets)
    input->zones.push_back(kittenPetZoneUi(hu, pet, state.geofences, kMuted, state.mapPositionPrefs(), at));
  // Leaving here keeps the widgets with their timers and loaded pictures; building them again
  // would start the avatars' fetches anew.
  if (shownInput_ && *shownInput_ == *input) return;
  shownInput_ = std::move(input);
  discardChildren(*pets_);
  rows_.clear();
  const bool liveChip = std::any_of(state.pets.begin(), state.pets.end(), [](const TractivePet& p) { return p.liveActive; });
  if (auto* chip = live_ ? live_->get_parent() : nullptr) chip->set_visible(liveChip);
  for (std::size_t i = 0; i < state.pets.size(); ++i) {
    const auto& pet = state.pets[i];
    RowView v;
    const auto& zone = shownInput_->zones[i];
    v.redRing = zone.outside;
    v.zoneColour = zone.colour;
    v.zoneEmphasis = zone.outside || zone.safeOrLabel;
    v.title = pet.name;
    if (pet.batteryPercent) {
      v.title += " - " + std::to_string(*pet.batteryPercent) + "%";
      v.batteryColour = kittenBatteryColor(*pet.batteryPercent);
      v.batteryAlert = *pet.batteryPercent <= 13;
      v.charging = pet.trackerCharging.value_or(false);
    }
    // Today's walk only once the walks were fetched, even when the pet record carries one.
    if (const auto meters = walk.hasFetched ? kittenWalkMetersFor(pet, walk, today) : std::nullopt)
      v.walk = tr("Today · ", "Ma · ") + formatKittenWalkDistance(*meters);
    // Vitals appear only outside the classic layout and when the pet allows them; an empty list
    // leaves out the whole vitals box further down.
    const bool showVitals = !classicLayout && pet.showVitalsUi();
    const auto vitalLines = showVitals ? kittenVitalLinesForPet(pet, hu) : std::vector<KittenVitalLine>{};
    for (const auto& line : vitalLines) v.vitals.push_back(line.text);
    v.activity = pet.activityState == "active"                                        ? "cat"
                 : pet.activityState == "sleeping" || pet.activityState == "resting" ? "sleep"
                                                                                      : "dot";
    const auto asset = kittenTrackerDeviceAsset(pet.trackerHwEdition, pet.trackerModelNumber);
    v.trackerPicture = asset.value_or("");
    const auto status = kittenTrackerStatusForPet(pet);
    if (status && *status != KittenTrackerStatus::unknown) v.trackerStatus = kittenTrackerStatusLook(hu, *status).text;
    const bool picture = api && (pet.customAvatarUrl || pet.tractiveProfilePictureId);
    if (!picture) v.letter = weightDiffInitial(pet.name);

    // The row: picture, texts, activity icon, tracker.
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_name("KittenPetRow");
    row->set_margin_bottom(4);
    auto* avatar = Gtk::make_managed<PetAvatar>(api, pet, v.redRing);
    avatar->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    texts->set_margin_start(10);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* nameLine = Gtk::make_managed<KittenPetNameWithBattery>();
    nameLine->set({.name = pet.name, .batteryPercent = pet.batteryPercent, .charging = v.charging});
    texts->pack_start(*nameLine, Gtk::PACK_SHRINK);
    auto* zoneLine = Gtk::make_managed<KittenPetZoneActivityLine>();
    // Its own 30 s tick keeps the fix's age current; the row's record follows it.
    zoneLine->onRedrawn([this, index = rows_.size()](const std::string& text) {
      if (index < rows_.size()) rows_[index].zoneLine = text;
    });
    // set() renders at once and calls the listener while rows_ doesn't hold this row yet: for the
    // first pet index and size are both 0, so that call is dropped. The next line therefore copies
    // the text by hand.
    zoneLine->set(pet, zoneLineContent(pet, zone));
    v.zoneLine = zoneLine->plainText();
    texts->pack_start(*zoneLine, Gtk::PACK_SHRINK);
    if (!v.walk.empty()) {
      auto* line = markupLabel(span(v.walk, kWalk, 600, 11));
      line->set_name("KittenWalkLine");
      texts->pack_start(*line, Gtk::PACK_SHRINK);
    }
    if (!vitalLines.empty()) {
      auto* vitals = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
      vitals->set_name("KittenVitalsCompactRow");
      if (!v.walk.empty()) vitals->set_margin_top(2);
      for (const auto& line : vitalLines) {
        const bool heart = line.kind == KittenVitalKind::heart;
        auto* l = markupLabel(span(heart ? "♥ " : "≋ ", heart ? 0xFFDC2626 : 0xFF0EA5E9, 700, 11) +
                              span(line.text, kittenVitalLineColour(line), 600, 11));
        l->set_ellipsize(Pango::ELLIPSIZE_END);
        vitals->pack_start(*l, Gtk::PACK_SHRINK);
      }
      texts->pack_start(*vitals, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    // The glyph is passed for each kind, though only the cat kind draws it. It depends on the
    // whole list, so adding a pet may change another's glyph.
    row->pack_start(*Gtk::make_managed<ActivityIcon>(v.activity, catGlyph(state.pets, pet.id)), Gtk::PACK_SHRINK);
    auto* tracker = Gtk::make_managed<KittenTrackerDeviceColumn>(pet);
    tracker->set_margin_start(8);
    row->pack_start(*tracker, Gtk::PACK_SHRINK);
    pets_->pack_start(*row, Gtk::PACK_SHRINK);
    // Pushed last and once per pet: the index the zone line captured was the size before this
    // push, so skipping it would let this line write into the next row's record.
    rows_.push_back(std::move(v));
  }
  // New widgets start hidden here, and the card's own show_all ran before these rows existed.
  pets_->show_all();
}

}  // namespace vantrel
