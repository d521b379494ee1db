// The feedback pages under Xvfb against the devserver, reached by clicks from the settings home:
// an empty list, a bug with a picture filed through the upload and then the create, its detail
// with the picture, a founder's resolve, and a resolve made elsewhere arriving through
// `feedback:changed`. Pictures in test-artifacts/feedback/, light and dark, English and Hungarian.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/feedback/feedback_detail_screen.h"
#include "application/screens/feedback/feedback_new_screen.h"
#include "application/screens/feedback/feedback_screen.h"
#include "application/screens/feedback/feedback_widgets.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/shell/layout_mode.h"
#include "application/widgets/gallery/ut_device_gallery_picker_screen.h"
#include "application/widgets/gallery/ut_gallery_picker_panel.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/app_theme.h"
#include "support/key_events.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::clickWidget;
using testsupport::pumpUntilDone;

namespace {

// Folder of the stored pictures that the form is compared with; the last argument of each
// comparison names the picture.
constexpr const char* kFeedbackReferences = "tests/application/screens/feedback/reference";

// Runs the feedback pages inside the whole app, on top of the home fixture. Helpers wait for a
// page or widget before they use it, and the server is read directly to confirm what the pages
// claim. Page pointers are fetched again after each navigation, since a page may be gone once it
// has been left.
class FeedbackScreensGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // Layout and window size are fixed here because the screenshots and reference comparisons
    // depend on them.
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 860);
    signIn("demo1@example.com");  // a founder
  }
  void TearDown() override {
    // A test that stops early at an ASSERT can leave the dark theme or Hungarian set, so both are
    // put back here while the container is still in place.
    platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
    platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::en);
    HomeGuiFixture::TearDown();
  }
  template <class P>
  P* waitFor() {
    // Waits until the visible page has the type P and is mapped. On a timeout the test is marked
    // as failed and the cast below gives null unless the page has that type, so callers check the
    // result before they use it.
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<P*>(app_->visiblePage()) && app_->visiblePage()->get_mapped(); }));
    return dynamic_cast<P*>(app_->visiblePage());
  }
  void click(Gtk::Widget& w) {
    // GTK reports a width of 1 for a widget that has no allocation yet, and a pointer event would
    // have nothing to hit. A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    clickWidget(w.gobj());
  }
  FeedbackScreen* openFromSettings() {
    // Detached because the test follows the navigation by watching the visible page, not by
    // awaiting the push.
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    auto* home = waitFor<SettingsScreen>();
    if (!home) return nullptr;
    // The home may build its rows again once its data arrives: the row is looked up afresh.
    Gtk::Widget* row = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      row = home->row("FeedbackScreen");
      return row && row->get_mapped() && row->get_allocated_width() > 1;
    }));
    if (!row) return nullptr;
    // Sends the click directly instead of through click(), which would pump the loop again and
    // give the home a chance to rebuild its rows and leave this pointer stale.
    clickWidget(row->gobj());
    return waitFor<FeedbackScreen>();
  }
  void picture(const std::string& name) { testsupport::screenshot(*window_, name, "feedback"); }
  // Reads from the server with the signed-in account's token, so the checks do not depend on what
  // the list shows.
  json tickets() { return server_->call("GET", "/api/feedback", nullptr, token_)["tickets"]; }
  // A small PNG of the test's own.
  std::string pngFile() {
    // The space and the upper-case extension are part of the test: the preview has to accept
    // ".PNG", and the name has to reach the ticket unchanged.
    const auto path = dir_.path() / "Screen Shot.PNG";
    auto pix = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48);
    pix->fill(0x7C6FF0FF);
    pix->save(path.string(), "png");
    return path.string();
  }

  // dir_ comes from the base class, so it already exists when this member is built from it.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

}  // namespace

