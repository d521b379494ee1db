// Every page a signed-in user opens without arguments, in the dark theme: no light slab (a panel
// or button left light, which then carries the theme's light text) and no label whose text
// vanishes into its own background, and each page against a committed dark picture.
#include <gtkmm/settings.h>

#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <vector>

#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/vault/personal_vault_pin_pad.h"
#include "platform/http/client.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using namespace home_screen_gui;

namespace {

constexpr const char* kDarkPagesReference = "tests/application/screens/home/reference/dark_pages";

struct DarkWalkPage {
  std::string type;
  std::string arg = "";
  // Share of pixels the reference comparison lets differ (matchesReference's default unless given).
  double maxShare = 0.002;
  // Drawn again and again (a live meter, a pulse): checked for light slabs, never compared.
  bool live = false;
  // Widgets (by name or style class) blanked before the comparison: what differs from run to run.
  std::vector<std::string> masks = {};
  // The picture's name, for a page opened on an id of this run (the type's otherwise).
  std::string name = "";
  // Widgets left out of the light-slab check, as content is.
  std::function<bool(Gtk::Widget&)> exempt = {};
};

struct DarkWalkRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

double darkWalkLuma(const unsigned char* p) {  // RGB24 is B, G, R, x in memory
  return (0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0]) / 255.0;
}

double darkWalkLinear(double c) {
  c /= 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double darkWalkRelativeLuminance(const unsigned char* p) {
  return 0.2126 * darkWalkLinear(p[2]) + 0.7152 * darkWalkLinear(p[1]) + 0.0722 * darkWalkLinear(p[0]);
}

double darkWalkContrast(const unsigned char* a, const unsigned char* b) {
  double la = darkWalkRelativeLuminance(a), lb = darkWalkRelativeLuminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// The part of `w` that is drawn on `page`, in the page's coordinates: its allocation cut by every
// ancestor's (a viewport shows only its window of a long list).
std::optional<DarkWalkRect> darkWalkVisibleRect(Gtk::Widget& w, Gtk::Widget& page) {
  int x0 = 0, y0 = 0;
  if (!w.translate_coordinates(page, 0, 0, x0, y0)) return std::nullopt;
  int x1 = x0 + w.get_allocated_width(), y1 = y0 + w.get_allocated_height();
  for (Gtk::Widget* a = w.get_parent(); a && a != &page; a = a->get_parent()) {
    int ax = 0, ay = 0;
    if (!a->translate_coordinates(page, 0, 0, ax, ay)) return std::nullopt;
    x0 = std::max(x0, ax), y0 = std::max(y0, ay);
    x1 = std::min(x1, ax + a->get_allocated_width()), y1 = std::min(y1, ay + a->get_allocated_height());
  }
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, page.get_allocated_width()), y1 = std::min(y1, page.get_allocated_height());
  if (x1 - x0 < 1 || y1 - y0 < 1) return std::nullopt;
  return DarkWalkRect{x0, y0, x1 - x0, y1 - y0};
}

bool darkWalkShown(Gtk::Widget& w) { return w.get_mapped() && w.get_child_visible() && w.get_opacity() > 0.05; }

// What the page shows as content rather than as its own surface: pictures and photos (an image
// of a pixbuf or a surface, not a themed icon), avatars, the map and the board's paper, whose
// light parts belong to what they show. Matched on the widget's name and its class's.
bool darkWalkIsContent(Gtk::Widget& w, const std::function<bool(Gtk::Widget&)>& exempt) {
  if (w.get_allocated_width() <= 32 || w.get_allocated_height() <= 32) return false;
  if (exempt && exempt(w)) return true;
  if (auto* image = dynamic_cast<Gtk::Image*>(&w)) {
    const auto type = image->get_storage_type();
    return type == Gtk::IMAGE_PIXBUF || type == Gtk::IMAGE_SURFACE || type == Gtk::IMAGE_ANIMATION;
  }
  const std::string names = std::string(w.get_name()) + " " + G_OBJECT_TYPE_NAME(w.gobj());
  if (names.find("Screen") != std::string::npos) return false;  // a page, whatever it shows
  static const char* kContentNames[] = {"MapView", "BoardCanvas", "Picture", "Photo", "Thumb", "Qr", "Avatar"};
  return std::any_of(std::begin(kContentNames), std::end(kContentNames),
                     [&](const char* n) { return names.find(n) != std::string::npos; });
}

void darkWalkCollect(Gtk::Widget& w, Gtk::Widget& page, const std::function<bool(Gtk::Widget&)>& exempt,
                     std::vector<DarkWalkRect>& content, std::vector<Gtk::Label*>& labels) {
  if (!darkWalkShown(w)) return;
  if (darkWalkIsContent(w, exempt)) {
    if (auto r = darkWalkVisibleRect(w, page)) content.push_back(*r);
    return;
  }
  if (auto* label = dynamic_cast<Gtk::Label*>(&w); label && !label->get_text().empty()) labels.push_back(label);
  if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
    // forall, not foreach: a notebook's tabs and a few other parts are internal children.
    struct Walk {
      Gtk::Widget* page;
      const std::function<bool(Gtk::Widget&)>* exempt;
      std::vector<DarkWalkRect>* content;
      std::vector<Gtk::Label*>* labels;
    } walk{&page, &exempt, &content, &labels};
    gtk_container_forall(
        c->gobj(),
        [](GtkWidget* child, gpointer data) {
          auto* wk = static_cast<Walk*>(data);
          darkWalkCollect(*Glib::wrap(child), *wk->page, *wk->exempt, *wk->content, *wk->labels);
        },
        &walk);
  }
}

