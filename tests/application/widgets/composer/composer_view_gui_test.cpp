// The composer on a real text view, signed in against the development server.
#include "tests/application/widgets/composer/composer_view_gui_fixture.h"
#include "support/on_scope_exit.h"

namespace vantrel {
using namespace composer_view_gui;
}  // namespace vantrel

namespace vantrel {
namespace {

TEST_F(ComposerGuiTest, TypingAMentionAndEnterSendsTheExactPayload) {
  const std::string id = newGroup("mentions");
  show(id);
  type("hi @Dem");
  ASSERT_TRUE(pumpUntilDone([&] { return view_->mentionChips().size() == 1; }));  // only the other member
  view_->mentionChips()[0]->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return text() == "hi @Demo "; }));
  type("see you");
  EXPECT_TRUE(press(GDK_KEY_Return, GDK_SHIFT_MASK));  // a line break, no send
  EXPECT_EQ(text(), "hi @Demo see you\n");
  type(" ");
  EXPECT_TRUE(press(GDK_KEY_Return));
  ASSERT_TRUE(pumpUntilDone([&] { return sentCount_ == 1; }));
  EXPECT_EQ(text(), "");
  nlohmann::json mentions = demoIds();  // "@Demo" is the first word of both demo users
  ASSERT_EQ(sentPayloads_.size(), 1u);
  EXPECT_EQ(sentPayloads_[0], R"({"type":"text","text":"hi @Demo see you","mentions":)" + mentions.dump() + "}");
  ASSERT_TRUE(pumpUntil([&] { return serverCountWithText(id, "hi @Demo see you") == 1; }));
  for (const auto& m : serverMessages(id))
    if (m["text"] == "hi @Demo see you") {
      EXPECT_EQ(m["mentions"], mentions);
    }
  // An empty field sends nothing, and Enter still inserts no line break.
  type("   ");
  EXPECT_TRUE(press(GDK_KEY_Return));
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(sentPayloads_.size(), 1u);
  EXPECT_EQ(text(), "   ");
  screenshot(*window_, "composer_after_send");
}

TEST_F(ComposerGuiTest, ReplyAndEffectlessCodeSendWithReplyId) {
  const std::string id = newGroup("code");
  auto& chat = open(id);
  platform::blockOn(chat.send({{"type", "text"}, {"text", "original"}}));
  ASSERT_TRUE(pumpUntil([&] { return serverCountWithText(id, "original") == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return !state(id).messages.empty() && !state(id).messages[0].pending; }));
  const Message target = state(id).messages[0];
  show(id, target);
  ASSERT_NE(view_->replyBanner(), nullptr);
  type("/code");
  EXPECT_TRUE(press(GDK_KEY_Return));
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(sentPayloads_.empty());  // "/code" alone stays in the field
  EXPECT_EQ(text(), "/code");
  type("   ls -la  ");
  EXPECT_TRUE(press(GDK_KEY_KP_Enter));
  ASSERT_TRUE(pumpUntilDone([&] { return sentCount_ == 1; }));
  ASSERT_EQ(sentPayloads_.size(), 1u);
  EXPECT_EQ(sentPayloads_[0], R"({"type":"code","text":"ls -la","replyToId":")" + target.id + R"("})");
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "code") == 1; }));
}

TEST_F(ComposerGuiTest, TheReplyBannerDrawsAnimatedEmojiOfItsPreview) {
  const std::string id = newGroup("emoji reply");
  auto& chat = open(id);
  platform::blockOn(chat.send({{"type", "text"}, {"text", "so :smile: today"}}));
  platform::blockOn(chat.send({{"type", "text"}, {"text", "plain words"}}));
  ASSERT_TRUE(pumpUntil([&] { return state(id).messages.size() == 2 && !state(id).messages[0].pending; }));
  for (const auto& [text, thumbs] : std::vector<std::pair<std::string, int>>{{"so :smile: today", 1}, {"plain words", 0}}) {
    SCOPED_TRACE(text);
    std::optional<Message> target;
    for (const auto& m : state(id).messages)
      if (m.text == text) target = m;
    ASSERT_TRUE(target);
    show(id, *target);
    auto* banner = dynamic_cast<ComposerReplyBanner*>(view_->replyBanner());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->emojiPreview() ? banner->emojiPreview()->thumbCount() : 0, thumbs);
  }
}

