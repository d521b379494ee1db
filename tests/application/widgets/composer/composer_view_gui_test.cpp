// The composer on a real text view, signed in against the development server.
#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/core/chat/composer/clipboard_offer.h"
#include "application/core/chat/composer/composer_emoji.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/emoji_setup/emoji_feature.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/upload/upload_private_files.h"
#include "application/widgets/composer/gtk_clipboard_source.h"
#include "application/widgets/emoji/emoji_picker_panel.h"
#include "application/widgets/stickers/sticker_picker_panel.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/media_bank_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/pets/device_location.h"
#include "application/core/pets/live_location_service.h"
#include "application/core/session/offline_state.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/services/camera/camera_devices.h"
#include "application/services/camera/capture_files.h"
#include "application/services/camera/gst_camera_controller.h"
#include "application/widgets/camera/talvo_camera_screen.h"
#include "application/widgets/composer/composer_attach_panel.h"
#include "application/widgets/composer/composer_media_preview.h"
#include "application/widgets/composer/composer_reply_banner.h"
#include "application/widgets/composer/composer_format_toolbar.h"
#include "application/widgets/composer/composer_view.h"
#include "application/widgets/emoji/inline_emoji_preview_text.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/media/media_bank_recent_strip.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/clock.h"
#include "platform/async/completer.h"
#include "support/widget_snapshot.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace vantrel {
namespace {

using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

bool pumpUntilDone(const std::function<bool()>& done) { return pumpUntil(done); }

// Saves what the window shows now under test-artifacts/composer.
void screenshot(Gtk::Window& w, const std::string& name) {
  ASSERT_TRUE(pumpUntil([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
  ASSERT_TRUE(pumpUntilIdle());
  // A live window (a recording's ticking badge) may have queued a layout since: it is done first.
  gtk_container_check_resize(GTK_CONTAINER(w.gobj()));
  ASSERT_TRUE(testsupport::saveDrawing(w, testsupport::outDir().parent_path() / "test-artifacts" / "composer", name));
}

class ComposerGuiTest : public testsupport::ChatTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((testsupport::outDir() / "assets").string());
    AppTheme::light(false).apply();  // the sheets and cards draw from the app's style sheet
    ChatTest::SetUp();
    setAppProviderContainerForTesting(container_.get());
    signIn();
    // Mentions are looked up in the users list.
    container_->read(usersProvider);
    ASSERT_TRUE(pumpUntil([&] { return container_->read(usersProvider).hasValue(); }));
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(1200, 700);
  }
  void TearDown() override {
    AppToast::hide();
    // The composer goes first: its last draft save and typing stop use the container.
    if (owned_) close();
    window_.reset();
    EXPECT_TRUE(pumpUntilIdle());
    ChatTest::TearDown();
    setAppProviderContainerForTesting(nullptr);
  }

  // The composer of `id`; every payload it hands over is kept in order as written.
  ComposerView& show(const std::string& id, std::optional<Message> replyTo = std::nullopt) {
    open(id);
    if (view_) window_->remove();
    ComposerInputs in{id, container_->read(conversationByIdProvider(id)), replyTo, std::nullopt};
    auto record = [this](const std::string& conversationId, ComposerPayload payload) -> platform::Task<bool> {
      if (auto hold = std::exchange(hold_, nullptr)) {
        auto wait = hold->task();
        co_await std::move(wait);
      }
      sentPayloads_.push_back(payload.dump());
      auto send = chatControllerSend(*container_);
      auto t = send(conversationId, std::move(payload));
      co_return co_await std::move(t);
    };
    ComposerViewActions actions{.sent = [this] { ++sentCount_; }};
    if (withVoice_) actions.voice = [this] { ++voiceOpened_; };
    owned_ = std::make_unique<ComposerView>(*container_, in, std::move(actions), record);
    view_ = owned_.get();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->pack_end(*view_, Gtk::PACK_SHRINK);
    if (overlayHost_) {
      // Sheets and toasts need the app's overlay above the page.
      auto* host = Gtk::make_managed<AppOverlayHost>();
      host->add(*box);
      window_->add(*host);
    } else {
      window_->add(*box);
    }
    window_->show_all();
    EXPECT_TRUE(pumpUntil([&] { return view_->get_mapped() && view_->get_allocated_width() > 1; }));
    return *view_;
  }
  void close() {
    window_->remove();
    owned_.reset();
    view_ = nullptr;
  }

  // Types as the input method commits text: one user action at the cursor.
  void type(const std::string& text) {
    auto buffer = view_->field().textView().get_buffer();
    view_->field().requestFocus();
    buffer->begin_user_action();
    buffer->insert_interactive_at_cursor(text, true);
    buffer->end_user_action();
  }
  bool press(guint keyval, guint state = 0) {
    auto& tv = view_->field().textView();
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(tv.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.send_event = TRUE;
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    const bool handled = gtk_widget_event(GTK_WIDGET(tv.gobj()), ev);
    gdk_event_free(ev);
    return handled;
  }
  std::string text() { return view_->field().value().text; }
  int serverCountOfType(const std::string& id, const std::string& type) {
    int n = 0;
    for (const auto& m : serverMessages(id))
      if (m.value("type", "") == type) ++n;
    return n;
  }
  std::vector<std::string> demoIds() {
    std::vector<std::string> ids;
    for (const auto& u : container_->read(usersProvider).value())
      if (u.displayName.rfind("Demo ", 0) == 0) ids.push_back(u.id);
    return ids;
  }

  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<ComposerView> owned_;
  ComposerView* view_ = nullptr;
  std::vector<std::string> sentPayloads_;
  int sentCount_ = 0;
  bool overlayHost_ = false;
  bool withVoice_ = false;  // the composer gets a voice action
  int voiceOpened_ = 0;
  // The next send waits for it.
  std::shared_ptr<platform::Completer<void>> hold_;
};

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
  // xclip owns the selection until another client takes it.
  const std::string html = "<meta charset='utf-8'><b>bold</b> and <i>it</i><ul><li>one</li><li>two</li></ul>";
  FILE* pipe = popen("xclip -selection clipboard -t text/html -i", "w");
  ASSERT_NE(pipe, nullptr);
  fwrite(html.data(), 1, html.size(), pipe);
  ASSERT_EQ(pclose(pipe), 0) << "xclip is missing (scripts/install-deps)";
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
  ASSERT_TRUE(pumpUntilDone([&] { return ComposerMediaPreviewDialog::current() != nullptr; }));
  ComposerMediaPreviewDialog::current()->caption().set_text("  a view  ");
  ComposerMediaPreviewDialog::current()->send();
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

// The device's position for the live share; no GeoClue runs here.
class FixedLocation : public DeviceLocationSource {
 public:
  platform::Task<PositionFix> currentFix() override { co_return PositionFix{.lat = 47.5, .lng = 19.04, .accuracy = 6}; }
  platform::Subscription watch(std::function<void(const PositionFix&)>) override { return {}; }
};

std::string toastText() { return AppToast::current() ? AppToast::current()->text() : std::string(); }

// A button under root (or a sheet on any top-level window) whose label reads text.
Gtk::Button* buttonReading(Gtk::Widget* root, const std::string& text) {
  if (!root) return nullptr;
  if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == text && b->get_is_drawable()) return b;
  if (auto* c = dynamic_cast<Gtk::Container*>(root))
    for (auto* child : c->get_children())
      if (auto* found = buttonReading(child, text)) return found;
  return nullptr;
}
Gtk::Button* anyButtonReading(const std::string& text) {
  for (auto* w : Gtk::Window::list_toplevels())
    if (auto* b = buttonReading(w, text)) return b;
  return nullptr;
}

TEST_F(ComposerGuiTest, TheMediaBankStripReplacesNothingAndSendsATappedItemAsItIs) {
  const std::string id = newGroup("bank");
  testsupport::TempDir files;
  const auto jpg = files.path() / "shelf.jpg";
  Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48)->save(jpg.string(), "jpeg");
  auto& bank = platform::state::notifierOf(*container_, mediaBankProvider);
  container_->read(mediaBankProvider);
  const MediaBankItem item = platform::blockOn(bank.uploadFile(jpg.string(), std::string("shelf.jpg")), std::chrono::seconds(30));
  auto& view = show(id);
  view.attachButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
  EXPECT_EQ(view.attachPanel().strip(), nullptr);
  // The panel itself draws its three tiles.
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_mapped() && view.attachPanel().get_allocated_height() > 1; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(view.attachPanel(), "tests/application/widgets/composer/reference",
                                              "composer", "attach_panel_expanded"));
  view.attachPanel().action("Media Bank")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().strip() != nullptr; }));
  EXPECT_EQ(view.attachPanel().actionLabels(), (std::vector<std::string>{"Gallery", "File", "Location"}));
  auto* strip = dynamic_cast<MediaBankRecentStrip*>(view.attachPanel().strip());
  ASSERT_TRUE(strip);
  ASSERT_TRUE(pumpUntil([&] { return strip->itemButtons().size() == 1; }));
  // The item shows its picture, not the type's icon.
  ASSERT_TRUE(pumpUntil([&] { return strip->thumbnailsShown() == 1; }));
  screenshot(*window_, "attach_panel_media_bank");
  // Back to the plain panel, then the flag starts false on the next opening.
  view.attachPanel().action("Gallery")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().strip() == nullptr; }));
  view.attachPanel().action("Media Bank")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().strip() != nullptr; }));
  strip = dynamic_cast<MediaBankRecentStrip*>(view.attachPanel().strip());
  ASSERT_TRUE(pumpUntil([&] { return strip->itemButtons().size() == 1; }));
  strip->itemButtons()[0]->clicked();
  EXPECT_EQ(view.openPanel(), ComposerView::Panel::none);
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 1; }));
  ASSERT_EQ(sentPayloads_.size(), 1u);
  const auto sent = nlohmann::ordered_json::parse(sentPayloads_[0]);
  EXPECT_EQ(sent.begin().key(), "type");
  EXPECT_EQ(sent["type"], item.type);
  EXPECT_EQ(sent["media"]["url"], item.media.url);
  EXPECT_FALSE(sent.contains("replyToId"));
  view.attachButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
  EXPECT_FALSE(view.attachPanel().mediaBankShown());
}

