// The health report, against the devserver: from the cat's page's export button the server's PDF
// when it gives one, else (an empty answer, offline) the one built here from the cache, whose
// Hungarian text reads back with every letter and its sections in order; no cache and a failing
// server give no file; the file is 0600 in a 0700 folder, a planted link is replaced, never
// followed; and the file name rule.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <cairo.h>
#include <poppler.h>
#include <nlohmann/json.hpp>

#include "application/core/common/app_provider_container.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/socket_service.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/pet_health/kitten_health_detail_screen.h"
#include "application/screens/pet_health/vetrane_health_report_export.h"
#include "application/screens/pet_health/vetrane_health_report_hand_off.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/vantrel_app.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/pet_health/vetrane_health_report_pdf.h"
#include "application/widgets/shell/app_toast_view.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;

namespace {

// Returns the text of the PDF's pages in order, each ending in a newline, or an empty string when
// Poppler cannot open the file. `pages` is overwritten but `images` is added to, so a caller must
// start its image count at zero.
std::string reportText(const std::filesystem::path& file, int* pages = nullptr, int* images = nullptr) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, nullptr);
  g_free(uri);
  if (!doc) return {};
  std::string text;
  const int n = poppler_document_get_n_pages(doc);
  if (pages) *pages = n;
  for (int i = 0; i < n; ++i) {
    PopplerPage* page = poppler_document_get_page(doc, i);
    gchar* t = poppler_page_get_text(page);
    if (images) {
      // The mapping has one entry per placed image, so a picture drawn twice counts twice. The
      // list belongs to the caller and is freed with Poppler's own function, as are the text and
      // the page below.
      GList* placed = poppler_page_get_image_mapping(page);
      *images += static_cast<int>(g_list_length(placed));
      poppler_page_free_image_mapping(placed);
    }
    text += t ? t : "";
    text += "\n";
    g_free(t);
    g_object_unref(page);
  }
  g_object_unref(doc);
  return text;
}

// Page 1 at 2x as a picture beside the other screenshots.
void savePageOne(const std::filesystem::path& file, const std::string& name) {
  // Poppler opens documents by URI rather than by path, so the path is converted first and the
  // string is freed with g_free.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, nullptr);
  g_free(uri);
  // A fatal assertion returns from this void helper only. The calling test goes on, with the
  // failure recorded.
  ASSERT_NE(doc, nullptr);
  PopplerPage* page = poppler_document_get_page(doc, 0);
  double w = 0, h = 0;
  poppler_page_get_size(page, &w, &h);
  // The surface size and the cairo_scale below must use the same factor, 1.5 pixels to a point, or
  // the page is cropped or leaves a margin. A page of 595 by 842 points gives a picture of 892 by
  // 1263 pixels.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w * 1.5), static_cast<int>(h * 1.5));
  cairo_t* cr = cairo_create(s);
  // A new surface starts out black and a PDF page paints no paper of its own, so white goes down
  // first.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, 1.5, 1.5);
  poppler_page_render(page, cr);
  cairo_destroy(cr);
  const auto dir = testsupport::outDir().parent_path() / "test-artifacts" / "pet_health";
  std::filesystem::create_directories(dir);
  cairo_surface_write_to_png(s, (dir / (name + ".png")).c_str());
  cairo_surface_destroy(s);
  g_object_unref(page);
  g_object_unref(doc);
}