// Whether a text tells the date or the time of day ("Dec 29 02:24", "Tuesday", "Good night,",
// "5 min ago"), which the pictures cannot hold: the demo data is dated from the server's start.
// So do the server's own live figures on its stats page (its uptime "0m 27s", its heap "11 MB").
bool darkWalkTellsTime(const std::string& text) {
  static const std::regex kTime(
      R"((\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\b)|(\b(Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day\b)|)"
      R"((\b\d{1,2}:\d{2}\b)|(\b(ago|now|today|yesterday|Now|Today|Yesterday)\b)|(^Good (morning|afternoon|evening|night))|)"
      R"((^\d+[dhm] \d+[hms]$)|(^\d+(\.\d+)? MB$))");
  return std::regex_search(text, kTime);
}

// Fills the shown widgets named or classed as one of `masks`, and the labels that tell the date
// or the time, with one flat colour.
void darkWalkMask(Gtk::Widget& w, Gtk::Widget& root, const std::vector<std::string>& masks,
                  const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!darkWalkShown(w)) return;
  auto* label = dynamic_cast<Gtk::Label*>(&w);
  const bool masked = (label && darkWalkTellsTime(label->get_text())) ||
                      std::any_of(masks.begin(), masks.end(), [&](const std::string& m) {
                        return w.get_name() == m || w.get_style_context()->has_class(m);
                      });
  if (masked) {
    if (auto r = darkWalkVisibleRect(w, root)) {
      cr->set_source_rgb(1, 0, 1);
      cr->rectangle(r->x, r->y, r->w, r->h);
      cr->fill();
    }
    return;
  }
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (Gtk::Widget* child : c->get_children()) darkWalkMask(*child, root, masks, cr);
}