TEST_F(ComposerGuiTest, AGalleryPickOfOneOpensThePreviewAndOfThreeQueuesThemInOrder) {
  const std::string id = newGroup("gallery");
  auto& view = show(id);
  testsupport::TempDir files;
  std::vector<std::string> picked;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    const auto p = files.path() / name;
    Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30)->save(p.string(), "jpeg");
    picked.push_back(p.string());
  }
  const auto pdf = files.path() / "notes.pdf";
  std::ofstream(pdf) << "%PDF-1.4\n";
  std::vector<ComposerView::FilePickRequest> asked;
  std::vector<std::string> answer = {picked[0]};
  view.setFilePicker([&](ComposerView::FilePickRequest r) -> platform::Task<std::vector<std::string>> {
    asked.push_back(r);
    co_return answer;
  });
  // The image button in its default mode opens the gallery pick: images and videos, several.
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return ComposerMediaPreviewDialog::current() != nullptr; }));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].mediaOnly && asked[0].multiple);
  ComposerMediaPreviewDialog::current()->send();
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 1; }));
  // Three pictures (and a PDF, left out): no preview, three jobs in the picked order.
  answer = {picked[0], pdf.string(), picked[1], picked[2]};
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 4; }));
  EXPECT_EQ(ComposerMediaPreviewDialog::current(), nullptr);
  std::vector<std::string> names;
  for (const auto& m : serverMessages(id))
    if (m["type"] == "image") names.push_back(m["media"]["name"].is_string() ? m["media"]["name"].get<std::string>() : "");
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(serverCountOfType(id, "file"), 0);
}

