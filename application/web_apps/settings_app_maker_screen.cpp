/*
 * Builds the web apps settings page once in the constructor, then keeps it in step with two
 * providers watched through scope_. User actions go to the providers' notifiers, and the resulting
 * state comes back through the listeners into showState, which updates the sync button and the
 * picker and hands the list to showCatalog. The list is rebuilt only when the entries differ from
 * the copy in shown_. Syncing and saving run as tasks spawned on tasks_, while the editor is a
 * separate page pushed by openWebAppEditor.
 */
#include "application/web_apps/settings_app_maker_screen.h"

#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/home/home_prefs.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/web_apps/web_apps_notifier.h"
#include "application/l10n/web_app_texts.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/web_apps/web_app_icon_view.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

using T = WebAppText;
std::string tx(T t) { return webAppText(t); }

Gtk::Image* glyph(const char* name, int px) {
  auto* i = Gtk::make_managed<Gtk::Image>();
  i->set_from_icon_name(webAppGlyphIconName(name), Gtk::ICON_SIZE_BUTTON);
  // The pixel size takes precedence over the button icon size that set_from_icon_name asks for.
  i->set_pixel_size(px);
  return i;
}

}  // namespace

// The push is detached, so click handlers can call this without awaiting the navigation.
void openWebAppEditor(const std::optional<WebAppEntry>& entry) {
  pushAppPage(appNavigator(), AppPage{"AppMakerEditorScreen", entry ? entry->toJson().dump() : std::string()}).detach();
}

SettingsAppMakerScreen::SettingsAppMakerScreen()
    : SettingsPageFrame(std::string(kPageType), tx(T::appMaker)), scope_(appProviderContainer()) {
  auto& c = appProviderContainer();
  // The sync action: its glyph, or a spinner while a pass runs.
  auto* syncBox = Gtk::make_managed<Gtk::Box>();
  // The glyph has to be packed first: showState finds it as the front child of this box.
  syncBox->pack_start(*glyph("sync", 20), Gtk::PACK_SHRINK);
  spinner_.set_size_request(18, 18);
  spinner_.start();
  // Keeps show_all from revealing the spinner, so that its visibility is set by showState alone.
  spinner_.set_no_show_all(true);
  syncBox->pack_start(spinner_, Gtk::PACK_SHRINK);
  sync_.add(*syncBox);
  sync_.set_relief(Gtk::RELIEF_NONE);
  sync_.set_tooltip_text(tx(T::syncWebApps));
  sync_.signal_clicked().connect([this, &c] {
    // A click during a running pass is dropped, so this button does not start a second sync on top
    // of it.
    if (scope_.read(webAppsProvider).syncing) return;
    tasks_.spawn(platform::state::notifierOf(c, webAppsProvider).syncNow());
  });
  addBarAction(sync_);

  // Home screen.
  homeSwitch_ = Gtk::make_managed<SettingsSwitchTile>(
      *settingsPastelIcon("go-home-symbolic", "WebAppsShowOnHome"), *settingsTileTitle(tx(T::showOnHome)),
      tx(T::showOnHomeSubtitle), scope_.read(showWebAppsOnHomeProvider),
      [&c](bool on) { platform::state::notifierOf(c, showWebAppsOnHomeProvider).setEnabled(on); });
  perRow_ = Gtk::make_managed<SettingsChoicePicker<int>>(
      std::vector<SettingsChoice<int>>{{3, "3", webAppGlyphIconName("view_column")},
                                       {4, "4", webAppGlyphIconName("grid_view")},
                                       {5, "5", webAppGlyphIconName("apps")}},
      scope_.read(webAppsProvider).catalog.iconsPerRow, [this](const int& n) { choosePerRow(n); });
  perRow_->setAccent(0xFF7C6FF0u);
  perRow_->set_margin_start(14);
  perRow_->set_margin_end(14);
  perRow_->set_margin_bottom(14);
  addSection(tx(T::homeScreen), {homeSwitch_, perRow_});

  // Web apps.
  list_ = Gtk::make_managed<SettingsCard>();
  addBlock(*Gtk::make_managed<SettingsSection>(tx(T::webApps), *list_));
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_size_request(-1, 100);  // clear of the floating button
  addBlock(*spacer);

  auto* createBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  createBox->pack_start(*glyph("add", 20), Gtk::PACK_SHRINK);
  createBox->pack_start(*Gtk::make_managed<Gtk::Label>(tx(T::createApp)), Gtk::PACK_SHRINK);
  create_.add(*createBox);
  create_.get_style_context()->add_class("suggested-action");
  create_.set_halign(Gtk::ALIGN_END);
  create_.set_valign(Gtk::ALIGN_END);
  create_.set_margin_end(16);
  create_.set_margin_bottom(16);
  create_.signal_clicked().connect([] { openWebAppEditor(std::nullopt); });
  addFloating(create_);

  // Both listeners write provider state into the widgets, so a change made elsewhere also reaches
  // the open page.
  scope_.listen(showWebAppsOnHomeProvider, [this](const bool*, const bool& on) { homeSwitch_->setValue(on); });
  scope_.listen(webAppsProvider, [this](const WebAppsState*, const WebAppsState& s) { showState(s); });
  show_all();
  // Has to follow show_all, which makes the glyph visible even while a sync is running; this call
  // hides it again in that case.
  showState(scope_.read(webAppsProvider));
}

