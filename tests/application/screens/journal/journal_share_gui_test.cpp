// Sharing a journal item on the desktop, through the window's own input: "Share" in the item's
// menu saves its text or a ticket's file where the save chooser says (the sealed file saved as
// its plaintext), or sends the text and every file into a chat of the development server; the
// PDF viewer of a journal file offers the same in place of Save.
#include <fstream>
#include <sstream>

#include "application/core/journal/journal_attachment_files.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/screens/journal/journal_share_sheet.h"
#include "application/screens/journal/journal_share_to_chat_screen.h"
#include "application/screens/journal/journal_ticket_detail_screen.h"
#include "application/screens/media_viewer/document_viewer_screen.h"
#include "application/widgets/journal/journal_attachment_thumb.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "support/label_contrast.h"
#include "support/memory_sealing_keys.h"
#include "support/on_scope_exit.h"
#include "support/pointer_events.h"
#include "tests/application/screens/journal/journal_screens_fixture.h"

namespace {

using namespace testsupport::journalpage;
using vantrel::JournalTicketDetailScreen;

// Reads in binary so that PNG and PDF bytes compare exactly. A file that cannot be opened reads as
// an empty string.
std::string shareTestFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class JournalShareGuiTest : public JournalPageTest {
 protected:
  void SetUp() override {
    JournalPageTest::SetUp();
    // The hook reads answer_ when the sheet calls it, not when it is installed, so a test can
    // change the answer between two saves. It captures this and must not outlive the fixture.
    vantrel::setJournalSaveChooserForTesting([this](Gtk::Widget*, std::string suggested) {
      suggested_.push_back(suggested);
      return platform::readyTask(answer_);
    });
  }
  void TearDown() override {
    // Cleared before the base class tears its part down, because the hook still points at this
    // fixture.
    vantrel::setJournalSaveChooserForTesting({});
    JournalPageTest::TearDown();
  }

  // A ticket titled "Night ferry" with a PNG and a PDF, sealed at rest, open on its screen.
  JournalTicketDetailScreen* openTicketWithTwoFiles() {
    auto create = journal()->createItem(JournalKind::ticket);
    ticket_ = saved(platform::blockOn(std::move(create)).copyWith({.title = "Night ferry"}));
    auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48);
    pixels->fill(0x1565C0FF);
    pixels->save((files_.path() / "pass.png").string(), "png");
    writeOnePagePdf(files_.path() / "boarding.PDF");
    // The order here fixes the names of the sheet's rows: pass.png becomes "file-0" and
    // boarding.PDF "file-1". The extension in capitals lets the tests see that the user's own
    // spelling is kept.
    for (auto [name, mime] : {std::pair{"pass.png", "image/png"}, std::pair{"boarding.PDF", "application/pdf"}}) {
      auto add = journal()->addAttachment(name, ticket_.localId, mime, (files_.path() / name).string());
      platform::blockOn(std::move(add));
    }
    // The attachments reach the view on their own schedule, so the helper waits until the item
    // there holds both.
    EXPECT_TRUE(pumpUntilDone([&] {
      const auto& v = journal()->state().view;
      const auto* item = v ? v->find(ticket_.localId) : nullptr;
      return item && item->attachments.size() == 2;
    }));
    // The copy made before the files were added has no attachments. It is taken again, since a
    // test compares the saved text with ticket_.shareText() and another opens the sheet for
    // ticket_.
    ticket_ = *journal()->state().view->find(ticket_.localId);
    // The task is held in a member so that it lives on after this helper returns.
    open_ = screen_->openItem(ticket_);
    EXPECT_TRUE(pumpUntilDone([&] { return top<JournalTicketDetailScreen>() != nullptr; }));
    auto* detail = top<JournalTicketDetailScreen>();
    // EXPECT is used since a fatal assertion needs a function returning void. If the screen never
    // came, detail is null, the check short-circuits and the caller's ASSERT_NE ends the test.
    EXPECT_TRUE(detail && pumpUntilPainted(*detail));
    return detail;
  }