// The desktop's file chooser stays beside the window: while it is open, the image button and
// the attach panel's "File" open no second picker; once it has answered, the next one opens.
TEST_F(ComposerGuiTest, APickerAskedForWhileOneIsOpenIsNotOpened) {
  const std::string id = newGroup("one picker");
  auto& view = show(id);
  int opened = 0;
  std::optional<platform::Completer<std::vector<std::string>>> answer;
  view.setFilePicker([&](ComposerView::FilePickRequest) -> platform::Task<std::vector<std::string>> {
    ++opened;
    answer.emplace();
    auto t = answer->task();
    co_return co_await std::move(t);
  });
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return opened == 1 && view.pickerOpen(); }));
  for (int i = 0; i < 2; ++i) {
    view.imageButton().clicked();
    view.attachButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
    ASSERT_NE(view.attachPanel().action("File"), nullptr);
    view.attachPanel().action("File")->clicked();
    ASSERT_TRUE(pumpUntilIdle());
  }
  EXPECT_EQ(opened, 1);
  answer->complete({});
  ASSERT_TRUE(pumpUntil([&] { return !view.pickerOpen(); }));
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return opened == 2; }));
  answer->complete({});
  ASSERT_TRUE(pumpUntil([&] { return !view.pickerOpen(); }));
  EXPECT_TRUE(sentPayloads_.empty());
}

TEST_F(ComposerGuiTest, WithoutALocationServiceTheLocationActionSaysItCouldNotGetOne) {
  overlayHost_ = true;
  const std::string id = newGroup("no geoclue");
  auto& view = show(id);
  // No system bus answers here, so GeoClue cannot be reached.
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string kept = old ? old : "";
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vantrel-test-bus", 1);
  view.attachButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
  view.attachPanel().action("Location")->clicked();
  EXPECT_EQ(view.openPanel(), ComposerView::Panel::none);
  ASSERT_TRUE(pumpUntil([&] { return toastText() == "Could not get your location"; }));
  EXPECT_EQ(AppToast::current()->kind(), AppToastKind::error);
  screenshot(*window_, "location_unavailable");
  if (old)
    setenv("DBUS_SYSTEM_BUS_ADDRESS", kept.c_str(), 1);
  else
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_TRUE(sentPayloads_.empty());
}

