/*
 * Builds the pieces of a pet's row from labels with Pango markup and small cairo drawings. Text
 * passes through spanOf, which escapes it and converts pixels to Pango units, before a label takes
 * it. The title row and the zone line keep a copy of their pet and render again from it when their
 * KittenRowTicker fires, reading the clock and the language afresh. The name line rebuilds its
 * children only when its content differs, so an unchanged tick costs no layout. The tracker column
 * is built once from its pet and has no update path.
 */
#include "application/widgets/pets/kitten_pet_views.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "application/l10n/app_localizations.h"
#include "application/l10n/kitten_map_texts.h"
#include "application/widgets/home/home_card_frame.h"
#include "application/widgets/kit/container_children.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace kitten_pet_views {

bool hungarian() { return AppLocalizations::of().isHungarian(); }
Timestamp wallNow() { return std::chrono::time_point_cast<Timestamp::duration>(platform::clock().wallNow()); }

// The alpha byte is masked off, since the colour is written as RRGGBB: 0xFF2196F3 gives #2196F3.
// Transparency goes through spanOf's alphaPercent instead.
std::string hexOf(std::uint32_t argb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFF);
  return buf;
}

// A span at a size in pixels (Pango's sizes are points: 0.75 of a pixel at 96 dpi).
std::string spanOf(const std::string& text, std::uint32_t argb, int weight, double px, int alphaPercent = 100) {
  // Names are free text: an unescaped & or < would make the markup invalid and the label would not
  // show it. The size attribute takes whole 1024ths of a point, hence the rounding: 13 px is 9.75
  // points, or 9984. The escaped copy is GLib's and is released with g_free below.
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string m = "<span foreground=\"" + hexOf(argb) + "\" weight=\"" + std::to_string(weight) + "\" size=\"" +
                  std::to_string(static_cast<int>(std::lround(px * 0.75 * PANGO_SCALE))) + "\"";
  if (alphaPercent < 100) m += " alpha=\"" + std::to_string(alphaPercent) + "%\"";
  m += ">" + std::string(escaped) + "</span>";
  g_free(escaped);
  return m;
}

Gtk::Label* textPiece(const std::string& markup) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_markup(markup);
  l->set_xalign(0);
  l->set_valign(Gtk::ALIGN_CENTER);
  return l;
}

constexpr std::uint32_t kInk = 0xFF000000;

// The rounded refresh mark: three quarters of a ring with an arrow head, 13 px, blue.
class RefreshMark : public Gtk::DrawingArea {
 public:
  RefreshMark() {
    set_has_window(false);
    set_size_request(13 + 3, 13);
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double cx = 6.5, cy = get_allocated_height() / 2.0, r = 4.4;
    setSourceArgb(cr, 0xFF2196F3);
    cr->set_line_width(1.6);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    // Cairo's angles run clockwise on screen, so the ring goes from -63° round to 243°, 306° in
    // all, and leaves a 54° gap at the top. The arrow head sits on the starting end, at the gap's
    // right.
    cr->arc(cx, cy, r, -M_PI * 0.35, M_PI * 1.35);
    cr->stroke();
    const double ax = cx + r * std::cos(-M_PI * 0.35), ay = cy + r * std::sin(-M_PI * 0.35);
    cr->move_to(ax + 2.6, ay - 0.6);
    cr->line_to(ax - 0.4, ay - 2.8);
    cr->line_to(ax - 0.6, ay + 1.2);
    cr->close_path();
    cr->fill();
    return true;
  }
};

