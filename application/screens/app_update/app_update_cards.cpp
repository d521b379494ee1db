#include "application/screens/app_update/app_update_cards.h"

#include <gtkmm/image.h>

#include "application/core/app_update/app_update_format.h"
#include "application/l10n/app_update_texts.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/widgets/kit/settings_style.h"
#include "application/widgets/account/account_style.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

void ensureAppUpdateStyles() {
  installSettingsStyles();
  ensureAccountStyle();
  installStyleSheetOnce(R"css(
    .app-update-caption { font-size: 12px; font-weight: 600; color: #6B6390; }
    .app-update-value { font-size: 18px; font-weight: 700; }
    .app-update-detail { font-size: 12px; color: #6B6390; }
    .app-update-error { color: #E35D6A; }
    .app-update-ok { color: #2E9E6A; }
    .app-update-mono { font-family: monospace; font-feature-settings: "tnum"; font-size: 12px; }
    .app-update-group { font-size: 12px; font-weight: 700; color: #5C5478; }
    .app-update-bullet { color: #7C6FF0; font-weight: 700; }
    .app-update-title { font-size: 13px; font-weight: 600; }
    button.app-update-header { background: transparent; border: none; box-shadow: none; padding: 0; }
    progressbar.app-update-bar trough, progressbar.app-update-bar progress { min-height: 6px; border-radius: 3px; }
  )css");
}

namespace {

Gtk::Button* styledButton(const std::string& label, const char* name, const char* cls) {
  ensureAppUpdateStyles();
  auto* b = Gtk::make_managed<Gtk::Button>(label);
  b->set_name(name);
  b->get_style_context()->add_class(cls);
  b->set_valign(Gtk::ALIGN_CENTER);
  return b;
}

Gtk::Label* label(const std::string& text, const char* cls, bool wrap = true) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_line_wrap(wrap);
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

std::string heading(ChangelogCategory c) {
  switch (c) {
    case ChangelogCategory::feature: return appUpdateText(AppUpdateText::groupFeature);
    case ChangelogCategory::improvement: return appUpdateText(AppUpdateText::groupImprovement);
    case ChangelogCategory::bugfix: return appUpdateText(AppUpdateText::groupBugfix);
    case ChangelogCategory::other: break;
  }
  return appUpdateText(AppUpdateText::whatsNew);
}

}  // namespace

Gtk::Button* appUpdateFilledButton(const std::string& l, const char* name) {
  auto* b = styledButton(l, name, "account-tonal");
  b->get_style_context()->add_class("suggested-action");
  return b;
}
Gtk::Button* appUpdateTextButton(const std::string& l, const char* name) { return styledButton(l, name, "account-text"); }
Gtk::Button* appUpdateOutlinedButton(const std::string& l, const char* name) {
  return styledButton(l, name, "account-outlined");
}

DownloadByteSizePair::DownloadByteSizePair(std::int64_t received, std::int64_t total, const char* styleClass)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  ensureAppUpdateStyles();
  for (auto* l : {&received_, &slash_, &total_}) {
    l->get_style_context()->add_class("app-update-mono");
    if (styleClass) l->get_style_context()->add_class(styleClass);
  }
  received_.set_size_request(76, -1);
  received_.set_xalign(1);
  total_.set_size_request(76, -1);
  total_.set_xalign(0);
  pack_start(received_, Gtk::PACK_SHRINK);
  pack_start(slash_, Gtk::PACK_SHRINK);
  pack_start(total_, Gtk::PACK_SHRINK);
  set(received, total);
}

void DownloadByteSizePair::set(std::int64_t received, std::int64_t total) {
  received_.set_text(formatByteSizeProgress(received));
  total_.set_text(formatByteSizeProgress(total));
}

std::string DownloadByteSizePair::text() const { return received_.get_text() + slash_.get_text() + total_.get_text(); }

AppUpdateInfoCard::AppUpdateInfoCard(const std::string& icon, const std::string& caption, const std::string& value,
                                     const std::optional<std::string>& detail, const std::string& pastelKey)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureAppUpdateStyles();
  if (!icon.empty()) {
    auto* tile = Gtk::make_managed<SettingsPastelIcon>(icon, pastelKey.empty() ? "AppUpdate_" + caption : pastelKey);
    tile->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(*tile, Gtk::PACK_SHRINK);
  }
  caption_.set_text(caption);
  caption_.set_xalign(0);
  caption_.get_style_context()->add_class("app-update-caption");
  value_.set_text(value);
  value_.set_xalign(0);
  value_.set_line_wrap(true);
  value_.get_style_context()->add_class("app-update-value");
  value_.set_no_show_all(value.empty());
  detail_.set_xalign(0);
  detail_.set_line_wrap(true);
  detail_.set_selectable(false);
  detail_.get_style_context()->add_class("app-update-detail");
  detail_.set_text(detail.value_or(""));
  detail_.set_no_show_all(!detail || detail->empty());
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(caption_, Gtk::PACK_SHRINK);
  texts_.pack_start(value_, Gtk::PACK_SHRINK);
  texts_.pack_start(detail_, Gtk::PACK_SHRINK);
  row_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  buttons_.set_valign(Gtk::ALIGN_CENTER);
  buttons_.set_no_show_all(true);
  row_.pack_start(buttons_, Gtk::PACK_SHRINK);
  column_.pack_start(row_, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<SettingsSurface>(column_, SettingsInsets::all(16), SettingsInsets{0, 16, 12, 16}, 22),
             Gtk::PACK_SHRINK);
  show_all();
}

void AppUpdateInfoCard::addButton(Gtk::Widget& button) {
  buttons_.pack_start(button, Gtk::PACK_SHRINK);
  buttons_.set_no_show_all(false);
  buttons_.show_all();
}

void AppUpdateInfoCard::setDetailWidget(Gtk::Widget& w) {
  texts_.pack_start(w, Gtk::PACK_SHRINK);
  w.show_all();
}

void AppUpdateInfoCard::setBottom(Gtk::Widget& bottom) {
  column_.pack_start(bottom, Gtk::PACK_SHRINK);
  bottom.show_all();
}

void AppUpdateInfoCard::setTrailing(Gtk::Widget& trailing) {
  trailing.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_end(trailing, Gtk::PACK_SHRINK);
  trailing.show_all();
}

void AppUpdateInfoCard::markError() {
  value_.get_style_context()->add_class("app-update-error");
  detail_.get_style_context()->add_class("app-update-error");
}

ChangelogCard::ChangelogCard(const std::string& title, const std::vector<std::string>& lines, bool collapsible,
                             bool expanded)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), collapsible_(collapsible) {
  ensureAppUpdateStyles();
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  head->pack_start(*label(title, "app-update-title", false), Gtk::PACK_EXPAND_WIDGET);
  if (collapsible) {
    chevron_ = Gtk::make_managed<Gtk::Image>();
    chevron_->set_pixel_size(16);
    head->pack_end(*chevron_, Gtk::PACK_SHRINK);
    header_.set_name("ChangelogHeader");
    header_.get_style_context()->add_class("app-update-header");
    header_.add(*head);
    header_.signal_clicked().connect([this] { toggle(); });
    column->pack_start(header_, Gtk::PACK_SHRINK);
  } else {
    column->pack_start(*head, Gtk::PACK_SHRINK);
  }
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  bool first = true;
  for (const auto& group : parseChangelogGroups(lines)) {
    auto* h = label(heading(group.category), "app-update-group", false);
    if (!first) h->set_margin_top(10);
    first = false;
    body->pack_start(*h, Gtk::PACK_SHRINK);
    for (const auto& line : group.lines) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      auto* bullet = label("\u2022", "app-update-bullet", false);
      bullet->set_valign(Gtk::ALIGN_START);
      row->pack_start(*bullet, Gtk::PACK_SHRINK);
      row->pack_start(*label(line, nullptr), Gtk::PACK_EXPAND_WIDGET);
      body->pack_start(*row, Gtk::PACK_SHRINK);
    }
  }
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  revealer_.set_transition_duration(220);
  revealer_.add(*body);
  revealer_.set_reveal_child(!collapsible || expanded);
  column->pack_start(revealer_, Gtk::PACK_SHRINK);
  if (chevron_) chevron_->set_from_icon_name(this->expanded() ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  pack_start(*Gtk::make_managed<SettingsSurface>(*column, SettingsInsets::all(16), SettingsInsets{0, 16, 12, 16}, 22),
             Gtk::PACK_SHRINK);
  show_all();
}

void ChangelogCard::toggle() {
  if (!collapsible_) return;
  revealer_.set_reveal_child(!revealer_.get_reveal_child());
  if (chevron_) chevron_->set_from_icon_name(expanded() ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
}

}  // namespace vantrel
