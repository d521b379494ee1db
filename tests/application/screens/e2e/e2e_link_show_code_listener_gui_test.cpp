/*
 * Drives the link-code listener through its state providers and checks when it opens a dialog.
 * Each test sets a key status, raises a show request and pumps the main loop until the listener
 * has reacted. The ports passed in SetUp stand in for the status refresh, the consent question and
 * the seed export, and they share counters and answers with the tests through the fixture. A
 * request stays pending in its provider until the listener clears it, so the tests use that as the
 * sign that handling has ended.
 */
#include "application/screens/e2e/e2e_link_show_code_listener.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/data/pending_e2e_link_show_notifier.h"
#include "application/e2e/keys/key_nickname.h"
#include "application/e2e/portability/key_transfer.h"
#include "application/widgets/visual_code/vantrel_visual_code.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/gui_helpers.h"
#include "support/modal_queries.h"

using namespace vantrel;
using testsupport::buttonLabelled;
using testsupport::pumpUntilDone;

namespace {

using testsupport::topDialog;

class E2eLinkShowCodeListenerTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    host_ = Gtk::make_managed<AppOverlayHost>();
    E2eLinkShowCodeListener::Ports ports;
    ports.refreshStatus = [this]() -> platform::Task<void> {
      ++refreshes_;
      co_return;
    };
    // Reads agree_ when the question is asked, not when the listener is built, so a test can
    // change the answer between requests.
    ports.agree = [this]() -> platform::Task<bool> {
      ++asks_;
      co_return agree_;
    };
    ports.exportSeed = [this]() -> platform::Task<e2ecrypto::Bytes> { co_return seed_; };
    listener_ = Gtk::make_managed<E2eLinkShowCodeListener>(container_, ports);
    // As the app places it: hidden beside the pages.
    auto* pages = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pages->pack_start(*Gtk::make_managed<Gtk::Label>("home"), Gtk::PACK_EXPAND_WIDGET);
    // Keeps window_->show_all() below from revealing the listener.
    listener_->set_no_show_all(true);
    pages->pack_end(*listener_, Gtk::PACK_SHRINK);
    host_->add(*pages);
    window_->add(*host_);
    window_->set_default_size(480, 760);
    window_->show_all();
  }
  void setStatus(E2eKeyNicknameStatus s) { platform::state::notifierOf(container_, e2eKeyNicknameStatusProvider).set(std::move(s)); }
  void request() { platform::state::notifierOf(container_, pendingE2eLinkShowProvider).onEvent(); }
  bool cleared() { return !container_.read(pendingE2eLinkShowProvider).has_value(); }
  std::string shownPin() {
    std::string pin;
    auto* body = testsupport::findWidget<Gtk::Box>(topDialog(), [](Gtk::Box& b) { return b.get_name() == "E2eLinkShowCodeBody"; });
    // The predicate returns false for every label, so the search never stops early and the PIN is
    // joined from all visible labels of that style class.
    testsupport::findWidget<Gtk::Label>(body, [&](Gtk::Label& l) {
      if (l.get_style_context()->has_class("e2e-link-pin") && l.get_visible()) pin += l.get_text();
      return false;
    });
    return pin;
  }

  AppOverlayHost* host_ = nullptr;
  E2eLinkShowCodeListener* listener_ = nullptr;
  e2ecrypto::Bytes seed_ = e2ecrypto::Bytes(32, 0x33);
  bool agree_ = true;
  int refreshes_ = 0, asks_ = 0;
};

// In the first three rows the user would agree, so zero asks shows that the status alone stops the
// request. The last row has the same status as the agreed test below, leaving the refusal as the
// only obstacle.
TEST_F(E2eLinkShowCodeListenerTest, NothingWithoutTheAccountKeyOrTheUsersConsent) {
  struct Case {
    const char* why;
    E2eKeyNicknameStatus status;
    bool agree;
    int asks;
  } cases[] = {
      {"another key than the account's", {"Amber Otter", "Cobalt Heron", true, true, true}, true, 0},
      {"no published account key", {"Amber Otter", std::nullopt, false, false, true}, true, 0},
      {"not yet determined", {"Amber Otter", "Amber Otter", true, false, false}, true, 0},
      {"the user declines", {"Amber Otter", "Amber Otter", true, false, true}, false, 1},
  };
  // asks_ is never reset between rows, so the expected value is a running total: 0, 0, 0, then 1.
  int expectedAsks = 0;
  for (const auto& c : cases) {
    setStatus(c.status);
    agree_ = c.agree;
    const int before = listener_->reactions();
    request();
    // The checks below expect nothing to appear, which would also hold before the listener had
    // run; waiting for one more reaction and a cleared request gives them meaning.
    ASSERT_TRUE(pumpUntilDone([&] { return listener_->reactions() == before + 1 && cleared(); })) << c.why;
    expectedAsks += c.asks;
    EXPECT_EQ(asks_, expectedAsks) << c.why;
    EXPECT_EQ(listener_->dialogsShown(), 0) << c.why;
    EXPECT_EQ(topDialog(), nullptr) << c.why;
  }
}

TEST_F(E2eLinkShowCodeListenerTest, AgreedRequestShowsACountingCodeUntilClosed) {
  setStatus({"Amber Otter", "Amber Otter", true, false, true});
  request();
  // The dialog count is tested first, so the PIN is looked up only after a dialog has been shown.
  ASSERT_TRUE(pumpUntilDone([&] { return listener_->dialogsShown() == 1 && shownPin().size() == 6; }, 30000));
  EXPECT_EQ(refreshes_, 1);
  auto* expiry = testsupport::findWidget<Gtk::Label>(topDialog(), [](Gtk::Label& l) { return l.get_name() == "E2eLinkShowExpiry"; });
  ASSERT_NE(expiry, nullptr);
  EXPECT_EQ(expiry->get_text(), "Code expires in 0:60");
  // The label is read again without pumping, so the text must change during advance() itself: 60 -
  // 3 = 57.
  clock_.advance(std::chrono::seconds(3));
  EXPECT_EQ(expiry->get_text(), "Code expires in 0:57");
  EXPECT_FALSE(cleared());  // held while the dialog is open
  auto* code = testsupport::findWidget<VantrelVisualCode>(topDialog(), [](VantrelVisualCode&) { return true; });
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return code->hasPicture(); }, 30000));
  auto* close = buttonLabelled(topDialog(), "Close");
  ASSERT_NE(close, nullptr);
  close->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return cleared() && topDialog() == nullptr; }));
}

}  // namespace
