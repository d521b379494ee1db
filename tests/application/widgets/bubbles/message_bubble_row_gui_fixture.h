#pragma once
// The bubble row tests' fixtures: a row bound from a plain text message under a real display,
// and the row in a box of the app's overlay on a motion clock the test advances.
#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/label.h>
#include <gtkmm/box.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <stdexcept>

#include "application/widgets/bubbles/bubble_lift_layer.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/bubbles/message_bubble_row_factory.h"
#include "application/widgets/bubbles/typing_indicator_bubble.h"
#include "application/widgets/file_cards/file_card_host.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"

namespace bubble_row_gui {

using namespace vantrel;

inline BubbleRowInput textRow(std::string id, std::string text, bool mine = false) {
  Message m;
  m.id = std::move(id);
  m.senderId = mine ? "me" : "ana";
  m.type = "text";
  m.text = std::move(text);
  m.createdAt = Timestamp(std::chrono::seconds(1584187200));
  m.encrypted = true;
  m.ciphertext = "x";
  BubbleRowInput in;
  in.message = std::make_shared<const Message>(std::move(m));
  in.isMine = mine;
  in.viewerId = "me";
  return in;
}

class BubbleRowTest : public testsupport::GuiTest {
 protected:
  BubbleRowContext ctx_;
  std::vector<MessageAction> actions_;
  std::vector<std::string> reactions_;
  void SetUp() override {
    GuiTest::SetUp();
    offscreen_ = std::make_unique<Gtk::OffscreenWindow>();  // after GTK is up
    ctx_.images = std::make_shared<BubbleImageStore>(nullptr);
    ctx_.callbacks.onAction = [this](MessageAction a, const Message&) { actions_.push_back(a); };
    ctx_.callbacks.onReact = [this](const std::string&, const std::string& e) { reactions_.push_back(e); };
  }
  MessageBubbleRow& shown(const BubbleRowInput& in) {
    auto* row = Gtk::make_managed<MessageBubbleRow>(ctx_);
    row->bind(in);
    offscreen_->add(*row);
    offscreen_->set_size_request(400, -1);
    offscreen_->show_all();
    EXPECT_TRUE(testsupport::pumpUntilDone([&] { return row->get_allocated_width() == 400; }));
    return *row;
  }
  std::unique_ptr<Gtk::OffscreenWindow> offscreen_;
};

inline BubbleRowInput withMessage(BubbleRowInput in, const std::function<void(Message&)>& change) {
  Message m = *in.message;
  change(m);
  in.message = std::make_shared<const Message>(std::move(m));
  return in;
}

// Rows on a mapped window under the window's overlay host, packed at their own height, with the
// fake clock driving the motion.
class BubbleMotionTest : public BubbleRowTest {
 protected:
  void SetUp() override {
    BubbleRowTest::SetUp();
    host_ = Gtk::make_managed<AppOverlayHost>();  // after GTK is up
    box_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    host_->add(*box_);
    window_->add(*host_);
    window_->show_all();
  }
  void TearDown() override {
    if (auto settings = Gtk::Settings::get_default()) settings->property_gtk_enable_animations() = true;
    BubbleRowTest::TearDown();
  }
  MessageBubbleRow& mapped(const BubbleRowInput& in, BubbleMotionInput motion = {}) {
    auto* row = Gtk::make_managed<MessageBubbleRow>(ctx_);
    row->set_size_request(400, -1);
    row->set_halign(Gtk::ALIGN_START);
    row->bind(in, motion);
    box_->pack_start(*row, Gtk::PACK_SHRINK);
    row->show();
    EXPECT_TRUE(testsupport::pumpUntilDone([&] { return row->get_mapped() && row->get_allocated_width() == 400; }));
    return *row;
  }
  static double fullHeight(MessageBubbleRow& row) { return std::ceil(row.layoutAt(400)->height); }
  // Moves the fake clock and lets the next frame lay the rows out.
  bool after(int ms, const std::function<bool()>& done) {
    clock_.advance(std::chrono::milliseconds(ms));
    return testsupport::pumpUntilDone(done);
  }
  Gtk::Box* box_ = nullptr;
  AppOverlayHost* host_ = nullptr;
};

}  // namespace bubble_row_gui