TEST_F(ComposerGuiTest, ASendWithoutSignedInUserKeepsTheTextAndTheDraft) {
  const std::string id = newGroup("no user");
  show(id);
  type("keep me");
  setInput(*container_, signedInUserInputProvider, std::optional<AppUser>());
  EXPECT_TRUE(press(GDK_KEY_Return));
  ASSERT_TRUE(pumpUntilDone([&] { return text() == "keep me"; }));
  EXPECT_EQ(sentCount_, 0);
  EXPECT_FALSE(view_->controller().busy());
  ASSERT_TRUE(pumpUntil([&] {
    auto d = platform::blockOn(db_->loadDraft(id));
    return d && d->text == "keep me";
  }));
}

TEST_F(ComposerGuiTest, DraftSurvivesLeavingWithinTheDebounceAndReopening) {
  const std::string id = newGroup("drafts");
  const std::string other = newGroup("other");
  show(id);
  type("half a thought");
  close();  // well inside the 400 ms
  ASSERT_TRUE(pumpUntil([&] {
    auto d = platform::blockOn(db_->loadDraft(id));
    return d && d->text == "half a thought";
  }));
  show(other);
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(text(), "");
  show(id);
  ASSERT_TRUE(pumpUntilDone([&] { return text() == "half a thought"; }));
  // A restored draft is no typing, nor is moving the cursor in it.
  EXPECT_FALSE(view_->controller().typingActive());
  auto buffer = view_->field().textView().get_buffer();
  buffer->place_cursor(buffer->begin());
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(view_->controller().typingActive());
  type("!");
  EXPECT_TRUE(view_->controller().typingActive());
}

TEST_F(ComposerGuiTest, FormatShortcutWrapsTheWordAtTheCaret) {
  const std::string id = newGroup("format");
  show(id);
  type("make this bold");
  EXPECT_TRUE(press(GDK_KEY_b, GDK_CONTROL_MASK));
  EXPECT_EQ(text(), "make this *bold*");
  view_->formatButton().clicked();
  ASSERT_EQ(view_->openPanel(), ComposerView::Panel::format);
  view_->attachButton().clicked();  // with a panel open it closes it
  EXPECT_EQ(view_->openPanel(), ComposerView::Panel::none);
  view_->attachButton().clicked();
  EXPECT_EQ(view_->attachPanel().actionLabels(), (std::vector<std::string>{"Media Bank", "File", "Location"}));
  EXPECT_TRUE(view_->handleSystemBack());
  EXPECT_FALSE(view_->handleSystemBack());
}

TEST_F(ComposerGuiTest, PastingHtmlFromTheClipboardWritesChatText) {
  const std::string id = newGroup("paste");
  show(id);
  // xclip (the real one: the tests' PATH shadows it) owns the selection until another client
  // takes it. Its daemon takes it after the command has returned, so the paste waits for that.
  const std::string html = "<meta charset='utf-8'><b>bold</b> and <i>it</i><ul><li>one</li><li>two</li></ul>";
  FILE* pipe = popen("/usr/bin/xclip -selection clipboard -t text/html -i", "w");
  ASSERT_NE(pipe, nullptr);
  fwrite(html.data(), 1, html.size(), pipe);
  ASSERT_EQ(pclose(pipe), 0) << "xclip is missing (scripts/install-deps)";
  ASSERT_TRUE(pumpUntilDone([] {
    return gtk_clipboard_wait_is_target_available(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                                  gdk_atom_intern_static_string("text/html"));
  }));
  type("x ");
  EXPECT_TRUE(press(GDK_KEY_v, GDK_CONTROL_MASK));
  ASSERT_TRUE(pumpUntilDone([&] { return text() != "x "; }));
  EXPECT_EQ(text(), "x *bold* and _it_\n\u2022 one\n\u2022 two");
  // Offline, plain text still pastes.
  auto* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(cb, "offline words", -1);
  setInput(*container_, isOfflineInputProvider, true);
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(cannotSendProvider); }));
  view_->field().setValue({"", 0, 0});
  EXPECT_TRUE(press(GDK_KEY_v, GDK_CONTROL_MASK));
  ASSERT_TRUE(pumpUntilDone([&] { return text() == "offline words"; }));
}