// Signs one demo user in against the devserver and catches what the export hands on. With the
// recorder installed in SetUp, a finished export shows up as a new entry in shared_, which
// exportByClick waits for. A test that clears the recorder gets the desktop dialog instead and
// cannot use exportByClick.
class VetraneHealthReportGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // This status is kept in memory outside the fixture, so it is dropped here to keep one test's
    // answers out of the next.
    VetraneHealthCache::forgetStatusInMemory();
    reports_ = std::make_unique<testsupport::TempDir>("vantrel_reports_");
    // The override names a subfolder that does not exist yet, so the export has to make it itself
    // unless a test makes it first.
    setVetraneHealthReportsFolderForTests(reports_->path() / "reports");
    // The recorder captures this fixture, so TearDown must clear it before the object goes.
    setVetraneHealthReportShare([this](const std::filesystem::path& f, const std::string& subject) {
      shared_.push_back({f, subject});
    });
    window_->set_default_size(420, 1200);
    layout(AppLayoutPreference::mobile);
    // The server gets the pet and the demo health records before the sign-in, so the pages have
    // them from their first load.
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"},
                   {"enabled", true},
                   {"access", true},
                   {"pets", json::array({json{{"id", "pet-borak"}, {"trackerId", "TRK-BORAK"}, {"name", "Borak"}}})}});
    server_->call("POST", "/api/dev/vetrane/demo", {{"email", "demo1@example.com"}});
    signIn("demo1@example.com");
    showHome();
  }
  void TearDown() override {
    // Empty values remove the three overrides. They live outside the fixture and would otherwise
    // reach later tests, with the reports folder pointing into a deleted directory.
    setVetraneHealthReportSaveChooserForTests({});
    setVetraneHealthReportShare({});
    setVetraneHealthReportsFolderForTests({});
    HomeGuiFixture::TearDown();
  }
  KittenHealthDetailScreen& openCat(const std::string& id) {
    // The push is detached because its task is not needed here. The loop below watches for the
    // page itself.
    pushAppPage(appNavigator(), AppPage{"KittenHealthDetailScreen", id}).detach();
    KittenHealthDetailScreen* d = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      d = dynamic_cast<KittenHealthDetailScreen*>(app_->visiblePage());
      // A page that is still loading or shows an error is not enough, since the tests need the
      // cat's record on screen.
      return d && d->body() == KittenHealthDetailScreen::Body::record;
    }));
    // The function returns a reference and has nothing to give without a page, so it throws, which
    // ends the test where a failed EXPECT would go on.
    if (!d) throw std::runtime_error("no detail page");
    return *d;
  }
  // The cat's page shown now (a change of language builds the pages anew).
  KittenHealthDetailScreen* current() {
    KittenHealthDetailScreen* d = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      // The page is looked up again on each turn, because a pointer kept from before a language
      // change could belong to a page that is gone.
      d = dynamic_cast<KittenHealthDetailScreen*>(app_->visiblePage());
      return d && d->body() == KittenHealthDetailScreen::Body::record && d->exportButton().get_mapped() &&
             d->exportButton().get_sensitive();
    }));
    return d;
  }
  // A click on the shown page's export button, as a user taps; then the file handed on.
  std::filesystem::path exportByClick() {
    // The count is taken before the click because the path alone cannot show a new export: two
    // exports of one cat on the same day have the same file name.
    const auto before = shared_.size();
    auto* d = current();
    if (!d) return {};
    auto& b = d->exportButton();
    // The events go to the button's input window at a point 5 pixels in from its corner, so the
    // click takes the path of a real press and release and not a direct call of the handler.
    auto* input = testsupport::inputWindowOf(b.get_window()->gobj(), GTK_WIDGET(b.gobj()));
    EXPECT_NE(input, nullptr);
    testsupport::sendButton(input, GDK_BUTTON_PRESS, 5, 5);
    testsupport::sendButton(input, GDK_BUTTON_RELEASE, 5, 5);
    EXPECT_TRUE(pumpUntilDone([&] { return shared_.size() > before; }));
    // When the wait runs out the result is an empty path. The EXPECT above has already recorded
    // the failure.
    return shared_.size() > before ? shared_.back().first : std::filesystem::path{};
  }
  std::string toast() { return AppToast::current() ? AppToast::current()->text() : ""; }
  void mode(const char* m) { server_->call("POST", "/api/dev/vetrane/report", {{"email", "demo1@example.com"}, {"mode", m}}); }
  // The devserver keeps a list of the report requests it got for this user. Comparing its length
  // before and after an export shows whether the server was asked. The %40 is the encoded @ of the
  // address.
  std::size_t reportCalls() { return server_->call("GET", "/api/dev/vetrane/report?email=demo1%40example.com")["calls"].size(); }
  void language(bool hungarian) {
    // blockOn waits for the change to finish, but the pages are rebuilt on the main loop
    // afterwards, which is why exportByClick looks the page up through current().
    platform::blockOn(platform::state::notifierOf(container_, appLanguageProvider)
                          .setLanguage(hungarian ? AppLanguage::hu : AppLanguage::en));
  }
  std::unique_ptr<testsupport::TempDir> reports_;
  std::vector<std::pair<std::filesystem::path, std::string>> shared_;
};

