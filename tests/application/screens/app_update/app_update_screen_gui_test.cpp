// The ordinary update page under Xvfb against the devserver, opened from the settings' row by a
// real click: it is not the cutoff's notice, and each of the desktop's back gestures (Escape,
// Alt+Left, the mouse back button, the bar's back arrow) leads back to the settings.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>

#include "application/screens/app_update/app_update_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "support/gui_helpers.h"
#include "support/key_events.h"
#include "support/pointer_events.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

void collectTexts(Gtk::Widget& w, std::vector<std::string>& out) {
  if (!w.get_visible() || !w.get_child_visible()) return;
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) collectTexts(*child, out);
}

// Scrolls the page so `w` is inside its scrolled window's view.
void scrollIntoView(Gtk::Widget& w) {
  for (auto* p = w.get_parent(); p; p = p->get_parent()) {
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(p);
    if (!scroller || !scroller->get_child()) continue;
    int x = 0, y = 0;
    w.translate_coordinates(*scroller->get_child(), 0, 0, x, y);
    auto adj = scroller->get_vadjustment();
    adj->set_value(std::clamp<double>(y - 40, adj->get_lower(), adj->get_upper() - adj->get_page_size()));
    return;
  }
}

class AppUpdateScreenGuiTest : public testsupport::HomeGuiFixture {
 protected:
  template <class P>
  P* waitForTop() {
    P* page = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      return (page = dynamic_cast<P*>(app_->visiblePage())) != nullptr && page->get_mapped();
    }));
    return page;
  }
  // Clicks the settings' "App updates" row and waits for the page it opens.
  AppUpdateScreen* openFromSettings(SettingsScreen& settings) {
    auto* row = settings.row("AppUpdateScreen");
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    scrollIntoView(*row);
    if (!pumpUntilIdle() || !testsupport::pumpUntilPainted(*row)) return nullptr;
    testsupport::clickWidget(GTK_WIDGET(row->gobj()));
    return waitForTop<AppUpdateScreen>();
  }
};

TEST_F(AppUpdateScreenGuiTest, TheSettingsRowOpensTheOrdinaryPageAndEveryBackGestureLeavesIt) {
  signIn("demo2@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
  auto* settings = waitForTop<SettingsScreen>();
  ASSERT_NE(settings, nullptr);
  const std::size_t depth = appNavigator().routes().size();

  struct Back {
    const char* name;
    std::function<void(Gtk::Window&, AppUpdateScreen&)> go;
  };
  const std::vector<Back> backs = {
      {"Escape", [](Gtk::Window& w, AppUpdateScreen&) { testsupport::pressKey(w, GDK_KEY_Escape); }},
      {"Alt+Left", [](Gtk::Window& w, AppUpdateScreen&) { testsupport::pressKey(w, GDK_KEY_Left, GDK_MOD1_MASK); }},
      {"mouse back button",
       [](Gtk::Window&, AppUpdateScreen& page) {
         auto* body = testsupport::findWidget<Gtk::Label>(&page, [](Gtk::Label& l) { return l.get_mapped(); });
         ASSERT_NE(body, nullptr);
         testsupport::clickWidget(GTK_WIDGET(body->gobj()), 8);
       }},
      {"the bar's back arrow",
       [](Gtk::Window&, AppUpdateScreen& page) {
         auto* arrow = testsupport::findWidget<Gtk::Button>(
             &page, [](Gtk::Button& b) { return b.get_name() == "appBarBackButton" && b.get_mapped(); });
         ASSERT_NE(arrow, nullptr) << "no visible back control";
         testsupport::clickWidget(GTK_WIDGET(arrow->gobj()));
       }},
  };
  for (const auto& back : backs) {
    SCOPED_TRACE(back.name);
    auto* page = openFromSettings(*settings);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->forced());
    ASSERT_TRUE(testsupport::pumpUntilPainted(*page));
    std::vector<std::string> texts;
    collectTexts(*page, texts);
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const std::string& t) {
      return t.find("no longer supported") != std::string::npos;
    })) << "the ordinary page is not the cutoff's notice";
    back.go(*window_, *page);
    ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<SettingsScreen*>(app_->visiblePage()) == settings; }));
    EXPECT_EQ(appNavigator().routes().size(), depth);
  }
  // The closed pages' gesture bindings went with them: Escape on the settings reaches none.
  testsupport::pressKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(appNavigator().routes().size(), depth);
}

}  // namespace
