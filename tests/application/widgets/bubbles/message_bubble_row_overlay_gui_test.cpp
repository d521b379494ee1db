// The bubble row's cards and overlays: encrypted media tiles, books' reactions, locations and
// their live stop control, the action overlay and its reactions, slaps, and media badges.
#include "tests/application/widgets/bubbles/message_bubble_row_gui_fixture.h"

using namespace vantrel;
using namespace bubble_row_gui;

namespace {
BubbleRowInput locationRow(std::string id, bool live, bool endsGroup, bool mine = true) {
  auto in = textRow(std::move(id), "", mine);
  Message m = *in.message;
  m.type = "location";
  m.text.reset();
  m.location = LocationInfo{.lat = 47.4870, .lng = 19.0580, .label = "Central Market Hall"};
  if (live) {
    m.location->isLive = true;
    m.location->sessionId = "s1";
  }
  in.message = std::make_shared<const Message>(std::move(m));
  in.endsGroup = endsGroup;
  return in;
}
}  // namespace

// The media tile of an encrypted message: an envelope that did not open names only its blob's
// address, which nothing here can open, so the tile keeps its idle placeholder and asks for no
// picture; an envelope that opened shows its media, decrypted or (sent plain inside it) as is.
TEST_F(BubbleRowTest, AnEnvelopeThatDidNotOpenKeepsItsMediaPlaceholderWithoutAskingForTheBlob) {
  enum class Shows { placeholder, picture, decrypted };
  struct Case {
    const char* what;
    const char* type;
    MediaInfo media;
    Shows shows;
  } cases[] = {
      {"a picture's unopened envelope", "image", {.url = "/api/media/files/f_a.enc"}, Shows::placeholder},
      {"a video's unopened envelope", "video", {.url = "/api/media/files/f_v.enc"}, Shows::placeholder},
      {"a key without its nonce", "image",
       {.url = "/api/media/files/f_n.enc", .fileKey = "S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2U="}, Shows::placeholder},
      {"plain media sent inside an envelope that opened", "image",
       {.url = "/api/media/files/f_p", .mimeType = "image/jpeg", .name = "p.jpg"}, Shows::picture},
      {"encrypted media inside an envelope that opened", "image",
       {.url = "/api/media/files/f_e.enc", .mimeType = "image/jpeg", .fileKey = "S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2U=",
        .fileNonce = "Tm9uY2VOb25jZU5v"},
       Shows::decrypted},
      {"an unopened video with a cleartext poster", "video",
       {.url = "/api/media/files/f_w.enc", .thumbUrl = "/api/media/files/f_w_poster.jpg"}, Shows::decrypted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto in = withMessage(textRow("m1", ""), [&](Message& m) {
      m.type = c.type;
      m.text.reset();
      m.media = c.media;
    });
    in.isE2eConversation = true;
    const auto plan = layoutBubble(in, 400, ctx_.style, false);
    const BubblePaintOp* image = nullptr;
    bool icon = false;
    for (const auto& op : plan->ops) {
      if (op.kind == BubblePaintOp::image) image = &op;
      if (op.kind == BubblePaintOp::icon && (op.iconKind == BubbleIcon::album || op.iconKind == BubbleIcon::play)) icon = true;
    }
    switch (c.shows) {
      case Shows::placeholder:
        EXPECT_EQ(image, nullptr) << image->imageRequest.source;
        EXPECT_TRUE(plan->images.empty());
        EXPECT_TRUE(icon) << "the idle placeholder shows its kind";
        break;
      case Shows::picture:
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imageRequest.source, c.media.url);
        EXPECT_TRUE(image->imageRequest.e2eMedia.empty());
        break;
      case Shows::decrypted:
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imageRequest.source.rfind("e2e|", 0), 0u);
        EXPECT_FALSE(image->imageRequest.e2eMedia.empty());
        break;
    }
  }
}