TEST_F(VetraneHealthReportGuiTest, TheServersReportElseTheOneBuiltHereWithEveryHungarianLetter) {
  openCat("vk-borak");
  // The page's background fill: the tests' details and the picture are cached before going on.
  ASSERT_TRUE(pumpUntilDone([&] {
    // Both reads go to the local database and not to the page. The local report further down is
    // built from these rows, and its count of four images includes the cat's picture.
    return platform::blockOn(VetraneHealthCache(container_.read(localDbProvider)).readBloodTest("vk-borak", "borak-b2"))
               .has_value() &&
           platform::blockOn(VetraneHealthCache(container_.read(localDbProvider)).readAvatarBytes("vk-borak")).has_value();
  }));

  // A link planted where the report goes is replaced, and what it pointed at stays as it was.
  const auto folder = vetraneHealthReportsFolder();
  std::filesystem::create_directories(folder);
  // The folder is made by the test here, so it gets 0700 now, the mode checked after the export.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  const auto target = reports_->path() / "elsewhere.txt";
  std::ofstream(target) << "keep";
  // The link has to carry the exact name the export will use, which is made from the cat's name
  // and today's date.
  std::filesystem::create_symlink(target, folder / vetraneHealthReportFilename("Borak", std::chrono::system_clock::now()));

  // The server's PDF.
  const auto server = exportByClick();
  // is_symlink looks at the entry itself. Had the export written through the link, the link would
  // still be there and the text in the target would be gone.
  EXPECT_FALSE(std::filesystem::is_symlink(server));
  std::string kept;
  std::getline(std::ifstream(target), kept);
  EXPECT_EQ(kept, "keep");
  EXPECT_EQ(server.filename().string(), vetraneHealthReportFilename("Borak", std::chrono::system_clock::now()));
  EXPECT_EQ(shared_.back().second, "Borak — health report");
  EXPECT_TRUE(pumpUntilDone([&] { return toast() == "Health report ready to share"; })) << toast();
  // This line with the plain hyphen is how the test knows the server's PDF. The checks below use
  // its absence to tell that a report was built here.
  EXPECT_NE(reportText(server).find("Borak - Health report"), std::string::npos);
  struct stat st {};
  // stat follows links, but the file was shown above to be no link, so this is the mode of the
  // report itself. The mask 0777 drops the file type bits from st_mode.
  ASSERT_EQ(::stat(server.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(server.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A body cut half-way is no report: built here instead.
  mode("truncated");
  exportByClick();
  EXPECT_TRUE(pumpUntilDone([&] { return toast() == "Health report from saved records"; })) << toast();
  EXPECT_EQ(reportText(shared_.back().first).find("Borak - Health report"), std::string::npos);

  // A 200 without a body: built here, in Hungarian, replacing the file of the same day.
  mode("empty");
  language(true);
  const auto local = exportByClick();
  // The name depends on the cat and the day and not on the language, so the Hungarian report lands
  // on the path of the server's one.
  EXPECT_EQ(local, server);
  EXPECT_EQ(shared_.back().second, "Borak — egészségügyi jelentés");
  EXPECT_TRUE(pumpUntilDone([&] { return toast() == "Jelentés mentett adatokból"; })) << toast();
  int pages = 0, images = 0;
  const auto text = reportText(local, &pages, &images);
  EXPECT_GE(pages, 1);
  // The cat's picture and the three charts: the weight and activity trends and the comparison.
  EXPECT_EQ(images, 4);
  // The words are chosen for ő and ű, which Latin-1 lacks. A font or text encoding limited to it
  // would lose them, while á or é would still come through.
  for (const char* word : {"Borak", "Súlyelőzmények", "Fogkőeltávolítás", "vesefunkció-szűrés", "Örökbefogadás",
                           "Egészségügyi jelentés", "Vantrel · Brennic Vetrane"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  // The sections in the report's order.
  std::size_t at = 0;
  // Each search starts where the last section was found, so a heading that stands only before its
  // predecessor is not found. If Oltások came ahead of Súlyelőzmények, the second search would
  // give npos.
  for (const char* section : {"Súlyelőzmények", "Oltások", "Vérvizsgálat", "Események", "Jegyzetek"}) {
    const auto found = text.find(section, at);
    EXPECT_NE(found, std::string::npos) << section;
    if (found != std::string::npos) at = found;
  }
  savePageOne(local, "health_report_page1_hu");
  language(false);

  // Offline: no request; the local report.
  const auto asked = reportCalls();
  mode("pdf");
  container_.read(socketProvider)->disconnect();
  // The degraded session keeps the same user, so the cache is still read for the same person while
  // the app counts as offline.
  platform::state::notifierOf(container_, sessionProvider).setSession(SessionState::degraded(*container_.read(sessionProvider).me));
  // The offline state is awaited before the click, since an export started earlier could still go
  // to the server.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(isOfflineProvider); }));
  const auto offline = exportByClick();
  EXPECT_TRUE(pumpUntilDone([&] { return toast() == "Health report from saved records"; })) << toast();
  EXPECT_EQ(reportCalls(), asked);
  EXPECT_NE(reportText(offline).find("Weight history"), std::string::npos);
  savePageOne(offline, "health_report_page1_en");
}

TEST_F(VetraneHealthReportGuiTest, OnTheDesktopTheReportIsSavedWhereTheUserChooses) {
  // No recorder: the desktop's own hand-off, a dialog, then the save chooser (answered here).
  setVetraneHealthReportShare({});
  const auto target = reports_->path() / "chosen" / "borak-for-the-vet.pdf";
  std::filesystem::create_directories(target.parent_path());
  std::vector<std::string> suggested;
  // The chooser captures both locals by reference, so they must live until the save is done, which
  // the wait for the target file sees to. It is a coroutine that answers at once with the chosen
  // path and notes the name it was offered.
  setVetraneHealthReportSaveChooserForTests([&](Gtk::Widget*, std::string name) -> platform::Task<std::optional<std::string>> {
    suggested.push_back(name);
    co_return target.string();
  });
  mode("pdf");
  openCat("vk-borak");
  auto* d = current();
  ASSERT_NE(d, nullptr);
  testsupport::clickWidget(GTK_WIDGET(d->exportButton().gobj()));
  AppDialog* dialog = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    // Only a mapped dialog counts, so one that is built but not yet shown does not end the wait.
    dialog = testsupport::findWidget<AppDialog>(window_.get(), [](auto& w) { return w.get_mapped(); });
    return dialog != nullptr;
  }));
  EXPECT_EQ(dialog->actionCount(), 3);
  EXPECT_NE(dialog->messageText().find("Borak — health report"), std::string::npos) << dialog->messageText();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  testsupport::screenshot(*window_, "health_report_hand_off_light_en", "pet_health");
  // The button is found by its text: first the label, then upwards through the parents to the
  // nearest Gtk::Button. The climb ends in null if there is none, which the assertion below
  // catches.
  auto* saveLabel = testsupport::findWidget<Gtk::Label>(dialog, [](Gtk::Label& l) { return l.get_text() == "Save as…"; });
  ASSERT_NE(saveLabel, nullptr);
  Gtk::Widget* save = saveLabel;
  while (save && !dynamic_cast<Gtk::Button*>(save)) save = save->get_parent();
  ASSERT_NE(save, nullptr);
  testsupport::clickWidget(GTK_WIDGET(save->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return std::filesystem::exists(target); }));
  // One entry means the user was asked once. The offered name is the usual report name, while the
  // toast must give the name that was chosen.
  ASSERT_EQ(suggested.size(), 1u);
  EXPECT_TRUE(suggested[0].starts_with("vantrel-Borak-health-")) << suggested[0];
  EXPECT_TRUE(pumpUntilDone([&] { return toast().find("saved as borak-for-the-vet.pdf") != std::string::npos; })) << toast();
  std::ifstream in(target, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(bytes.starts_with("%PDF"));
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the chosen file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}), 1);

  // A link planted at the chosen name is replaced by the copy; what it pointed to stays untouched.
  const auto victim = reports_->path() / "victim.txt";
  std::ofstream(victim) << "keep";
  // The copy saved above is removed first because create_symlink fails when the name is taken.
  std::filesystem::remove(target);
  std::filesystem::create_symlink(victim, target);
  // This takes the first entry of the reports folder, which holds the report exported above, as
  // the source of the copy.
  const auto written = std::filesystem::directory_iterator(reports_->path() / "reports")->path();
  EXPECT_TRUE(saveVetraneHealthReportCopy(written, target));
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  std::ifstream keep(victim);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(keep)), {}), "keep");
  // A folder that is not there: not saved, nothing left.
  EXPECT_FALSE(saveVetraneHealthReportCopy(written, reports_->path() / "missing" / "x.pdf"));
}