// The light-slab and unreadable-label findings on a drawing of `page`, one line each.
std::string darkWalkFindings(Gtk::Widget& page, const Cairo::RefPtr<Cairo::ImageSurface>& s, const DarkWalkPage& p) {
  const std::string& type = p.type;
  const bool checkLabels = !p.live;
  std::vector<DarkWalkRect> content;
  std::vector<Gtk::Label*> labels;
  darkWalkCollect(page, page, p.exempt, content, labels);
  const int w = s->get_width(), h = s->get_height(), stride = s->get_stride();
  const unsigned char* data = s->get_data();
  auto px = [&](int x, int y) { return data + y * stride + x * 4; };
  auto isContent = [&](int x, int y) {
    return std::any_of(content.begin(), content.end(), [&](const DarkWalkRect& r) { return r.contains(x, y); });
  };
  // A light slab: light pixels (luma above 0.8) that fill a whole 7 x 7 square around them, in
  // one connected patch wider or taller than 64 px. Text, icons and thin rules never fill such a
  // square, whatever their colour; a pastel icon, a switch's track or a badge is a patch under
  // 64 px; a light panel, button, pill or card is larger. Content pictures are left out.
  std::vector<int> integral(static_cast<std::size_t>(w + 1) * (h + 1), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      integral[(y + 1) * (w + 1) + x + 1] = (darkWalkLuma(px(x, y)) > 0.8) + integral[y * (w + 1) + x + 1] +
                                            integral[(y + 1) * (w + 1) + x] - integral[y * (w + 1) + x];
  std::vector<char> solid(static_cast<std::size_t>(w) * h, 0);
  long counted = 0;
  for (int y = 3; y + 3 < h; ++y)
    for (int x = 3; x + 3 < w; ++x) {
      if (isContent(x, y)) continue;
      ++counted;
      const int sum = integral[(y + 4) * (w + 1) + x + 4] - integral[(y - 3) * (w + 1) + x + 4] -
                      integral[(y + 4) * (w + 1) + x - 3] + integral[(y - 3) * (w + 1) + x - 3];
      solid[y * w + x] = sum == 49;
    }
  long slab = 0;
  std::string patches;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (!solid[start]) continue;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    long size = 0;
    stack.assign(1, start);
    solid[start] = 0;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % w, y = at / w;
      ++size;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      for (const int next : {at - 1, at + 1, at - w, at + w})
        if (next >= 0 && next < w * h && std::abs(next % w - x) <= 1 && solid[next]) {
          solid[next] = 0;
          stack.push_back(next);
        }
    }
    if (x1 - x0 + 7 <= 64 && y1 - y0 + 7 <= 64) continue;
    slab += size;
    patches += " " + std::to_string(x1 - x0 + 7) + "x" + std::to_string(y1 - y0 + 7) + "@" + std::to_string(x0 - 3) +
               "," + std::to_string(y0 - 3);
  }
  std::string out;
  const double share = counted ? static_cast<double>(slab) / counted : 0;
  if (share > 0.002)
    out += type + ": light slab over " + std::to_string(share * 100).substr(0, 4) + " % of the page:" + patches + "\n";
  // A label whose every pixel is near its own background (the colour most of its area has)
  // shows nothing readable: light text on a light panel, dark on dark.
  // A live page's parts fade in and out; a label caught half way is no finding.
  if (!checkLabels) labels.clear();
  for (Gtk::Label* label : labels) {
    auto r = darkWalkVisibleRect(*label, page);
    if (!r || r->w < 4 || r->h < 6 || isContent(r->x + r->w / 2, r->y + r->h / 2)) continue;
    // A text kept transparent on purpose (an unticked mark's tick) is hidden, not unreadable.
    if (label->get_style_context()->get_color(label->get_state_flags()).get_alpha() < 0.05) continue;
    std::map<unsigned, int> counts;
    for (int y = r->y; y < r->y + r->h; ++y)
      for (int x = r->x; x < r->x + r->w; ++x) {
        const unsigned char* p = px(x, y);
        ++counts[(p[2] >> 4) << 8 | (p[1] >> 4) << 4 | (p[0] >> 4)];
      }
    const unsigned key = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                           return a.second < b.second;
                         })->first;
    const unsigned char* background = nullptr;
    double best = 1;
    for (int y = r->y; y < r->y + r->h; ++y)
      for (int x = r->x; x < r->x + r->w; ++x) {
        const unsigned char* p = px(x, y);
        if (!background && static_cast<unsigned>((p[2] >> 4) << 8 | (p[1] >> 4) << 4 | (p[0] >> 4)) == key) background = p;
      }
    for (int y = r->y; y < r->y + r->h; ++y)
      for (int x = r->x; x < r->x + r->w; ++x) best = std::max(best, darkWalkContrast(px(x, y), background));
    if (best < 1.8)
      out += type + ": label \"" + std::string(label->get_text()).substr(0, 40) + "\" barely differs from its background (" +
             std::to_string(best).substr(0, 4) + ":1)\n";
  }
  return out;
}