// A book's reactions overlap its lower edge on the inner side, with the time row below them.
TEST_F(BubbleRowTest, ABooksReactionsOverlapItsLowerEdgeAndTheTimeRowFollows) {
  for (bool mine : {false, true}) {
    auto in = withMessage(textRow("b", "", mine), [](Message& m) {
      m.type = "file";
      m.text.reset();
      m.encrypted = false;
      m.ciphertext.reset();
      m.media = MediaInfo{.url = "/api/media/files/book", .mimeType = "application/epub+zip", .name = "long-way.epub"};
      m.reactions = {{"bo", "❤️"}};
    });
    in.endsGroup = true;
    const auto plan = layoutBubble(in, 400, ctx_.style, false);
    std::optional<BubbleRect> book, strip, time;
    for (const auto& op : plan->ops) {
      if (op.kind == BubblePaintOp::card && op.cardKind == BubbleCard::epubBook) book = op.rect;
      if (op.kind == BubblePaintOp::text && book && op.rect.y > book->y + book->h) time = op.rect;
    }
    for (const auto& h : plan->hits)
      if (h.kind == BubbleHit::reaction) strip = h.rect;
    ASSERT_TRUE(book && strip && time) << (mine ? "own" : "incoming");
    EXPECT_LT(strip->y, book->y + book->h) << "overlaps the book";
    EXPECT_GT(strip->y + strip->h, book->y + book->h);
    // The pill's tap box lies a few pixels inside the strip, which sits 2 in from the inner edge.
    if (mine) EXPECT_NEAR(strip->x, book->x + 2, 8);
    else EXPECT_NEAR(strip->x + strip->w, book->x + book->w - 2, 8);
    EXPECT_GE(time->y, strip->y + strip->h) << "the time row below the reactions";
  }
}

TEST_F(BubbleRowTest, AFramelessLocationPutsItsTimeIntoTheFooterInsteadOfTheExpandMark) {
  struct Case {
    const char* name;
    bool live, endsGroup;
    bool expandMark;
  };
  for (const Case& c : {Case{"static, time due", false, true, false}, Case{"static, inside a group", false, false, true},
                        Case{"live, time due", true, true, false}, Case{"live, inside a group", true, false, true}}) {
    // Another user's share: the user's own running share has its stop control there (below).
    const auto plan = layoutBubble(locationRow("l", c.live, c.endsGroup, !c.live), 400, ctx_.style, false);
    const BubblePaintOp* mark = nullptr;
    std::optional<BubbleRect> time;
    for (const auto& op : plan->ops) {
      if (op.kind == BubblePaintOp::icon && op.iconKind == BubbleIcon::expand) mark = &op;
      // The caption is on the left; a text in the right half is the time row.
      if (op.kind == BubblePaintOp::text && op.rect.x > plan->bubble.x + plan->bubble.w / 2) time = op.rect;
    }
    EXPECT_EQ(mark != nullptr, c.expandMark) << c.name;
    EXPECT_EQ(time.has_value(), !c.expandMark) << c.name;
    if (time) {
      // In the footer's right end, inside the map.
      const auto& b = plan->bubble;
      EXPECT_NEAR(time->x + time->w, b.x + b.w - 8, 30) << c.name;
      EXPECT_GT(time->y, b.y + b.h - 40) << c.name;
      EXPECT_LE(time->y + time->h, b.y + b.h) << c.name;
    }
  }
  // The look, both ways, side by side.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  for (bool ends : {true, false}) {
    auto* row = Gtk::make_managed<MessageBubbleRow>(ctx_);
    row->bind(locationRow(ends ? "a" : "b", false, ends));
    column->pack_start(*row, Gtk::PACK_SHRINK);
  }
  offscreen_->add(*column);
  offscreen_->set_size_request(400, -1);
  offscreen_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*offscreen_));
  auto pixbuf = offscreen_->get_pixbuf();
  ASSERT_TRUE(pixbuf);
  pixbuf->save((testsupport::artifactDir("bubbles") / "location-footer.png").string(), "png");
}

void sendKey(Gtk::Window& window, guint keyval) {
  GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
  e->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  e->key.keyval = keyval;
  // Key bindings (Return activates the focused button) match the hardware key, not the keyval.
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) && n > 0) {
    e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    e->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  e->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(GTK_WIDGET(window.gobj()), e);
  gdk_event_free(e);
}

// A press and release on a widget's own window at (x, y) of that window. The window is held
// for both: a press that closes the widget's layer takes its window away.
void pressOn(Gtk::Widget& w, double x, double y) {
  GdkWindow* window = GDK_WINDOW(g_object_ref(w.get_window()->gobj()));
  testsupport::sendButton(window, GDK_BUTTON_PRESS, x, y);
  testsupport::sendButton(window, GDK_BUTTON_RELEASE, x, y);
  g_object_unref(window);
}