TEST_F(VetraneHealthReportGuiTest, NoCacheAndAFailingServerGiveNoFile) {
  mode("fail");
  // The export is called without a page, for an id that has nothing cached, so neither the server
  // nor the cache can supply a report.
  const auto none = platform::blockOn(exportVetraneHealthReport(container_, "vk-never-opened"));
  EXPECT_FALSE(none.has_value());
  std::error_code ec;
  // Either outcome will do: the folder was never made, or it was made and nothing was left in it.
  // The error_code overloads keep a missing folder from throwing.
  EXPECT_TRUE(!std::filesystem::exists(vetraneHealthReportsFolder(), ec) ||
              std::filesystem::is_empty(vetraneHealthReportsFolder(), ec));
  // A cat never opened: the page says there is nothing saved yet.
  server_->call("POST", "/api/dev/vetrane", {{"email", "demo1@example.com"}, {"fail", {{"detail", true}}}});
  // The provider is invalidated so that the page asks the now failing server and does not show a
  // detail loaded earlier.
  container_.invalidate(vetraneKittenDetailProvider("vk-tessu"));
  pushAppPage(appNavigator(), AppPage{"KittenHealthDetailScreen", "vk-tessu"}).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<KittenHealthDetailScreen*>(app_->visiblePage()) != nullptr; }));
  auto* d = dynamic_cast<KittenHealthDetailScreen*>(app_->visiblePage());
  // The export runs to its end inside blockOn, so the toast can be compared straight away, without
  // a wait.
  platform::blockOn(d->exportReport());
  EXPECT_EQ(toast(), "No saved health records yet — open health while online first");
}