TEST_F(ComposerGuiTest, LiveLocationAndContactFromTheCompactAttachPanel) {
  overlayHost_ = true;
  const std::string id = newGroup("live and contact");
  platform::state::notifierOf(*container_, deviceLocationSourceProvider).set(std::make_shared<FixedLocation>());
  auto& chat = open(id);
  platform::blockOn(chat.send({{"type", "text"}, {"text", "where?"}}));
  ASSERT_TRUE(pumpUntil([&] { return !state(id).messages.empty() && !state(id).messages[0].pending; }));
  const Message target = state(id).messages[0];
  auto& view = show(id, target);
  window_->resize(420, 700);
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().compact(); }));
  std::optional<std::size_t> duration;
  int sheets = 0;
  view.setDurationPicker([&]() -> platform::Task<std::optional<std::size_t>> {
    ++sheets;
    co_return duration;
  });
  auto tap = [&](const std::string& label) {
    view.attachButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
    view.attachPanel().action(label)->clicked();
  };
  // The sheet dismissed: nothing starts and nothing is said.
  tap("Live location");
  ASSERT_TRUE(pumpUntil([&] { return sheets == 1; }));
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(toastText(), "");
  duration = 0;  // 15 minutes
  tap("Live location");
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& m : state(id).messages)
      if (m.location && m.location->isLive) return true;
    return false;
  }));
  // The server's push may come before the start's answer: wait for the share itself.
  auto& live = *container_->read(liveLocationServiceProvider);
  ASSERT_TRUE(pumpUntil([&] { return live.isSharing(id); }));
  const auto sessions = server_->call("GET", "/api/dev/live-locations")["sessions"];
  ASSERT_FALSE(sessions.empty());
  EXPECT_EQ(sessions.back()["start"]["durationSec"], 900);
  // A second start here opens no sheet.
  tap("Live location");
  ASSERT_TRUE(pumpUntil([&] { return toastText() == "You're already sharing live location here"; }));
  EXPECT_EQ(sheets, 2);
  platform::blockOn(live.stopConversation(id), std::chrono::seconds(30));

  // The contact comes from the people list and carries no reply.
  AppToast::hide();
  tap("Contact");
  Gtk::Button* row = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (row = anyButtonReading("Demo Two")) != nullptr; }));
  screenshot(*window_, "contact_people_sheet");
  row->clicked();
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "contact") == 1; }));
  ASSERT_FALSE(sentPayloads_.empty());
  EXPECT_EQ(sentPayloads_.back(), R"({"type":"contact","contact":{"name":"Demo Two","phones":[],"emails":["demo2@example.com"]}})");
  // Wide again, the contact is not offered; reached anyway it says why.
  window_->resize(1200, 700);
  ASSERT_TRUE(pumpUntil([&] { return !view.attachPanel().compact(); }));
  EXPECT_EQ(view.attachPanel().action("Contact"), nullptr);
  platform::blockOn(view.shareContact(), std::chrono::seconds(10));
  EXPECT_EQ(toastText(), "Contact sharing is available on mobile only");
}

// Cameras of GStreamer's test source, through the same controller as a real device.
// Their microphone is GStreamer's test tone, through the same recording as a real one.
std::vector<CameraDescription> testCameras() {
  return {{.name = "Back test camera", .lens = CameraLensDirection::back, .sourceElement = "videotestsrc", .testPattern = 0,
           .audioSourceElement = "audiotestsrc"},
          {.name = "Front test camera", .lens = CameraLensDirection::front, .sourceElement = "videotestsrc", .testPattern = 18,
           .audioSourceElement = "audiotestsrc"}};
}

class ComposerCameraGuiTest : public ComposerGuiTest {
 protected:
  ComposerView& showCompact(const std::string& id, std::vector<CameraDescription> cameras) {
    overlayHost_ = true;
    platform::state::notifierOf(*container_, cameraListerProvider).set([cameras] { return cameras; });
    platform::blockOn(platform::state::notifierOf(*container_, composerImageButtonModeProvider)
                          .setMode(ComposerImageButtonMode::inAppCamera));
    auto& view = show(id);
    window_->resize(420, 760);
    EXPECT_TRUE(pumpUntil([&] { return view.attachPanel().compact(); }));
    return view;
  }
  // The composer's camera, opened and live on `lens` (flipped to the front when asked).
  static TalvoCameraScreen* openLive(ComposerView& view, CameraLensDirection lens) {
    view.imageButton().clicked();
    if (!pumpUntil([&] { return liveOn(view.camera(), CameraLensDirection::back); }, std::chrono::seconds(20))) return nullptr;
    if (lens == CameraLensDirection::back) return view.camera();
    view.camera()->flipButton().clicked();
    return pumpUntil([&] { return liveOn(view.camera(), lens); }, std::chrono::seconds(20)) ? view.camera() : nullptr;
  }
  // The camera open on `lens`, drawing its frames, with a picture to take (the shutter offered).
  static bool liveOn(TalvoCameraScreen* camera, CameraLensDirection lens, int framesAbove = 0) {
    return camera && camera->get_visible() && camera->openCamera() && camera->openCamera()->lens == lens &&
           camera->framesShown() > framesAbove && !camera->initializing() && camera->shutterButton().get_sensitive();
  }
};

