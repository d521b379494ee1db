#include "application/web_apps/web_apps_home_section.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>

#include "application/core/home/home_prefs.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/web_apps/web_apps_home_layout.h"
#include "application/core/web_apps/web_apps_notifier.h"
#include "application/l10n/web_app_texts.h"
#include "application/web_apps/web_app_icon_view.h"
#include "application/widgets/home/home_styles.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/style_sheet.h"
#include "platform/async/main_context.h"

namespace vantrel {

namespace {

constexpr int kSideMargin = 32;
// The tiles are laid out for the width offered to the section, its own margins included.
constexpr int kOwnMargins = 2 * kSideMargin;
constexpr int kRowGap = 12;
constexpr int kNameGap = 6;
constexpr int kNameHeight = 16;

}  // namespace

const char* WebAppsHomeSection::styleSheet() {
  return R"css(
    .web-app-tile { padding: 0; border-radius: 14px; background: none; border: none; box-shadow: none; min-height: 0; min-width: 0; }
    .web-app-tile-name { font-size: 11pt; font-weight: 700; }
  )css";
}

WebAppsHomeSection::WebAppsHomeSection(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), scope_(container) {
  ensureHomeStyles();
  installStyleSheetOnce(styleSheet());
  set_name("WebAppsHomeSection");
  set_margin_start(kSideMargin);
  set_margin_end(kSideMargin);
  set_margin_top(12);
  set_margin_bottom(12);
  auto* title = Gtk::make_managed<Gtk::Label>(webAppText(WebAppText::webApps));
  title->set_xalign(0);
  title->set_margin_top(4);
  title->get_style_context()->add_class("home-section-title");
  pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(area_, Gtk::PACK_SHRINK);
  scope_.listen(webAppsProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(showWebAppsOnHomeProvider, [this](const auto*, const auto&) { update(); });
  update();
}

std::vector<std::string> WebAppsHomeSection::tileNames() const {
  std::vector<std::string> out;
  for (const auto* t : tiles_) out.push_back(t->get_tooltip_text());
  return out;
}

std::vector<std::pair<int, int>> WebAppsHomeSection::tilePositions() const {
  std::vector<std::pair<int, int>> out;
  for (auto* t : tiles_) {
    int x = 0, y = 0;
    gtk_container_child_get(GTK_CONTAINER(const_cast<Gtk::Fixed&>(area_).gobj()), GTK_WIDGET(t->gobj()),
                            "x", &x, "y", &y, nullptr);
    out.emplace_back(x, y);
  }
  return out;
}

void WebAppsHomeSection::update() {
  const auto& state = scope_.read(webAppsProvider);
  const bool show = scope_.read(showWebAppsOnHomeProvider) && !state.catalog.entries.empty();
  const bool same = show == shown_ && state.catalog.entries == catalog_.entries &&
                    state.catalog.iconsPerRow == catalog_.iconsPerRow;
  if (same) return;
  shown_ = show;
  catalog_ = state.catalog;
  discardChildren(area_);
  tiles_.clear();
  set_visible(show);
  set_no_show_all(!show);
  if (!show) return;
  for (const auto& entry : catalog_.entries) {
    auto* tile = Gtk::make_managed<Gtk::Button>();
    tile->set_relief(Gtk::RELIEF_NONE);
    tile->set_tooltip_text(entry.name);
    tile->get_style_context()->add_class("web-app-tile");
    tile->get_accessible()->set_name(entry.name);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, kNameGap);
    column->pack_start(*Gtk::make_managed<WebAppIcon>(entry, 34), Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(entry.name);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_lines(1);
    name->get_style_context()->add_class("web-app-tile-name");
    column->pack_start(*name, Gtk::PACK_SHRINK);
    tile->add(*column);
    tile->signal_clicked().connect([json = entry.toJson().dump()] {
      pushAppPage(appNavigator(), AppPage{"WebAppViewerScreen", json}).detach();
    });
    tiles_.push_back(tile);
    area_.put(*tile, 0, 0);
  }
  laidOutWidth_ = -1;
  relayout(get_allocated_width() > 1 ? get_allocated_width() + kOwnMargins : 400);
  show_all();
}

void WebAppsHomeSection::relayout(int offered) {
  if (offered == laidOutWidth_) return;
  laidOutWidth_ = offered;
  const auto l = webAppsHomeLayout(offered, catalog_.iconsPerRow, tiles_.size());
  tileSize_ = l.tileSize;
  const int s = static_cast<int>(std::lround(l.tileSize));
  int y = 0;
  for (const auto& row : l.rows) {
    for (std::size_t i = 0; i < row.count; ++i) {
      auto* tile = tiles_[row.first + i];
      const int x = static_cast<int>(std::lround(i * (l.tileSize + row.gap)));
      area_.move(*tile, x, y);
      tile->set_size_request(s, s + kNameGap + kNameHeight);
      auto* column = dynamic_cast<Gtk::Box*>(tile->get_child());
      if (auto* icon = column ? dynamic_cast<WebAppIcon*>(column->get_children().front()) : nullptr) icon->setSize(s);
      if (auto* name = column ? dynamic_cast<Gtk::Label*>(column->get_children().back()) : nullptr)
        name->set_size_request(s, -1), name->set_max_width_chars(1);
    }
    y += s + kNameGap + kNameHeight + kRowGap;
  }
}

Gtk::SizeRequestMode WebAppsHomeSection::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void WebAppsHomeSection::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // Measured at the width it is about to get, the tiles are laid out for it now: the allocation
  // that follows finds them in place, instead of laying them out (and the list below them) again
  // a frame later.
  if (!tiles_.empty()) const_cast<WebAppsHomeSection*>(this)->relayout(width + kOwnMargins);
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void WebAppsHomeSection::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const int offered = allocation.get_width() + kOwnMargins;
  if (offered == laidOutWidth_ || relayoutQueued_ || tiles_.empty()) return;
  relayoutQueued_ = true;
  platform::postToMain([this, life = lifetime_.token(), offered] {
    if (life.expired()) return;
    relayoutQueued_ = false;
    relayout(std::max(offered, get_allocated_width() + kOwnMargins));
  });
}

}  // namespace vantrel