// The tracker's picture fitted into its display size, or the GPS-fixed mark.
class TrackerPicture : public Gtk::DrawingArea {
 public:
  TrackerPicture(const std::optional<std::string>& asset, std::pair<double, double> size) : size_(size) {
    set_name("KittenTrackerPicture");
    set_has_window(false);
    set_size_request(48, 40);
    if (asset) {
      // The asset path names the shipped folder; the assets root is that folder.
      const std::string rel = asset->rfind("assets/", 0) == 0 ? asset->substr(7) : *asset;
      // The callback captures a bare this, so alive_, which goes with the widget, is passed along
      // as the sign that it still exists. Until the picture arrives, or if it comes back null,
      // on_draw shows the GPS mark.
      brennic_ui::loadPixbufInBackground(brennic_ui::assetsRoot() + "/" + rel, 80, alive_, [this](Glib::RefPtr<Gdk::Pixbuf> p) {
        picture_ = std::move(p);
        queue_draw();
      });
    }
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    if (picture_) {
      // The smaller ratio keeps the whole picture in view: 80 x 80 into 40 x 30 gives min(0.5,
      // 0.375), drawn 30 x 30 and centred in the widget.
      const double scale = std::min(size_.first / picture_->get_width(), size_.second / picture_->get_height());
      cr->translate((w - picture_->get_width() * scale) / 2, (h - picture_->get_height() * scale) / 2);
      cr->scale(scale, scale);
      Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
      // The filter belongs to the source pattern, so it has to be set after set_source_pixbuf has
      // installed that pattern.
      cairo_pattern_set_filter(cr->get_source()->cobj(), CAIRO_FILTER_GOOD);
      cr->paint();
      return true;
    }
    // GPS fixed: a ring with four ticks round a dot, 18.7 px.
    const double cx = w / 2, cy = h / 2, r = 18.7 / 2;
    setSourceArgb(cr, 0xFF8A7FC2);
    cr->set_line_width(1.6);
    cr->arc(cx, cy, r * 0.62, 0, 2 * M_PI);
    cr->stroke();
    for (auto [dx, dy] : {std::pair{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}) {
      cr->move_to(cx + dx * r * 0.62, cy + dy * r * 0.62);
      cr->line_to(cx + dx * r, cy + dy * r);
    }
    cr->stroke();
    cr->arc(cx, cy, r * 0.3, 0, 2 * M_PI);
    cr->fill();
    return true;
  }

 private:
  std::pair<double, double> size_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kitten_pet_views

using namespace kitten_pet_views;

KittenBatteryIcon::KittenBatteryIcon(int percent, bool charging)
    : colour_(kittenBatteryColor(percent)), alert_(percent <= 13), charging_(charging) {
  set_name("KittenBatteryIcon");
  // Drawn in its parent's window, as the rest of a pet's row: no window of its own for a frame to walk.
  set_has_window(false);
  // 15 px and the 2 px after it, with room for the bolt above and beyond.
  set_size_request(21, 20);
  set_valign(Gtk::ALIGN_CENTER);
}

bool KittenBatteryIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The battery starts 5 px down so that the bolt, drawn from y 0, stays inside the widget's 20
  // px.
  const double x = 0, y = 5, w = 15, h = 15;
  setSourceArgb(cr, colour_);
  // The cap, then the body (an upright cell 8 wide).
  cr->rectangle(x + 5.5, y + 0.5, 4, 1.5);
  cr->fill();
  // The body is only added to the path here; the branch below decides between an outline with an
  // exclamation mark and a solid cell. The cap had to be filled first, or it would be part of that
  // outline.
  cr->rectangle(x + 3.5, y + 2, 8, h - 2.5);
  if (alert_) {
    cr->set_line_width(1.4);
    cr->stroke();
    cr->rectangle(x + 6.8, y + 4.5, 1.4, 5);
    cr->rectangle(x + 6.8, y + 10.8, 1.4, 1.4);
    cr->fill();
  } else {
    cr->fill();
  }
  if (charging_) {
    const double bx = x + w + 4 - 10, by = y - 5;
    setSourceArgb(cr, 0xFFFFB300);
    cr->move_to(bx + 6, by);
    cr->line_to(bx + 1.5, by + 5.8);
    cr->line_to(bx + 4.6, by + 5.8);
    cr->line_to(bx + 3.5, by + 10);
    cr->line_to(bx + 8.5, by + 4);
    cr->line_to(bx + 5.4, by + 4);
    cr->close_path();
    cr->fill();
  }
  return true;
}

KittenPetNameWithBattery::KittenPetNameWithBattery() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  set_name("KittenPetNameWithBattery");
}