// A press near the top of the window: the overlay opens on its own layer over the whole window,
// below the pointer and inside the window's edges; Escape closes it without a choice.
TEST_F(BubbleMotionTest, TheActionOverlayOpensOnTheWindowsLayerBelowAPressNearTheTop) {
  window_->resize(520, 900);
  auto& row = mapped(textRow("o1", "hold me", true));
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return host_->get_allocated_height() == 900; }));
  const auto& b = row.layoutAt(400)->bubble;
  const double px = b.x + b.w / 2, py = b.y + b.h / 2;
  row.openMenuAt(px, py);
  MessageActionOverlay* menu = row.openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MessageActionOverlay::current(), menu);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return menu->get_mapped() && menu->get_allocated_height() > 100; }));
  // Its layer fills the host, above the chat.
  ASSERT_NE(ModalLayer::top(), nullptr);
  EXPECT_EQ(ModalLayer::top()->get_parent(), host_);
  EXPECT_EQ(ModalLayer::top()->get_allocated_height(), 900);
  EXPECT_EQ(ModalLayer::top()->get_accessible()->get_name(), "Dismiss");
  const auto& at = menu->placement();
  EXPECT_DOUBLE_EQ(at.top, std::lround(py) + 14);
  EXPECT_DOUBLE_EQ(at.left, std::clamp(std::lround(px) - 140.0, 12.0, 520 - 280 - 12.0));
  EXPECT_EQ(menu->get_allocation().get_x(), std::lround(at.left));
  EXPECT_EQ(menu->get_allocation().get_y(), std::lround(at.top));
  EXPECT_EQ(menu->get_allocated_width(), 280);
  // One badge per action, beside its label.
  std::size_t badges = 0;
  testsupport::findWidget<Gtk::DrawingArea>(menu, [&](Gtk::DrawingArea& d) {
    badges += d.get_allocated_width() == 36;
    return false;
  });
  EXPECT_EQ(badges, row.menuFor(*row.input().message, false).size());
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return menu->shownProgress() >= 1; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "action-overlay", "bubbles");
  sendKey(*window_, GDK_KEY_Escape);
  EXPECT_EQ(row.openMenu(), nullptr);
  EXPECT_EQ(MessageActionOverlay::current(), nullptr);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(actions_.empty());
  EXPECT_TRUE(reactions_.empty());
}

// The viewer's own reaction is marked: it grows from the others' size to 1.08 over 140 ms, or is
// marked at once with animations off; a message without it marks none.
TEST_F(BubbleMotionTest, TheChosenReactionGrowsIntoItsMark) {
  window_->resize(520, 900);
  // The scale as it opens (before any frame), then shown.
  auto openOn = [&](MessageBubbleRow& row, double& atOpen) {
    const auto& b = row.layoutAt(400)->bubble;
    row.openMenuAt(b.x + b.w / 2, b.y + b.h / 2);
    if (!row.openMenu()) return false;
    atOpen = row.openMenu()->activeReactionScale();
    return testsupport::pumpUntilDone([&] { return row.openMenu()->get_mapped(); });
  };
  auto& liked = mapped(withMessage(textRow("r1", "liked"), [](Message& m) {
    m.reactions = {{"ana", quickReactionEmojis().back()}, {"me", quickReactionEmojis().front()}};
  }));
  double atOpen = 0;
  ASSERT_TRUE(openOn(liked, atOpen));
  EXPECT_DOUBLE_EQ(atOpen, 1);
  MessageActionOverlay* menu = liked.openMenu();
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return menu->activeReactionScale() >= 1.08; }));
  EXPECT_DOUBLE_EQ(menu->activeReactionScale(), 1.08);
  menu->dismiss();
  EXPECT_EQ(liked.openMenu(), nullptr);

  auto& plain = mapped(textRow("r2", "not liked"));
  ASSERT_TRUE(openOn(plain, atOpen));
  EXPECT_DOUBLE_EQ(plain.openMenu()->activeReactionScale(), 1);
  plain.openMenu()->dismiss();

  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  ASSERT_TRUE(openOn(liked, atOpen));
  EXPECT_DOUBLE_EQ(atOpen, 1.08);
  liked.openMenu()->dismiss();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(reactions_.empty());
}