  // Walks the tree depth first, a parent before its children and siblings in order. Callers rely
  // on that order, both for the menu's button index and for the sequence of the sheet's rows. A
  // button is a container too, so its own children are visited as well.
  static void collectButtons(Gtk::Widget& w, std::vector<Gtk::Button*>& out) {
    if (auto* b = dynamic_cast<Gtk::Button*>(&w)) out.push_back(b);
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children()) collectButtons(*child, out);
  }
  // A press and release in the middle of the button, once it is on screen.
  void tap(Gtk::Button* b) {
    // GTK gives a widget a width of 1 until it has been laid out, so a larger width means the
    // button has a real place to click.
    ASSERT_TRUE(pumpUntilDone([&] { return b->get_mapped() && b->get_allocated_width() > 1; }));
    // Pending layout work is finished first, since it could still move the button away from the
    // point that is clicked.
    ASSERT_TRUE(pumpUntilIdle());
    testsupport::clickWidget(GTK_WIDGET(b->gobj()));
  }
  // The item menu's "Share", by a tap.
  void tapShareInMenu(JournalTicketDetailScreen& detail) {
    detail.openMenu();
    ASSERT_TRUE(pumpUntilDone([] { return vantrel::MessageActionOverlay::current() != nullptr; }));
    std::vector<Gtk::Button*> buttons;
    collectButtons(*vantrel::MessageActionOverlay::current(), buttons);
    // The count guards the index below: if the menu gains or loses an entry, the test stops here
    // and does not tap a different action.
    ASSERT_EQ(buttons.size(), 4u);
    tap(buttons[1]);
  }
  // The share sheet's rows by their names ("text", "file-0", "chat").
  std::vector<std::string> sheetRows() {
    // An empty result means that no row is on screen, so tests use this both to wait for the sheet
    // and to wait until it has gone.
    std::vector<Gtk::Button*> buttons;
    collectButtons(*window_, buttons);
    std::vector<std::string> names;
    for (auto* b : buttons) {
      const std::string n = b->get_name();
      // rfind with position 0 is a prefix test, and the prefix is 14 characters long:
      // "journal-share-file-0" gives "file-0". Unmapped buttons are left out.
      if (n.rfind("journal-share-", 0) == 0 && b->get_mapped()) names.push_back(n.substr(14));
    }
    return names;
  }
  void tapSheetRow(const std::string& name) {
    std::vector<Gtk::Button*> buttons;
    collectButtons(*window_, buttons);
    // The first match is tapped and ends the function, so FAIL is reached only when no row has the
    // name. The row need not be mapped yet, as tap waits for that.
    for (auto* b : buttons)
      if (b->get_name() == "journal-share-" + name) return tap(b);
    FAIL() << "no row " << name;
  }
  void pickChat(const std::string& conv) {
    // The rows are rebuilt as the chats and users come in: each look finds the button anew.
    auto row = [&]() -> Gtk::Button* {
      // Gives null while the picker is not the top page, or while the chat's row is absent or not
      // laid out, so the same lookup serves for waiting and for clicking.
      auto* picker = top<vantrel::JournalShareToChatScreen>();
      if (!picker) return nullptr;
      for (const auto& r : picker->rows())
        if (r.conversationId == conv && r.button->get_mapped() && r.button->get_allocated_width() > 1) return r.button;
      return nullptr;
    };
    ASSERT_TRUE(pumpUntilDone([&] { return row() != nullptr; }));
    ASSERT_TRUE(pumpUntilIdle());
    // Waited for a second time, because reaching idle may have rebuilt the rows and the next line
    // uses the button without a null check.
    ASSERT_TRUE(pumpUntilDone([&] { return row() != nullptr; }));
    testsupport::clickWidget(GTK_WIDGET(row()->gobj()));
  }
  bool toastSays(const std::string& text) {
    auto* toast = vantrel::AppToast::current();
    return toast && toast->text() == text;
  }

  testsupport::ScopedProcessSealer sealer_;  // attachments sealed at rest, as on a device
  testsupport::TempDir files_;
  JournalItem ticket_;
  // Empty stands for a cancelled dialog, which is also the default when a test sets nothing.
  std::optional<std::string> answer_;
  // Gets one entry for each time the chooser is asked, so its size also tells how often that
  // happened.
  std::vector<std::string> suggested_;
  platform::Task<void> open_ = platform::readyTask();
};