TEST_F(ComposerCameraGuiTest, APhotoFromTheInAppCameraGoesThroughThePreviewAndIsSent) {
  const std::string id = newGroup("camera");
  auto& view = showCompact(id, testCameras());
  view.imageButton().clicked();
  TalvoCameraScreen* camera = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera = view.camera(), CameraLensDirection::back); }, std::chrono::seconds(20)));
  EXPECT_EQ(TalvoCameraScreen::current(), camera);
  // The back camera offers the flash: off, auto, always, off.
  ASSERT_TRUE(camera->flashButton().get_visible());
  std::vector<CameraFlashMode> modes;
  for (int i = 0; i < 3; ++i) {
    camera->flashButton().clicked();
    modes.push_back(camera->flashMode());
  }
  EXPECT_EQ(modes, (std::vector<CameraFlashMode>{CameraFlashMode::autoFlash, CameraFlashMode::always, CameraFlashMode::off}));
  EXPECT_TRUE(camera->flipButton().get_sensitive());
  screenshot(*camera, "camera_back");

  // Flipped to the front camera: no flash there.
  camera->flipButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::front); }, std::chrono::seconds(20)));
  EXPECT_FALSE(camera->flashButton().get_visible());

  // A photo opens the preview with the camera released; backing out opens the front camera again.
  camera->shutterButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return ComposerMediaPreviewDialog::current() != nullptr; }, std::chrono::seconds(20)));
  EXPECT_EQ(camera->openCamera(), nullptr);
  EXPECT_FALSE(camera->get_visible());
  EXPECT_EQ(ComposerMediaPreviewDialog::current()->get_title().substr(0, 8), "capture_");
  const int before = camera->framesShown();
  ComposerMediaPreviewDialog::current()->cancel();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::front, before); }, std::chrono::seconds(20)));
  EXPECT_EQ(serverCountOfType(id, "image"), 0);

  // Taken again and sent: the camera closes and the photo reaches the chat as a picked one does.
  camera->shutterButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return ComposerMediaPreviewDialog::current() != nullptr; }, std::chrono::seconds(20)));
  const std::string name = ComposerMediaPreviewDialog::current()->get_title();
  ComposerMediaPreviewDialog::current()->caption().set_text("from the camera");
  ComposerMediaPreviewDialog::current()->send();
  ASSERT_TRUE(pumpUntil([&] { return view.camera() == nullptr; }));
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 1; }, std::chrono::seconds(30)));
  for (const auto& m : serverMessages(id)) {
    if (m.value("type", "") != "image") continue;
    EXPECT_EQ(m["media"]["name"], name);
    EXPECT_EQ(m.value("text", ""), "from the camera");
  }
}

TEST_F(ComposerCameraGuiTest, TheGalleryButtonClosesTheCameraAndOpensTheGalleryPick) {
  const std::string id = newGroup("camera gallery");
  auto& view = showCompact(id, testCameras());
  int picks = 0;
  view.setFilePicker([&](ComposerView::FilePickRequest r) -> platform::Task<std::vector<std::string>> {
    EXPECT_TRUE(r.mediaOnly && r.multiple);
    ++picks;
    co_return std::vector<std::string>{};
  });
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(view.camera(), CameraLensDirection::back); }, std::chrono::seconds(20)));
  view.camera()->galleryButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return picks == 1 && view.camera() == nullptr; }));
  EXPECT_EQ(TalvoCameraScreen::current(), nullptr);
  EXPECT_TRUE(sentPayloads_.empty());
}

