// Two devices of one account share the journal through the development server, each in its own
// process with its own database and keyring: a note edited on A shows the edit on B; a ticket's
// PDF made on A opens on B's first page; one checklist edited on both while they are offline
// ends, once both are back, as the later edit on both devices (the older pending edit does not
// overwrite it) and nothing else of the journal goes missing.
#include "application/core/network/network_reachability.h"
#include "application/core/session/offline_state.h"
#include "application/core/transport/socket_service.h"
#include "application/screens/journal/journal_ticket_preview_screen.h"
#include "application/screens/media_viewer/document_viewer_screen.h"
#include "application/widgets/journal/journal_attachment_thumb.h"
#include "support/peer_process.h"
#include "tests/application/screens/journal/journal_screens_fixture.h"

namespace {

using namespace testsupport::journalpage;
using vantrel::JournalChecklistEntry;
namespace fs = std::filesystem;

constexpr const char* kPeerDirEnv = "VANTREL_TEST_JOURNAL_PEER_DIR";
constexpr const char* kPeerTest = "JournalTwoDeviceGuiTest.PeerProcessIsDeviceB";
const std::string kNoteText = "Boarding at gate 14";

std::vector<std::string> entryTexts(const JournalItem& i) {
  std::vector<std::string> out;
  for (const auto& e : i.checklistItems) out.push_back(e.text + (e.checked ? " [x]" : ""));
  return out;
}

class JournalTwoDeviceGuiTest : public JournalPageTest {
 protected:
  // Cut off from the server the way the session sees it: the flag set and no socket.
  void setOffline(bool offline) {
    if (offline)
      if (auto s = container_->read(vantrel::socketProvider)) s->disconnect();
    platform::state::notifierOf(*container_, vantrel::sessionOfflineFlagProvider).set(offline);
    ASSERT_TRUE(pumpUntilDone([&] { return container_->read(vantrel::isOfflineProvider) == offline; }));
  }
  const JournalItem* titled(const std::string& title) {
    const auto& view = journal()->state().view;
    if (!view) return nullptr;
    for (const auto& i : view->items)
      if (i.title == title && !i.deleted) return &i;
    return nullptr;
  }
  JournalItem created(JournalKind kind, JournalItem::Changes changes) {
    JournalItem item = platform::blockOn(journal()->createItem(kind));
    return saved(item.copyWith(changes));
  }
  // Every change of this device has reached the server.
  bool allPushed() {
    const auto view = platform::blockOn(container_->read(vantrel::journalRepositoryProvider)->loadView());
    for (const auto& i : view.items)
      if (i.dirty) return false;
    for (const auto& i : view.items)
      for (const auto& a : i.attachments)
        if (a.dirty) return false;
    return true;
  }
  bool settled() {
    auto sync = container_->read(vantrel::journalSyncServiceProvider);
    return !sync->running() && allPushed();
  }
  static void writeLines(const fs::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file);
    for (const auto& l : lines) out << l << '\n';
  }
  static std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

// Device B (run only by the test below): reads what A made, opens the ticket's PDF, edits the
// shared checklist while offline after A did, comes back and pushes; its checklist goes to a file.
TEST_F(JournalTwoDeviceGuiTest, PeerProcessIsDeviceB) {
  const char* dir = g_getenv(kPeerDirEnv);
  if (!dir) GTEST_SKIP() << "runs only as the second device's process";
  platform::blockOn(journal()->refresh());
  ASSERT_TRUE(pumpUntilDone([&] { return titled("Gate") && titled("Packing") && titled("Lisbon"); }, 60000));
  // The note shows A's edit, on its tile too.
  EXPECT_EQ(titled("Gate")->body, kNoteText);
  ASSERT_TRUE(pumpUntilDone([&] {
    for (auto* t : screen_->tiles(0))
      if (t->titleText() == "Gate") return t->subtitleText() == kNoteText;
    return false;
  }));
  // A's pending tick never reached the server.
  EXPECT_EQ(entryTexts(*titled("Packing")), (std::vector<std::string>{"Passport", "Charger"}));

  // The ticket's PDF came down with it and opens on its first page.
  const std::string ticketId = titled("Lisbon")->localId;
  vantrel::pushAppPage(vantrel::appNavigator(), {"JournalTicketPreviewScreen", ticketId}).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalTicketPreviewScreen>() != nullptr; }));
  auto* preview = top<vantrel::JournalTicketPreviewScreen>();
  // Its first page is drawn after the page opens.
  ASSERT_TRUE(pumpUntilDone([&] { return preview->thumbs().size() == 1u; })) << preview->thumbs().size() << " pages";
  auto* thumb = preview->thumbs()[0];
  ASSERT_TRUE(pumpUntilDone([&] { return thumb->shows() == vantrel::JournalAttachmentThumb::Shows::pdfPage; }, 30000));
  thumb->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::PdfViewerScreen>() != nullptr; }));
  auto* pdf = top<vantrel::PdfViewerScreen>();
  ASSERT_TRUE(pumpUntilDone([&] { return !pdf->loading(); }, 30000));
  EXPECT_FALSE(pdf->error()) << pdf->error().value_or("");
  EXPECT_EQ(pdf->pageCount(), 1);
  EXPECT_EQ(pdf->subtitle(), "1 / 1");
  back();
  back();

  setOffline(true);
  JournalItem list = *titled("Packing");
  auto entries = list.checklistItems;
  entries.push_back(JournalChecklistEntry{.id = "b-sunscreen", .text = "Sunscreen"});
  saved(list.copyWith({.checklistItems = entries}));
  setOffline(false);
  ASSERT_TRUE(pumpUntilDone([&] { return settled(); }, 60000));
  writeLines(fs::path(dir) / "checklist", entryTexts(*titled("Packing")));
}

