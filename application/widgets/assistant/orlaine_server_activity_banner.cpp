#include "application/widgets/assistant/orlaine_server_activity_banner.h"

#include <gtkmm/stylecontext.h>

#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .orlaine-activity { background-image: linear-gradient(to right, #F7F5FF, #EEF3FE); border: 1px solid rgba(124,111,240,0.22);
                        border-radius: 16px; padding: 10px 14px; margin: 6px 12px;
                        box-shadow: 0 2px 6px rgba(0,0,0,0.26); }
    .orlaine-activity-title { font-weight: 700; color: #1A1430; font-size: 13px; }
    .orlaine-activity-detail { color: #6B6390; font-size: 12px; }
  )css");
}

}  // namespace

std::string orlaineActivityTitle(const std::optional<std::string>& title, bool hu) {
  if (title && !title->empty()) return *title;
  return hu ? "A szerveren dolgozik…" : "Working on the server…";
}

OrlaineServerActivityBanner::OrlaineServerActivityBanner() {
  ensureStyles();
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
  set_transition_duration(200);
  set_valign(Gtk::ALIGN_START);
  card_.get_style_context()->add_class("orlaine-activity");
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("orlaine-activity-title");
  detail_.set_xalign(0);
  detail_.set_line_wrap(true);
  detail_.set_lines(2);
  detail_.set_ellipsize(Pango::ELLIPSIZE_END);
  detail_.get_style_context()->add_class("orlaine-activity-detail");
  detail_.set_no_show_all(true);
  texts_.pack_start(title_, Gtk::PACK_SHRINK);
  texts_.pack_start(detail_, Gtk::PACK_SHRINK);
  card_.pack_start(spinner_, Gtk::PACK_SHRINK);
  card_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  add(card_);
  card_.show_all();
  set_reveal_child(false);
}

void OrlaineServerActivityBanner::update(const std::string& title, const std::optional<std::string>& detail, bool shown) {
  title_.set_text(title);
  detail_.set_visible(detail && !detail->empty());
  if (detail) detail_.set_text(*detail);
  if (shown) spinner_.start();
  else spinner_.stop();
  set_reveal_child(shown);
  set_visible(shown || get_child_revealed());
}

}  // namespace vantrel