class HomeDarkPagesGuiTest : public HomeGuiTest {
 protected:
  void SetUp() override {
    HomeGuiTest::SetUp();
    // A phone's page keeps the pictures small; no caret blink or animation to catch half way.
    window_->set_default_size(360, 700);
    auto settings = Gtk::Settings::get_default();
    blinkWas_ = settings->property_gtk_cursor_blink();
    animationsWere_ = settings->property_gtk_enable_animations();
    settings->property_gtk_cursor_blink() = false;
    settings->property_gtk_enable_animations() = false;
    // The vault's pad shuffles its digits at every showing.
    setPinPadDigitOrderForTesting(std::array<std::string, 10>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"});
  }
  void TearDown() override {
    platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
    HomeGuiTest::TearDown();
    setPinPadDigitOrderForTesting(std::nullopt);
    auto settings = Gtk::Settings::get_default();
    settings->property_gtk_cursor_blink() = blinkWas_;
    settings->property_gtk_enable_animations() = animationsWere_;
  }
  void signInDark(const std::function<void()>& beforeHome = {}) {
    layout(AppLayoutPreference::mobile);
    signIn("demo1@example.com");
    if (beforeHome) beforeHome();
    // Through the setting, as the app applies it (a theme applied directly is put back by the app).
    platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
    auto& home = showHome();
    ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
    ASSERT_TRUE(listShows(home, "Demo Two"));
  }
  // Waits until nothing is on the wire, the loop is idle and two drawings in a row are the same.
  bool settled() {
    std::vector<unsigned char> last;
    int same = 0;
    return pumpUntilDone([&] {
      if (platform::http::exchangesInFlight() != 0 || !pumpUntilIdle()) return (same = 0), false;
      auto s = testsupport::drawWidgetSurface(*window_);
      if (!s) return (same = 0), false;
      const unsigned char* d = s->get_data();
      std::vector<unsigned char> now(d, d + static_cast<std::size_t>(s->get_stride()) * s->get_height());
      if (now == last) return ++same >= 2;
      last = std::move(now);
      same = 0;
      return false;
    });
  }
  Gtk::Widget* open(const DarkWalkPage& p) {
    popToHome(appNavigator());
    if (!pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; })) return nullptr;
    // Each page from the same phone size (a page as wide as the map's widens the window).
    window_->resize(360, 700);
    if (p.type == "HomeScreen") return app_->visiblePage();
    pushAppPage(appNavigator(), AppPage{p.type, p.arg}).detach();
    Gtk::Widget* page = nullptr;
    pumpUntilDone([&] {
      page = app_->visiblePage();
      return page && dynamic_cast<HomeScreen*>(page) == nullptr && page->get_mapped();
    });
    return page && dynamic_cast<HomeScreen*>(page) == nullptr ? page : nullptr;
  }
  // Opens each page from the home; returns the findings of the light-slab and label checks.
  std::string walk(const std::vector<DarkWalkPage>& pages) {
    std::string found;
    for (const auto& p : pages) {
      SCOPED_TRACE(p.type);
      Gtk::Widget* page = open(p);
      if (!page) {
        ADD_FAILURE() << p.type << " did not open";
        continue;
      }
      window_->unset_focus();
      if (p.live) {
        EXPECT_TRUE(pumpUntilDone([&] { return platform::http::exchangesInFlight() == 0 && pumpUntilIdle(); }));
      } else {
        EXPECT_TRUE(settled()) << p.type << " never settled";
      }
      // The window, not the page alone: a page lets the window's background show through, and drawn
      // alone over white it would look light wherever it does.
      auto surface = testsupport::drawWidgetSurface(*window_);
      if (!surface) {
        ADD_FAILURE() << p.type << " not drawn";
        continue;
      }
      const std::string name = (p.name.empty() ? p.type : p.name) + "_dark";
      found += darkWalkFindings(*window_, surface, p);
      const auto artifacts = testsupport::outDir().parent_path() / "test-artifacts" / "dark_pages";
      darkWalkMask(*window_, *window_, p.masks, Cairo::Context::create(surface));
      surface->flush();
      if (p.live) {
        std::filesystem::create_directories(artifacts);
        surface->write_to_png((artifacts / (name + ".png")).string());
        continue;
      }
      EXPECT_TRUE(testsupport::matchesReference(surface->cobj(),
                                                testsupport::sourceDir() / kDarkPagesReference / (name + ".png"),
                                                artifacts, name, p.maxShare));
    }
    return found;
  }

  bool blinkWas_ = true, animationsWere_ = true;
};

TEST_F(HomeDarkPagesGuiTest, TheSettingsAndAccountPagesStayDarkAndReadable) {
  signInDark();
  const std::vector<DarkWalkPage> pages = {
      {"HomeScreen"}, {"SettingsScreen"}, {"PeopleScreen"}, {"SessionsScreen"}, {"SettingsMfaScreen"},
      // The key names are drawn at random for each new account.
      {"SettingsE2eKeyScreen", "", 0.002, false, {"E2eDeviceNickname", "E2eAccountNickname"}},
      {"E2eLinkDeviceScreen"}, {"SettingsE2eBackupScreen"}, {"SettingsPrivacyScreen"}, {"OrlaineLocationPeeksScreen"},
      {"SettingsProfileScreen"}, {"SettingsThisDeviceScreen"}, {"SettingsSyncScreen"}, {"SettingsNotificationsScreen"},
      {"SettingsCameraScreen"}, {"LanguageSettingsScreen"}, {"SettingsAppStyleScreen"},
      // Its sizes are those of this run's own files, and it measures them anew (its own suite
      // compares a dark picture on fixed files).
      {"SettingsStorageScreen", "", 0, true},
      {"SettingsInAppKeyboardScreen"}, {"KeyboardShortcutsScreen"}, {"SettingsJournalScreen"},
      {"SettingsReadAloudScreen"}, {"SettingsCarScreen"}, {"SettingsKittenScreen"}, {"KittenViewersScreen"},
      {"KittenLabelZonesScreen"}, {"KittenHouseGeofenceScreen"}, {"SettingsAppMakerScreen"},
      {"DebugScreen", "", 0.002, false, {"debug-value"}},  // the app's memory, the window's size
      {"IssueLogScreen"}, {"OfflineDebugScreen"}, {"StatsScreen"}, {"FeedbackScreen"}, {"FeedbackNewScreen"},
      {"SettingsPerformanceLiveScreen", "", 0, true}, {"SettingsFunFactsScreen", "", 0, true},
  };
  EXPECT_EQ(walk(pages), "");
}