TEST_F(ComposerGuiTest, DroppingAPdfAndAJpegSendsAFileAndPreviewsThePhoto) {
  const std::string id = newGroup("drop");
  show(id);
  testsupport::TempDir files;
  const auto pdf = files.path() / "report.pdf";
  std::ofstream(pdf) << "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
  const auto jpg = files.path() / "photo.jpg";
  Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 32, 24)->save(jpg.string(), "jpeg");
  gchar* pdfUri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
  gchar* jpgUri = g_filename_to_uri(jpg.c_str(), nullptr, nullptr);
  const std::string list = std::string(pdfUri) + "\r\n" + jpgUri + "\r\n";
  g_free(pdfUri);
  g_free(jpgUri);

  // Offline a drop is ignored.
  setInput(*container_, isOfflineInputProvider, true);
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(cannotSendProvider); }));
  view_->handleUriListDrop(list);
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(container_->read(mediaUploadQueueProvider).empty());
  setInput(*container_, isOfflineInputProvider, false);
  ASSERT_TRUE(pumpUntilDone([&] { return !container_->read(cannotSendProvider); }));

  view_->handleUriListDrop(list);
  ASSERT_TRUE(pumpUntilDone([&] { return MediaCapturePreviewScreen::current() != nullptr; }));
  MediaCapturePreviewScreen::current()->setCaption("  a view  ");
  MediaCapturePreviewScreen::current()->send();
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "file") == 1 && serverCountOfType(id, "image") == 1; }));
  for (const auto& m : serverMessages(id)) {
    if (m["type"] == "file") {
      EXPECT_EQ(m["media"]["name"], "report.pdf");
    }
    if (m["type"] == "image") {
      EXPECT_EQ(m["text"], "a view");
    }
  }
  ASSERT_EQ(sentPayloads_.size(), 2u);
  EXPECT_EQ(sentPayloads_[0].rfind(R"({"type":"file","media":{)", 0), 0u) << sentPayloads_[0];
  EXPECT_NE(sentPayloads_[1].find(R"(},"text":"a view"})"), std::string::npos) << sentPayloads_[1];
  EXPECT_EQ(sentCount_, 2);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST_F(ComposerGuiTest, TypingNoticesFollowTheTextNotTheCursor) {
  const std::string id = newGroup("typing");
  // A draft of another chat holding a custom emoji, restored when that chat opens.
  const std::string drafted = newGroup("drafted");
  platform::blockOn(db_->saveDraft(drafted, "see you :smile: soon"));
  // The app's catalogue: the field holds the emoji as its one-character placeholder.
  FeatureRegistry registry;
  registerEmojiFeature(registry);
  connectOther();
  std::vector<bool> seen;
  int draftedNotices = 0;
  auto sub = other_->events("typing").listen([&](const nlohmann::json& p) {
    if (p.value("conversationId", "") == id) seen.push_back(p.value("typing", false));
    if (p.value("conversationId", "") == drafted) ++draftedNotices;
  });
  show(id);
  type("a");
  type("b");
  ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
  EXPECT_TRUE(seen[0]);
  // Moving the cursor and selecting announce nothing.
  view_->field().setValue({"ab", 0, 0});
  view_->field().setValue({"ab", 0, 2});
  view_->field().setValue({"ab", 1, 1});
  view_->field().setValue({"", 0, 0});
  ASSERT_TRUE(pumpUntil([&] { return seen.size() == 2; }));
  EXPECT_FALSE(seen[1]);
  type("c");
  ASSERT_TRUE(pumpUntil([&] { return seen.size() == 3; }));
  EXPECT_TRUE(seen[2]);

  // The restored draft is in the field (its token as the field holds it), and the server has
  // relayed no typing notice for it, also once a notice of this chat has gone past it.
  show(drafted);
  ASSERT_TRUE(pumpUntil([&] { return !text().empty(); }));
  ASSERT_TRUE(pumpUntil([&] { return text() == "see you :smile: soon"; })) << text();
  view_->field().setValue({text(), 2, 2});  // a cursor move in the restored text
  show(id);
  type("d");
  ASSERT_TRUE(pumpUntil([&] { return seen.size() >= 4; }));
  EXPECT_EQ(draftedNotices, 0);
  setComposerEmojiCatalog(nullptr);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST_F(ComposerGuiTest, TheControlsFollowAResizeAcrossTheBreakpoint) {
  const auto conv = newGroup("resize");
  auto& view = show(conv);
  const std::function<bool()> expandedShown = [&] {
    return view.emojiButton().get_visible() && !view.formatToolbar().compact() && !view.attachPanel().compact();
  };
  const std::function<bool()> compactShown = [&] {
    return !view.emojiButton().get_visible() && view.formatToolbar().compact() && view.attachPanel().compact();
  };
  ASSERT_TRUE(pumpUntil(expandedShown));
  window_->resize(420, 700);
  ASSERT_TRUE(pumpUntil(compactShown));
  // The compact attach panel has its six tiles, and the panel still opens.
  view.attachButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
  EXPECT_EQ(view.attachPanel().actionLabels().size(), 6u);
  window_->resize(1200, 700);
  ASSERT_TRUE(pumpUntil(expandedShown));
  EXPECT_EQ(view.attachPanel().actionLabels().size(), 3u);
}

// No tooltip opens over the composer or its format bar (the theme has none); each tooltip text
// stays the button's accessible name, also one a button gets while it is shown.
TEST_F(ComposerGuiTest, NoButtonShowsATooltipAndEachKeepsItsTextAsItsAccessibleName) {
  const auto conv = newGroup("tooltips");
  // The compact layout has the format button only while its preference is on.
  auto& formatPref = platform::state::notifierOf(*container_, composerFormatButtonEnabledProvider);
  platform::blockOn(formatPref.setEnabled(true));
  auto& view = show(conv);
  window_->resize(420, 700);  // the compact format bar: icon chips with texts of their own
  ASSERT_TRUE(pumpUntil([&] { return view.formatToolbar().compact(); }));
  view.formatButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.formatToolbar().get_mapped(); }));
  auto accessibleName = [](Gtk::Widget& w) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
    return std::string(name ? name : "");
  };
  auto asked = [](Gtk::Widget& w) {
    // What the toolkit does before it opens a tooltip window over a hovered widget.
    auto* tip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    gboolean shows = FALSE;
    if (w.get_has_tooltip())
      g_signal_emit_by_name(w.gobj(), "query-tooltip", 4, 4, FALSE, tip, &shows);
    g_object_unref(tip);
    return shows == TRUE;
  };
  std::vector<Gtk::Button*> buttons;
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& w) {
    if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_mapped()) buttons.push_back(b);
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children()) collect(*child);
  };
  collect(view);
  int described = 0;
  for (auto* b : buttons) {
    EXPECT_FALSE(b->get_has_tooltip()) << b->get_tooltip_text();
    EXPECT_FALSE(asked(*b)) << b->get_tooltip_text();
    const std::string text = b->get_tooltip_text();
    if (text.empty()) continue;
    ++described;
    EXPECT_EQ(accessibleName(*b), text);
  }
  EXPECT_GE(described, 6) << "the chips and the composer's own buttons";
  auto& italic = view.formatToolbar().chip(ChatFormatKind::italic);
  EXPECT_EQ(italic.get_tooltip_text(), "Italic");
  EXPECT_EQ(accessibleName(italic), "Italic");
  EXPECT_FALSE(italic.get_has_tooltip());
  // A text given while shown: the same.
  italic.set_tooltip_text("Slanted");
  EXPECT_FALSE(italic.get_has_tooltip());
  EXPECT_EQ(accessibleName(italic), "Slanted");
  EXPECT_FALSE(asked(italic));
  // A widget that had none and gets one while shown is stopped when the toolkit asks it.
  auto& field = view.field().textView();
  field.set_tooltip_text("Write here");
  EXPECT_FALSE(asked(field));
  EXPECT_FALSE(field.get_has_tooltip());
  EXPECT_EQ(accessibleName(field), "Write here");
  platform::blockOn(formatPref.setEnabled(false));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The chip counts this chat's waiting outbox rows, in the Part's singular and plural.
