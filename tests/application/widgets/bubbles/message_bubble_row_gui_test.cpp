// The bubble row as the chat list uses it: recycling binds without new widgets, plans are cached
// by message and width, and taps, swipes and the collapse toggle do what the bubble promises.
#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <algorithm>
#include <stdexcept>

#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/bubbles/message_bubble_row_factory.h"
#include "application/widgets/bubbles/typing_indicator_bubble.h"
#include "support/gui_helpers.h"

using namespace vantrel;

namespace {

BubbleRowInput textRow(std::string id, std::string text, bool mine = false) {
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

TEST_F(BubbleRowTest, ThePlanCacheKeepsTheRecentPlansWithinItsCapacity) {
  BubbleLayoutCache cache(8);
  const BubbleStyle style;
  std::vector<BubbleRowInput> inputs;
  for (int i = 0; i < 40; ++i) inputs.push_back(textRow("m" + std::to_string(i), "message " + std::to_string(i)));
  std::shared_ptr<const BubbleLayout> newest;
  for (const auto& in : inputs) {
    auto plan = cache.get(in, 400, style, false);
    if (&in == &inputs.back()) newest = plan;
    EXPECT_LE(cache.size(), 8u);
  }
  const auto misses = cache.misses();
  EXPECT_EQ(cache.get(inputs.back(), 400, style, false), newest);  // still cached
  EXPECT_EQ(cache.misses(), misses);
  cache.get(inputs.front(), 400, style, false);  // long evicted: planned again
  EXPECT_EQ(cache.misses(), misses + 1);
}

TEST_F(BubbleRowTest, RecycledRowBindsWithoutNewWidgetsAndReusesPlans) {
  std::map<std::string, BubbleRowInput> inputs = {{"a", textRow("a", "first")}, {"b", textRow("b", "second, a bit longer")}};
  MessageBubbleRowFactory factory([&](const std::string& k) -> const BubbleRowInput* { return &inputs.at(k); }, ctx_);
  EXPECT_EQ(factory.kindOf("a"), factory.kindOf("b"));
  auto* row = static_cast<MessageBubbleRow*>(factory.create(0));
  offscreen_->add(*row);
  offscreen_->show_all();
  factory.bind(*row, "a");
  const auto planA = row->layoutAt(400);
  factory.unbind(*row, "a");
  factory.bind(*row, "b");
  const auto planB = row->layoutAt(400);
  EXPECT_NE(planA, planB);
  factory.bind(*row, "a");
  EXPECT_EQ(row->layoutAt(400), planA);  // the cached plan of a at this width
  EXPECT_EQ(ctx_.cache.misses(), 2u);
  // A new copy of the message (an edit) plans again; another width too.
  inputs["a"] = textRow("a", "first, edited");
  factory.bind(*row, "a");
  EXPECT_NE(row->layoutAt(400), planA);
  EXPECT_NE(row->layoutAt(300), row->layoutAt(400));
}

TEST_F(BubbleRowTest, FailedOwnMessageRetriesOnTapAndIncomingNever) {
  auto failed = textRow("f", "did not send", true);
  Message m = *failed.message;
  m.failed = true;
  failed.message = std::make_shared<const Message>(m);
  auto& row = shown(failed);
  const auto& b = row.layoutAt(400)->bubble;
  EXPECT_TRUE(row.activateAt(b.x + 5, b.y + b.h / 2));
  EXPECT_EQ(actions_, std::vector<MessageAction>{MessageAction::retry});
  auto theirs = textRow("g", "incoming", false);
  Message t = *theirs.message;
  t.failed = true;
  theirs.message = std::make_shared<const Message>(t);
  row.bind(theirs);
  const auto& tb = row.layoutAt(400)->bubble;
  row.activateAt(tb.x + 5, tb.y + tb.h / 2);
  EXPECT_EQ(actions_.size(), 1u);
}

TEST_F(BubbleRowTest, LongTextCollapsesAtTwelveLinesAndExpands) {
  std::string text;
  for (int i = 0; i < 13; ++i) text += "line\n";
  text += "last";
  auto& row = shown(textRow("l", text));
  const auto collapsed = row.layoutAt(400);
  ASSERT_TRUE(collapsed->collapsible);
  const BubbleHit* toggle = nullptr;
  for (const auto& h : collapsed->hits)
    if (h.kind == BubbleHit::toggle) toggle = &h;
  ASSERT_TRUE(toggle);
  const double fontLine = 15 * 1.2;
  EXPECT_LE(toggle->rect.y - collapsed->bubble.y, 12 * fontLine + 4 + 8 + 1);
  row.activateAt(toggle->rect.x + 2, toggle->rect.y + 2);
  const auto expanded = row.layoutAt(400);
  EXPECT_GT(expanded->height, collapsed->height + fontLine);
  // Twelve lines exactly never collapse.
  std::string twelve;
  for (int i = 0; i < 11; ++i) twelve += "line\n";
  twelve += "last";
  row.bind(textRow("k", twelve));
  EXPECT_FALSE(row.layoutAt(400)->collapsible);
}

TEST_F(BubbleRowTest, ReactionTapsReactAndLinksAreTapTargets) {
  auto in = textRow("r", "see https://example.org/x. ok");
  Message m = *in.message;
  m.reactions = {{"bo", "🤣"}, {"ana", "❤️"}, {"zed", "🫠"}};
  in.message = std::make_shared<const Message>(m);
  auto& row = shown(in);
  const auto plan = row.layoutAt(400);
  std::vector<std::string> emojis;
  const BubbleHit* link = nullptr;
  for (const auto& h : plan->hits) {
    if (h.kind == BubbleHit::reaction) emojis.push_back(h.value);
    if (h.kind == BubbleHit::link) link = &h;
  }
  EXPECT_EQ(emojis, (std::vector<std::string>{"❤️", "🤣"}));  // fixed order, unknown emoji left out
  ASSERT_TRUE(link);
  EXPECT_EQ(link->value, "https://example.org/x");
  for (const auto& h : plan->hits)
    if (h.kind == BubbleHit::reaction && h.value == "🤣") row.activateAt(h.rect.x + 2, h.rect.y + 4);
  EXPECT_EQ(reactions_, std::vector<std::string>{"🤣"});
}

TEST_F(BubbleRowTest, UnknownKindsAndMissingRecordsFallBackQuietly) {
  for (const char* type : {"contact", "location", "mystery"}) {
    auto in = textRow(std::string("x") + type, "plain words");
    Message m = *in.message;
    m.type = type;
    in.message = std::make_shared<const Message>(m);
    auto plan = layoutBubble(in, 400, ctx_.style, false);
    EXPECT_FALSE(plan->fallback) << type;
    EXPECT_GT(plan->height, 0) << type;
  }
  BubbleRowInput empty;
  auto plan = layoutBubble(empty, 400, ctx_.style, false);
  EXPECT_TRUE(plan->fallback);
}

// The labels under a widget, depth first.
void collectLabels(Gtk::Widget& w, std::vector<std::string>& out) {
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) collectLabels(*child, out);
}

TEST_F(BubbleRowTest, APicturesMenuOpensWithItsDetailLinesOrWithoutThemOnFailure) {
  auto in = textRow("img", "", true);
  Message m = *in.message;
  m.type = "image";
  m.text.reset();
  m.media = MediaInfo{.url = "/media/a.jpg", .width = 640, .height = 480};
  in.message = std::make_shared<const Message>(m);
  int asked = 0;
  bool fail = false;
  ctx_.callbacks.mediaMenuLines = [&](const Message& target) -> platform::Task<std::vector<MessageMenuDetailLine>> {
    ++asked;
    EXPECT_EQ(target.id, "img");
    if (fail) return platform::failedTask<std::vector<MessageMenuDetailLine>>(std::make_exception_ptr(std::runtime_error("x")));
    return platform::readyTask(std::vector<MessageMenuDetailLine>{
        {"Dimensions", "640 × 480", "image-x-generic-symbolic", true}, {"Camera", "Pixel 9", "camera-photo-symbolic", false}});
  };
  auto& row = shown(in);
  const auto& b = row.layoutAt(400)->bubble;
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    fail = failing;
    row.openMenuAt(b.x + b.w / 2, b.y + b.h / 2);
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.openMenu() != nullptr; }));
    std::vector<std::string> labels;
    collectLabels(*row.openMenu(), labels);
    const bool shownLines = std::find(labels.begin(), labels.end(), "640 × 480") != labels.end() &&
                            std::find(labels.begin(), labels.end(), "Pixel 9") != labels.end();
    EXPECT_EQ(shownLines, !failing);
    if (!failing) {
      // The menu's content in a window of its own, for a look at the tiles (the popover of an
      // offscreen row is never mapped).
      auto* menu = static_cast<Gtk::Popover*>(row.openMenu());
      Gtk::Widget* content = menu->get_child();
      content->reference();
      menu->remove();
      {
        Gtk::OffscreenWindow look;
        look.add(*content);
        look.show_all();
        ASSERT_TRUE(testsupport::pumpUntilDone([&] { return content->get_allocated_height() > 1; }));
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, content->get_allocated_width(),
                                                   content->get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        cr->set_source_rgb(1, 1, 1);
        cr->paint();
        gtk_widget_draw(content->gobj(), cr->cobj());
        surface->write_to_png((testsupport::artifactDir("bubbles") / "menu_detail_tiles.png").string());
        look.remove();
      }
      menu->add(*content);
      content->unreference();
    }
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Delete"), labels.end());
    static_cast<Gtk::Popover*>(row.openMenu())->popdown();
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.openMenu() == nullptr; }));
  }
  EXPECT_EQ(asked, 2);
}