void KittenPetNameWithBattery::set(const KittenNameWithBatteryContent& c) {
  // The second test lets a first call through when its content equals the default one, as nothing
  // has been built yet.
  if (c == content_ && !get_children().empty()) return;
  content_ = c;
  discardChildren(*this);
  // The icon was among the children just discarded, so battery() must not keep pointing at it; it
  // stays null when the new content has no percentage.
  battery_ = nullptr;
  const double small = c.fontPx - 1;
  auto* name = textPiece(spanOf(c.name, kInk, c.weight, c.fontPx));
  name->set_name("KittenPetName");
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  pack_start(*name, Gtk::PACK_SHRINK);
  auto dash = [&] { pack_start(*textPiece(spanOf(" - ", kInk, 500, c.fontPx)), Gtk::PACK_SHRINK); };
  if (c.batteryPercent) {
    dash();
    battery_ = Gtk::make_managed<KittenBatteryIcon>(*c.batteryPercent, c.charging);
    pack_start(*battery_, Gtk::PACK_SHRINK);
    auto* percent = textPiece(spanOf(std::to_string(*c.batteryPercent) + "%", kInk, c.weight, small));
    percent->set_name("KittenBatteryPercent");
    pack_start(*percent, Gtk::PACK_SHRINK);
  }
  if (c.suffix) {
    dash();
    if (c.suffixRefreshIcon) pack_start(*Gtk::make_managed<RefreshMark>(), Gtk::PACK_SHRINK);
    auto* suffix = textPiece(spanOf(*c.suffix, kInk, 500, small, 54));
    suffix->set_name("KittenNameSuffix");
    suffix->set_ellipsize(Pango::ELLIPSIZE_END);
    pack_start(*suffix, Gtk::PACK_EXPAND_WIDGET);
  }
  show_all();
}

std::string KittenPetNameWithBattery::text() const {
  std::string out = content_.name;
  if (content_.batteryPercent) out += " - " + std::to_string(*content_.batteryPercent) + "%";
  if (content_.suffix) out += " - " + *content_.suffix;
  return out;
}

// Both slots capture this, so the ticker has to stay at one address and go before the widget does;
// as a member of the widget's own class it does both.
KittenRowTicker::KittenRowTicker(Gtk::Widget& widget, std::function<void()> tick) {
  // A row can be built a while before it shows (or show again after being hidden): it reads the
  // current time the moment it appears, then ticks from there.
  mapped_ = widget.signal_map().connect([this, tick = std::move(tick)] {
    tick();
    timer_.cancel();
    timer_ = platform::Timer::periodic(std::chrono::seconds(30), tick);
  });
  unmapped_ = widget.signal_unmap().connect([this] { timer_.cancel(); });
}

// The owner is destroyed from its members down to its Gtk base, which can still emit unmap while
// it goes; the slots must be cut before that, as they would use a dead timer_.
KittenRowTicker::~KittenRowTicker() {
  mapped_.disconnect();
  unmapped_.disconnect();
  timer_.cancel();
}

KittenTrackingPetTitleRow::KittenTrackingPetTitleRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  set_name("KittenTrackingPetTitleRow");
  pack_start(line_, Gtk::PACK_EXPAND_WIDGET);
}

void KittenTrackingPetTitleRow::setPet(const TractivePet& pet) {
  pet_ = pet;
  render();
}