TEST_F(ComposerGuiTest, TheQueuedChipCountsTheChatsWaitingMessages) {
  const std::string id = newGroup("queued");
  const std::string other = newGroup("elsewhere");
  auto& view = show(id);
  EXPECT_FALSE(view.queuedChip().get_visible());
  auto bump = [&] { platform::state::notifierOf(*container_, outboxRevisionProvider).bump(); };
  ASSERT_TRUE(platform::blockOn(db_->enqueueOutbox(id, "q1", {{"type", "text"}, {"text", "one"}})));
  ASSERT_TRUE(platform::blockOn(db_->enqueueOutbox(other, "q9", {{"type", "text"}, {"text", "not here"}})));
  bump();
  ASSERT_TRUE(pumpUntil([&] { return view.queuedChip().get_mapped(); }));
  EXPECT_EQ(view.queuedText(), "1 message queued");
  ASSERT_TRUE(platform::blockOn(db_->enqueueOutbox(id, "q2", {{"type", "text"}, {"text", "two"}})));
  bump();
  ASSERT_TRUE(pumpUntil([&] { return view.queuedText() == "2 messages queued"; })) << view.queuedText();
  screenshot(*window_, "composer_queued_chip");
  platform::blockOn(db_->removeOutbox("q1"));
  platform::blockOn(db_->removeOutbox("q2"));
  bump();
  ASSERT_TRUE(pumpUntil([&] { return !view.queuedChip().get_visible(); }));
  platform::blockOn(db_->removeOutbox("q9"));
}

