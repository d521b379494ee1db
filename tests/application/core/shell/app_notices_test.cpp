// State code's toasts and questions reach whichever sink is installed; with none, a toast is
// dropped and a question answers as dismissed instead of hanging or crashing. The upload port
// likewise refuses plainly while no queue is installed.
#include "application/core/shell/app_notices.h"

#include <gtest/gtest.h>

#include "application/core/errors/app_errors.h"
#include "application/core/upload/media_upload_port.h"
#include "platform/async/async.h"
#include "support/app_ports.h"

namespace vantrel {
namespace {

// Stands in for the real sink: it keeps each toast and question in order of arrival and ignores
// the parent widget.
struct RecordingSink : AppNoticeSink {
  std::vector<std::pair<std::string, AppNoticeKind>> toasts;
  std::vector<AppConfirmRequest> questions;
  // What the next question answers; no value stands for a dismissed one.
  std::optional<bool> answer;
  void toast(Gtk::Widget*, const std::string& message, AppNoticeKind kind) override { toasts.emplace_back(message, kind); }
  // The request is taken by value and moved into the list, so the coroutine depends on nothing
  // owned by the caller.
  platform::Task<std::optional<bool>> confirm(Gtk::Widget*, AppConfirmRequest request) override {
    questions.push_back(std::move(request));
    co_return answer;
  }
};

class AppNoticesTest : public ::testing::Test {
 protected:
  // The tests replace or remove ports that outlive them, so the usual test ports are installed
  // again afterwards.
  void TearDown() override { testsupport::installAppPorts(); }
};

TEST_F(AppNoticesTest, ReachTheInstalledSink) {
  auto sink = std::make_shared<RecordingSink>();
  setAppNoticeSink(sink);
  showAppNotice(nullptr, "Could not load this album", AppNoticeKind::error);
  showAppNotice(nullptr, "Sent");
  // Stops the test here if a toast is missing, because the next lines index into the list.
  ASSERT_EQ(sink->toasts.size(), 2u);
  EXPECT_EQ(sink->toasts[0], std::make_pair(std::string("Could not load this album"), AppNoticeKind::error));
  EXPECT_EQ(sink->toasts[1].second, AppNoticeKind::message);
  // Yes, no and dismissed must each come back unchanged; in particular, no and dismissed must not
  // merge.
  for (const std::optional<bool> answer : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
    sink->answer = answer;
    EXPECT_EQ(platform::blockOn(askAppConfirm(nullptr, {.title = "Empty this chat?", .destructive = true})), answer);
  }
  ASSERT_EQ(sink->questions.size(), 3u);
  EXPECT_EQ(sink->questions[0].title, "Empty this chat?");
  EXPECT_TRUE(sink->questions[0].destructive);
}

TEST_F(AppNoticesTest, WithoutASinkAToastIsDroppedAndAQuestionIsDismissed) {
  setAppNoticeSink(nullptr);
  showAppNotice(nullptr, "nobody sees this", AppNoticeKind::error);
  // blockOn waits for the answer, so a question left open would hang here.
  EXPECT_EQ(platform::blockOn(askAppConfirm(nullptr, {.title = "Delete this conversation?"})), std::nullopt);
}

TEST_F(AppNoticesTest, WithoutAnUploadQueueTheUploadPortRefuses) {
  setMediaUploadPort(nullptr);
  // An absent queue is reported by an exception, not by a null result.
  EXPECT_THROW(mediaUploadPort(), StateError);
  testsupport::installAppPorts();
  EXPECT_NO_THROW(mediaUploadPort());
}

}  // namespace
}  // namespace vantrel
