// Typing into an open editor while the account's other device edits the same item: keys go in
// through the window as the user presses them, before, while and after the other device's copy
// comes in over the server, and every character typed is still there, beside that device's edit,
// on this device, in its store and on the other device afterwards.
#include <algorithm>

#include "application/screens/journal/journal_checklist_editor_screen.h"
#include "application/screens/journal/journal_note_editor_screen.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "support/key_events.h"
#include "tests/application/screens/journal/journal_screens_fixture.h"

namespace {

using namespace testsupport::journalpage;
using vantrel::JournalChecklistEntry;

class JournalTypingGuiTest : public JournalPageTest {
 protected:
  // The other device: its own store and keyring, the same account and identity.
  std::unique_ptr<testsupport::JournalDevice> otherDevice() {
    auto other = std::make_unique<testsupport::JournalDevice>(server_->signedInClient(), testsupport::testSeed(7));
    other->run(other->sync->sync(true));
    return other;
  }
  // Saves `edited` on the other device with a time after anything this device stamps (the
  // server's copy then wins over a pending edit here by the stored copies' rule), and starts its
  // push without waiting for it.
  platform::Task<void> editElsewhere(testsupport::JournalDevice& other, const JournalItem& edited) {
    other.run(other.repo->saveItem(edited));
    auto row = *other.run(other.db->loadJournalItem(edited.localId));
    row.updatedAtMs = vantrel::journalNowMs() + 60'000;
    other.run(other.db->saveJournalItem(row));
    return other.sync->sync(true);
  }
  // Keys typed one at a time, a key for each turn of the main loop, until `arrived` says the other
  // copy is in this device's view; what was typed is added to `typed`.
  ::testing::AssertionResult typeUntil(const std::function<bool()>& arrived, platform::Task<void>& push,
                                       std::string& typed) {
    const std::string keys = "and keep typing while it comes in ";
    std::size_t next = 0;
    bool seen = false;
    const bool ok = pumpUntilDone([&] {
      if (!seen && !(seen = arrived())) {
        const char key = keys[next++ % keys.size()];
        testsupport::typeKeys(*window_, std::string(1, key));
        typed += key;
        return false;
      }
      return push.isDone();
    }, 60000);
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the other device's copy never came";
  }
  const JournalItem* shown(const std::string& id) {
    return journal()->state().view ? journal()->state().view->find(id) : nullptr;
  }
  // This device's edits are stored, pushed, and no cycle is under way.
  bool settled(const std::string& id, const std::function<bool(const JournalItem&)>& holds) {
    const auto s = stored(id);
    return s && !s->dirty && holds(*s) && !syncBusy();
  }
};

// The other device's edit apart from where the user types is merged in; one in the same place
// keeps the user's text whole and says so.
TEST_F(JournalTypingGuiTest, KeysTypedIntoAnOpenNoteWhileTheOtherDevicesEditArrivesAreAllKept) {
  struct Case {
    const char* name;
    std::string theirs;  // the other device's body, from "Boarding at gate 12\n"
    std::string wantBefore;  // what the merged body holds before the keys typed here
    bool toast;
  };
  const Case cases[] = {
      {"the gate moved", "Boarding at gate 31\n", "Boarding at gate 31\n", false},
      {"a line added where the user types", "Boarding at gate 12\nDelayed. ", "Boarding at gate 12\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalItem created = platform::blockOn(journal()->createItem(JournalKind::note));
    const JournalItem note = saved(created.copyWith({.title = c.name, .body = "Boarding at gate 12\n"}));
    ASSERT_TRUE(pumpUntilDone([&] { return settled(note.localId, [](const JournalItem&) { return true; }); }, 60000));
    auto other = otherDevice();
    ASSERT_NE(other->view().find(note.localId), nullptr);

    auto open = screen_->openItem(*stored(note.localId));
    ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalNoteEditorScreen>() != nullptr; }));
    auto* editor = top<vantrel::JournalNoteEditorScreen>();
    editor->enterEditMode();
    ASSERT_TRUE(pumpUntilPainted(*editor));
    editor->bodyField().grab_focus();
    editor->bodyField().get_buffer()->place_cursor(editor->bodyField().get_buffer()->end());
    std::string typed = "Seat 14C, ";
    testsupport::typeKeys(*window_, typed);