// Compact: while a text send is in flight the round button stays, faded, with its loader.
TEST_F(ComposerGuiTest, TheSendButtonShowsItsLoaderWhileASendIsInFlight) {
  const std::string id = newGroup("loader");
  auto& view = show(id);
  window_->resize(420, 700);
  ASSERT_TRUE(pumpUntil([&] { return view.formatToolbar().compact(); }));
  type("on its way");
  ASSERT_TRUE(pumpUntil([&] { return view.sendButton().get_mapped(); }));
  EXPECT_NE(view.sendButton().get_image(), &view.sendSpinner());
  hold_ = std::make_shared<platform::Completer<void>>();
  auto hold = hold_;
  view.sendButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.controller().busy(); }));
  EXPECT_TRUE(view.sendButton().get_mapped()) << "the field is empty, the button stays while sending";
  EXPECT_FALSE(view.sendButton().get_sensitive());
  EXPECT_EQ(view.sendButton().get_image(), &view.sendSpinner());
  EXPECT_TRUE(view.sendSpinner().get_mapped());
  EXPECT_TRUE(view.sendSpinner().property_active().get_value());
  screenshot(*window_, "composer_send_loader");
  hold->complete();
  ASSERT_TRUE(pumpUntil([&] { return sentCount_ == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return !view.controller().busy(); }));
  EXPECT_NE(view.sendButton().get_image(), &view.sendSpinner());
  EXPECT_FALSE(view.sendButton().get_visible()) << "nothing left to send";
}