TEST_F(FeedbackScreensGuiTest, ABugWithAPictureIsFiledOpenedAndResolved) {
  showHome();
  auto* list = openFromSettings();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] {
    return testsupport::showsLabel(list, "No tickets yet. Tap + to report a bug or request a feature.");
  }));
  picture("feedback_empty_light_en");

  click(list->newTicketButton());
  auto* form = waitFor<FeedbackNewScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->submitButton().get_sensitive());
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  // Compared before the text field takes the focus, because a cursor or typed text would change
  // the picture. The loop is pumped until idle first so that the form is drawn completely.
  EXPECT_TRUE(testsupport::looksLikeReference(*form, kFeedbackReferences, "feedback", "feedback_new_empty_light_en"));
  form->textView().grab_focus();
  testsupport::typeKeys(*window_, "   ");
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(form->submitButton().get_sensitive()) << "spaces only";
  // Follows the three spaces already typed, so the field has blanks at both ends; the body stored
  // on the server must have neither.
  testsupport::typeKeys(*window_, "Voice notes stop after a minute  ");
  ASSERT_TRUE(pumpUntilDone([&] { return form->submitButton().get_sensitive(); }));
  // Switching to feature and back shows that both tiles work and leaves the kind at bug, which the
  // ticket is checked for later.
  click(form->kindPicker().featureTile());
  ASSERT_TRUE(pumpUntilDone([&] { return form->kind() == "feature"; }));
  click(form->kindPicker().bugTile());
  ASSERT_TRUE(pumpUntilDone([&] { return form->kind() == "bug"; }));
  // A video shows only its name; removing it leaves nothing attached.
  form->chooseAttachment((dir_.path() / "clip.mp4").string(), "clip.mp4");
  // This test never writes clip.mp4 to disk, so attaching it cannot depend on reading a picture
  // from it.
  ASSERT_TRUE(pumpUntilDone([&] { return form->removeButton().get_mapped(); }));
  EXPECT_FALSE(form->previewShown());
  click(form->removeButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !form->attachmentName().has_value(); }));
  form->chooseAttachment(pngFile(), "Screen Shot.PNG");
  ASSERT_TRUE(pumpUntilDone([&] { return form->previewShown(); })) << "an upper-case PNG is previewed";
  picture("feedback_new_light_en");
  click(form->submitButton());
  // If the form does not close, the failure message carries the toast, which is where a refused
  // submit would give its reason.
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<FeedbackScreen*>(app_->visiblePage()) != nullptr; }))
      << "toast: " << testsupport::toastText();
  list = waitFor<FeedbackScreen>();
  ASSERT_NE(list, nullptr);
  auto all = tickets();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["body"], "Voice notes stop after a minute") << "trimmed";
  EXPECT_EQ(all[0]["kind"], "bug");
  // The ticket can refer to its media only if the upload had finished before the create.
  ASSERT_TRUE(all[0]["media"].is_object()) << "the upload came first";
  EXPECT_EQ(all[0]["media"]["name"], "Screen Shot.PNG");
  const std::string id = all[0]["id"];
  // The id comes from the server's answer, so the tile found is the one for the ticket just filed.
  ASSERT_TRUE(pumpUntilDone([&] { return list->tileOf(id) != nullptr; }));
  picture("feedback_list_light_en");

  // The detail: its picture through the media cache; the founder resolves it.
  click(*list->tileOf(id));
  auto* detail = waitFor<FeedbackDetailScreen>();
  ASSERT_NE(detail, nullptr);
  // Loading, picture and resolve button are waited for together because they need not be ready at
  // the same moment.
  ASSERT_TRUE(pumpUntilDone([&] { return !detail->loading() && detail->pictureShown() && detail->resolveButton(); }));
  EXPECT_EQ(detail->reopenButton(), nullptr);
  picture("feedback_detail_light_en");
  // A tap on the picture opens it full size; back returns to the ticket.
  click(detail->pictureFrame());
  auto* viewer = waitFor<ImageViewerScreen>();
  ASSERT_NE(viewer, nullptr) << "the picture's viewer";
  appNavigator().pop();
  // Fetched again after the pop, as the page may have been built anew; the resolve button is
  // awaited again for the same reason.
  detail = waitFor<FeedbackDetailScreen>();
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return detail->resolveButton() != nullptr; }));
  click(*detail->resolveButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(), "Mark as resolved?"));
  // The button is found by the start of its label, since what follows the bracket is not fixed
  // here. rfind with position 0 looks only at the beginning, so it works as a "starts with" test.
  auto* confirm = testsupport::findWidget<Gtk::Button>(testsupport::topModal(), [](Gtk::Button& b) {
    return testsupport::findWidget<Gtk::Label>(&b, [](Gtk::Label& l) { return l.get_text().rfind("Mark resolved (", 0) == 0; }) != nullptr;
  });
  ASSERT_NE(confirm, nullptr);
  click(*confirm);
  list = waitFor<FeedbackScreen>();
  ASSERT_NE(list, nullptr);
  // Both conditions are needed: a missing tile alone would also fit a list that is still empty.
  // The header shows that the ticket was moved, and the click on it below brings the tile back.
  ASSERT_TRUE(pumpUntilDone([&] { return list->resolvedHeader() != nullptr && list->tileOf(id) == nullptr; }))
      << "resolved tickets wait behind their header";
  EXPECT_EQ(tickets()[0]["status"], "resolved");
  click(*list->resolvedHeader());
  ASSERT_TRUE(pumpUntilDone([&] { return list->tileOf(id) != nullptr; }));
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("feedback_list_resolved_dark_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
}