// Low in the window it opens above the pointer; a tap on the barrier closes it, and a reaction or
// an action (Enter on the focused first row) runs only after the overlay has closed.
TEST_F(BubbleMotionTest, TheActionOverlayAboveAPressClosesOnTheBarrierAndChoosesAfterClosing) {
  window_->resize(520, 1000);
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_size_request(-1, 820);
  box_->pack_start(*spacer, Gtk::PACK_SHRINK);
  spacer->show();
  auto& row = mapped(textRow("o2", "hold me too"));
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return host_->get_allocated_height() == 1000 && row.get_allocation().get_y() >= 820; }));
  const auto& b = row.layoutAt(400)->bubble;
  const double px = b.x + b.w / 2, py = b.y + b.h / 2;
  const double hostY = row.get_allocation().get_y() + py;
  auto open = [&] {
    row.openMenuAt(px, py);
    EXPECT_NE(row.openMenu(), nullptr);
    // Pressed only once it is on screen: the layer takes input from its first drawn frame on.
    return row.openMenu() && testsupport::pumpUntilDone([&] {
             return row.openMenu()->get_mapped() && row.openMenu()->shownProgress() >= 1;
           }) && testsupport::pumpUntilPainted(*window_);
  };
  ASSERT_TRUE(open());
  const auto at = row.openMenu()->placement();
  EXPECT_DOUBLE_EQ(at.top + at.estimatedHeight + 14, std::lround(hostY));
  // The barrier, outside the content.
  pressOn(*ModalLayer::top(), 4, 4);
  EXPECT_EQ(row.openMenu(), nullptr);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(actions_.empty());
  EXPECT_TRUE(reactions_.empty());

  ASSERT_TRUE(open());
  auto* first = testsupport::findWidget<Gtk::Button>(row.openMenu(), [](Gtk::Button& b) {
    return b.get_accessible()->get_name() == quickReactionEmojis().front();
  });
  ASSERT_NE(first, nullptr);
  first->clicked();
  EXPECT_EQ(row.openMenu(), nullptr);  // closed first
  EXPECT_TRUE(reactions_.empty());
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !reactions_.empty(); }));
  EXPECT_EQ(reactions_, std::vector<std::string>{quickReactionEmojis().front()});

  ASSERT_TRUE(open());
  sendKey(*window_, GDK_KEY_Return);  // the focused first action
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.openMenu() == nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !actions_.empty(); }));
  EXPECT_EQ(actions_, std::vector<MessageAction>{MessageAction::reply});
}

// A picture's overlay: its detail lines as tiles in the header, with animations off at once.
TEST_F(BubbleMotionTest, APicturesOverlayShowsItsDetailTiles) {
  if (auto settings = Gtk::Settings::get_default()) settings->property_gtk_enable_animations() = false;
  window_->resize(520, 900);
  auto in = textRow("img", "", true);
  Message m = *in.message;
  m.type = "image";
  m.text.reset();
  m.media = MediaInfo{.url = "/media/a.jpg", .width = 640, .height = 480};
  in.message = std::make_shared<const Message>(m);
  ctx_.callbacks.mediaMenuLines = [&](const Message&) -> platform::Task<std::vector<MessageMenuDetailLine>> {
    return platform::readyTask(std::vector<MessageMenuDetailLine>{{"Dimensions", "640 × 480", "image-x-generic-symbolic", true},
                                                                  {"Size", "84 KB", "drive-harddisk-symbolic", true},
                                                                  {"Camera", "Pixel 9", "camera-photo-symbolic", false}});
  };
  auto& row = mapped(in);
  const auto& b = row.layoutAt(400)->bubble;
  row.openMenuAt(b.x + b.w / 2, b.y + b.h / 2);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.openMenu() && row.openMenu()->get_mapped(); }));
  EXPECT_DOUBLE_EQ(row.openMenu()->shownProgress(), 1);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "menu_detail_tiles", "bubbles");
  // Taken out of the list (as a recycled row is), the row still lives: the overlay stays the
  // user's to close.
  box_->remove(row);
  EXPECT_NE(MessageActionOverlay::current(), nullptr);
  // The row goes for good while its overlay is open: the overlay goes with it.
  delete &row;
  EXPECT_EQ(MessageActionOverlay::current(), nullptr);
  EXPECT_EQ(ModalLayer::top(), nullptr);
}

