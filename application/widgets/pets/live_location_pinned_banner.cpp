#include "application/widgets/pets/live_location_pinned_banner.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "application/core/pets/live_location_banner.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .live-location-row { background-image: linear-gradient(to right, #FFFFFF, #F4F0FF); border: 1px solid rgba(229,57,53,0.45);
                         border-radius: 14px; padding: 6px 12px; box-shadow: 0 2px 6px rgba(124,111,240,0.18); }
    .live-location-title { font-weight: 700; color: #1A1430; }
    .live-location-dot { color: #E53935; font-size: 9px; }
    .live-location-time { color: #6B6390; font-size: 12px; }
  )css");
}

}  // namespace

LiveLocationPinnedBanner::LiveLocationPinnedBanner(bool hungarian, std::function<void(const std::string&)> onJumpToMessage)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), hungarian_(hungarian), onJump_(std::move(onJumpToMessage)) {
  ensureStyles();
  set_margin_start(10);
  set_margin_end(10);
  set_valign(Gtk::ALIGN_START);
}

void LiveLocationPinnedBanner::update(const std::vector<Message>& shares, const std::string& me,
                                      const std::function<std::string(const std::string&)>& nameOf) {
  const auto now = nowTimestamp();
  // Rebuilt only when what it says changed.
  std::string key;
  for (const auto& m : shares)
    key += m.id + '\n' + (nameOf ? nameOf(m.senderId) : "") + '\n' + liveLocationBannerSubtitle(*m.location, now, hungarian_) + '\n';
  if (key == shownKey_) return;
  shownKey_ = key;
  for (auto* child : get_children()) {
    remove(*child);
    delete child;
  }
  titles_.clear();
  for (const auto& m : shares) {
    const bool own = m.senderId == me;
    const std::string name = nameOf ? nameOf(m.senderId) : std::string();
    const std::string title = liveLocationBannerTitle(own, name.empty() ? std::nullopt : std::optional(name), hungarian_);
    titles_.push_back(title);
    auto* row = new Gtk::Button();
    row->set_relief(Gtk::RELIEF_NONE);
    row->get_style_context()->add_class("live-location-row");
    row->set_size_request(-1, kRowHeight);
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* dot = Gtk::make_managed<Gtk::Label>("\u25CF");
    dot->get_style_context()->add_class("live-location-dot");
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_ellipsize(Pango::ELLIPSIZE_END);
    t->set_xalign(0);
    t->get_style_context()->add_class("live-location-title");
    top->pack_start(*dot, Gtk::PACK_SHRINK);
    top->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* clock = Gtk::make_managed<Gtk::Image>();
    clock->set_from_icon_name("alarm-symbolic", Gtk::ICON_SIZE_MENU);
    auto* when = Gtk::make_managed<Gtk::Label>(liveLocationBannerSubtitle(*m.location, now, hungarian_));
    when->get_style_context()->add_class("live-location-time");
    bottom->pack_start(*clock, Gtk::PACK_SHRINK);
    bottom->pack_start(*when, Gtk::PACK_SHRINK);
    bottom->set_margin_start(15);
    col->pack_start(*top, Gtk::PACK_SHRINK);
    col->pack_start(*bottom, Gtk::PACK_SHRINK);
    col->set_valign(Gtk::ALIGN_CENTER);
    row->add(*col);
    row->signal_clicked().connect([this, id = m.id] {
      if (onJump_) onJump_(id);
    });
    pack_start(*row, Gtk::PACK_SHRINK);
    row->show_all();
  }
  set_visible(!shares.empty());
}

}  // namespace vantrel