// Compact: the format button follows its preference, and its panel closes with it; the
// expanded layout always has it.
TEST_F(ComposerGuiTest, TheFormatButtonFollowsItsPreferenceInTheCompactLayout) {
  const std::string id = newGroup("format");
  auto& pref = platform::state::notifierOf(*container_, composerFormatButtonEnabledProvider);
  platform::blockOn(pref.setEnabled(false));
  auto& view = show(id);
  EXPECT_TRUE(view.formatButton().get_visible());
  window_->resize(420, 700);
  ASSERT_TRUE(pumpUntil([&] { return view.formatToolbar().compact(); }));
  ASSERT_TRUE(pumpUntil([&] { return !view.formatButton().get_visible(); }));
  platform::blockOn(pref.setEnabled(true));
  ASSERT_TRUE(pumpUntil([&] { return view.formatButton().get_mapped(); }));
  view.formatButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.openPanel() == ComposerView::Panel::format && view.formatToolbar().get_mapped(); }));
  platform::blockOn(pref.setEnabled(false));
  ASSERT_TRUE(pumpUntil([&] { return view.openPanel() == ComposerView::Panel::none && !view.formatButton().get_visible(); }));
  EXPECT_FALSE(view.formatToolbar().get_visible());
  platform::blockOn(pref.setEnabled(false));
}

// No microphone in a one-to-one chat with a bot; a person's chat has it.
TEST_F(ComposerGuiTest, AChatWithABotHasNoMicrophone) {
  withVoice_ = true;
  server_->call("POST", "/api/dev/users", {{"email", "voicebot@example.com"}, {"displayName", "Voice Bot"}, {"isBot", true}});
  platform::blockOn(platform::state::notifierOf(*container_, usersProvider).refreshUsers());
  const std::string botId = userIdOf("voicebot@example.com", token_);
  const std::string bot = server_->call("POST", "/api/conversations/direct", {{"userId", botId}}, token_)["conversation"]["id"];
  platform::blockOn(platform::state::notifierOf(*container_, conversationsProvider).refreshList());
  ASSERT_TRUE(pumpUntil([&] { return container_->read(conversationByIdProvider(bot)).has_value(); }));
  auto& person = show(newGroup("people"));
  EXPECT_TRUE(person.micButton().get_mapped());
  auto& view = show(bot);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(view.micButton().get_visible());
  EXPECT_EQ(voiceOpened_, 0);
}

// An emoji picked over a selection goes after it, the selected word stays; above the row a pick
// is dropped while the app cannot send.
TEST_F(ComposerGuiTest, AnEmojiPickedOverASelectionGoesAfterItAndOfflinePicksAreDropped) {
  platform::blockOn(EmojiCatalog::loadAllPacks());
  const std::string id = newGroup("emoji pick");
  auto& view = show(id);
  type("hello world");
  view.field().setValue({"hello world", 0, 5});
  view.toggleEmojiPanel();
  ASSERT_TRUE(pumpUntil([&] { return view.emojiPicker() && view.emojiPicker()->cell("yellow_heads", "smile"); }));
  const std::string smile = EmojiCatalog::unicodeCharForId("smile").value_or(":smile:");
  view.emojiPicker()->cell("yellow_heads", "smile")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return text() == "hello" + smile + " world"; })) << text();
  setInput(*container_, isOfflineInputProvider, true);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(cannotSendProvider); }));
  view.emojiPicker()->cell("yellow_heads", "smile")->clicked();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(text(), "hello" + smile + " world");
  setInput(*container_, isOfflineInputProvider, false);
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(cannotSendProvider); }));
}