TEST_F(HomeDarkPagesGuiTest, TheFeatureAndAdminPagesStayDarkAndReadable) {
  signInDark();
  const std::vector<DarkWalkPage> pages = {
      {"MediaGalleryScreen"}, {"MediaBankHubScreen"}, {"FileExplorerScreen"}, {"PersonalVaultScreen"},
      {"NotesScreen"}, {"KittenHealthListScreen"},
      // The paper's frame follows the viewport the server picked from the window's size at the
      // join, which a loaded run may send while the window still grows to the page's width.
      {"BoardScreen", "", 0.002, false, {"BoardCanvas"}},
      {"WeatherScreen"}, {"WallpaperStoreScreen"},
      {"KittenTrackingScreen"}, {"NewGroupScreen"}, {"ChatLinksScreen"}, {"SettingsAdminScreen"}, {"AdminScreen"},
      {"AdminFeatureFlagsScreen"}, {"AdminClientCutoffScreen"}, {"BackgroundJobsDebugScreen"},
      {"AdminCrashReportsScreen"}, {"AdminSeasonalPreviewScreen"}, {"AdminWallpapersScreen"},
      {"AdminStickersScreen"}, {"StickerLabelsScreen"}, {"OrlaineDebugScreen"}, {"AdminUtRemoteDebugScreen"},
      // A new note and a new checklist, as the notes page's "+" opens them.
      {.type = "JournalNoteEditorScreen", .arg = "dark-walk-note", .name = "JournalNoteEditorScreen_new"},
      {.type = "JournalChecklistEditorScreen", .arg = "dark-walk-list", .name = "JournalChecklistEditorScreen_new"},
  };
  EXPECT_EQ(walk(pages), "");
}

TEST_F(HomeDarkPagesGuiTest, TheChatPagesOfAPersonAndOfAGroupStayDarkAndReadable) {
  std::string two, direct, group;
  signInDark([&] {
    two = userIdOf("demo2@example.com");
    direct = directWith("demo2@example.com");
    // Demo Two starts the group, as another member would.
    const std::string twoToken = server_->login("demo2@example.com")["accessToken"];
    group = server_->call("POST", "/api/conversations/group", {{"name", "Walkers"}, {"memberIds", {me_, two}}},
                          twoToken)["conversation"]["id"];
  });
  ASSERT_TRUE(listShows(*dynamic_cast<HomeScreen*>(app_->visiblePage()), "Walkers"));
  // The bubbles keep the chat's own fills in both themes (the partner's light grey under dark
  // ink), so they are no slab of the page.
  const auto bubbles = [](Gtk::Widget& w) { return dynamic_cast<MessageBubbleRow*>(&w) != nullptr; };
  const std::vector<DarkWalkPage> pages = {
      {.type = "ChatScreen", .arg = direct, .name = "ChatScreen_demo_two", .exempt = bubbles},
      {.type = "ContactInfoScreen", .arg = contactInfoPage(two, direct).arg, .name = "ContactInfoScreen_demo_two"},
      {.type = "ChatMediaGridScreen", .arg = direct, .name = "ChatMediaGridScreen_demo_two"},
      {.type = "ChatSearchScreen", .arg = direct, .name = "ChatSearchScreen_demo_two"},
      {.type = "ChatScreen", .arg = group, .name = "ChatScreen_group", .exempt = bubbles},
      {.type = "GroupInfoScreen", .arg = group, .name = "GroupInfoScreen_group"},
  };
  EXPECT_EQ(walk(pages), "");
}

}  // namespace