    JournalItem elsewhere = *other->view().find(note.localId);
    elsewhere.body = c.theirs;
    auto push = editElsewhere(*other, elsewhere);
    ASSERT_TRUE(typeUntil([&] { return shown(note.localId) && shown(note.localId)->updatedAtMs > note.updatedAtMs + 30'000; },
                          push, typed));
    // Merged into the fields, with the toast when the user's text had to win.
    const auto toastShown = [] {
      auto* toast = vantrel::AppToast::current();
      return toast && toast->text() == "Also changed on another device — your edit is kept.";
    };
    ASSERT_TRUE(pumpUntilDone([&] {
      return editor->currentItem().body.rfind(c.wantBefore, 0) == 0 && (!c.toast || toastShown());
    }));
    EXPECT_EQ(toastShown(), c.toast);
    const std::string after = "near the wing.";
    testsupport::typeKeys(*window_, after);
    typed += after;

    const std::string want = c.wantBefore + typed;
    EXPECT_EQ(editor->currentItem().body, want);
    ASSERT_TRUE(pumpUntilDone([&] { return settled(note.localId, [&](const JournalItem& s) { return s.body == want; }); },
                              60000))
        << "stored: " << stored(note.localId)->body;
    other->run(other->sync->sync(true));
    EXPECT_EQ(other->view().find(note.localId)->body, want);
    back();
    vantrel::AppToast::hide();
  }
}

TEST_F(JournalTypingGuiTest, AnEntryAddedAndANameTypedInAnOpenChecklistSurviveTheOtherDevicesEdit) {
  const JournalItem created = platform::blockOn(journal()->createItem(JournalKind::checklist));
  const JournalItem list = saved(created.copyWith(
      {.title = "Packing",
       .checklistItems = std::vector<JournalChecklistEntry>{{.id = "a-passport", .text = "Passport"},
                                                             {.id = "a-charger", .text = "Charger"}}}));
  ASSERT_TRUE(pumpUntilDone([&] { return settled(list.localId, [](const JournalItem&) { return true; }); }, 60000));
  auto other = otherDevice();

  auto open = screen_->openItem(*stored(list.localId));
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalChecklistEditorScreen>() != nullptr; }));
  auto* editor = top<vantrel::JournalChecklistEditorScreen>();
  ASSERT_TRUE(pumpUntilPainted(*editor));
  // An entry added from the keyboard, stored and pushed before the other device's edit.
  editor->addField().grab_focus();
  testsupport::typeKeys(*window_, "Map");
  testsupport::pressKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(pumpUntilDone([&] {
    return settled(list.localId, [](const JournalItem& s) { return s.checklistItems.size() == 3; });
  }, 60000));
  editor->titleField().grab_focus();
  editor->titleField().set_position(-1);
  std::string typed = " for Lisbon";
  testsupport::typeKeys(*window_, typed);

  // The other device, which never saw the map, ticks the charger and adds the sunscreen.
  JournalItem elsewhere = *other->view().find(list.localId);
  ASSERT_EQ(elsewhere.checklistItems.size(), 2u);
  elsewhere.checklistItems[1].checked = true;
  elsewhere.checklistItems.push_back({.id = "b-sunscreen", .text = "Sunscreen"});
  auto push = editElsewhere(*other, elsewhere);
  const auto arrived = [&] {
    const auto* s = shown(list.localId);
    return s && std::any_of(s->checklistItems.begin(), s->checklistItems.end(),
                            [](const JournalChecklistEntry& e) { return e.id == "b-sunscreen"; });
  };
  ASSERT_TRUE(typeUntil(arrived, push, typed));
  const std::string after = " and Porto";
  testsupport::typeKeys(*window_, after);
  typed += after;

  const auto texts = [](const JournalItem& i) {
    std::vector<std::string> out;
    for (const auto& e : i.checklistItems) out.push_back(e.text + (e.checked ? " [x]" : ""));
    return out;
  };
  const std::vector<std::string> want{"Passport", "Charger [x]", "Sunscreen", "Map"};
  const std::string wantTitle = "Packing" + typed;
  ASSERT_TRUE(pumpUntilDone([&] {
    return settled(list.localId, [&](const JournalItem& s) { return s.title == wantTitle && texts(s) == want; });
  }, 60000)) << "stored: " << stored(list.localId)->title << " " << ::testing::PrintToString(texts(*stored(list.localId)));
  EXPECT_EQ(editor->titleField().get_text(), wantTitle);
  EXPECT_EQ(texts(editor->item()), want);
  other->run(other->sync->sync(true));
  EXPECT_EQ(other->view().find(list.localId)->title, wantTitle);
  EXPECT_EQ(texts(*other->view().find(list.localId)), want);
}

}  // namespace
