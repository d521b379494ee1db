/*
 * Turns three watched states (the health switch, the tracked pets and the weight changes) into a
 * row of two chips, a pair of spinners or an empty box. A change in one of them runs update(),
 * which works out plain ChipView data, compares it with what is on screen and rebuilds the widgets
 * when something differs. Between rebuilds a timer rewrites the age texts in place, through label
 * pointers and pet ids stored in the chips' order. Pictures load by themselves in the avatars,
 * which draw a letter until one arrives. A tap waits for the end of the frame, then pushes the
 * list page, with pending_ holding off further taps.
 */
#include "application/widgets/pets/kitten_weight_diff_card.h"

#include <cmath>

#include <gdkmm/general.h>
#include <glib.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <pangomm/layout.h>

#include "application/core/pet_health/weight_diff_rules.h"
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
#include "application/widgets/kit/style_sheet.h"
#include "platform/async/clock.h"
#include "platform/http/path_segment.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

constexpr int kChipHeight = 44;
constexpr int kAvatar = 44;

// The age label is set as plain text, so it takes its size and colour from this sheet; the name
// and vital labels also bring theirs in markup.
void ensureWeightCardStyles() {
  installStyleSheetOnce(R"css(
    .kitten-weight-name { font-size: 12px; font-weight: 600; color: #1F2937; }
    .kitten-weight-vital { font-size: 10px; font-weight: 600; }
    .kitten-weight-age { font-size: 7px; color: #9CA3AF; }
  )css");
}

// The mask drops the alpha byte, since the markup takes #RRGGBB: 0xFF4B4470 becomes "#4B4470".
std::string cssHex(std::uint32_t argb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFF);
  return buf;
}

// Pet names come from data, and a bare "&" or "<" would make the markup invalid, so the text is
// escaped first. Pango counts size in 1/1024 of a point: 9 becomes 9216.
std::string markupIn(const std::string& text, std::uint32_t argb, const char* weight, int sizePt) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string m = "<span foreground=\"" + cssHex(argb) + "\" weight=\"" + weight + "\" size=\"" +
                  std::to_string(sizePt * PANGO_SCALE) + "\">" + escaped + "</span>";
  // The escaped copy belongs to the caller, and m already holds its own copy of the characters.
  g_free(escaped);
  return m;
}

// A chip's surface: white, the pet card's border, its own corners and a faint green tint over
// its left third.
class ChipSurface : public HomeCardFrame {
 public:
  explicit ChipSurface(std::array<double, 4> corners)
      : HomeCardFrame(HomeCardLook{.fill = 0xFFFFFFFF, .border = kHomeKittenCardBorder, .corners = corners},
                      Gtk::ORIENTATION_HORIZONTAL, 8) {}

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    cr->save();
    paintHomeCard(cr, look(), 0, 0, w, h);
    // The clip path lies 1 inside the card, so the tint stays off the border and within the
    // rounded corners.
    appendHomeCardPath(cr, look(), 1, 1, w - 2, h - 2, 1);
    cr->clip();
    // The green fades from 0.08 opacity at the left edge to 0 at a third of the width: on a chip
    // 150 wide it is 0.04 at x = 25 and gone at x = 50.
    auto tint = Cairo::LinearGradient::create(0, 0, w / 3, 0);
    tint->add_color_stop_rgba(0, 0x05 / 255.0, 0x96 / 255.0, 0x69 / 255.0, 0.08);
    tint->add_color_stop_rgba(1, 0x05 / 255.0, 0x96 / 255.0, 0x69 / 255.0, 0);
    cr->set_source(tint);
    cr->rectangle(0, 0, w / 3, h);
    cr->fill();
    // Restoring drops the clip before the children draw; otherwise the chip's content would be cut
    // to the tinted area's path.
    cr->restore();
    return Gtk::Box::on_draw(cr);
  }
};