// A picture pasted from the clipboard is written into the app's private folder, created there
// exclusively and readable only by this user, never under a guessable name in /tmp.
TEST_F(ComposerGuiTest, APastedPictureIsStoredInThePrivateFolder) {
  testsupport::TempDir root;
  testsupport::OnScopeExit restore([] { UploadPrivateFiles::setRootForTesting({}); });
  UploadPrivateFiles::setRootForTesting(root.path() / "private");
  auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 32, 32);
  pb->fill(0x7C6FF0FF);
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_image(pb);
  ASSERT_TRUE(pumpUntilIdle());
  const auto item = platform::blockOn(GtkClipboardSource::readMedia());
  ASSERT_TRUE(item.has_value());
  const std::filesystem::path path = item->path;
  EXPECT_TRUE(UploadPrivateFiles::isInside(path)) << path;
  EXPECT_EQ(path.parent_path(), UploadPrivateFiles::dir());
  EXPECT_EQ(path.filename().string().rfind("clipboard_paste_", 0), 0u) << path;
  EXPECT_EQ(item->displayName, "pasted_image.png");
  const auto perms = std::filesystem::status(path).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(Gdk::Pixbuf::create_from_file(path.string()));
  // Two pastes never share a file.
  const auto again = platform::blockOn(GtkClipboardSource::readMedia());
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->path, item->path);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Above the row a sticker picked while the app cannot send is dropped, and the picker has no
// effect switch then; once online a pick is sent.
TEST_F(ComposerGuiTest, AStickerPickedAboveTheRowWhileOfflineIsDropped) {
  const std::string id = newGroup("stickers offline");
  auto& view = show(id);
  const StickerRef sticker{.packId = "cats", .file = "cat_1.webp", .url = "/api/stickers/file/cat_1.webp", .size = 150};
  setInput(*container_, isOfflineInputProvider, true);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(cannotSendProvider); }));
  view.toggleStickerPanel();
  ASSERT_TRUE(pumpUntil([&] { return view.stickerPicker() != nullptr; }));
  view.stickerPicker()->pickSticker(sticker);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(sentPayloads_.empty());
  view.closePanel();
  setInput(*container_, isOfflineInputProvider, false);
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(cannotSendProvider); }));
  view.toggleStickerPanel();
  ASSERT_TRUE(pumpUntil([&] { return view.stickerPicker() != nullptr; }));
  view.stickerPicker()->pickSticker(sticker);
  ASSERT_TRUE(pumpUntil([&] { return sentPayloads_.size() == 1; }));
  EXPECT_NE(sentPayloads_[0].find(R"("type":"sticker")"), std::string::npos) << sentPayloads_[0];
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A bang code goes out as the image's share link only when the image service confirms it; the
// lookup is asked only for a well-formed code, and any other answer keeps the text as typed.
TEST_F(ComposerGuiTest, ABangCodeTheImageServiceConfirmsReachesTheServerAsItsShareLink) {
  struct Restore {
    LinkPreviewSettings saved = *linkPreviewSettings();
    ~Restore() { setLinkPreviewSettings(saved); }
  } restore;
  LinkPreviewSettings s = restore.saved;
  s.zorvikHost = "zorvik.example.test";
  s.zorvikApiOrigin = server_->url();  // the devserver answers the image service's meta call
  setLinkPreviewSettings(s);
  server_->call("POST", "/api/dev/link-previews", {{"clear", true}});
  const std::string id = newGroup("bang codes");
  show(id);
  struct Case {
    std::string typed, sent;
    int lookups;
  };
  const std::vector<Case> cases = {
      {"  !Ab3dE9x ", "https://zorvik.example.test/!Ab3dE9x", 1},  // confirmed (seeded "ok")
      {"!Zz9Zz9Z", "!Zz9Zz9Z", 1},                                 // 404: sent as typed
      {"!Ab3dE9", "!Ab3dE9", 0},                                   // six characters: no lookup
      {"!Ab3dE9x!", "!Ab3dE9x!", 0},                               // another character: no lookup
  };
  int lookups = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const int before = sentCount_;
    type(c.typed);
    EXPECT_TRUE(press(GDK_KEY_Return));
    ASSERT_TRUE(pumpUntilDone([&] { return sentCount_ == before + 1; }));
    ASSERT_TRUE(pumpUntil([&] { return serverCountWithText(id, c.sent) == 1; }));
    lookups += c.lookups;
    EXPECT_EQ(server_->call("GET", "/api/dev/link-previews/hits").value("/api/images/meta", 0), lookups);
  }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A solid PNG stored on the server: its url.