void SettingsAppMakerScreen::showState(const WebAppsState& s) {
  spinner_.set_visible(s.syncing);
  // Glyph and spinner swap places: exactly one of them is visible at a time.
  if (auto* g = dynamic_cast<Gtk::Box*>(sync_.get_child())) g->get_children().front()->set_visible(!s.syncing);
  perRow_->setValue(s.catalog.iconsPerRow);
  showCatalog();
}

// Rebuilds the list from the current catalog, either as the empty state with its button or as one
// row per entry.
void SettingsAppMakerScreen::showCatalog() {
  const auto& entries = scope_.read(webAppsProvider).catalog.entries;
  // State changes that leave the entries alone, such as syncing turning on, stop here and keep the
  // existing rows. shownOnce_ covers the first call: with no apps, the empty catalog equals the
  // still empty shown_, and without the flag the empty state would never be built.
  if (shownOnce_ && entries == shown_) return;
  shownOnce_ = true;
  shown_ = entries;
  discardChildren(*list_);
  // These pointers do not own their widgets. They refer to children of the list just discarded, so
  // they are reset before anything new is built.
  rows_.clear();
  firstApp_ = nullptr;
  if (entries.empty()) {
    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    empty->set_margin_top(20);
    empty->set_margin_bottom(20);
    auto* icon = settingsPastelIcon(webAppGlyphIconName("web_asset"), "WebAppsEmpty");
    icon->set_halign(Gtk::ALIGN_CENTER);
    empty->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>();
    // set_markup parses its input, so the text is escaped first; a plain ampersand in a
    // translation would otherwise make the markup invalid.
    text->set_markup("<b>" + Glib::Markup::escape_text(tx(T::noWebAppsYet)) + "</b>");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    empty->pack_start(*text, Gtk::PACK_SHRINK);
    firstApp_ = Gtk::make_managed<Gtk::Button>();
    auto* b = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    b->pack_start(*glyph("add", 18), Gtk::PACK_SHRINK);
    b->pack_start(*Gtk::make_managed<Gtk::Label>(tx(T::makeFirstApp)), Gtk::PACK_SHRINK);
    firstApp_->add(*b);
    firstApp_->get_style_context()->add_class("suggested-action");
    firstApp_->set_halign(Gtk::ALIGN_CENTER);
    firstApp_->signal_clicked().connect([] { openWebAppEditor(std::nullopt); });
    empty->pack_start(*firstApp_, Gtk::PACK_SHRINK);
    list_->addRow(*empty);
  } else {
    bool first = true;
    for (const auto& e : entries) {
      // Dividers go between rows only: three apps get two, and a single app gets none.
      if (!first) list_->addDivider();
      first = false;
      auto* title = settingsTileTitle(e.name);
      title->set_ellipsize(Pango::ELLIPSIZE_END);
      title->set_lines(1);
      // The click handler holds its own copy of the entry, because it runs long after the loop's
      // reference is gone. A changed entry makes the lists differ, which replaces the row and its
      // copy.
      auto* row = Gtk::make_managed<SettingsListTile>(*Gtk::make_managed<WebAppIcon>(e, 46), *title, e.url,
                                                      glyph("chevron_right", 18), [e] { openWebAppEditor(e); });
      if (auto* sub = row->subtitleLabel()) {
        sub->set_lines(1);
        sub->set_ellipsize(Pango::ELLIPSIZE_END);
      }
      list_->addRow(*row);
      rows_.push_back(row);
    }
  }
  // Widgets start hidden in GTK 3, and rows added after the constructor's show_all are not covered
  // by it.
  list_->show_all();
}

// Saves the number in a spawned task, so the picker's callback returns without waiting. A failure
// ends in an error toast rather than leaving the task.
void SettingsAppMakerScreen::choosePerRow(int n) {
  auto& c = appProviderContainer();
  tasks_.spawn([this, &c, n]() -> platform::Task<void> {
    // Picking the number already in force saves nothing and shows no toast.
    if (n == scope_.read(webAppsProvider).catalog.iconsPerRow) co_return;
    try {
      auto changing = platform::state::notifierOf(c, webAppsProvider).setIconsPerRow(n);
      co_await std::move(changing);
      // Read after the await, so the flag reflects the state once the change has finished; the
      // toast appears only if a sync is still pending.
      if (scope_.read(webAppsProvider).pendingSync) AppToast::info(this, tx(T::savedOnDevice));
    } catch (const std::exception& e) {
      AppToast::error(this, apiErrorMessage(e));
    }
  });
}

}  // namespace vantrel