// The chip's picture: the pet-health picture, else the tracker's, else the name's letter on a
// pastel square; 10 on the outer corners, 2.5 towards the text.
class WeightAvatar : public Gtk::DrawingArea {
 public:
  WeightAvatar(platform::state::ProviderContainer& container, std::string name, bool mirrored,
               std::optional<std::string> url)
      : name_(std::move(name)), mirrored_(mirrored) {
    set_name("KittenWeightAvatar");
    set_size_request(kAvatar, kAvatar);
    set_valign(Gtk::ALIGN_START);
    // The load runs detached and outlives this constructor, so fetch() takes the URL and the
    // client by value; its coroutine frame then owns both while it waits.
    if (url) fetch(container.read(apiProvider), *url).detach();
  }
  bool hasPicture() const { return static_cast<bool>(picture_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double s = kAvatar;
    const std::array<double, 4> corners =
        mirrored_ ? std::array<double, 4>{2.5, 10, 10, 2.5} : std::array<double, 4>{10, 2.5, 2.5, 10};
    appendHomeCardPath(cr, HomeCardLook{.corners = corners}, 0, 0, s, s);
    cr->clip();
    if (picture_) {
      // The larger of the two ratios makes the picture cover the square, with the excess cut
      // evenly on both sides. An 88 x 66 picture gets max(0.5, 0.667), is drawn 58.7 x 44 and
      // shifted by -7.3 horizontally.
      const double scale = std::max(s / picture_->get_width(), s / picture_->get_height());
      cr->save();
      cr->translate((s - picture_->get_width() * scale) / 2, (s - picture_->get_height() * scale) / 2);
      cr->scale(scale, scale);
      Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
      cr->paint();
      cr->restore();
      return true;
    }
    // With no picture, or until it arrives, the background colour is derived from the name, so a
    // pet keeps its colour across rebuilds.
    setSourceArgb(cr, petPastelColour(name_));
    cr->paint();
    auto layout = create_pango_layout("");
    layout->set_markup(markupIn(weightDiffInitial(name_), 0xFF4B4470, "bold", 12));
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    // Centres the letter by its measured size: a 12 x 20 layout starts at (16, 12) in the 44
    // square.
    cr->move_to((s - tw) / 2, (s - th) / 2);
    setSourceArgb(cr, 0xFF4B4470);
    layout->show_in_cairo_context(cr);
    return true;
  }

 private:
  // Asks for 88 x 88, twice the drawn side. A failed load is just logged at debug level and leaves
  // the letter showing.
  platform::Task<void> fetch(std::shared_ptr<ApiClient> api, std::string url) {
    try {
      // The media cache sends the bearer token only to the server's own origin: the tracker's
      // picture gets it, a picture on the pet-health service does not.
      picture_ = co_await platform::guarded(lifetime_, fetchCachedPicture(api, url, 88, 88));
      queue_draw();
    } catch (const platform::OwnerGone&) {
      // Caught ahead of std::exception so that an avatar removed during the load is not logged as
      // a failed picture; nothing of the object is touched on this path.
      throw;
    } catch (const std::exception& e) {
      g_debug("KittenWeightDiffCard: picture not loaded: %s", e.what());
    } catch (const Glib::Error& e) {
      // Glib::Error does not derive from std::exception in this gtkmm generation, so it needs a
      // handler of its own.
      g_debug("KittenWeightDiffCard: picture not decoded: %s", e.what().c_str());
    }
  }
  std::string name_;
  bool mirrored_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  platform::Lifetime lifetime_;
};

}  // namespace