TEST_F(FeedbackScreensGuiTest, AResolveElsewhereArrivesLiveAndOnlyFoundersMayResolve) {
  // Demo Two files a bug; the founder's list shows it open.
  const auto two = server_->login("demo2@example.com");
  const std::string twoToken = two["accessToken"];
  // Filed before the app opens its list, so the ticket comes with the first load; only the later
  // resolve has to arrive by push.
  const auto created = server_->call("POST", "/api/feedback", {{"kind", "bug"}, {"body", "Stickers flicker on scroll"}},
                                     twoToken)["ticket"];
  const std::string id = created["id"];
  showHome();
  auto* list = openFromSettings();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return list->tileOf(id) != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(list->tileOf(id), "Summarizing…"));

  // Someone without the founder flag may not resolve, even their own ticket.
  EXPECT_ANY_THROW(server_->call("PATCH", "/api/feedback/" + id + "/resolve", json::object(), twoToken));
  // The refused call must have changed nothing, and this is checked before the founder's call
  // changes the same ticket.
  EXPECT_EQ(tickets()[0]["status"], "open");
  // The founder resolves it in another instance: this list follows through the push.
  server_->call("PATCH", "/api/feedback/" + id + "/resolve", {{"buildVersion", "260930"}}, token_);
  // Nothing is clicked or reloaded after the server call, so only the push can move the ticket
  // behind the header.
  ASSERT_TRUE(pumpUntilDone([&] { return list->tileOf(id) == nullptr && list->resolvedHeader() != nullptr; }));
  click(*list->resolvedHeader());
  ASSERT_TRUE(pumpUntilDone([&] { return list->tileOf(id) != nullptr; }));
  // The build number sent with the resolve, 260930, is the last part of the label, after
  // "v2.8.2-".
  EXPECT_TRUE(testsupport::showsLabel(list->tileOf(id), "Resolved in version: v2.8.2-260930"));
}

TEST_F(FeedbackScreensGuiTest, TheFeedbackPagesInHungarian) {
  // Set before the home is shown, so the pages are built with Hungarian texts from the start.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  // One ticket filed straight on the server gives the list a single tile, which the wait below
  // counts on.
  server_->call("POST", "/api/feedback", {{"kind", "feature"}, {"body", "Sötét téma a naplóhoz"}}, token_);
  showHome();
  auto* list = openFromSettings();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return list->shownIds().size() == 1u; }));
  EXPECT_TRUE(testsupport::showsLabel(list, "Funkciókérés"));
  picture("feedback_list_light_hu");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("feedback_list_dark_hu");
  // Back to light before the form opens, because its first comparison is with the light picture.
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
  click(list->newTicketButton());
  auto* form = waitFor<FeedbackNewScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(testsupport::showsLabel(form, "Új jegy"));
  picture("feedback_new_light_hu");
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(*form, kFeedbackReferences, "feedback", "feedback_new_empty_light_hu"));
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  // The theme change has to be drawn before the comparison, or the picture would still show the
  // old colours.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(*form, kFeedbackReferences, "feedback", "feedback_new_empty_dark_hu"));
}