TEST_F(JournalShareGuiTest, ShareSavesTheTextAndEachTicketFileWhereTheChooserSays) {
  auto* detail = openTicketWithTwoFiles();
  ASSERT_NE(detail, nullptr);
  ASSERT_NO_FATAL_FAILURE(tapShareInMenu(*detail));
  ASSERT_TRUE(pumpUntilDone([&] { return !sheetRows().empty(); }));
  // The text comes first, then the files in the order they were attached, and the chat last.
  EXPECT_EQ(sheetRows(), (std::vector<std::string>{"text", "file-0", "file-1", "chat"}));

  // The text, over a file that is there already (the chooser asked before replacing it).
  const auto textFile = files_.path() / "out" / "ferry.txt";
  std::filesystem::create_directories(textFile.parent_path());
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the save starts.
  std::ofstream(textFile) << "an older, longer file that is replaced whole";
  answer_ = textFile.string();
  ASSERT_NO_FATAL_FAILURE(tapSheetRow("text"));
  ASSERT_TRUE(pumpUntilDone([&] { return toastSays("Saved"); }));
  EXPECT_EQ(shareTestFileBytes(textFile), ticket_.shareText());
  // The suggestion comes from the ticket's title and does not depend on the path the chooser
  // answers with, here ferry.txt.
  EXPECT_EQ(suggested_.back(), "Night ferry.txt");

  // The sealed PDF saves as the file the user attached.
  ASSERT_NO_FATAL_FAILURE(tapShareInMenu(*detail));
  ASSERT_TRUE(pumpUntilDone([&] { return !sheetRows().empty(); }));
  const auto pdfFile = files_.path() / "out" / "ticket.pdf";
  answer_ = pdfFile.string();
  // The toast of the first save has the same text. Left in place, it would satisfy the wait below
  // before the PDF had been written.
  vantrel::AppToast::hide();
  ASSERT_NO_FATAL_FAILURE(tapSheetRow("file-1"));
  ASSERT_TRUE(pumpUntilDone([&] { return toastSays("Saved"); }));
  EXPECT_EQ(suggested_.back(), "boarding.PDF");
  // Compared with the source file the test wrote itself, so saving the stored sealed bytes would
  // fail here.
  EXPECT_EQ(shareTestFileBytes(pdfFile), shareTestFileBytes(files_.path() / "boarding.PDF"));
  EXPECT_EQ(std::filesystem::directory_iterator(files_.path() / "out")->path().extension() == ".part", false);

  // A cancelled chooser writes nothing; a folder that cannot be written says so.
  const auto before = suggested_.size();
  // Each pair is an answer and the toast it must lead to: no path gives no toast, and a path
  // inside a folder that does not exist gives the error text.
  for (auto [answer, toast] : {std::pair{std::optional<std::string>{}, std::string()},
                               std::pair{std::optional<std::string>{(files_.path() / "missing" / "x.txt").string()},
                                         std::string("The file could not be saved")}}) {
    vantrel::AppToast::hide();
    answer_ = answer;
    ASSERT_NO_FATAL_FAILURE(tapShareInMenu(*detail));
    ASSERT_TRUE(pumpUntilDone([&] { return !sheetRows().empty(); }));
    ASSERT_NO_FATAL_FAILURE(tapSheetRow("text"));
    // The sheet must be gone and the loop idle before the toast is checked, otherwise "no toast"
    // could pass merely because it was checked too early.
    ASSERT_TRUE(pumpUntilDone([&] { return sheetRows().empty(); }));
    ASSERT_TRUE(pumpUntilIdle());
    if (toast.empty()) EXPECT_EQ(vantrel::AppToast::current(), nullptr);
    else EXPECT_TRUE(pumpUntilDone([&] { return toastSays(toast); }));
  }
  // Both rounds did reach the chooser, so the missing toast of the first comes from the cancelled
  // answer and not from a tap that did nothing.
  EXPECT_EQ(suggested_.size(), before + 2);
  // The failed save must not create the folder on its way either.
  EXPECT_FALSE(std::filesystem::exists(files_.path() / "missing"));
}

TEST_F(JournalShareGuiTest, ShareToAChatSendsTheTextAndEveryFileOfTheTicket) {
  const std::string conv = newGroup("Trip crew");
  // Cleared after the group is made, so that the counts below hold only what sharing sends.
  clearReceivedPayloads();
  auto* detail = openTicketWithTwoFiles();
  ASSERT_NE(detail, nullptr);
  ASSERT_NO_FATAL_FAILURE(tapShareInMenu(*detail));
  ASSERT_TRUE(pumpUntilDone([&] { return !sheetRows().empty(); }));
  ASSERT_NO_FATAL_FAILURE(tapSheetRow("chat"));
  ASSERT_NO_FATAL_FAILURE(pickChat(conv));
  // Three payloads are one text and two files.
  ASSERT_TRUE(pumpUntilDone([&] { return receivedPayloads(conv).size() == 3; }, 30000))
      << receivedPayloads(conv).size() << " received";
  ASSERT_TRUE(pumpUntilDone([&] { return toastSays("Shared with Trip crew"); }));
  const auto received = receivedPayloads(conv);
  // The order is part of the check: the text first, then the files as attached, the PNG as an
  // image and the PDF as a document.
  EXPECT_EQ(received[0].payload["type"], "text");
  const std::string text = received[0].payload["text"];
  // A prefix test: the text opens with the title, a blank line and the category. The whole text is
  // printed on failure.
  EXPECT_EQ(text.rfind("Night ferry\n\nCategory: ", 0), 0u) << text;
  EXPECT_NE(text.find("boarding.PDF"), std::string::npos) << text;
  EXPECT_EQ(received[1].payload["type"], "image");
  EXPECT_EQ(received[2].payload["type"], "document");
  EXPECT_EQ(received[2].payload["media"]["name"], "boarding.PDF");
  EXPECT_TRUE(suggested_.empty()) << "no chooser on the way to a chat";
}