namespace {
BubbleRowInput inChat(BubbleRowInput in, const std::string& conversation, std::optional<std::string> effect = {}) {
  in.conversationId = conversation;
  Message m = *in.message;
  m.bubbleEffect = std::move(effect);
  in.message = std::make_shared<const Message>(std::move(m));
  return in;
}
}  // namespace

// A slap is drawn on the window's lift layer while it moves and pushes the rows of its chat away
// from it, the nearest first; when it ends, or its row goes, everything is back at rest.
TEST_F(BubbleMotionTest, ASlapLiftsTheBubbleAndPushesItsNeighbours) {
  SlapWaveBus::instance().resetForTesting();
  window_->resize(520, 640);
  ctx_.indexOf = [](const std::string& id, const std::optional<std::string>&) -> std::optional<int> {
    if (id == "n0") return 0;
    if (id == "s1") return 1;
    if (id == "n2") return 2;
    return std::nullopt;
  };
  auto& older = mapped(inChat(textRow("n2", "older neighbour"), "c1"));
  auto& slapper = mapped(inChat(textRow("s1", "take that"), "c1", "slap"));
  auto& newer = mapped(inChat(textRow("n0", "newer neighbour", true), "c1"));
  auto& elsewhere = mapped(inChat(textRow("n0", "same id, other chat"), "c2"));
  slapper.playEffect();
  clock_.advance(std::chrono::milliseconds(180));
  ASSERT_TRUE(slapper.effectPlaying());
  EXPECT_FALSE(slapper.lifted());
  // Past the impact (0.4 of 2020 ms).
  ASSERT_TRUE(after(930, [&] { return slapper.effectProgress() > 0.45 && slapper.lifted(); }));
  auto* layer = BubbleLiftLayer::of(slapper, false);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->get_parent(), host_);
  EXPECT_EQ(layer->liftedCount(), 1u);
  const auto& ticket = SlapWaveBus::instance().active();
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->anchorId, "s1");
  EXPECT_EQ(ticket->conversationId, "c1");
  const double t = ticket->progress;
  EXPECT_DOUBLE_EQ(older.waveOffset().y, slapNeighborDisplacement(1, t).y);
  EXPECT_DOUBLE_EQ(newer.waveOffset().y, slapNeighborDisplacement(-1, t).y);
  EXPECT_NE(older.waveOffset().y, 0);
  EXPECT_LT(older.waveOffset().y * newer.waveOffset().y, 0);
  EXPECT_EQ(slapper.waveOffset().y, 0);  // its own motion is the effect
  EXPECT_EQ(elsewhere.waveOffset().y, 0);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "slap-lifted", "bubbles");
  ASSERT_TRUE(after(1200, [&] { return !slapper.effectPlaying(); }));
  EXPECT_FALSE(slapper.lifted());
  EXPECT_EQ(layer->liftedCount(), 0u);
  EXPECT_FALSE(SlapWaveBus::instance().active());
  EXPECT_EQ(older.waveOffset().y, 0);
  EXPECT_EQ(newer.waveOffset().y, 0);

  // A row that leaves in the middle of a slap: the copy goes and the neighbours come to rest.
  slapper.playEffect();
  clock_.advance(std::chrono::milliseconds(180));
  ASSERT_TRUE(after(930, [&] { return slapper.lifted() && older.waveOffset().y != 0; }));
  slapper.hide();
  EXPECT_FALSE(slapper.lifted());
  EXPECT_EQ(layer->liftedCount(), 0u);
  EXPECT_FALSE(SlapWaveBus::instance().active());
  EXPECT_EQ(older.waveOffset().y, 0);
}

