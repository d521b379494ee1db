// The checklist editor and the ticket screens against the development server: entries tick, are
// added and removed and come back the same; a ticket takes a category, a picked time and a PDF
// that opens in the PDF viewer, kept sealed at rest and read through private copies; the preview
// shows what the ticket holds and goes on to it.
#include "application/core/chat/chat_controller.h"
#include "application/core/journal/journal_attachment_files.h"
#include "application/e2e/media/e2e_private_files.h"
#include "platform/http/client.h"
#include "application/core/journal/journal_ticket_theme.h"
#include "application/screens/journal/journal_checklist_editor_screen.h"
#include "application/screens/journal/journal_note_editor_screen.h"
#include "application/screens/journal/journal_pages.h"
#include "application/screens/journal/journal_share_to_chat_screen.h"
#include "application/screens/journal/journal_ticket_detail_screen.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/screens/journal/journal_ticket_preview_screen.h"
#include "application/screens/media_viewer/document_viewer_screen.h"
#include "application/widgets/journal/journal_attachment_thumb.h"
#include "support/key_events.h"
#include "support/memory_sealing_keys.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "tests/application/screens/journal/journal_screens_fixture.h"

namespace {

using namespace testsupport::journalpage;
using vantrel::JournalChecklistEditorScreen;
using vantrel::JournalTicketDetailScreen;

class JournalEditorsGuiTest : public JournalPageTest {
 protected:
  void TearDown() override {
    vantrel::setJournalTicketPickersForTesting({});
    JournalPageTest::TearDown();
  }
  // A new item is made first and the changes are saved over it as a second step. The title, the
  // checklist entries or the date decide whether that save happens; a body goes along with one of
  // them, as the note with a title and a body does. An empty title still counts as a change, which
  // the preview test uses.
  JournalItem created(JournalKind kind, JournalItem::Changes changes = {}) {
    auto create = journal()->createItem(kind);
    JournalItem item = platform::blockOn(std::move(create));
    return changes.title || changes.checklistItems || changes.ticketDateMs ? saved(item.copyWith(changes)) : item;
  }
  // Opens the item's page through the journal screen and returns it once it is on top and painted,
  // or null when it did not come, so callers assert on the result. The task is kept in open_
  // because it has to live on after this method returns; opening another item replaces it.
  template <class W>
  W* openEditor(const JournalItem& item) {
    open_ = screen_->openItem(item);
    EXPECT_TRUE(pumpUntilDone([&] { return top<W>() != nullptr; }));
    auto* w = top<W>();
    EXPECT_TRUE(w && pumpUntilPainted(*w));
    return w;
  }
  // The upper-case extension is deliberate test data: the attachment has to be recognised as
  // application/pdf all the same and keep its name as written.
  std::string writePdf() { return writeOnePagePdf(files_.path() / "boarding.PDF"); }
  platform::Task<void> open_ = platform::readyTask();
  testsupport::TempDir files_;
};

TEST_F(JournalEditorsGuiTest, ChecklistEntriesTickAddAndRemoveAndTheListReadsTheSameAfterReopening) {
  const JournalItem list = created(JournalKind::checklist);
  auto* editor = openEditor<JournalChecklistEditorScreen>(list);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->emptyText(), "No items yet");
  EXPECT_FALSE(editor->progressShown());

