/*
 * Shows the filter links and optional actions as flat buttons, whose looks refresh() derives from
 * the stored filter and functions. A tap on another filter updates the bar first and then reports
 * through onFilterChanged. setFilter() reports nothing, so an owner can call it from that handler
 * without a loop.
 */
#include "application/widgets/gallery/ut_gallery_filter_bar.h"

#include <gtkmm/label.h>

#include "application/core/gallery/ut_gallery_item.h"
#include "application/widgets/kit/app_theme.h"

namespace vantrel {

namespace {

// Indexed by the value of UtGalleryMediaFilter, as links_ is, so the order must match the enum.
constexpr const char* kFilterNames[] = {"All", "Images", "Videos"};

void linkLabel(Gtk::Button& b, const std::string& text, const std::string& colour, const char* weight) {
  auto* label = dynamic_cast<Gtk::Label*>(b.get_child());
  if (!label) {
    label = Gtk::make_managed<Gtk::Label>();
    b.add(*label);
    label->show();  // the links that come and go are not reached by a parent's show_all
  }
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  // Pango counts the size in 1024ths of a point, so 13312 is 13 pt. The text is escaped, since a
  // bare & or < would break the markup.
  label->set_markup("<span size=\"13312\" weight=\"" + std::string(weight) + "\" foreground=\"" + colour + "\">" +
                    escaped + "</span>");
  g_free(escaped);
}

void flat(Gtk::Button& b) {
  b.set_relief(Gtk::RELIEF_NONE);
  b.set_can_focus(false);
  b.get_style_context()->add_class("ut-gallery-link");
}

}  // namespace

// For images the inner test is false == isVideo, which keeps pictures; for videos it is true ==
// isVideo.
std::vector<UtGalleryItem> utGalleryVisibleItems(const std::vector<UtGalleryItem>& items, UtGalleryMediaFilter filter) {
  std::vector<UtGalleryItem> out;
  for (const auto& i : items)
    if (filter == UtGalleryMediaFilter::all || (filter == UtGalleryMediaFilter::videos) == i.isVideo) out.push_back(i);
  return out;
}

UtGalleryFilterBar::UtGalleryFilterBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  get_style_context()->add_class("ut-gallery-filter-bar");
  set_margin_start(8);
  set_margin_end(8);
  for (int i = 0; i < 3; ++i) {
    flat(links_[i]);
    links_[i].signal_clicked().connect([this, i] {
      const auto f = static_cast<UtGalleryMediaFilter>(i);
      if (f == filter_) return;
      filter_ = f;
      refresh();
      if (onFilterChanged) onFilterChanged(f);
    });
    if (i > 0) {
      auto* sep = Gtk::make_managed<Gtk::Label>(" | ");
      sep->get_style_context()->add_class("dim-label");
      pack_start(*sep, Gtk::PACK_SHRINK);
    }
    pack_start(links_[i], Gtk::PACK_SHRINK);
  }
  // pack_end fills from the row's end, so "Select more" is outermost and "Browse" comes before it.
  // no_show_all leaves their visibility to refresh().
  for (Gtk::Button* b : {&selectMore_, &browse_}) {
    flat(*b);
    b->set_no_show_all(true);
    pack_end(*b, Gtk::PACK_SHRINK);
  }
  browse_.signal_clicked().connect([this] {
    if (auto run = browseAction_) run();
  });
  // Runs a copy, because the action may call setSelectMore() and replace the stored function while
  // it still runs, as the picker panel does on entering selection mode.
  selectMore_.signal_clicked().connect([this] {
    if (auto run = selectMoreAction_) run();
  });
  refresh();
}

void UtGalleryFilterBar::setFilter(UtGalleryMediaFilter filter) {
  filter_ = filter;
  refresh();
}

void UtGalleryFilterBar::setSelectMore(std::function<void()> action) {
  selectMoreAction_ = std::move(action);
  refresh();
}

void UtGalleryFilterBar::setBrowse(std::function<void()> action) {
  browseAction_ = std::move(action);
  refresh();
}

void UtGalleryFilterBar::refresh() {
  const auto& c = AppTheme::applied().colours();
  for (int i = 0; i < 3; ++i) {
    const bool current = static_cast<int>(filter_) == i;
    linkLabel(links_[i], kFilterNames[i], current ? c.primary : c.muted, current ? "bold" : "500");
  }
  linkLabel(browse_, "Browse", c.primary, "500");
  linkLabel(selectMore_, "Select more", c.primary, "500");
  browse_.set_visible(static_cast<bool>(browseAction_));
  selectMore_.set_visible(static_cast<bool>(selectMoreAction_));
}

}  // namespace vantrel
