#pragma once
// The journal's pages in a real window against the development server, signed in as demo1 with an
// empty journal and a fixed identity; the journal screen stands as the navigator's first page.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "application/core/journal/journal_providers.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/feature_registry.h"
#include "application/features.h"
#include "application/screens/journal/notes_screen.h"
#include "application/widgets/bubbles/message_action_menu.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/modal_layer.h"
#include "tests/application/core/journal/journal_device.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

namespace testsupport::journalpage {

using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;
using testsupport::pumpUntilIdle;

using vantrel::JournalItem;
using vantrel::JournalKind;
using vantrel::NotesScreen;

class JournalPageTest : public testsupport::chatpage::ChatPageTest {
 protected:
  JournalPageTest() : ChatPageTest(480, 800) {}
  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
    // The app's own theme, whatever an earlier test of the process applied.
    vantrel::AppTheme::light(false).apply();
    // A blinking cursor would keep the drawings from settling for the reference pictures.
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = false;
    vantrel::setJournalIdentitySeedSource([](platform::state::ProviderContainer&) {
      return platform::readyTask(vantrel::JournalBytes(32, 7));
    });
    // A second device's process shares its parent's server and journal.
    if (!g_getenv(testsupport::kParentServerEnv))
      // No older notes list either: its one-time import would add the demo notes to the journal.
      server_->call("POST", "/api/dev/journal",
                    {{"email", "demo1@example.com"}, {"clear", true}, {"notes", nlohmann::json::array()}});
    signIn("demo1@example.com");
    nav_ = std::make_unique<testsupport::chatpage::NavigatorStack>(*host_, "JournalTestHome");
    screen_ = dynamic_cast<NotesScreen*>(vantrel::buildPageWidget({"NotesScreen", ""}));
    ASSERT_NE(screen_, nullptr) << "\"Notes and more\" builds the journal screen";
    nav_->stack().add(*screen_, "chat");
    window_->show_all();
    ASSERT_TRUE(pumpUntilDone([&] { return screen_->body() == NotesScreen::Body::data; }));
  }
  void TearDown() override {
    nav_.reset();
    // A cycle still under way uses this test's keyring and client: it ends before they go.
    auto sync = container_->read(vantrel::journalSyncServiceProvider);
    EXPECT_TRUE(pumpUntilDone([&] { return !sync->busy(); }));
    ChatPageTest::TearDown();
    vantrel::setJournalIdentitySeedSource({});
  }

  std::shared_ptr<vantrel::JournalNotifier> journal() { return container_->read(vantrel::journalProvider); }
  bool syncBusy() { return container_->read(vantrel::journalSyncServiceProvider)->busy(); }
  template <class W>
  W* top() {
    auto* route = vantrel::appNavigator().top();
    return route ? dynamic_cast<W*>(route->widget) : nullptr;
  }
  void back() {
    vantrel::popAppRoute(vantrel::appNavigator());
    ASSERT_TRUE(pumpUntilIdle());
  }
  std::vector<std::string> titles(int section) {
    std::vector<std::string> out;
    for (auto* t : screen_->tiles(section)) out.push_back(t->titleText());
    return out;
  }
  std::optional<JournalItem> stored(const std::string& id) {
    const auto view = platform::blockOn(container_->read(vantrel::journalRepositoryProvider)->loadView());
    if (const auto* i = view.find(id)) return *i;
    return std::nullopt;
  }
  JournalItem saved(JournalItem item) {
    EXPECT_TRUE(platform::blockOn(journal()->saveItem(item)));
    return *journal()->state().view->find(item.localId);
  }
  static vantrel::AppDialog* dialog() {
    auto* layer = vantrel::ModalLayer::top();
    return layer ? dynamic_cast<vantrel::AppDialog*>(layer->child()) : nullptr;
  }
  // What the window shows once still, against tests/application/screens/journal/reference/<name>.png.
  ::testing::AssertionResult looksLikeJournalReference(const std::string& name) {
    if (!pumpUntilIdle()) return ::testing::AssertionFailure() << name << ": the main loop never went idle";
    if (!testsupport::chatpage::pumpUntilStill(*window_)) return ::testing::AssertionFailure() << name << ": never settled";
    return testsupport::looksLikeReference(*window_, "tests/application/screens/journal/reference", "journal", name);
  }
  static std::string writeOnePagePdf(const std::filesystem::path& file) {
    // One page of a valid PDF (the viewers render it).
    const std::string path = file.string();
    std::ofstream out(path, std::ios::binary);
    const std::string objs[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 280] /Contents 4 0 R >>",
        "<< /Length 35 >>\nstream\n0.2 0.4 0.8 rg 20 20 160 240 re f\nendstream",
    };
    std::string body = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < 4; ++i) {
      offsets.push_back(body.size());
      body += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const std::size_t xref = body.size();
    body += "xref\n0 5\n0000000000 65535 f \n";
    for (auto o : offsets) {
      char line[32];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
      body += line;
    }
    body += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    out << body;
    return path;
  }
  static void type(Gtk::Entry& e, const std::string& text) { e.set_text(text); }
  static void type(Gtk::TextView& v, const std::string& text) { v.get_buffer()->set_text(text); }

  std::unique_ptr<testsupport::chatpage::NavigatorStack> nav_;
  NotesScreen* screen_ = nullptr;
};

}  // namespace testsupport::journalpage