  // The blanks around the title are part of the test: "Packing" is what the store has to hold
  // later.
  editor->titleField().set_text("  Packing ");
  for (const char* text : {"tent", "   ", "stove", "tent"}) {
    editor->addField().set_text(text);
    editor->addItem();
  }
  ASSERT_EQ(editor->rows().size(), 3u) << "blank text adds nothing; the same text twice is kept twice";
  EXPECT_EQ(editor->addField().get_text(), "");
  // Entries are addressed by id, and the id is read from the page's current item at each call.
  // With two entries both named "tent", the text could not tell them apart.
  editor->toggle(editor->item().checklistItems[0].id);
  EXPECT_EQ(editor->progressText(), "1 / 3");
  EXPECT_FALSE(editor->allDoneShown());
  // Clicking a row ticks it.
  editor->rows()[1]->clicked();
  editor->toggle(editor->item().checklistItems[2].id);
  EXPECT_EQ(editor->progressText(), "3 / 3");
  EXPECT_TRUE(editor->allDoneShown());
  EXPECT_TRUE(looksLikeJournalReference("checklist_editor"));
  // Takes out "stove", the middle entry, and leaves the two that share a text. An unknown id is
  // answered with false and changes nothing.
  EXPECT_TRUE(editor->removeItem(editor->item().checklistItems[1].id));
  EXPECT_FALSE(editor->removeItem("no-such-entry"));
  // The page saves by itself, so the test waits until the stored row has the removal and the
  // trimmed title and no save is under way, and then leaves the page.
  ASSERT_TRUE(pumpUntilDone([&] {
    auto s = stored(list.localId);
    return s && s->checklistItems.size() == 2 && s->title == "Packing" && !editor->saving();
  }));
  back();
  ASSERT_TRUE(pumpUntilIdle());
  const auto s = stored(list.localId);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->checklistItems.size(), 2u);
  EXPECT_EQ(s->checklistItems[0].text, "tent");
  EXPECT_EQ(s->checklistItems[1].text, "tent");
  EXPECT_TRUE(s->checklistItems[0].checked && s->checklistItems[1].checked);
  EXPECT_NE(s->checklistItems[0].id, s->checklistItems[1].id);

  // Opened from the stored copy, not the item made at the start, so the title and the ticks shown
  // come from what was saved.
  editor = openEditor<JournalChecklistEditorScreen>(*s);
  EXPECT_EQ(editor->titleField().get_text(), "Packing");
  EXPECT_EQ(editor->progressText(), "2 / 2");
}