TEST_F(JournalTwoDeviceGuiTest, TwoDevicesShareNotesTicketsAndAnOfflineChecklistThroughTheServer) {
  if (g_getenv(kPeerDirEnv)) GTEST_SKIP() << "the second device's process runs only its own part";
  testsupport::TempDir files("vantrel_journal_files_");
  created(JournalKind::note, {.title = "Gate", .body = "Boarding at gate 12"});
  const JournalItem list = created(JournalKind::checklist,
                                   {.title = "Packing",
                                    .checklistItems = std::vector<JournalChecklistEntry>{
                                        {.id = "a-passport", .text = "Passport"}, {.id = "a-charger", .text = "Charger"}}});
  const JournalItem ticket = created(JournalKind::ticket, {.title = "Lisbon", .ticketCategory = vantrel::TicketCategory::flight});
  platform::blockOn(journal()->addAttachment("boarding.pdf", ticket.localId, "application/pdf",
                                             writeOnePagePdf(files.path() / "boarding.pdf")));
  ASSERT_TRUE(pumpUntilDone([&] { return settled(); }, 60000));
  // The edit of the note goes up as well.
  saved(titled("Gate")->copyWith({.body = kNoteText}));
  ASSERT_TRUE(pumpUntilDone([&] { return settled(); }, 60000));

  // Offline, A ticks an entry first; B edits the same checklist later.
  setOffline(true);
  auto ticked = list.checklistItems;
  ticked[0].checked = true;
  const JournalItem mine = saved(titled("Packing")->copyWith({.checklistItems = ticked}));
  EXPECT_TRUE(mine.dirty);

  testsupport::TempDir peerDir("vantrel_journal_peer_");
  fs::create_directories(peerDir.path() / "data");
  fs::create_directories(peerDir.path() / "config");
  {
    testsupport::PeerProcess peer(kPeerTest, {{testsupport::kParentServerEnv, server_->url()},
                                              {kPeerDirEnv, peerDir.path().string()},
                                              {"XDG_DATA_HOME", (peerDir.path() / "data").string()},
                                              {"XDG_CONFIG_HOME", (peerDir.path() / "config").string()}});
    ASSERT_TRUE(peer.started()) << peer.error();
    ASSERT_TRUE(pumpUntilDone([&] { return peer.done(); }, 180000));
    ASSERT_EQ(peer.exitStatus(), 0);
  }
  const auto onB = readLines(peerDir.path() / "checklist");
  ASSERT_EQ(onB, (std::vector<std::string>{"Passport", "Charger", "Sunscreen"}));
  // Still offline, A keeps its own pending edit.
  EXPECT_EQ(entryTexts(*titled("Packing")), (std::vector<std::string>{"Passport [x]", "Charger"}));

  // Back online: B's later edit wins in A's store too and A's older one is not pushed over it.
  setOffline(false);
  const auto storedList = [&]() -> std::vector<std::string> {
    const auto view = platform::blockOn(container_->read(vantrel::journalRepositoryProvider)->loadView());
    const auto* i = view.find(list.localId);
    return i ? entryTexts(*i) : std::vector<std::string>{};
  };
  ASSERT_TRUE(pumpUntilDone([&] { return settled() && storedList() == onB; }, 60000))
      << ::testing::PrintToString(storedList());
  // The cycle started by going online reloads the view: the screen shows B's list, pushed.
  ASSERT_TRUE(pumpUntilDone([&] { return settled() && titled("Packing") && !titled("Packing")->dirty; }, 60000));
  EXPECT_EQ(entryTexts(*titled("Packing")), onB);
  ASSERT_NE(titled("Gate"), nullptr);
  EXPECT_EQ(titled("Gate")->body, kNoteText);
  ASSERT_NE(titled("Lisbon"), nullptr);
  EXPECT_EQ(titled("Lisbon")->attachments.size(), 1u);
  const auto items = server_->call("GET", "/api/journal/sync?sinceSeq=0", nullptr, token_);
  EXPECT_EQ(items["attachments"].size(), 1u);
}

}  // namespace