TEST_F(ComposerCameraGuiTest, WithoutACameraTheButtonSaysSoAndACameraThatFailsShowsItsErrorWithClose) {
  const std::string id = newGroup("no camera");
  auto& view = showCompact(id, {});
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return toastText() == "No camera found on this device"; }));
  EXPECT_EQ(view.camera(), nullptr);
  AppToast::hide();

  // The screen on its own: an empty list, and a device that cannot be opened.
  struct Case {
    std::vector<CameraDescription> cameras;
    CameraInitError error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{}, CameraInitError::notFound, "No camera found on this device."},
      {{{.name = "gone", .sourceElement = "v4l2src", .device = "/nonexistent/video0"}},
       CameraInitError::couldNotOpen,
       "Could not open camera."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    platform::state::notifierOf(*container_, cameraListerProvider).set([cameras = c.cameras] { return cameras; });
    auto screen = std::make_unique<TalvoCameraScreen>(*container_, window_.get(), TalvoCameraActions{});
    ASSERT_TRUE(pumpUntil([&] { return screen->initError().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(*screen->initError(), c.error);
    EXPECT_EQ(screen->errorText(), c.text);
    EXPECT_FALSE(screen->initializing());
    EXPECT_EQ(screen->framesShown(), 0);
    ASSERT_TRUE(screen->errorCloseButton().get_visible());
    EXPECT_EQ(screen->errorCloseButton().get_label(), "Close");
    auto result = screen->result();
    screen->errorCloseButton().clicked();
    EXPECT_FALSE(platform::blockOn(std::move(result), std::chrono::seconds(10)));
  }
}

// Recordings of the camera still in its capture folder.
int recordedClips() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(cameraCaptureDir(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("capture_", 0) == 0 && e.path().extension() == ".mp4") ++n;
  }
  return n;
}

TEST_F(ComposerCameraGuiTest, AHeldRecordingLocksByASlideStopsOnATapAndIsSentAsAVideo) {
  using namespace std::chrono_literals;
  const std::string id = newGroup("camera video");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::back);
  ASSERT_TRUE(camera);
  camera->holdStart();
  ASSERT_TRUE(pumpUntil([&] { return camera->recording(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(camera->recordingBadgeBox().get_visible());
  EXPECT_FALSE(camera->zoomPresetRow().get_visible());
  for (Gtk::Button* b : {&camera->closeButton(), &camera->galleryButton(), &camera->flipButton(), &camera->flashButton()})
    EXPECT_FALSE(b->get_sensitive());
  // Close and gallery do nothing while recording.
  camera->closeButton().clicked();
  camera->galleryButton().clicked();
  EXPECT_EQ(view.camera(), camera);
  EXPECT_TRUE(camera->recording());

  // A slide short of 72 px brightens the lock; 72 px locks it and the recording outlives the hold.
  auto lockShows = [&](double opacity) {
    return pumpUntil([&] { return std::abs(camera->lockIndicator().get_opacity() - opacity) < 0.01; });
  };
  EXPECT_TRUE(lockShows(0.35));
  camera->holdMove(36, 0);
  EXPECT_FALSE(camera->recordLocked());
  EXPECT_TRUE(lockShows(0.675));
  camera->holdMove(80, -5);
  EXPECT_TRUE(camera->recordLocked());
  EXPECT_TRUE(lockShows(1.0));
  camera->holdEnd();
  ASSERT_TRUE(pumpUntil([&] { return camera->elapsed() >= 1500ms; }, std::chrono::seconds(10)));
  EXPECT_TRUE(camera->recording());
  EXPECT_EQ(camera->recordingBadge().get_text(), "Locked 00:01");
  screenshot(*camera, "camera_recording_locked");

  // A tap stops it: the preview shows the clip with the camera released.
  camera->shutterButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return ComposerMediaPreviewDialog::current() != nullptr; }, std::chrono::seconds(30)));
  EXPECT_EQ(camera->openCamera(), nullptr);
  EXPECT_FALSE(camera->recording());
  const std::string name = ComposerMediaPreviewDialog::current()->get_title();
  EXPECT_EQ(name.substr(0, 8), "capture_");
  EXPECT_EQ(std::filesystem::path(name).extension(), ".mp4");
  // A finished MP4 (its index written) with an H.264 and an AAC track.
  std::ifstream clip(cameraCaptureDir() / name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(clip)), {});
  EXPECT_EQ(bytes.substr(4, 4), "ftyp");
  for (const char* box : {"moov", "avc1", "mp4a"}) EXPECT_NE(bytes.find(box), std::string::npos) << box;

  // Sent, it reaches the chat as a picked video does, with its length.
  ComposerMediaPreviewDialog::current()->send();
  ASSERT_TRUE(pumpUntil([&] { return view.camera() == nullptr; }));
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "video") == 1; }, std::chrono::seconds(60)));
  for (const auto& m : serverMessages(id)) {
    if (m.value("type", "") != "video") continue;
    EXPECT_EQ(m["media"]["name"], name);
    ASSERT_TRUE(m["media"].contains("durationMs"));
    EXPECT_GE(m["media"]["durationMs"].get<long long>(), 1500);
  }
}

// A pointer event on `button`'s own input window, as the display delivers it (x, y inside it).
void pointer(Gtk::Button& button, GdkEventType type, double x, double y) {
  GdkWindow* target = nullptr;
  for (GList* l = gdk_window_peek_children(button.get_window()->gobj()); l; l = l->next) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
    if (owner == button.gobj()) target = GDK_WINDOW(l->data);
  }
  ASSERT_TRUE(target) << "the button has an input window";
  GdkEvent* ev = gdk_event_new(type);
  GdkDevice* mouse = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  const guint32 time = static_cast<guint32>(g_get_monotonic_time() / 1000);
  if (type == GDK_MOTION_NOTIFY) {
    ev->motion.window = GDK_WINDOW(g_object_ref(target));
    ev->motion.x = x, ev->motion.y = y, ev->motion.time = time, ev->motion.state = GDK_BUTTON1_MASK;
  } else {
    ev->button.window = GDK_WINDOW(g_object_ref(target));
    ev->button.x = x, ev->button.y = y, ev->button.time = time, ev->button.button = 1;
    ev->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  }
  gdk_event_set_device(ev, mouse);
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