TEST_F(JournalShareGuiTest, TheJournalPdfViewerOffersShareInPlaceOfSaveForThatFile) {
  const std::string conv = newGroup("Trip crew");
  clearReceivedPayloads();
  auto* detail = openTicketWithTwoFiles();
  ASSERT_NE(detail, nullptr);
  ASSERT_EQ(detail->thumbs().size(), 2u);
  vantrel::JournalAttachmentThumb* pdf = nullptr;
  for (auto* t : detail->thumbs())
    if (t->attachment().fileName == "boarding.PDF") pdf = t;
  ASSERT_NE(pdf, nullptr);
  ASSERT_NO_FATAL_FAILURE(tap(pdf));
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::PdfViewerScreen>() != nullptr; }));
  auto* viewer = top<vantrel::PdfViewerScreen>();
  // The viewer keeps its one button, reached through saveButton(), and only what it offers differs
  // for a journal file.
  EXPECT_EQ(viewer->saveButton().get_tooltip_text(), "Share");
  ASSERT_NO_FATAL_FAILURE(tap(&viewer->saveButton()));
  ASSERT_TRUE(pumpUntilDone([&] { return !sheetRows().empty(); }));
  // The PDF is the ticket's second attachment but "file-0" here, because rows are numbered within
  // the sheet's own list. There is no "text" row, as a single file is shared and not the item.
  EXPECT_EQ(sheetRows(), (std::vector<std::string>{"file-0", "chat"})) << "the viewer's file only";

  answer_ = (files_.path() / "viewer.pdf").string();
  ASSERT_NO_FATAL_FAILURE(tapSheetRow("file-0"));
  ASSERT_TRUE(pumpUntilDone([&] { return toastSays("Saved"); }));
  EXPECT_EQ(shareTestFileBytes(files_.path() / "viewer.pdf"), shareTestFileBytes(files_.path() / "boarding.PDF"));

  // Saving leaves the viewer open, so the second share starts from the same page.
  ASSERT_TRUE(top<vantrel::PdfViewerScreen>() != nullptr);
  ASSERT_NO_FATAL_FAILURE(tap(&top<vantrel::PdfViewerScreen>()->saveButton()));
  ASSERT_TRUE(pumpUntilDone([&] { return !sheetRows().empty(); }));
  ASSERT_NO_FATAL_FAILURE(tapSheetRow("chat"));
  ASSERT_NO_FATAL_FAILURE(pickChat(conv));
  // Two payloads: a text holding the file's name, then the file itself.
  ASSERT_TRUE(pumpUntilDone([&] { return receivedPayloads(conv).size() == 2; }, 30000));
  const auto received = receivedPayloads(conv);
  EXPECT_EQ(received[0].payload["text"], "boarding.PDF") << "the file goes with its name";
  EXPECT_EQ(received[1].payload["type"], "document");
  EXPECT_TRUE(pumpUntilDone([&] { return top<vantrel::PdfViewerScreen>() != nullptr; })) << "back on the viewer";
}

