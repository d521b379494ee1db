/*
 * Draws the People page and draws its list again whenever the users provider notifies or the page
 * gets a new width. The constructor lays out the fixed parts, an app bar and a scroller inside the
 * refresh wrapper; what the scroller holds is thrown away and made anew by one rebuild, which
 * shows an error, a loader, an empty text or the grid, depending on the users value. The width of
 * the last build is kept and compared with each new allocation, so a rebuild at an unchanged width
 * does not lead to another.
 */
#include "application/screens/home/people_screen.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/people_rules.h"
#include "application/core/session/session_state.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/person_tile.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_loader.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

Gtk::Label* centredText(const std::string& text, bool muted) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  l->set_line_wrap(true);
  l->set_margin_start(32);
  l->set_margin_end(32);
  l->set_margin_top(32);
  l->set_margin_bottom(32);
  if (muted) l->get_style_context()->add_class("dim-label");
  return l;
}

}  // namespace

PeopleScreen::PeopleScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  set_name("PeopleScreen");
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(tr("People", "Emberek"));
  title->get_style_context()->add_class("app-bar-title");
  bar->pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(content_);
  // The notifier is looked up at each pull, and its task goes back to the indicator. The new users
  // reach the page through the listener below, not through this task.
  auto* refresh = Gtk::make_managed<VantrelRefreshIndicator>(
      [this]() -> platform::Task<void> {
        return platform::state::notifierOf(scope_.container(), usersProvider).refreshUsers();
      },
      scroller_);
  pack_start(*refresh, Gtk::PACK_EXPAND_WIDGET);
  scope_.listen(usersProvider, [this](const auto*, const auto&) { rebuild(); });
  rebuild();
  show_all();
}

void PeopleScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // The constructor's rebuild runs before GTK has given the page a size, so the first real
  // allocation differs from builtWidth_ and brings a build at the true width.
  if (allocation.get_width() == builtWidth_) return;
  // The cells follow the width; children change after this allocation, never inside it.
  Glib::signal_idle().connect_once([this, token = lifetime_.token()] {
    // The idle call may come after the page is gone; the token tells so before any member is
    // touched.
    if (!token.expired()) rebuild();
  });
}

void PeopleScreen::rebuild() {
  discardChildren(content_);
  // A GTK widget without an allocation reports a width of 1, so the first build assumes 420.
  // builtWidth_ keeps the reported width and not the assumed one; otherwise a page that really is
  // 420 wide would take the first build as final.
  const int width = get_allocated_width() > 1 ? get_allocated_width() : 420;
  builtWidth_ = get_allocated_width();
  const auto& users = scope_.read(usersProvider);
  const auto me = scope_.read(sessionProvider).me;
  // The error text needs both an error and no value: an error that comes along with users still
  // draws the grid.
  if (!users.valueOrNull() && users.hasError()) {
    content_.pack_start(*centredText(tr("Could not load people", "Nem sikerült betölteni az embereket"), false),
                        Gtk::PACK_SHRINK);
  } else if (!users.valueOrNull()) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_size_request(-1, 120);
    auto* ring = Gtk::make_managed<AppLoader>(36);
    ring->set_halign(Gtk::ALIGN_CENTER);
    ring->set_valign(Gtk::ALIGN_CENTER);
    box->set_center_widget(*ring);
    content_.pack_start(*box, Gtk::PACK_SHRINK);
  } else {
    const auto people = sortedActivePeople(*users.valueOrNull(), me ? me->id : "");
    if (people.empty()) {
      content_.pack_start(*centredText(tr("No contacts to show yet.", "Még nincs megjeleníthető kapcsolat."), true),
                          Gtk::PACK_SHRINK);
    } else {
      // At a width of 420 a cell is (420 - 40) / 3 = 126.67, cut to 126 for the tile. A row inset
      // by 60 gets (420 - 60 - 20) / 3 = 113 instead, and 60 + 3 * 113 = 399 stays within the
      // page.
      const double cell = (width - 40) / 3.0;
      auto* grid = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
      grid->set_name("StaggeredPeopleGrid");
      grid->set_margin_top(12);
      grid->set_margin_bottom(24);
      for (const auto& r : brickGridRows(people.size(), width)) {
        // A shifted row narrows its three cells to the room right of its inset, so no row is
        // wider than the page.
        const double rowCell = r.leftInset > 20 ? (width - r.leftInset - 20) / 3.0 : cell;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        row->set_name("StaggeredPeopleRow");
        row->set_size_request(-1, 118);
        row->set_margin_start(static_cast<int>(r.leftInset));
        for (std::size_t j = 0; j < 3; ++j) {
          if (j < r.people.size()) {
            PersonTile::Options o;
            o.width = static_cast<int>(rowCell);
            // Rows hold indexes into `people`, not the persons themselves, so both must come from
            // the same build.
            row->pack_start(*Gtk::make_managed<PersonTile>(scope_.container(), people[r.people[j]], o),
                            Gtk::PACK_SHRINK);
          } else {
            // A short last row is filled up with empty boxes, so it takes the room of three cells
            // like the others.
            auto* empty = Gtk::make_managed<Gtk::Box>();
            empty->set_size_request(static_cast<int>(rowCell), -1);
            row->pack_start(*empty, Gtk::PACK_SHRINK);
          }
        }
        grid->pack_start(*row, Gtk::PACK_SHRINK);
      }
      content_.pack_start(*grid, Gtk::PACK_SHRINK);
    }
  }
  // GTK 3 widgets start hidden, and the constructor's show_all does not reach children made by
  // later rebuilds.
  content_.show_all();
}

}  // namespace vantrel