TEST(VetraneHealthReportFiles, NamesAndAPlantedLinkIsReplacedNeverFollowed) {
  // tm counts years from 1900 and months from 0, so 124 and 4 are May 2024. Noon keeps the local
  // date well away from midnight, and -1 lets mktime work out summer time itself.
  const auto may3 = std::chrono::system_clock::from_time_t([] {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 4;
    t.tm_mday = 3;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
  }());
  // Each case shows one part of the rule. The dot and space in "Mr. Whiskers" become a single
  // hyphen, and the ó of "Cicó" leaves no hyphen at the end. A name with nothing usable becomes
  // "kitten". Outer hyphens are trimmed while an underscore stays.
  const struct {
    const char* name;
    const char* file;
  } names[] = {{"Tessu", "vantrel-Tessu-health-2024-05-03.pdf"},
               {"Mr. Whiskers", "vantrel-Mr-Whiskers-health-2024-05-03.pdf"},
               {"Cicó", "vantrel-Cic-health-2024-05-03.pdf"},
               {"★☆!", "vantrel-kitten-health-2024-05-03.pdf"},
               {"--a_b--", "vantrel-a_b-health-2024-05-03.pdf"}};
  for (const auto& c : names) EXPECT_EQ(vetraneHealthReportFilename(c.name, may3), c.file) << c.name;
}

}  // namespace