// On the phone the attachment comes from its own gallery (there is no file dialog), and the text
// field leaves the system keyboard down while the built-in one serves.
TEST_F(FeedbackScreensGuiTest, OnUbuntuTouchTheAttachmentIsPickedFromThePhoneGallery) {
  // A folder of the test's own with a single picture, so the gallery has exactly one tile to show
  // and the test knows its name.
  const auto pictures = dir_.path() / "phone";
  std::filesystem::create_directories(pictures);
  auto pix = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 80, 60);
  pix->fill(0x30A46CFF);
  pix->save((pictures / "IMG_7.png").string(), "png");
  // Makes the session look like a phone and has to come before the pages are built. The object is
  // named so that the changed environment lasts until the end of the test.
  testsupport::ScopedEnvironment phone({"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GRID_UNIT_PX",
                                        "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR", "VANTREL_UT_MALIIT"},
                                       {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"},
                                        {"XDG_PICTURES_DIR", pictures.string()}});
  // Stops here if the changed environment is not recognised, since the steps below would then run
  // against the desktop behaviour.
  ASSERT_TRUE(isUbuntuTouchSession());
  showHome();
  pushAppPage(appNavigator(), AppPage{"FeedbackScreen", {}}).detach();
  auto* list = waitFor<FeedbackScreen>();
  ASSERT_NE(list, nullptr);
  click(list->newTicketButton());
  auto* form = waitFor<FeedbackNewScreen>();
  ASSERT_NE(form, nullptr);
  // The next check makes sense only while the built-in keyboard serves the text field, so this is
  // settled first.
  ASSERT_TRUE(usesVantrelInAppKeyboard());
  EXPECT_EQ(keyboardTypeOf(GTK_WIDGET(form->textView().gobj())), KeyboardType::none)
      << "the system keyboard stays down";
  click(*testsupport::findWidget<Gtk::Button>(form, [](Gtk::Button& b) { return b.get_name() == "fb-attach"; }));
  UtDeviceGalleryPickerScreen* picker = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    // The picker is looked for on top of the navigator's stack, not through visiblePage(). The
    // pointer is set inside the condition, so it is ready for use once the wait succeeds.
    auto* top = appNavigator().top();
    return (picker = top ? dynamic_cast<UtDeviceGalleryPickerScreen*>(top->widget) : nullptr) != nullptr;
  })) << "the phone gallery, not a file dialog";
  EXPECT_EQ(picker->title().get_text(), "Attach image or video");
  // An empty tile list while loading would say nothing yet, so the wait asks for the end of
  // loading and for the one picture together.
  ASSERT_TRUE(pumpUntilDone([&] { return !picker->panel().loading() && picker->panel().tiles().size() == 1u; }));
  // The tile's picture takes the tap.
  auto* canvas = testsupport::findWidget<Gtk::DrawingArea>(picker->panel().tiles()[0], [](Gtk::DrawingArea&) { return true; });
  ASSERT_NE(canvas, nullptr);
  click(*canvas);
  form = waitFor<FeedbackNewScreen>();
  ASSERT_NE(form, nullptr);
  // The name is awaited first and the preview on its own, so a failure tells whether the choice or
  // the picture did not arrive.
  ASSERT_TRUE(pumpUntilDone([&] { return form->attachmentName() == std::optional<std::string>("IMG_7.png"); }));
  ASSERT_TRUE(pumpUntilDone([&] { return form->previewShown(); }));
}