std::string seedServerPicture(testsupport::DevServer& server, int width, int height, guint32 rgba) {
  auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, width, height);
  pb->fill(rgba);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb->gobj(), &buffer, &size, "png", nullptr, nullptr));
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
  const std::string base64 = b64;
  g_free(b64);
  g_free(buffer);
  return server.call("POST", "/api/dev/media-picture", {{"base64", base64}, {"contentType", "image/png"}})["url"];
}

// A replied photo or video shows its 40 px picture beside the preview line; a sticker is the
// preview line itself (20 px) with no picture beside it; an animated emoji shows its still.
TEST_F(ComposerGuiTest, TheReplyBannerShowsThePictureOfARepliedPhotoVideoOrSticker) {
  const std::string id = newGroup("reply pictures");
  const std::string peer = userIdOf("demo2@example.com", token_);
  const std::string wide = seedServerPicture(*server_, 320, 180, 0x2C6BEDFF);
  const auto packs = server_->call("GET", "/api/stickers/packs", nullptr, token_)["packs"];
  ASSERT_FALSE(packs.empty());
  const nlohmann::json sticker = packs[0]["stickers"][0];
  auto message = [&](const std::string& mid, nlohmann::json fields) {
    fields.update({{"id", mid}, {"conversationId", id}, {"senderId", peer}, {"createdAt", "2026-01-01T00:00:00Z"}});
    return Message::fromJson(fields);
  };
  const nlohmann::json photo = {{"url", wide}, {"mimeType", "image/png"}, {"width", 320}, {"height", 180}};
  struct Case {
    Message replied;
    std::string preview;
    bool thumbnail, stickerLine, emojiStill;
  };
  const std::vector<Case> cases = {
      {message("p1", {{"type", "image"}, {"media", photo}}), "Photo", true, false, false},
      {message("p2", {{"type", "image"}, {"text", " at the lake "}, {"media", photo}}), "at the lake", true, false, false},
      {message("v1", {{"type", "video"}, {"media", {{"url", "/api/media/file/none.mp4"}, {"thumbUrl", wide}}}}), "Video",
       true, false, false},
      {message("s1", {{"type", "sticker"}, {"sticker", {{"packId", packs[0]["id"]}, {"file", sticker["file"]}, {"url", sticker["url"]}}}}),
       "Sticker", false, true, false},
      {message("s2", {{"type", "sticker"}}), "Sticker", false, false, false},  // no sticker: its label
      {message("e1", {{"type", "emoji"}, {"emoji", {{"packId", "yellow_heads"}, {"id", "smile"}}}}), "Emoji", false, false,
       true},
      {message("t1", {{"type", "text"}, {"text", "just words"}}), "just words", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replied.id);
    show(id, c.replied);
    auto* banner = dynamic_cast<ComposerReplyBanner*>(view_->replyBanner());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->thumbnail() != nullptr, c.thumbnail);
    EXPECT_EQ(banner->stickerPreview() != nullptr, c.stickerLine);
    EXPECT_EQ(banner->emojiStill() != nullptr, c.emojiStill);
    if (!c.stickerLine && !c.emojiStill) {
      EXPECT_EQ(banner->preview(), c.preview);
      EXPECT_TRUE(banner->get_visible());
    }
    if (auto* thumb = banner->thumbnail()) {
      EXPECT_EQ(thumb->get_allocated_width(), 40);
      EXPECT_EQ(thumb->get_allocated_height(), 40);
      EXPECT_FALSE(thumb->request()->contain);
      ASSERT_TRUE(pumpUntil([&] { return thumb->loaded(); })) << "the picture comes from the server with the bearer";
    }
    if (auto* line = banner->stickerPreview()) {
      EXPECT_EQ(line->get_allocated_height(), 20);
      EXPECT_TRUE(line->request()->contain);
      ASSERT_TRUE(pumpUntil([&] { return line->loaded(); }));
    }
    if (c.replied.id == "v1") screenshot(*window_, "composer_reply_banner_video");
    if (c.replied.id == "p2") screenshot(*window_, "composer_reply_banner_photo");
  }
}

}  // namespace
}  // namespace vantrel