TEST_F(JournalEditorsGuiTest, ATicketTakesItsCategoryATimeAndAPdfThatOpensInThePdfViewer) {
  // Declared first so that it is in force for everything the test stores and opens, and outlives
  // the objects declared after it.
  testsupport::ScopedProcessSealer sealer;  // attachments sealed at rest, as on a device
  const JournalItem ticket = created(JournalKind::ticket);
  auto* detail = openEditor<JournalTicketDetailScreen>(ticket);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->dateText(), "No date set");
  EXPECT_FALSE(detail->clearShown());
  EXPECT_EQ(detail->countText(), "0 files");

  // The day and time pickers: a cancelled time puts the day at 00:00.
  struct Answer {
    std::optional<vantrel::JournalPickedDay> day;
    std::optional<vantrel::JournalPickedTime> time;
    std::optional<int64_t> expect;
  };
  Answer answer;
  vantrel::JournalPickedDay first{}, last{};
  vantrel::setJournalTicketPickersForTesting(
      {.day = [&](Gtk::Widget*, vantrel::JournalPickedDay, vantrel::JournalPickedDay f, vantrel::JournalPickedDay l) {
         first = f, last = l;
         return platform::readyTask(answer.day);
       },
       .time = [&](Gtk::Widget*, vantrel::JournalPickedTime) { return platform::readyTask(answer.time); },
       .file = [&](Gtk::Widget*) { return platform::readyTask(std::optional<std::string>(writePdf())); }});
  const vantrel::JournalPickedDay day{2027, 3, 14};
  // The cases build on each other. The first sets 14 March 2027, 09:05. The second cancels the
  // day, so 09:05 has to remain, which shows just because the first ran before it. The third picks
  // the same day but cancels the time, which gives 00:00, the value the later checks use.
  for (const auto& a : std::vector<Answer>{
           {day, vantrel::JournalPickedTime{9, 5}, vantrel::journalLocalMs(day, {9, 5})},
           {std::nullopt, std::nullopt, vantrel::journalLocalMs(day, {9, 5})},  // cancelled: unchanged
           {day, std::nullopt, vantrel::journalLocalMs(day, {0, 0})},
       }) {
    answer = a;
    platform::blockOn(detail->pickDate());
    EXPECT_EQ(detail->item().ticketDateMs, a.expect);
  }
  // The year is worked out from the range itself, so no clock is read here. What the checks hold
  // is that both ends fall on 1 January and lie six years apart: a range from 2025 gives year 2026
  // and has to end in 2031.
  const int year = first.year + 1;
  EXPECT_EQ((std::tuple{first.year, first.month, first.day}), (std::tuple{year - 1, 1, 1}));
  EXPECT_EQ((std::tuple{last.year, last.month, last.day}), (std::tuple{year + 5, 1, 1}));
  EXPECT_EQ(detail->dateText(), vantrel::formatTicketDate(vantrel::journalLocalMs(day, {0, 0})));
  EXPECT_TRUE(detail->clearShown());

  detail->titleField().set_text(" Night ferry ");
  platform::blockOn(detail->setCategory(vantrel::TicketCategory::ferry));
  // Title, category and time are awaited in one stored row, so one save does not undo what another
  // wrote. The title has lost its outer blanks by then.
  ASSERT_TRUE(pumpUntilDone([&] {
    auto s = stored(ticket.localId);
    return s && s->title == "Night ferry" && s->ticketCategory == vantrel::TicketCategory::ferry &&
           s->ticketDateMs == vantrel::journalLocalMs(day, {0, 0});
  }));

  platform::blockOn(detail->pickAttachment());
  ASSERT_EQ(detail->thumbs().size(), 1u);
  EXPECT_EQ(detail->countText(), "1 files");
  auto* thumb = detail->thumbs()[0];
  EXPECT_EQ(thumb->attachment().mimeType, "application/pdf");
  EXPECT_EQ(thumb->attachment().fileName, "boarding.PDF");
  // Kept sealed, as the rows are: the tile and the viewer read it through private copies.
  const std::string stored = thumb->attachment().localPath;
  EXPECT_FALSE(std::filesystem::exists(stored));
  EXPECT_TRUE(std::filesystem::exists(vantrel::JournalAttachmentFiles::sealedPath(stored)));
  // The page picture is drawn some time after the tile appears, and the reference picture below
  // needs it in place.
  ASSERT_TRUE(pumpUntilDone([&] { return thumb->shows() == vantrel::JournalAttachmentThumb::Shows::pdfPage; }));
  EXPECT_TRUE(looksLikeJournalReference("ticket_detail"));

  thumb->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::PdfViewerScreen>() != nullptr; }));
  // The viewer comes to the top before its document is loaded, so the page count is waited for
  // separately.
  EXPECT_TRUE(pumpUntilDone([&] { return top<vantrel::PdfViewerScreen>()->pageCount() == 1; }));
  back();
  ASSERT_TRUE(pumpUntilDone([&] { return top<JournalTicketDetailScreen>() != nullptr; }));
  back();
  // The attachment went to the server sealed with the ticket.
  ASSERT_TRUE(pumpUntilDone([&] {
    // The fixture starts from an empty journal and the request asks from sequence 0, so a single
    // attachment in the answer is the one added above.
    return server_->call("GET", "/api/journal/sync?sinceSeq=0", nullptr, token_)["attachments"].size() == 1;
  }));

  // A sealed picture shows in its tile; a sealed file under another attachment's name does not open.
  const std::filesystem::path folder = std::filesystem::path(stored).parent_path();
  auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 60, 40);
  pixels->fill(0x2E7D32FF);
  pixels->save((files_.path() / "pass.png").string(), "png");
  vantrel::JournalAttachmentFiles::store(files_.path() / "pass.png", folder / "pass1");
  // Copies the sealed bytes unchanged under a second name. The content is the same, so if pass2
  // does not open, it is because the seal belongs to the name it was made for.
  std::filesystem::copy_file(vantrel::JournalAttachmentFiles::sealedPath(folder / "pass1"),
                             vantrel::JournalAttachmentFiles::sealedPath(folder / "pass2"));
  using Shows = vantrel::JournalAttachmentThumb::Shows;
  for (const auto& [name, shows] : {std::pair{"pass1", Shows::picture}, std::pair{"pass2", Shows::brokenPicture}}) {
    // Both tiles get the same file name and type and differ in id and path alone. Each starts out
    // loading, because the sealed file is opened after the tile is built.
    vantrel::JournalAttachmentThumb tile({name, std::nullopt, ticket.localId, (folder / name).string(), "pass.png", "image/png", 1, false},
                                         [] {});
    EXPECT_EQ(tile.shows(), Shows::loading) << name;
    EXPECT_TRUE(pumpUntilDone([&] { return tile.shows() == shows; })) << name;
  }
}

TEST_F(JournalEditorsGuiTest, ThePreviewShowsTheTicketAndOpenTicketReplacesItWithTheTicketScreen) {
  // Saved with an empty title, for which the preview has to show "Untitled".
  const JournalItem ticket = created(JournalKind::ticket, {.title = ""});
  // The task is held in a local so that it lives while the page is open.
  auto push = vantrel::pushAppPage(vantrel::appNavigator(), {"JournalTicketPreviewScreen", ticket.localId});
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalTicketPreviewScreen>() != nullptr; }));
  auto* preview = top<vantrel::JournalTicketPreviewScreen>();
  EXPECT_EQ(preview->titleText(), "Untitled");
  EXPECT_EQ(preview->timeText(), "") << "no time line without a time";
  preview->openTicketButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return top<JournalTicketDetailScreen>() != nullptr; }));
  back();
  // One step back from the ticket screen lands on the journal's first page. Had the preview been
  // covered and not replaced, it would be on top here.
  EXPECT_EQ(top<vantrel::JournalTicketPreviewScreen>(), nullptr);
  EXPECT_EQ(vantrel::appNavigator().top()->page.type, "JournalTestHome");
}