// With reduced motion nothing lifts and no row follows a wave, not even one another chat list
// started.
TEST_F(BubbleMotionTest, ReducedMotionShowsNoLiftAndNoWave) {
  SlapWaveBus::instance().resetForTesting();
  ctx_.indexOf = [](const std::string& id, const std::optional<std::string>&) -> std::optional<int> {
    return id == "s1" ? std::optional<int>(1) : std::optional<int>(0);
  };
  auto& neighbour = mapped(inChat(textRow("n0", "neighbour"), "c1"));
  auto& slapper = mapped(inChat(textRow("s1", "take that"), "c1", "slap"));
  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  slapper.playEffect();
  clock_.advance(std::chrono::milliseconds(180));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(slapper.effectPlaying());
  EXPECT_FALSE(slapper.lifted());
  EXPECT_FALSE(SlapWaveBus::instance().active());
  auto& bus = SlapWaveBus::instance();
  const int ticket = bus.begin("s1", "s1", "c1", 0.5);
  EXPECT_EQ(neighbour.waveOffset().y, 0);
  bus.end(ticket);
}

// The user's own running live location has "Stop" in its footer, before the time row when that
// is due; a tap on it asks to end that session. Ended, or someone else's, it has none.
TEST_F(BubbleRowTest, AnOwnRunningLiveLocationHasItsStopControl) {
  std::vector<std::string> stopped;
  ctx_.callbacks.onStopLiveLocation = [&](const Message& m, const std::string& session) {
    EXPECT_EQ(m.id, "l");
    stopped.push_back(session);
  };
  auto stopHit = [](const BubbleLayout& plan) -> const BubbleHit* {
    for (const auto& h : plan.hits)
      if (h.kind == BubbleHit::liveStop) return &h;
    return nullptr;
  };
  for (bool ends : {true, false}) {
    SCOPED_TRACE(ends);
    const auto plan = layoutBubble(locationRow("l", true, ends), 400, ctx_.style, false);
    const BubbleHit* stop = stopHit(*plan);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->value, "s1");
    const auto& b = plan->bubble;
    EXPECT_GT(stop->rect.y, b.y + b.h - 40);  // in the footer
    EXPECT_LE(stop->rect.y + stop->rect.h, b.y + b.h - 8 + 0.5);
    bool mark = false;
    std::optional<BubbleRect> time;
    for (const auto& op : plan->ops) {
      mark |= op.kind == BubblePaintOp::icon && op.iconKind == BubbleIcon::expand;
      if (op.kind == BubblePaintOp::text && op.rect.x > stop->rect.x + stop->rect.w) time = op.rect;
    }
    EXPECT_FALSE(mark);
    EXPECT_EQ(time.has_value(), ends);  // the time row follows the control, 8 apart
    if (time) {
      EXPECT_GE(time->x, stop->rect.x + stop->rect.w + 8 - 0.5);
    }
  }
  // Ended, or another user's: no control.
  auto ended = withMessage(locationRow("l", true, true), [](Message& m) { m.location->endedAt = m.createdAt; });
  EXPECT_EQ(stopHit(*layoutBubble(ended, 400, ctx_.style, false)), nullptr);
  EXPECT_EQ(stopHit(*layoutBubble(locationRow("l", true, true, false), 400, ctx_.style, false)), nullptr);
  EXPECT_EQ(stopHit(*layoutBubble(locationRow("l", false, true), 400, ctx_.style, false)), nullptr);
  // The tap, on a shown row.
  auto& row = shown(locationRow("l", true, true));
  const BubbleHit* stop = stopHit(*row.layoutAt(400));
  ASSERT_NE(stop, nullptr);
  EXPECT_TRUE(row.activateAt(stop->rect.x + stop->rect.w / 2, stop->rect.y + stop->rect.h / 2));
  EXPECT_EQ(stopped, std::vector<std::string>{"s1"});
}