class TypingIndicator : public testsupport::GuiTest {};

TEST_F(TypingIndicator, FitsItsSlotWithAndWithoutOutline) {
  for (bool joins : {false, true})
    for (double width : {0.0, 0.5, 1.0}) {
      TypingIndicatorBubble t;
      t.setJoinsAbove(joins);
      if (width > 0) t.setOutline({.enabled = true, .width = width, .color = BubbleOutlineColor::white});
      EXPECT_DOUBLE_EQ(t.rowHeight(), joins ? 39 : 44);
      const auto box = t.bubbleBox();
      EXPECT_GE(box.y, 0);
      EXPECT_LE(box.y + box.h, t.rowHeight());
      EXPECT_DOUBLE_EQ(box.h, 16 + 18 + 2 * width);
    }
}

// A reply reference names a thumbnail address but no media keys: an encrypted quoted picture
// opens through the loaded message's own descriptor, and without it the quote keeps a
// placeholder tile instead of fetching the encrypted blob as a picture.
TEST(ReplyQuoteThumb, EncryptedQuotesOpenOnlyWithTheLoadedDescriptor) {
  auto quoted = [](bool encrypted) {
    Message q;
    q.id = "q1";
    q.senderId = "ana";
    q.type = "image";
    MediaInfo media;
    media.url = "/api/media/file/blob1";
    if (encrypted) {
      media.encryptedFile = true;
      media.fileKey = "S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2U=";
      media.fileNonce = "Tm9uY2VOb25jZU5v";
    }
    q.media = media;
    return std::make_shared<const Message>(q);
  };
  enum class Shows { picture, decrypted, placeholder };
  struct Case {
    const char* what;
    std::string thumbUrl;
    bool e2eChat;
    MessagePtr loaded;
    Shows shows;
  } cases[] = {
      {"a clear chat's quote", "/api/media/file/blob1", false, nullptr, Shows::picture},
      {"an encrypted chat's quote, its message loaded", "/api/media/file/blob1", true, quoted(true), Shows::decrypted},
      {"an encrypted chat's quote, its message not loaded", "/api/media/file/blob1", true, nullptr, Shows::placeholder},
      {"an address that looks encrypted", "/api/media/file/x.enc", false, nullptr, Shows::placeholder},
      {"a clear picture loaded in an encrypted chat", "/api/media/file/blob1", true, quoted(false), Shows::picture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Message m;
    m.id = "r1";
    m.senderId = "ben";
    m.type = "text";
    m.text = "look";
    m.createdAt = Timestamp(std::chrono::seconds(1584187200));
    ReplyRef ref;
    ref.messageId = "q1";
    ref.senderId = "ana";
    ref.preview = "Photo";
    ref.type = "image";
    ref.thumbUrl = c.thumbUrl;
    m.replyTo = ref;
    BubbleRowInput in;
    in.message = std::make_shared<const Message>(m);
    in.viewerId = "me";
    in.isE2eConversation = c.e2eChat;
    in.replyMessage = c.loaded;
    const auto plan = layoutBubble(in, 400, BubbleStyle{}, false);
    const BubblePaintOp* image = nullptr;
    bool tile = false;
    for (const auto& op : plan->ops) {
      if (op.rect.w != 24 || op.rect.h != 24) continue;
      if (op.kind == BubblePaintOp::image) image = &op;
      if (op.kind == BubblePaintOp::fill) tile = true;
    }
    switch (c.shows) {
      case Shows::picture:
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imageRequest.source, c.thumbUrl);
        EXPECT_TRUE(image->imageRequest.e2eMedia.empty());
        break;
      case Shows::decrypted:
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imageRequest.source.rfind("e2e|", 0), 0u);
        EXPECT_EQ(MediaInfo::fromJson(nlohmann::json::parse(image->imageRequest.e2eMedia)).fileKey, c.loaded->media->fileKey);
        break;
      case Shows::placeholder:
        EXPECT_EQ(image, nullptr) << image->imageRequest.source;
        EXPECT_TRUE(tile);
        break;
    }
  }
}

}  // namespace