// The sheet in both themes and both languages: its rows read, in the active language.
TEST_F(JournalShareGuiTest, TheShareSheetReadsInBothThemesAndLanguages) {
  auto* detail = openTicketWithTwoFiles();
  ASSERT_NE(detail, nullptr);
  // Runs on every way out, including an ASSERT that returns in the middle of the loop, so the dark
  // theme or Hungarian does not carry over into later tests.
  const testsupport::OnScopeExit restore([this] {
    vantrel::AppTheme::light(false).apply();
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::appLanguageProvider)
                          .setLanguage(vantrel::AppLanguage::en));
  });
  for (const bool dark : {false, true})
    for (const bool hungarian : {false, true}) {
      // The name, such as journal_share_sheet_dark_hu, labels both the failure trace and the
      // screenshot.
      const std::string name = std::string("journal_share_sheet_") + (dark ? "dark" : "light") + (hungarian ? "_hu" : "_en");
      SCOPED_TRACE(name);
      if (dark) vantrel::AppTheme::dark().apply();
      else vantrel::AppTheme::light(false).apply();
      platform::blockOn(platform::state::notifierOf(*container_, vantrel::appLanguageProvider)
                            .setLanguage(hungarian ? vantrel::AppLanguage::hu : vantrel::AppLanguage::en));
      // Opened directly and not through the menu. The returned task is kept and awaited at the end
      // of the pass.
      auto sheet = vantrel::openJournalShareSheet(top<JournalTicketDetailScreen>(), ticket_);
      ASSERT_TRUE(pumpUntilDone([&] { return sheetRows().size() == 4; }));
      std::vector<Gtk::Button*> buttons;
      collectButtons(*window_, buttons);
      std::vector<std::string> labels;
      for (auto* b : buttons)
        if (std::string(b->get_name()).rfind("journal-share-", 0) == 0) labels.push_back(b->get_label());
      const std::vector<std::string> expected =
          hungarian ? std::vector<std::string>{"Mentés szövegfájlként…", "„pass.png” mentése…", "„boarding.PDF” mentése…",
                                               "Megosztás chatbe"}
                    : std::vector<std::string>{"Save as a text file…", "Save “pass.png”…", "Save “boarding.PDF”…",
                                               "Share to chat"};
      // Compared as a whole list, so the order of the rows is checked along with the wording and
      // each language's own quotation marks.
      EXPECT_EQ(labels, expected);
      ASSERT_NO_FATAL_FAILURE(testsupport::chatpage::screenshot(*window_, "journal", name));
      // The page behind the sheet is dimmed on purpose: the sheet's own words must read.
      Gtk::Widget* card = nullptr;
      // A std::function, since the lambda has to call itself by name.
      std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
        if (w.get_name() == "JournalShareSheet") card = &w;
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
          for (auto* child : c->get_children()) find(*child);
      };
      find(*window_);
      ASSERT_NE(card, nullptr);
      while (card && !dynamic_cast<vantrel::AppBottomSheetSurface*>(card)) card = card->get_parent();  // drawn with its ground
      // The climb ends in null when no ancestor is a sheet surface, so this check is separate from
      // the one before it.
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(testsupport::unreadableLabels(*card), std::vector<std::string>{});
      vantrel::closeAppBottomSheet();
      // The old rows must be gone before the next pass, whose wait for four rows would otherwise
      // count them.
      ASSERT_TRUE(pumpUntilDone([&] { return sheetRows().empty(); }));
      // Awaited only after the sheet is closed, so that no pass leaves its task behind.
      platform::blockOn(std::move(sheet));
    }
}

TEST(JournalShareNames, TheChooserSuggestsANameAFolderCanHold) {
  struct Case {
    std::string title, expect;
  };
  // Blank titles get a default name, leading dots are dropped, and slashes, backslashes and tabs
  // become underscores. The last two cases show a limit of 80 bytes before ".txt" that never
  // splits a character: 79 + 2 bytes for "é" is 81, so "é" goes whole, while 78 + 2 is exactly 80,
  // so "é" stays and "y" goes.
  for (const auto& c : std::vector<Case>{{"Night ferry", "Night ferry.txt"},
                                         {"  ", "Untitled.txt"},
                                         {"../etc/passwd", "_etc_passwd.txt"},
                                         {"a\tb\\c", "a_b_c.txt"},
                                         {std::string(79, 'x') + "é", std::string(79, 'x') + ".txt"},
                                         {std::string(78, 'x') + "éy", std::string(78, 'x') + "é.txt"}}) {
    JournalItem item;
    item.title = c.title;
    EXPECT_EQ(vantrel::journalShareTextFileName(item), c.expect) << c.title;
  }
  vantrel::JournalAttachment file;
  // An attachment without a file name still gets a usable one.
  EXPECT_EQ(vantrel::journalShareFileName(file), "attachment");
  // Only the dots at the very start are dropped: ".." goes, "/" becomes "_", the inner ".." stays
  // and the next "/" becomes "_".
  file.fileName = "../../boarding.pdf";
  EXPECT_EQ(vantrel::journalShareFileName(file), "_.._boarding.pdf");
}

}  // namespace