TEST_F(ComposerCameraGuiTest, TheShutterRecordsWhileThePointerHoldsItAndAQuickClickTakesAPhoto) {
  using namespace std::chrono_literals;
  const std::string id = newGroup("camera pointer");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::back);
  ASSERT_TRUE(camera);
  Gtk::Button& shutter = camera->shutterButton();
  const double c = shutter.get_allocated_width() / 2.0;
  // Held: the long press starts the recording and no photo is taken.
  pointer(shutter, GDK_BUTTON_PRESS, c, c);
  ASSERT_TRUE(pumpUntil([&] { return camera->recording(); }, std::chrono::seconds(20)));
  // Slid right past the lock, released: it records on.
  for (double dx : {20.0, 50.0, 80.0}) pointer(shutter, GDK_MOTION_NOTIFY, c + dx, c);
  EXPECT_TRUE(camera->recordLocked());
  pointer(shutter, GDK_BUTTON_RELEASE, c + 80, c);
  ASSERT_TRUE(pumpUntil([&] { return camera->elapsed() >= 1000ms; }, std::chrono::seconds(10)));
  EXPECT_TRUE(camera->recording());
  EXPECT_EQ(ComposerMediaPreviewDialog::current(), nullptr);
  // A click stops it and opens the preview of the clip.
  pointer(shutter, GDK_BUTTON_PRESS, c, c);
  pointer(shutter, GDK_BUTTON_RELEASE, c, c);
  ASSERT_TRUE(pumpUntil([&] { return ComposerMediaPreviewDialog::current() != nullptr; }, std::chrono::seconds(30)));
  EXPECT_EQ(std::filesystem::path(ComposerMediaPreviewDialog::current()->get_title()).extension(), ".mp4");
  ComposerMediaPreviewDialog::current()->cancel();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::back); }, std::chrono::seconds(20)));

  // A quick click is a photo.
  pointer(shutter, GDK_BUTTON_PRESS, c, c);
  pointer(shutter, GDK_BUTTON_RELEASE, c, c);
  EXPECT_FALSE(camera->recording());
  ASSERT_TRUE(pumpUntil([&] { return ComposerMediaPreviewDialog::current() != nullptr; }, std::chrono::seconds(20)));
  EXPECT_EQ(std::filesystem::path(ComposerMediaPreviewDialog::current()->get_title()).extension(), ".jpg");
  ComposerMediaPreviewDialog::current()->cancel();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::back); }, std::chrono::seconds(20)));
}

TEST_F(ComposerCameraGuiTest, AShortHoldIsDiscardedAndAReleasedHoldOpensThePreviewOnTheSameLens) {
  using namespace std::chrono_literals;
  const std::string id = newGroup("camera hold");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::front);
  ASSERT_TRUE(camera);
  const int before = recordedClips();

  // Released before the recording even runs: it stops as soon as it does, rather than record on
  // with nothing held.
  const int started = camera->recordingsStarted();
  camera->holdStart();
  camera->holdEnd();
  ASSERT_TRUE(pumpUntil([&] { return camera->recordingsStarted() > started; }, std::chrono::seconds(20)));
  ASSERT_TRUE(pumpUntil([&] { return !camera->recording() && !camera->controller()->isRecordingVideo(); },
                        std::chrono::seconds(20)));
  ASSERT_TRUE(pumpUntil([&] { return recordedClips() == before; }, std::chrono::seconds(20)));
  EXPECT_EQ(ComposerMediaPreviewDialog::current(), nullptr);

  // Released under 400 ms: no preview, and the file goes.
  camera->holdStart();
  ASSERT_TRUE(pumpUntil([&] { return camera->recording(); }, std::chrono::seconds(20)));
  EXPECT_EQ(recordedClips(), before + 1);
  camera->holdEnd();
  EXPECT_FALSE(camera->recording());
  ASSERT_TRUE(pumpUntil([&] { return recordedClips() == before && !camera->controller()->isRecordingVideo(); },
                        std::chrono::seconds(20)));
  EXPECT_EQ(ComposerMediaPreviewDialog::current(), nullptr);
  EXPECT_TRUE(liveOn(camera, CameraLensDirection::front));

  // Held longer and released: the preview; backed out of, the front camera opens again.
  camera->holdStart();
  ASSERT_TRUE(pumpUntil([&] { return camera->recording() && camera->elapsed() >= 1000ms; }, std::chrono::seconds(20)));
  camera->holdEnd();
  ASSERT_TRUE(pumpUntil([&] { return ComposerMediaPreviewDialog::current() != nullptr; }, std::chrono::seconds(30)));
  const int frames = camera->framesShown();
  ComposerMediaPreviewDialog::current()->cancel();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::front, frames); }, std::chrono::seconds(20)));
  EXPECT_EQ(recordedClips(), before);
  EXPECT_EQ(serverCountOfType(id, "video"), 0);
}

TEST_F(ComposerCameraGuiTest, APauseDiscardsTheRecordingAndTheResumeReopensTheLens) {
  const std::string id = newGroup("camera pause");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::front);
  ASSERT_TRUE(camera);
  const int before = recordedClips();
  // The desktop shell says "hidden" for a minimised window where a phone pauses.
  for (const char* pause : {"paused", "hidden"}) {
    SCOPED_TRACE(pause);
    camera->holdStart();
    ASSERT_TRUE(pumpUntil([&] { return camera->recording(); }, std::chrono::seconds(20)));
    camera->holdMove(90, 0);
    camera->holdEnd();
    ASSERT_TRUE(camera->recordLocked());
    // Losing the focus is no pause.
    TalvoCameraScreen::notifyLifecycle("inactive");
    EXPECT_TRUE(camera->recording());

    TalvoCameraScreen::notifyLifecycle(pause);
    EXPECT_FALSE(camera->recording());
    EXPECT_EQ(camera->openCamera(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return recordedClips() == before; }, std::chrono::seconds(20)));
    EXPECT_EQ(ComposerMediaPreviewDialog::current(), nullptr);
    TalvoCameraScreen::notifyLifecycle("resumed");
    ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::front); }, std::chrono::seconds(20)));
    EXPECT_EQ(view.camera(), camera);
  }
}

