#pragma once
// The admin pages' GUI fixture: the app mounted in the phone layout, signed in as the founder (an
// admin), and the way to a page through the settings home, "Administrator" and a menu row.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/settings_admin_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "support/pointer_events.h"
#include "tests/application/screens/home/home_gui_fixture.h"

namespace testsupport {

class AdminGuiFixture : public HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    layout(vantrel::AppLayoutPreference::mobile);
    window_->set_default_size(420, 860);
    signIn("demo1@example.com");  // the founder, an admin
  }
  void TearDown() override {
    vantrel::AppSnackBar::hide();  // the cutoff's "Client cutoff updated"
    platform::state::notifierOf(container_, vantrel::appThemeModeProvider).setMode(vantrel::AppThemeMode::light);
    platform::state::notifierOf(container_, vantrel::appLanguageProvider).hydrate(vantrel::AppLanguage::en);
    HomeGuiFixture::TearDown();
  }
  template <class P>
  P* waitFor() {
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<P*>(app_->visiblePage()) && app_->visiblePage()->get_mapped(); }));
    return dynamic_cast<P*>(app_->visiblePage());
  }
  void click(Gtk::Widget& w) {
    ASSERT_TRUE(pumpUntilDone([&] { return testsupport::takesPointer(w.gobj()); }));
    clickWidget(w.gobj());
  }
  // Settings home, "Administrator", then the menu's row with this title.
  template <class P>
  P* openFromAdminMenu(const std::string& rowTitle) {
    vantrel::pushAppPage(vantrel::appNavigator(), vantrel::AppPage{"SettingsScreen", {}}).detach();
    auto* home = waitFor<vantrel::SettingsScreen>();
    if (!home) return nullptr;
    // The home may build its rows again once its data arrives: the row is looked up afresh.
    Gtk::Widget* row = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      row = home->adminRow();
      return row && row->get_mapped() && row->get_allocated_width() > 1;
    }));
    if (!row) return nullptr;
    clickWidget(row->gobj());
    auto* menu = waitFor<vantrel::SettingsAdminScreen>();
    if (!menu || !menu->row(rowTitle)) return nullptr;
    // The menu's own rows are the menu's test's; here the page may still be sliding in.
    menu->row(rowTitle)->clicked();
    auto* page = waitFor<P>();
    if (!page) ADD_FAILURE() << "shown: " << (app_->visiblePage() ? app_->visiblePage()->get_name() : "none");
    return page;
  }
  // Clicks what `find` gives once it is on screen, looked up afresh at every turn (a list built
  // anew replaces its buttons).
  void clickFresh(const std::function<Gtk::Widget*()>& find) {
    Gtk::Widget* w = nullptr;
    ASSERT_TRUE(pumpUntilDone([&] {
      w = find();
      return w && w->get_mapped() && w->get_allocated_width() > 1;
    }));
    clickWidget(w->gobj());
  }
  void picture(const std::string& name) { screenshot(*window_, name, "admin"); }
};

}  // namespace testsupport