namespace {

// The picture of a chip: the change's own picture, else the tracked pet's tracker picture.
std::optional<std::string> chipPictureUrl(const VetraneWeightDiff& d, const TractivePet* pet, ApiClient* api) {
  // An empty URL counts as no picture and falls through to the tracker's.
  if (d.profileImageUrl && !d.profileImageUrl->empty()) return d.profileImageUrl;
  // The two picture fields just tell that a picture exists; the address is built from the pet's
  // id. The id becomes part of a path, hence the check on it first.
  if (pet && api && (pet->customAvatarUrl || pet->tractiveProfilePictureId) && platform::http::isPathSegmentValue(pet->id))
    return api->mediaUrl(KittenTrackingNotifier::petAvatarPath(pet->id));
  return std::nullopt;
}

// Expects markup that is already escaped. halign places the label in its slot and xalign the text
// inside the label, so both follow the same side.
Gtk::Label* label(const std::string& markup, const char* cls, Gtk::Align align) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_markup(markup);
  if (cls) l->get_style_context()->add_class(cls);
  l->set_halign(align);
  l->set_xalign(align == Gtk::ALIGN_END ? 1 : 0);
  return l;
}

}  // namespace

KittenWeightDiffCard::KittenWeightDiffCard(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(container) {
  ensureHomeStyles();
  ensureWeightCardStyles();
  set_name("KittenWeightDiffCard");
  // The listeners ignore the values they are handed: update() reads all three states afresh, so
  // the order in which they change does not matter.
  scope_.listen(vetraneShowHealthProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(kittenTrackingProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(vetraneWeightDiffsProvider, [this](const auto*, const auto&) { update(); });
  // The vitals' age labels redraw every 30 s while shown.
  ageTimer_ = platform::Timer::periodic(std::chrono::seconds(30), [this] { refreshAges(); });
  update();
  show();
}

void KittenWeightDiffCard::update() {
  const bool gate = scope_.read(vetraneShowHealthProvider);
  const auto& tracking = scope_.read(kittenTrackingProvider);
  const auto& diffs = scope_.read(vetraneWeightDiffsProvider);
  // The loading placeholder counts as the pet card too, so the corners join from the start.
  const bool attached = tracking.showHomeCard() || tracking.showHomeCardLoading();
  Showing next = Showing::nothing;
  std::vector<VetraneWeightDiff> shown;
  if (gate) {
    // A list kept during a reload still shows as chips. Loading appears when there is no usable
    // list, which includes a retry after an error; an empty list leaves the card at nothing.
    if (const auto* list = diffs.valueOrNull(); list && !diffs.hasError()) {
      shown = orderedWeightDiffs(*list);
      if (shown.size() > 2) shown.resize(2);
      if (!shown.empty()) next = Showing::chips;
    } else if (diffs.isLoading()) {
      next = Showing::loading;
    }
  }
  const bool hu = AppLocalizations::of().isHungarian();
  std::vector<ChipView> views;
  std::vector<const TractivePet*> pets;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& d = shown[i];
    // The pointer leads into the tracking state and may be null. It is used within this run alone;
    // what outlives the run is the pet's id, in ageFor_.
    const auto* pet = trackedPetForWeightDiff(tracking.pets, d);
    ChipView v{.name = d.name,
               .label = weightDiffLabel(d),
               .colour = weightDiffColour(d),
               .corners = homeKittenHealthChipCorners(attached, i == 0)};
    if (pet)
      for (const auto& line : kittenVitalLinesForPet(*pet, hu)) v.vitals.push_back(line.text);
    if (pet && pet->showVitalsUi() && pet->vitalsFetchedAt)
      v.age = formatVitalsDataAgeLabel(toSystemTime(*pet->vitalsFetchedAt), platform::clock().wallNow());
    views.push_back(std::move(v));
    pets.push_back(pet);
  }
  // A rebuild would restart the avatars' loads and the fade-in, so an equal result must leave the
  // widgets alone. The colour needs no comparing here, as it is computed from the change, which
  // shown == shownDiffs_ covers.
  const bool same = next == showing_ && shown == shownDiffs_ && views.size() == chipViews_.size() &&
                    std::equal(views.begin(), views.end(), chipViews_.begin(), [](const ChipView& a, const ChipView& b) {
                      return a.name == b.name && a.label == b.label && a.vitals == b.vitals && a.age == b.age &&
                             a.corners == b.corners;
                    });
  // built_ lets the first run through even when its result equals the members' initial values.
  if (same && built_) return;
  built_ = true;
  showing_ = next;
  shownDiffs_ = shown;
  chipViews_ = views;
  discardChildren(*this);
  // These pointers lead into the widgets just discarded, so they are reset before the early
  // returns below.
  tapArea_ = nullptr;
  ageLabels_.clear();
  ageFor_.clear();
  if (next == Showing::nothing) return;
  auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  outer->set_margin_start(16);
  outer->set_margin_end(16);
  outer->set_margin_bottom(8);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  row->set_homogeneous(true);
  if (next == Showing::loading) {
    for (bool left : {true, false}) {
      auto* shell = Gtk::make_managed<ChipSurface>(homeKittenHealthChipCorners(attached, left));
      shell->set_size_request(-1, kChipHeight);
      auto* spin = Gtk::make_managed<Gtk::Spinner>();
      spin->set_size_request(18, 18);
      spin->start();
      shell->set_center_widget(*spin);
      row->pack_start(*shell, Gtk::PACK_EXPAND_WIDGET);
    }
    outer->pack_start(*row, Gtk::PACK_SHRINK);
    pack_start(*outer, Gtk::PACK_SHRINK);
    show_all();
    tapArea_ = nullptr;
    return;
  }
  row->set_spacing(views.size() == 2 ? 4 : 0);
  auto* api = scope_.container().read(apiProvider).get();
  for (std::size_t i = 0; i < 2; ++i) {
    if (i >= views.size()) {
      // An empty box fills the second half: the row is homogeneous, so a single chip keeps half
      // the width instead of stretching.
      row->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);
      continue;
    }
    const bool left = i == 0;
    const auto& v = views[i];
    const Gtk::Align inner = left ? Gtk::ALIGN_START : Gtk::ALIGN_END;
    auto* surface = Gtk::make_managed<ChipSurface>(v.corners);
    surface->set_name(left ? "KittenWeightChipLeft" : "KittenWeightChipRight");
    surface->set_border_width(0);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    content->set_margin_start(14);
    content->set_margin_end(14);
    content->set_margin_top(10);
    content->set_margin_bottom(10);
    auto* avatar = Gtk::make_managed<WeightAvatar>(scope_.container(), v.name, !left, chipPictureUrl(shown[i], pets[i], api));
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* name = label(markupIn(v.name, 0xFF1F2937, "semibold", 9), "kitten-weight-name", inner);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_name("KittenWeightName");
    auto* diff = label(markupIn(v.label, v.colour, "bold", 9), nullptr, left ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    diff->set_name("KittenWeightLabel");
    // The right chip mirrors the left: names sit next to the avatars on the outer sides, and the
    // weight changes meet in the middle.
    if (left) {
      first->pack_start(*name, Gtk::PACK_SHRINK);
      first->pack_end(*diff, Gtk::PACK_SHRINK);
    } else {
      first->pack_start(*diff, Gtk::PACK_SHRINK);
      first->pack_end(*name, Gtk::PACK_SHRINK);
    }
    texts->pack_start(*first, Gtk::PACK_SHRINK);
    // The vitals column keeps two lines' height, empty or not.
    auto* vitals = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    vitals->set_margin_top(8);
    const auto* pet = pets[i];
    // The lines are fetched again because ChipView keeps just their text, while the kind and
    // colour are needed here.
    const auto lines = pet ? kittenVitalLinesForPet(*pet, AppLocalizations::of().isHungarian()) : std::vector<KittenVitalLine>{};
    for (auto kind : {KittenVitalKind::heart, KittenVitalKind::respiratory}) {
      // A single space stands in for a missing value, so the heart line stays above the breathing
      // line and chips with and without vitals line up.
      std::string markup = " ";
      for (const auto& line : lines)
        if (line.kind == kind)
          markup = markupIn((kind == KittenVitalKind::heart ? "♥ " : "≋ ") + line.text, kittenVitalLineColour(line),
                            "semibold", 7);
      auto* l = label(markup, "kitten-weight-vital", inner);
      l->set_name("KittenWeightVital");
      vitals->pack_start(*l, Gtk::PACK_SHRINK);
    }
    texts->pack_start(*vitals, Gtk::PACK_SHRINK);
    if (left) {
      content->pack_start(*avatar, Gtk::PACK_SHRINK);
      content->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    } else {
      content->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
      content->pack_start(*avatar, Gtk::PACK_SHRINK);
    }
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(*content);
    auto* age = Gtk::make_managed<Gtk::Label>(v.age);
    age->set_name("KittenWeightAge");
    age->get_style_context()->add_class("kitten-weight-age");
    age->set_halign(left ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    age->set_valign(Gtk::ALIGN_END);
    age->set_margin_bottom(4);
    (left ? age->set_margin_end(4) : age->set_margin_start(4));
    // Without this the show_all() at the end of update() would reveal an age label that was hidden
    // for being empty.
    age->set_no_show_all(true);
    age->set_visible(!v.age.empty());
    overlay->add_overlay(*age);
    ageLabels_.push_back(age);
    // Pushed even without a pet, to keep ageFor_, ageLabels_ and chipViews_ on the same index.
    ageFor_.push_back(pet ? pet->id : std::string());
    surface->pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*surface, Gtk::PACK_EXPAND_WIDGET);
  }
  // The whole row is one tap target.
  tapArea_ = Gtk::make_managed<Gtk::EventBox>();
  tapArea_->set_name("KittenWeightDiffTap");
  tapArea_->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  tapArea_->add(*row);
  tapArea_->signal_button_release_event().connect([this](GdkEventButton*) {
    tap();
    return true;
  });
  outer->pack_start(*tapArea_, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<HomeContentFadeIn>(outer), Gtk::PACK_SHRINK);
  show_all();
}

void KittenWeightDiffCard::refreshAges() {
  const auto& pets = scope_.read(kittenTrackingProvider).pets;
  const auto now = platform::clock().wallNow();
  for (std::size_t i = 0; i < ageLabels_.size() && i < chipViews_.size(); ++i) {
    for (const auto& p : pets) {
      if (p.id != ageFor_[i] || !p.vitalsFetchedAt || !p.showVitalsUi()) continue;
      // The new text is stored in chipViews_ as well, because update() compares against it; a
      // stale age there would cause a needless rebuild at the next state change.
      chipViews_[i].age = formatVitalsDataAgeLabel(toSystemTime(*p.vitalsFetchedAt), now);
      ageLabels_[i]->set_text(chipViews_[i].age);
    }
  }
}

void KittenWeightDiffCard::tap() {
  // pending_ is set at once, not when the page opens, so a second tap within the same frame is
  // dropped as well.
  if (pending_) return;
  pending_ = true;
  // After this frame, and only while the card is still shown.
  platform::state::addPostFrameCallback(
      [this] {
        // The card may have been hidden between the tap and the end of the frame. The tap is then
        // given up and the flag cleared, so a later one works.
        if (!get_mapped()) {
          pending_ = false;
          return;
        }
        openHealthList().detach();
      },
      [life = lifetime_.token()] { return !life.expired(); });
}

platform::Task<void> KittenWeightDiffCard::openHealthList() {
  auto push = pushAppPage(appNavigator(), AppPage{"KittenHealthListScreen", ""});
  // If the card goes away while waiting, the guard throws and the line below is skipped, so no
  // member of a destroyed card is written.
  co_await platform::guarded(lifetime_, std::move(push));
  pending_ = false;
}

}  // namespace vantrel
