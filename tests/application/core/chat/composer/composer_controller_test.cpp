// The composer's state against a real database file and the development server.
#include <gtest/gtest.h>

#include <fstream>

#include "application/core/chat/composer/composer_controller.h"
#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/services/upload/media_upload_queue.h"
#include "platform/async/clock.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testsupport::pumpUntil;

// The text field as a plain value: what the view's text view holds.
class ValueField : public ComposerField {
 public:
  ComposerTextValue value() const override { return v_; }
  // Stores the value before calling back, because the controller may read the field from inside
  // onChanged. The callback runs for each set, including one made by the controller itself.
  void setValue(const ComposerTextValue& v) override {
    v_ = v;
    if (onChanged) onChanged();
  }
  void requestFocus() override {}
  std::function<void()> onChanged;

 private:
  ComposerTextValue v_{"", 0, 0};
};

class Host : public ComposerHost {
 public:
  void sent() override { ++sentCount; }
  void showSendError(const std::string& t) override { errors.push_back(t); }
  // Records the question and answers no, so a command that asks first takes its declined path.
  platform::Task<bool> confirm(std::string title, std::string, std::string message) override {
    asked.push_back(title + " | " + message);
    co_return false;
  }
  int sentCount = 0;
  std::vector<std::string> errors, asked;
};

class ComposerControllerTest : public testsupport::ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    signIn();
  }
  std::unique_ptr<ComposerController> make(const std::string& id) {
    auto c = std::make_unique<ComposerController>(*container_, ComposerInputs{id, container_->read(conversationByIdProvider(id))},
                                                  field_, host_);
    // The field keeps a bare pointer to the controller. A test that destroys the controller must
    // not set the field again before it clears onChanged.
    field_.onChanged = [p = c.get()] { p->onFieldChanged(); };
    return c;
  }
  void type(const std::string& text) {
    auto v = field_.value();
    field_.setValue(insertTextAtCursorForTest(v, text));
  }
  // Adds the text at the end, wherever the caret in v is, and puts the caret after it. The offset
  // counts characters and not bytes: "é" is two bytes in UTF-8 but moves the caret by one.
  static ComposerTextValue insertTextAtCursorForTest(const ComposerTextValue& v, const std::string& text) {
    const std::string t = v.text + text;
    const int n = static_cast<int>(g_utf8_strlen(t.c_str(), -1));
    return {t, n, n};
  }
  std::optional<Draft> draft(const std::string& id) { return platform::blockOn(db_->loadDraft(id)); }

  ValueField field_;
  Host host_;
};

TEST_F(ComposerControllerTest, DraftIsSavedFourHundredMillisecondsAfterTheLastChange) {
  const std::string id = newGroup("debounce");
  open(id);
  platform::ScopedFakeClock clock;
  // Made after the fake clock, so the delay before saving runs on fake time.
  auto c = make(id);
  type("a");
  clock.advance(300ms);
  type("b");
  // This is 699 ms after "a" but only 399 ms after "b". A delay that did not start again with each
  // change would have saved by now.
  clock.advance(399ms);
  // Lets outstanding work finish first, so a missing draft means that none was written and not
  // that the write is still on its way.
  EXPECT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(draft(id));
  clock.advance(1ms);
  ASSERT_TRUE(pumpUntil([&] { return draft(id) && draft(id)->text == "ab"; }));
  // An empty text without reply or edit removes the row.
  field_.setValue({"  ", 2, 2});
  // The field now holds two spaces, which count as empty.
  clock.advance(400ms);
  ASSERT_TRUE(pumpUntil([&] { return !draft(id); }));
  c.reset();
  field_.onChanged = nullptr;
}

TEST_F(ComposerControllerTest, SlashCommandsAskBeforeSigningOutOrWiping) {
  const std::string id = newGroup("commands");
  open(id);
  auto c = make(id);
  // A draft of another conversation serves as the marker: a wipe would remove it as well.
  platform::blockOn(db_->saveDraft("someone-else", "keep"));
  // The upper-case spelling shows that commands are recognised whatever their case.
  for (const char* cmd : {"/reset", "/LOGOUT"}) {
    field_.setValue({cmd, 0, 0});
    platform::blockOn(c->sendText());
    EXPECT_EQ(field_.value().text, "");  // the command is neither sent nor kept
  }
  ASSERT_EQ(host_.asked.size(), 2u);
  EXPECT_NE(host_.asked[0].find("drafts will be lost"), std::string::npos) << host_.asked[0];
  // Declined: the database is untouched and nothing was sent.
  EXPECT_TRUE(draft("someone-else"));
  EXPECT_EQ(host_.sentCount, 0);
  EXPECT_TRUE(serverMessages(id).empty());
  c.reset();
  field_.onChanged = nullptr;
}

TEST_F(ComposerControllerTest, MediaOfAConversationNotKnownYetIsNeverUploaded) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "secret.pdf";
  std::ofstream(file) << "%PDF-1.4\n";
  // Clears the request log, so the count below covers this test alone.
  server_->call("POST", "/api/dev/reset-log");
  ComposerMediaRequest req{.conversationId = "not-loaded", .path = file.string(), .type = "file", .fileName = "secret.pdf"};
  // The exception alone would not prove much, since it could also come after the transfer. The
  // count of upload requests shows that the refusal comes before the file leaves the machine.
  EXPECT_THROW(platform::blockOn(uploadComposerMedia(*container_, req, {})), std::runtime_error);
  int uploads = 0;
  const auto log = server_->call("GET", "/api/dev/requests");
  for (const auto& r : log["requests"])
    if (r["path"] == "/api/media/upload") ++uploads;
  EXPECT_EQ(uploads, 0);
}

TEST_F(ComposerControllerTest, AMediaJobRunsToItsEndWithoutAComposer) {
  const std::string id = newGroup("late job");
  open(id);
  testsupport::TempDir dir;
  const auto file = dir.path() / "notes.txt";
  std::ofstream(file) << "hello";
  // The job's callback writes to this local by reference, so the test has to wait for done before
  // it returns.
  bool done = false;
  ComposerMediaRequest req{.conversationId = id, .path = file.string(), .type = "file", .fileName = "notes.txt",
                           .caption = "  "};
  ASSERT_TRUE(queueComposerMediaFile(*container_, req, {}, [&] { done = true; }, {}));
  // The same file to the same chat while the first job is active is dropped.
  EXPECT_FALSE(queueComposerMediaFile(*container_, req, {}, {}, {}));
  // A composer send runs in the background: no view holds it in its foreground bar.
  bool seen = false;
  // The job may finish between two looks at the queue, so done also ends the wait; otherwise a
  // fast upload would make this time out.
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& j : container_->read(mediaUploadQueueProvider))
      if (j.localPath == file.string()) {
        seen = true;
        EXPECT_FALSE(j.foregroundKey.has_value()) << *j.foregroundKey;
      }
    return seen || done;
  }));
  // Waits for the callback and the server's copy together, as neither is assumed to come first.
  ASSERT_TRUE(pumpUntil([&] { return done && serverMessages(id).size() == 1; }));
  const auto msgs = serverMessages(id);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0]["type"], "file");
  EXPECT_EQ(msgs[0]["media"]["name"], "notes.txt");
  // The caption was two spaces; a blank caption must not arrive as the message's text.
  EXPECT_FALSE(msgs[0].contains("text") && msgs[0]["text"].is_string() && !msgs[0]["text"].get<std::string>().empty());
}

}  // namespace
}  // namespace vantrel