void KittenTrackingPetTitleRow::render() {
  ++redraws_;
  const bool hu = hungarian();
  // The age is counted from the sync time; the update time serves only when there is none. An
  // unknown charging state counts as not charging.
  line_.set({.name = pet_.liveActive ? kittenMapText(KittenMapText::live) + " · " + pet_.name : pet_.name,
             .batteryPercent = pet_.batteryPercent,
             .charging = pet_.trackerCharging.value_or(false),
             .fontPx = 13,
             .weight = 600,
             .suffix = kittenPositionUpdatedRelative(hu, pet_.lastSyncedAt ? pet_.lastSyncedAt : pet_.lastUpdateAt, wallNow()),
             .suffixRefreshIcon = true});
}

KittenPetZoneActivityLine::KittenPetZoneActivityLine() {
  set_name("KittenZoneActivityLine");
  set_xalign(0);
  set_ellipsize(Pango::ELLIPSIZE_END);
  set_single_line_mode(true);
}

// Both arguments are copied because the ticks render again later, when the caller's pet may have
// changed or gone.
void KittenPetZoneActivityLine::set(const TractivePet& pet, const KittenZoneActivityContent& content) {
  pet_ = pet;
  content_ = content;
  render();
}

void KittenPetZoneActivityLine::render() {
  const auto& c = content_;
  std::string markup = spanOf(c.zone, c.zoneColour, c.zoneEmphasis ? 700 : 500, c.fontPx) +
                       spanOf(" · " + c.activity, c.restColour, 400, c.fontPx);
  // plain_ is built beside the markup from the same parts, so the two must be changed together.
  plain_ = c.zone + " · " + c.activity;
  if (const auto since = kittenPositionFixSinceLabel(hungarian(), pet_, wallNow())) {
    markup += spanOf(" · " + *since, c.restColour, 400, c.fontPx);
    plain_ += " · " + *since;
  }
  // The ticks of an unchanged age (most of them) change nothing on screen: a new markup would
  // still lay home out again.
  if (markup != get_label().raw()) set_markup(markup);
  if (redrawn_) redrawn_(plain_);
}

Gtk::Widget* makeKittenTrackerStatusPill(KittenTrackerStatus status) {
  const auto look = kittenTrackerStatusLook(hungarian(), status);
  // The border is the text colour at 28 % opacity: 0.28 * 255 rounds to 71, so the alpha byte
  // becomes 0x47 over the foreground's RGB.
  const std::uint32_t border = (look.foreground & 0x00FFFFFF) | (static_cast<std::uint32_t>(std::lround(0.28 * 255)) << 24);
  auto* pill = Gtk::make_managed<HomeCardFrame>(HomeCardLook{.radius = 10, .fill = look.background, .border = border});
  pill->set_name("KittenTrackerStatusPill");
  auto* text = textPiece(spanOf(look.text, look.foreground, 700, 9));
  text->set_margin_start(6);
  text->set_margin_end(6);
  text->set_margin_top(2);
  text->set_margin_bottom(2);
  text->set_xalign(0.5);
  pill->pack_start(*text, Gtk::PACK_SHRINK);
  pill->set_halign(Gtk::ALIGN_CENTER);
  return pill;
}

KittenTrackerDeviceColumn::KittenTrackerDeviceColumn(const TractivePet& pet)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 3), asset_(kittenTrackerDeviceAsset(pet.trackerHwEdition, pet.trackerModelNumber)) {
  set_name("KittenTrackerDeviceColumn");
  set_valign(Gtk::ALIGN_CENTER);
  pack_start(*Gtk::make_managed<TrackerPicture>(asset_, kittenTrackerDeviceDisplaySize(pet.trackerModelNumber)), Gtk::PACK_SHRINK);
  // No status and the unknown status are treated alike: no pill is added and pillText() stays
  // empty.
  const auto status = kittenTrackerStatusForPet(pet);
  if (status && *status != KittenTrackerStatus::unknown) {
    pill_ = kittenTrackerStatusLook(hungarian(), *status).text;
    pack_start(*makeKittenTrackerStatusPill(*status), Gtk::PACK_SHRINK);
  }
}

}  // namespace vantrel