namespace {

// A fixed record, so its first page can be held against a committed picture.
VetraneHealthReportPayload fixedReportPayload() {
  // Everything the page shows must be fixed here. A value taken from the clock or the machine
  // would make the picture differ from run to run.
  VetraneHealthReportPayload p;
  // 10:00 UTC is noon in Budapest in May, so the date is 3 May in both zones. The test looks for
  // it as "2024. máj. 3.".
  p.generatedAt = std::chrono::sys_days{std::chrono::year{2024} / 5 / 3} + std::chrono::hours{10};
  p.languageCode = "hu";
  p.timeZone = "Europe/Budapest";
  p.kitten = VetraneKitten::fromJson({{"id", "vk-r"},
                                      {"name", "Tessu"},
                                      {"species", "cat"},
                                      {"breed", "Maine Coon"},
                                      {"sex", "FEMALE"},
                                      {"birthDate", "2023-06-01"},
                                      {"adoptionDate", "2023-08-20"},
                                      {"origin", "Győr"}},
                                     "");
  p.accentArgb = vetraneKittenAccentArgb(p.kitten.sex);
  for (int w = 0; w < 20; ++w) {
    // Twenty weekly dates, oldest first: w = 0 is 133 days before 2 May 2024, which is 2023-12-21,
    // and w = 19 is 2 May itself.
    const auto d = vetraneAddDays(VetraneDate{std::chrono::year{2024}, std::chrono::month{5}, std::chrono::day{2}}, -7 * (19 - w));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    // The remainder term puts small steps into the rise so the chart line is not straight: 2400,
    // 2515, 2630, 2670 and so on up to 4135.
    p.weightRecords.push_back({"w" + std::to_string(w), text, 2400 + w * 90 + (w % 3) * 25});
  }
  p.vaccinations = {{"v1", "Core (RCP)", "2023-10-01", "core", "2024-10-01"}, {"v2", "Rabies", "2023-11-15", "rabies", std::nullopt}};
  // One result above its range (231 over 212), one below (3.4 under 3.9) and one inside without a
  // flag, so the three ways a row can look are all on the page.
  p.bloodTests = {VetraneBloodTestDetail::fromJson(
      {{"id", "b1"},
       {"testDate", "2024-04-20"},
       {"labName", "Állatorvosi labor"},
       {"testResults", json::array({json{{"flag", "HIGH"}, {"value", 231}, {"unit", "µmol/L"},
                                         {"parameter", {{"name", "Kreatinin"}, {"catRefMin", 71}, {"catRefMax", 212}}}},
                                    json{{"flag", "LOW"}, {"value", 3.4}, {"unit", "mmol/L"},
                                         {"parameter", {{"name", "↳ Glükóz"}, {"catRefMin", 3.9}, {"catRefMax", 8.3}}}},
                                    json{{"value", 38}, {"unit", "%"},
                                         {"parameter", {{"name", "Hematokrit"}, {"catRefMin", 30}, {"catRefMax", 45}}}}})}})};
  p.events = {{"e1", "Fogkőeltávolítás", "2024-03-02", std::string("Vesefunkció-szűrés, minden rendben.")}};
  p.noteItems = {{"n1", "Etetés", std::string("Napi kétszer nedves táp, este 40 g száraz.")}};
  return p;
}

}  // namespace

TEST(VetraneHealthReportPdf, TheFirstPageOfAFixedHungarianReportMatchesItsPicture) {
  // The charts draw through the C++ wrappers, which the app has set up by the time it exports.
  Gtk::Main::init_gtkmm_internals();
  const auto bytes = generateVetraneHealthReportPdfBytes(fixedReportPayload());
  ASSERT_TRUE(bytes.starts_with("%PDF"));
  testsupport::TempDir dir("vantrel_report_page_");
  const auto file = dir.path() / "report.pdf";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // Poppler opens it.
  std::ofstream(file, std::ios::binary) << bytes;
  const auto text = reportText(file);
  // Numbers are expected with one decimal even when the record has whole ones: 231 reads as 231.0,
  // and the limits 30 and 45 as "30.0 to 45.0".
  for (const char* word : {"Tessu", "Súlyelőzmények", "Fogkőeltávolítás", "Vesefunkció-szűrés", "Glükóz", "Győr",
                           "Örökbefogadás", "Female", "2024. máj. 3.", "30.0 to 45.0", "231.0 µmol/L"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, nullptr);
  g_free(uri);
  ASSERT_NE(doc, nullptr);
  PopplerPage* page = poppler_document_get_page(doc, 0);
  // One pixel to a point: an A4 page is 595.28 by 841.89 points, rounded up here. The reference
  // picture was drawn at a set size, so a change here needs a new one.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 596, 842);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  poppler_page_render(page, cr);
  cairo_destroy(cr);
  // This is an EXPECT and not an ASSERT, so the surface, page and document below are released even
  // when the pictures differ.
  EXPECT_TRUE(testsupport::matchesReference(
      s, testsupport::sourceDir() / "tests/application/screens/pet_health/reference/health_report_page1_hu.png",
      testsupport::outDir().parent_path() / "test-artifacts" / "pet_health", "health_report_fixed_page1_hu"));
  cairo_surface_destroy(s);
  g_object_unref(page);
  g_object_unref(doc);
}