// A video tile shows its quality and duration badges; an own picture still going up has its
// upload pill in the corner and no time row.
TEST_F(BubbleRowTest, MediaBadgesAndThePendingUploadPill) {
  auto video = withMessage(textRow("v", "", false), [](Message& m) {
    m.type = "video";
    m.text.reset();
    m.media = MediaInfo{.url = "/api/media/files/v", .thumbUrl = "/api/media/files/v.jpg", .durationMs = 75000, .width = 1920, .height = 1080};
  });
  auto customs = [](const BubbleLayout& plan) {
    int n = 0;
    for (const auto& op : plan.ops) n += op.kind == BubblePaintOp::custom;
    return n;
  };
  EXPECT_EQ(customs(*layoutBubble(video, 400, ctx_.style, false)), 2);  // "HD" and "1:15"
  auto bare = withMessage(video, [](Message& m) {
    m.media->durationMs.reset();
    m.media->width.reset();
  });
  EXPECT_EQ(customs(*layoutBubble(bare, 400, ctx_.style, false)), 0);
  auto sending = withMessage(textRow("p", "", true), [](Message& m) {
    m.type = "image";
    m.text.reset();
    m.pending = true;
    m.media = MediaInfo{.url = "/tmp/a.jpg", .width = 640, .height = 480};
  });
  auto pill = [](const BubbleLayout& plan) -> const BubblePaintOp* {
    for (const auto& op : plan.ops)
      if (op.kind == BubblePaintOp::card && op.cardKind == BubbleCard::pendingUpload) return &op;
    return nullptr;
  };
  const auto plan = layoutBubble(sending, 400, ctx_.style, false);
  const BubblePaintOp* p = pill(*plan);
  ASSERT_NE(p, nullptr);
  const auto& b = plan->bubble;
  EXPECT_NEAR(p->rect.x + p->rect.w, b.x + b.w - 8, 0.5);
  EXPECT_NEAR(p->rect.y + p->rect.h, b.y + b.h - 8, 0.5);
  for (const auto& op : plan->ops) EXPECT_NE(op.kind, BubblePaintOp::receipt);  // no time row while it uploads
  EXPECT_EQ(pill(*layoutBubble(withMessage(sending, [](Message& m) { m.failed = true; }), 400, ctx_.style, false)), nullptr);
  EXPECT_EQ(pill(*layoutBubble(withMessage(sending, [](Message& m) { m.pending = false; }), 400, ctx_.style, false)), nullptr);
}

// A held press whose long press comes due while a rebind has dropped the row's plan (a message
// update lands, the next frame has not laid the row out yet) still acts on the text file it is
// on: the peek opens and the menu does not. The long press's timer runs ahead of the frame that
// would lay the row out, as on a loaded machine.
TEST_F(BubbleMotionTest, AHoldThatComesDueRightAfterARebindStillPeeksTheTextFile) {
  FileCardHostDeps deps;
  deps.fetch = [](const MediaInfo&, MediaFetchOptions) -> platform::Task<std::filesystem::path> { co_return {}; };
  auto cards = std::make_shared<FileCardHost>(std::move(deps));
  ctx_.cards = cards;
  auto file = withMessage(textRow("t", ""), [](Message& m) {
    m.type = "file";
    m.text.reset();
    m.media = MediaInfo{.url = "/uploads/notes.txt", .mimeType = "text/plain", .size = 120, .name = "notes.txt"};
  });
  auto& row = mapped(file);
  std::optional<BubbleHit> hold;
  for (const auto& h : row.layoutAt(400)->hits)
    if (h.holdToPeek) hold = h;
  ASSERT_TRUE(hold);
  GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(row.gobj()));
  ASSERT_NE(input, nullptr);
  auto settings = Gtk::Settings::get_default();
  const int longPressMs = settings->property_gtk_long_press_time();
  settings->property_gtk_long_press_time() = 20;
  const double x = hold->rect.x + hold->rect.w / 2, y = hold->rect.y + hold->rect.h / 2;
  testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
  // The press's timer was set while the press was handled: it is due 20 ms after that, however
  // long the handling took.
  const gint64 due = g_get_monotonic_time() + 20 * 1000;
  // The message changes (a new record of it, as a read receipt brings) once the hold is due.
  while (g_get_monotonic_time() <= due + 2000) {
  }
  row.bind(withMessage(file, [](Message&) {}));
  // One turn of the loop: the due timer runs before the frame, which has the lower priority.
  g_main_context_iteration(nullptr, FALSE);
  settings->property_gtk_long_press_time() = longPressMs;
  EXPECT_NE(cards->peek(), nullptr);
  EXPECT_TRUE(row.peeking());
  EXPECT_EQ(row.openMenu(), nullptr);
  testsupport::sendButton(input, GDK_BUTTON_RELEASE, x, y);
  EXPECT_TRUE(testsupport::pumpUntilDone([&] { return cards->peek() == nullptr && !row.peeking(); }));
  EXPECT_EQ(row.openMenu(), nullptr);
}