TEST_F(ComposerCameraGuiTest, ZoomChipsCropThePictureAndATapShowsTheFocusRingFor2s) {
  using namespace std::chrono_literals;
  const std::string id = newGroup("camera zoom");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::back);
  ASSERT_TRUE(camera);
  // The digital zoom reaches 4: chips 1x, 2, 3, 4 with 1x lit.
  std::vector<std::string> labels;
  for (auto* chip : camera->zoomChips()) labels.push_back(chip->get_label());
  EXPECT_EQ(labels, (std::vector<std::string>{"1x", "2", "3", "4"}));
  EXPECT_EQ(camera->activePresetIndex(), 0);
  EXPECT_TRUE(camera->zoomPresetRow().get_visible());
  // The test picture's bars: the left edge is light grey at 1x and yellow (no blue) at 2x.
  auto leftEdgeBlue = [&] {
    auto frame = camera->controller()->frame();
    frame->flush();
    return static_cast<int>(frame->get_data()[(frame->get_height() / 3) * frame->get_stride() + 4 * 4]);
  };
  EXPECT_GT(leftEdgeBlue(), 150);
  camera->zoomChips()[1]->clicked();
  EXPECT_DOUBLE_EQ(camera->zoom(), 2.0);
  ASSERT_TRUE(pumpUntil([&] { return camera->appliedZoom() == 2.0 && camera->activePresetIndex() == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return leftEdgeBlue() < 60; }, std::chrono::seconds(10)));
  EXPECT_EQ(camera->controller()->frame()->get_width(), 640) << "the crop is scaled back to the camera's size";
  EXPECT_TRUE(camera->zoomChips()[1]->get_style_context()->has_class("selected"));

  // A tap puts the ring there; a second tap moves it and restarts its 2 s.
  const int w = camera->previewArea().get_allocated_width(), h = camera->previewArea().get_allocated_height();
  camera->previewTap(w / 3.0, h / 3.0);
  ASSERT_TRUE(camera->focusRing());
  testsupport::pumpFor(1000ms);
  camera->previewTap(w / 2.0, h / 2.0);
  testsupport::pumpFor(1300ms);
  ASSERT_TRUE(camera->focusRing()) << "2.3 s after the first tap, 1.3 s after the second";
  EXPECT_EQ(*camera->focusRing(), std::make_pair(w / 2.0, h / 2.0));
  screenshot(*camera, "camera_zoom_focus");
  ASSERT_TRUE(pumpUntil([&] { return !camera->focusRing(); }, std::chrono::seconds(5)));
}

TEST_F(ComposerCameraGuiTest, ALockedRecordingStopsItselfAt300s) {
  using namespace std::chrono_literals;
  newGroup("camera cap");
  platform::ScopedFakeClock clock;  // the screen's timers run on it
  platform::state::notifierOf(*container_, cameraListerProvider).set([] { return testCameras(); });
  std::optional<TalvoCameraCapture> handed;
  auto screen = std::make_unique<TalvoCameraScreen>(
      *container_, window_.get(), TalvoCameraActions{.preview = [&](TalvoCameraCapture c) -> platform::Task<bool> {
        handed = c;
        co_return false;
      }});
  ASSERT_TRUE(pumpUntil([&] { return liveOn(screen.get(), CameraLensDirection::back); }, std::chrono::seconds(20)));
  screen->holdStart();
  ASSERT_TRUE(pumpUntil([&] { return screen->recording(); }, std::chrono::seconds(20)));
  screen->holdMove(72, 0);
  screen->holdEnd();
  clock.advance(3s);
  EXPECT_EQ(screen->recordingBadge().get_text(), "Locked 00:03");
  clock.advance(296s);
  EXPECT_TRUE(screen->recording());
  EXPECT_EQ(screen->recordingBadge().get_text(), "Locked 04:59");
  clock.advance(1s);
  EXPECT_FALSE(screen->recording());
  ASSERT_TRUE(pumpUntil([&] { return handed.has_value(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(handed->video);
  EXPECT_EQ(handed->durationMs, 300000);
  // Backed out of: the file goes and the camera opens again.
  ASSERT_TRUE(pumpUntil([&] { return liveOn(screen.get(), CameraLensDirection::back); }, std::chrono::seconds(20)));
  EXPECT_FALSE(std::filesystem::exists(handed->path));
  screen.reset();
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
  UploadPrivateFiles::setRootForTesting({});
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
