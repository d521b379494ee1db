/*
 * Shows one of three stack pages (loading, error or list) and moves between them with each fetch.
 * The constructor builds the pages once and starts the first fetch; load() sets the loading state
 * and spawns run(), which waits for the entries and then either sets the error text or passes them
 * to showList(). Only the tiles are rebuilt for a new answer, the rest of the page stays. The free
 * functions turn a purpose or a time into the label, icon, tint and age that a tile shows.
 */
#include "application/screens/assistant/orlaine_location_peeks_screen.h"

#include <gtkmm/image.h>

#include <cstdint>
#include <cstdio>
#include <gtkmm/stylecontext.h>

#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_loader.h"

namespace vantrel {

namespace {

// Opaque 0xAARRGGBB values. The position is also the number in the CSS class name, and showList()
// finds it again by comparing values, so the five must stay distinct or an icon would get two tint
// classes.
constexpr unsigned kTints[5] = {0xFFEDE9FF, 0xFFE6F7F2, 0xFFFDEAF2, 0xFFFFF3E0, 0xFFE8F2FE};

// Drops the alpha byte, since the sheet takes six digits: 0xFFEDE9FF becomes "#EDE9FF". That is
// seven characters and a terminator, well within the buffer.
std::string cssColour(unsigned argb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFF);
  return buf;
}

std::string styleSheet() {
  std::string css = R"css(
    .orlaine-peeks-intro, .orlaine-peeks-empty { color: alpha(#6B6390, 0.92); }
    .orlaine-peek-tile { background-color: white; border: 1px solid #EDEAF6; border-radius: 16px; padding: 10px 12px; }
    .orlaine-peek-icon { color: #5B4B9E; border-radius: 10px; padding: 8px; }
    .orlaine-peek-title { font-weight: 600; }
    .orlaine-peek-purpose { color: alpha(#6B6390, 0.92); font-size: 12px; }
    .orlaine-peek-age { color: alpha(#6B6390, 0.92); font-size: 11px; }
  )css";
  // Writes one background class for each tint, orlaine-peek-tint-0 to orlaine-peek-tint-4, from
  // the same table that showList() searches.
  for (int i = 0; i < 5; ++i)
    css += ".orlaine-peek-tint-" + std::to_string(i) + " { background-color: " + cssColour(kTints[i]) + "; }\n";
  return css;
}

// The sheet is built on the first call and kept in a static, so the pointer passed on stays valid
// after this returns.
void ensureStyles() {
  static const std::string sheet = styleSheet();
  installStyleSheetOnce(sheet.c_str());
}

// The label is managed, so the container it is packed into owns it. It ellipsizes so that a long
// place name is cut short instead of widening the tile.
Gtk::Label* label(const std::string& text, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  l->get_style_context()->add_class(cls);
  return l;
}

}  // namespace

// A purpose not matched here, an empty one included, falls through to the sync look. The icon
// names are string literals, so the raw pointer in the result never dangles.
OrlainePeekPurposeLook orlainePeekPurposeLook(const std::string& purpose, bool hu) {
  if (purpose == "weather") return {hu ? "Időjárás" : "Weather", "weather-clear-symbolic"};
  if (purpose == "avatar") return {hu ? "Öltözék" : "Outfit", "face-smile-big-symbolic"};
  if (purpose == "nearby") return {hu ? "Közeli helyek" : "Nearby", "mark-location-symbolic"};
  return {hu ? "Szinkron" : "Sync", "emblem-synchronizing-symbolic"};
}

unsigned orlainePeekPurposeTint(const std::string& purpose) {
  // The unsigned 32-bit product wraps on purpose, and reading bytes as unsigned char keeps
  // non-ASCII text independent of the platform's char sign. For example "a" hashes to 3826002220,
  // which leaves 0 modulo 5 and so takes the first tint.
  std::uint32_t h = 2166136261u;  // FNV-1a: the same on every run and build
  for (unsigned char c : purpose) h = (h ^ c) * 16777619u;
  return kTints[h % 5];
}

std::string orlainePeekAgeText(Timestamp now, Timestamp peekedAt, const std::string& locale) {
  return formatRelativeAge(now, peekedAt, locale, locale == "hu" ? "Épp most" : "Just now", "m", "d");
}

OrlaineLocationPeeksScreen::OrlaineLocationPeeksScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), hungarian_(AppLocalizations::of().isHungarian()) {
  ensureStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(hungarian_ ? "Orlaine helyellenőrzés naplója" : "Orlaine's Location Peek History");
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->get_style_context()->add_class("app-bar-title");
  bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  title->set_xalign(0);
  refresh_.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refresh_.get_style_context()->add_class("app-bar-icon");
  refresh_.signal_clicked().connect([this] { load(); });
  bar->pack_end(refresh_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);

  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader, "loading");
  errorText_.set_line_wrap(true);
  errorText_.set_justify(Gtk::JUSTIFY_CENTER);
  retry_.set_label(hungarian_ ? "Újra" : "Retry");
  retry_.get_style_context()->add_class("suggested-action");
  retry_.set_halign(Gtk::ALIGN_CENTER);
  retry_.signal_clicked().connect([this] { load(); });
  errorBox_.pack_start(errorText_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(retry_, Gtk::PACK_SHRINK);
  errorBox_.set_valign(Gtk::ALIGN_CENTER);
  errorBox_.set_margin_start(24);
  errorBox_.set_margin_end(24);
  body_.add(errorBox_, "error");
  intro_.set_text(hungarian_ ? "Mikor nézte meg Orlaine a hozzávetőleges helyedet (város szint)."
                             : "When Orlaine checked your coarse location (city-level only).");
  intro_.set_xalign(0);
  intro_.set_line_wrap(true);
  intro_.get_style_context()->add_class("orlaine-peeks-intro");
  empty_.set_text(hungarian_ ? "Orlaine még nem nézte meg a helyedet." : "Orlaine has not peeked at your location yet.");
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  empty_.set_margin_top(24);
  empty_.get_style_context()->add_class("orlaine-peeks-empty");
  // Keeps the constructor's show_all() from revealing the "nothing yet" text before an answer has
  // come; showList() alone decides when it is visible.
  empty_.set_no_show_all(true);
  column_.pack_start(intro_, Gtk::PACK_SHRINK);
  column_.pack_start(empty_, Gtk::PACK_SHRINK);
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  column_.set_margin_top(12);
  column_.set_margin_bottom(32);
  // With no horizontal scrolling the column has to fit the page's width, which is why its texts
  // wrap or ellipsize.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  body_.add(scroller_, "list");
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  // Has to come before load(): a GtkStack only switches to a child that is itself visible.
  show_all();
  load();
}

// Runs on opening, on refresh and on retry. Refresh is disabled and the error page with its retry
// button is swapped out, so the buttons cannot start a second fetch during the first. tasks_ is
// the last member and is therefore destroyed first, while the widgets that run() uses still exist.
void OrlaineLocationPeeksScreen::load() {
  loading_ = true;
  error_.reset();
  refresh_.set_sensitive(false);
  body_.set_visible_child("loading");
  tasks_.spawn(run());
}

// A failure is stored instead of being handled in the catch block, so that success and failure
// share the same reset of loading_ and the refresh button.
platform::Task<void> OrlaineLocationPeeksScreen::run() {
  auto& notifier = platform::state::notifierOf(appProviderContainer(), orlaineLocationPeekProvider);
  std::vector<OrlaineLocationPeekEntry> entries;
  std::optional<std::string> failure;
  try {
    auto fetch = notifier.fetchPeekHistory();
    entries = co_await std::move(fetch);
  } catch (const platform::OwnerGone&) {
    // Leaves the coroutine without reaching the code below, which touches members; it must not
    // turn into an error text.
    throw;
  } catch (const std::exception& e) {
    failure = apiErrorMessage(e);
  }
  // Still shown: the task scope ends this otherwise.
  loading_ = false;
  refresh_.set_sensitive(true);
  if (failure) {
    // The tiles and titles of the last successful answer are left alone here, so tileTitles()
    // still returns them while the error page is up.
    error_ = failure;
    errorText_.set_text(*failure);
    body_.set_visible_child("error");
    co_return;
  }
  // The list is filled before its page is shown, so the previous answer's tiles do not flash up.
  showList(entries);
  body_.set_visible_child("list");
}

void OrlaineLocationPeeksScreen::showList(const std::vector<OrlaineLocationPeekEntry>& entries) {
  // The box belongs to tiles_, not to the column, so it is taken out before the assignment below
  // destroys it along with its managed tiles. On the first answer there is nothing to remove.
  if (tiles_) column_.remove(*tiles_);
  tiles_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column_.pack_start(*tiles_, Gtk::PACK_SHRINK);
  titles_.clear();
  // An explicit set_visible() still works on a widget that show_all() skips.
  empty_.set_visible(entries.empty());
  // One clock reading serves the whole list, so entries of equal time show equal ages. The texts
  // do not advance until the next fetch.
  const auto now = nowTimestamp();
  const std::string locale = hungarian_ ? "hu" : "en";
  for (const auto& e : entries) {
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    tile->get_style_context()->add_class("orlaine-peek-tile");
    const auto look = orlainePeekPurposeLook(e.purpose, hungarian_);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(look.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class("orlaine-peek-icon");
    const unsigned tint = orlainePeekPurposeTint(e.purpose);
    // Turns the colour back into its index to find the matching class; kTints[2], for instance,
    // gives orlaine-peek-tint-2.
    for (int i = 0; i < 5; ++i)
      if (kTints[i] == tint) icon->get_style_context()->add_class("orlaine-peek-tint-" + std::to_string(i));
    icon->set_valign(Gtk::ALIGN_CENTER);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*label(e.placeLabel, "orlaine-peek-title"), Gtk::PACK_SHRINK);
    texts->pack_start(*label(look.label, "orlaine-peek-purpose"), Gtk::PACK_SHRINK);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* age = label(orlainePeekAgeText(now, e.peekedAt, locale), "orlaine-peek-age");
    age->set_valign(Gtk::ALIGN_CENTER);
    tile->pack_start(*icon, Gtk::PACK_SHRINK);
    tile->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    tile->pack_end(*age, Gtk::PACK_SHRINK);
    tiles_->pack_start(*tile, Gtk::PACK_SHRINK);
    // Pushed once per tile in the same loop, which keeps titles_ in the order shown.
    titles_.push_back(e.placeLabel);
  }
  // New widgets start hidden and the constructor's show_all() ran long before them, so they need
  // their own.
  tiles_->show_all();
}

std::vector<std::string> OrlaineLocationPeeksScreen::tileTitles() const { return titles_; }

}  // namespace vantrel