TEST_F(JournalEditorsGuiTest, ShareToChatSendsTheTextAndSaysSharedOnlyOnceTheServerHasIt) {
  const std::string conv = newGroup("Trip crew");
  // Clears what the server received earlier, so the counts below start from zero.
  clearReceivedPayloads();
  const JournalItem note = created(JournalKind::note, {.title = "Meeting point", .body = " North gate "});
  // Shared from the open note: the toast shows on the page under the closed picker.
  ASSERT_NE(openEditor<vantrel::JournalNoteEditorScreen>(note), nullptr);
  // With no files given, the note's text is the whole share.
  auto share = vantrel::shareJournalFilesToChat(note, {}, false);
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* picker = top<vantrel::JournalShareToChatScreen>();
    if (!picker) return false;
    // The picker can be on top before its rows are filled, so the wait is for the row of this very
    // conversation.
    for (const auto& r : picker->rows())
      if (r.conversationId == conv) return true;
    return false;
  }));
  auto* picker = top<vantrel::JournalShareToChatScreen>();
  for (const auto& r : picker->rows())
    if (r.conversationId == conv) {
      EXPECT_EQ(r.title, "Trip crew");
      r.button->clicked();
      // Leaves the loop straight after the click, as choosing a chat closes the picker whose rows
      // are being walked.
      break;
    }
  // Each look asks the server, and a send under load takes its time: as long a wait as a render.
  ASSERT_TRUE(pumpUntilDone([&] { return receivedPayloads(conv).size() == 1; }, 30000)) << [&] {
    // What the chat holds of the share tells at which step it stopped.
    std::string out = "the chat holds:";
    // Reached through the assertion's message, which is put together when the assertion fails and
    // not otherwise.
    for (const auto& m : container_->read(vantrel::chatProvider(conv)).messages.toVector())
      out += " [" + m.id + (m.pending ? " pending" : "") + (m.failed ? " failed" : "") + "]";
    return out;
  }();
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* toast = vantrel::AppToast::current();
    return toast && toast->text() == "Shared with Trip crew";
  }));
  const auto received = receivedPayloads(conv);
  EXPECT_EQ(received[0].payload["type"], "text");
  // Title and body are joined by an empty line, and the body's outer blanks are gone: "Meeting
  // point" and " North gate " become this text.
  EXPECT_EQ(received[0].payload["text"], "Meeting point\n\nNorth gate");
}

// An attachment sealed at rest goes to the chat from a private plaintext copy, which is gone once
// the send is done.
TEST_F(JournalEditorsGuiTest, ShareToChatSendsASealedAttachmentFromAPrivateCopyThatGoesAfterTheSend) {
  testsupport::ScopedProcessSealer sealer;
  const std::string conv = newGroup("Trip crew");
  clearReceivedPayloads();
  const JournalItem ticket = created(JournalKind::ticket, {.title = "Ferry"});
  auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48);
  pixels->fill(0x1565C0FF);
  pixels->save((files_.path() / "pass.png").string(), "png");
  auto add = journal()->addAttachment("pass.png", ticket.localId, "image/png", (files_.path() / "pass.png").string());
  const vantrel::JournalAttachment attachment = platform::blockOn(std::move(add));
  ASSERT_FALSE(std::filesystem::exists(attachment.localPath)) << "sealed at rest";
  // The item for the share is taken from the notifier's view, which may be absent or lag behind
  // the finished task, so the attachment has to show there first.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& v = journal()->state().view;
    const auto* item = v ? v->find(ticket.localId) : nullptr;
    return item && item->attachments.size() == 1;
  }));
  const JournalItem withFile = *journal()->state().view->find(ticket.localId);
  auto share = vantrel::shareJournalFilesToChat(withFile, {attachment}, false);
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* picker = top<vantrel::JournalShareToChatScreen>();
    if (!picker) return false;
    for (const auto& r : picker->rows())
      if (r.conversationId == conv) return true;
    return false;
  }));
  for (const auto& r : top<vantrel::JournalShareToChatScreen>()->rows())
    if (r.conversationId == conv) {
      r.button->clicked();
      break;
    }
  auto privateCopies = [] {
    int n = 0;
    // rfind with position 0 can match at the start of the name alone, so this counts the names
    // beginning with the prefix, adding 1 or 0 for each file.
    for (const auto& e : std::filesystem::directory_iterator(vantrel::E2ePrivateFiles::dir()))
      n += e.path().filename().string().rfind("dec_journal_", 0) == 0;
    return n;
  };
  // Both conditions are awaited together: the copy has to last until the send has read it, so it
  // may still be there when the second message has arrived. The ticket's text and its picture come
  // as two messages, the picture second.
  ASSERT_TRUE(pumpUntilDone([&] {
    return receivedPayloads(conv).size() == 2 && privateCopies() == 0;
  }, 30000)) << receivedPayloads(conv).size() << " received, " << privateCopies() << " private copies";
  const auto received = receivedPayloads(conv);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].payload["type"], "image");
  const std::string url = received[1].payload["media"]["url"];
  // What the chat got is the picture itself.
  platform::http::RequestOptions asBytes;
  // Asks for the body as raw bytes, since it is a picture to decode.
  asBytes.responseType = platform::http::ResponseType::bytes;
  auto fetch = container_->read(vantrel::apiClientInputProvider)->http().get(url, std::move(asBytes));
  const std::string bytes = platform::blockOn(std::move(fetch)).body;
  auto picture = Gdk::PixbufLoader::create();
  picture->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
  // The loader has its complete picture after close(), which also raises an error when the data
  // does not decode. Bytes still sealed would not get past this, and the width of 64 is that of
  // the picture drawn above.
  picture->close();
  EXPECT_EQ(picture->get_pixbuf()->get_width(), 64);
}

}  // namespace

// The time dialog takes the hours and minutes typed into it, not only what its arrows set.
TEST_F(JournalEditorsGuiTest, ATimeTypedIntoTheDialogIsTheTicketsTime) {
  const JournalItem ticket = created(JournalKind::ticket);
  auto* detail = openEditor<JournalTicketDetailScreen>(ticket);
  ASSERT_NE(detail, nullptr);
  const vantrel::JournalPickedDay day{2027, 5, 2};
  // The day from a stand-in; the time from the real dialog.
  vantrel::setJournalTicketPickersForTesting(
      {.day = [&](Gtk::Widget*, vantrel::JournalPickedDay, vantrel::JournalPickedDay, vantrel::JournalPickedDay) {
        // The set names a day picker alone; the time has none, so the page opens its own dialog
        // for it.
        return platform::readyTask(std::optional<vantrel::JournalPickedDay>(day));
      }});
  // Detached, not blocked on: the task ends when the dialog is answered, and it is this test that
  // answers it further down.
  detail->pickDate().detach();
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr && testsupport::topDialog()->get_mapped(); }));
  std::vector<Gtk::SpinButton*> fields;
  // The predicate refuses each field after noting it, so the search goes through the whole dialog
  // instead of stopping at the first. The hours are met before the minutes, which the loop below
  // relies on.
  testsupport::findWidget<Gtk::SpinButton>(testsupport::topDialog(), [&](Gtk::SpinButton& s) {
    fields.push_back(&s);
    return false;
  });
  ASSERT_EQ(fields.size(), 2u);
  for (auto [field, text] : {std::pair{fields[0], "18"}, std::pair{fields[1], "30"}}) {
    // Into the field as Tab would take the focus there (a click on its middle hits its arrows).
    field->grab_focus();
    // The keys are sent to the window and go to whichever widget has the focus, so typing has to
    // wait for it.
    ASSERT_TRUE(pumpUntilDone([&] { return field->is_focus(); }));
    // Selects what the field holds, so the typed digits replace it and are not added to it.
    field->select_region(0, -1);
    testsupport::typeKeys(*window_, text);
  }
  Gtk::Button* ok = testsupport::buttonLabelled(testsupport::topDialog(), "OK");
  ASSERT_NE(ok, nullptr);
  // The click is aimed by the button's place on screen, which is settled once it is painted.
  ASSERT_TRUE(testsupport::pumpUntilPainted(*ok));
  testsupport::clickWidget(GTK_WIDGET(ok->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return detail->item().ticketDateMs.has_value(); }));
  EXPECT_EQ(detail->item().ticketDateMs, vantrel::journalLocalMs(day, {18, 30}));
  // The day picker refers to the local day, so it is taken away before that goes.
  vantrel::setJournalTicketPickersForTesting({});
}
