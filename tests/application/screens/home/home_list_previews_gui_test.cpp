// The home list's last-message lines and its action card against the devserver under Xvfb: emoji
// tokens as still pictures or characters, an encrypted chat's text opened on this device, the
// card by long press and by secondary click at its computed place, and what emptying a chat
// (its media, HQ originals, stickers, the sender's kept copies) and "Delete all media" remove from
// this device.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/appearance/seasonal_theme.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/hidden_messages.h"
#include "application/core/data/connections_notifier.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/home/chat_list_menu_geometry.h"
#include "application/core/home/contact_info_rules.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/home/conversation_actions.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/shell/app_routes.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/screens/home/contact_info_screen.h"
#include "application/screens/home/home_list.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/media_cache_feature.h"
#include "application/services/media/cache/sent_media_preview.h"
#include "application/widgets/emoji/emoji_drawer_thumb.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/home/chat_list_action_menu.h"
#include "application/widgets/home/conversation_last_message_preview.h"
#include "application/widgets/home/home_loading_placeholder.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "platform/http/client.h"
#include "support/pointer_events.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"
#include "support/modal_queries.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::buttonLabelled;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

constexpr const char* kReference = "tests/application/screens/home/reference";

using testsupport::topModal;
using testsupport::showsLabel;


class HomeListPreviewsGuiTest : public testsupport::HomeGuiFixture {
 protected:
  std::string userIdOf(const std::string& email) {
    for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
      if (u["email"] == email) return u["id"];
    return {};
  }
  std::string directWith(const std::string& email) {
    return server_->call("POST", "/api/conversations/direct", {{"userId", userIdOf(email)}}, token_)["conversation"]["id"];
  }
  void sendAs(const std::string& email, const std::string& conversationId, json payload) {
    payload["conversationId"] = conversationId;
    server_->call("POST", "/api/dev/chat/as-user", {{"email", email}, {"event", "message:send"}, {"payload", payload}});
  }
  // The row of the conversation named `name`, shown.
  Gtk::Widget* rowOf(HomeScreen& home, const std::string& name) {
    Gtk::Widget* row = nullptr;
    pumpUntilDone([&] {
      row = findWidget<Gtk::Widget>(home.homeList(), [&](Gtk::Widget& w) {
        return w.get_name() == "ConversationRow" && w.get_mapped() && showsLabel(&w, name);
      });
      return row != nullptr;
    });
    return row;
  }
  ConversationLastMessagePreview* previewOf(Gtk::Widget* row) {
    return row ? findWidget<ConversationLastMessagePreview>(row, [](ConversationLastMessagePreview&) { return true; }) : nullptr;
  }
  // A solid 64 x 64 PNG stored on the server as a media file: its url.
  std::string seedPicture(guint32 rgba) {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 64, 64);
    pb->fill(rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    pb->save_to_buffer(buffer, size, "png");
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    const std::string base64 = b64;
    g_free(b64);
    g_free(buffer);
    return server_->call("POST", "/api/dev/media-picture", {{"base64", base64}, {"contentType", "image/png"}})["url"];
  }
  json picture(const std::string& url) {
    return {{"type", "image"},
            {"media", {{"url", url}, {"mimeType", "image/png"}, {"name", "pic.png"}, {"width", 64}, {"height", 64}}}};
  }
  bool cached(const std::string& url) { return MediaCache::cachedFile(container_.read(apiProvider), url).has_value(); }
  void cache(const std::string& url) { platform::blockOn(MediaCache::getFile(container_.read(apiProvider), url)); }
  void refreshList() { platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList()); }
  // The thumbnails of `w` have finished their still test (what they draw is settled).
  static bool thumbsSettled(Gtk::Widget& w) {
    bool pending = false;
    findWidget<EmojiDrawerThumb>(&w, [&](EmojiDrawerThumb& t) {
      pending = pending || !t.stillTested();
      return false;
    });
    return !pending;
  }
};

TEST_F(HomeListPreviewsGuiTest, PreviewsShowEmojiAsPicturesOrCharactersAndAnEncryptedChatItsOpenedText) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  signIn("demo1@example.com");
  platform::blockOn(EmojiCatalog::loadAllPacks());
  server_->call("POST", "/api/dev/e2e/reset", json::object());
  installE2eAccountService(container_);
  // Two tokens: a row of two still pictures. A token among words: its character, an unknown one as typed.
  auto group = [&](const std::string& name) -> std::string {
    return server_->call("POST", "/api/conversations/group",
                         {{"name", name}, {"memberIds", {userIdOf("demo2@example.com")}}}, token_)["conversation"]["id"];
  };
  const std::string pictures = group("Pictures");
  sendAs("demo2@example.com", pictures, {{"type", "text"}, {"text", ":smile: :smile:"}});
  const std::string gid = group("Words");
  sendAs("demo2@example.com", gid, {{"type", "text"}, {"text", ":smile: see you :no-such-emoji:"}});
  // An encrypted chat: the server holds no preview, this device opens its own last message.
  const std::string three = directWith("demo2@example.com");
  auto peer = server_->login("demo2@example.com");
  const auto keys = e2ecrypto::x25519Generate();
  server_->call("POST", "/api/e2e/keys",
                {{"deviceId", "peer-device"}, {"identityPublicKey", e2ecrypto::base64Encode(keys.publicKey)},
                 {"signedPreKey", e2ecrypto::base64Encode(keys.publicKey)}, {"signedPreKeyId", 1},
                 {"signedPreKeySignature", e2ecrypto::base64Encode(keys.publicKey)}, {"oneTimePreKeys", json::array()}},
                peer["accessToken"].get<std::string>());
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", three}, {"on", true}});
  refreshList();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto c = container_.read(conversationByIdProvider(three));
    return c && c->e2eEnabled;
  }));
  auto& chat = platform::state::notifierOf(container_, chatProvider(three));
  ASSERT_TRUE(platform::blockOn(chat.send({{"type", "text"}, {"text", "meet at noon :smile:"}}, true)));
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& s = chat.state();
    return !s.messages.empty() && !s.messages.front().pending;
  }));
  refreshList();
  ASSERT_FALSE(container_.read(conversationByIdProvider(three))->lastMessagePreview.has_value())
      << "the server keeps no preview of an encrypted message";

  auto& home = showHome();
  auto* emojiRow = previewOf(rowOf(home, "Pictures"));
  ASSERT_NE(emojiRow, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return emojiRow->emojiRowShown(); }));
  EXPECT_EQ(emojiRow->emojiIds(), (std::vector<std::string>{"smile", "smile"}));
  auto* words = previewOf(rowOf(home, "Words"));
  ASSERT_NE(words, nullptr);
  EXPECT_FALSE(words->emojiRowShown());
  EXPECT_EQ(words->text(), "\U0001F604 see you :no-such-emoji:");
  auto* sealed = previewOf(rowOf(home, "Demo Two"));
  ASSERT_NE(sealed, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return sealed->text() == "meet at noon \U0001F604"; })) << sealed->text();

  ASSERT_TRUE(pumpUntilDone([&] { return thumbsSettled(*emojiRow); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "home_list_previews", "home");
  EXPECT_TRUE(testsupport::looksLikeReference(*emojiRow, kReference, "home", "preview_emoji_row"));
  EXPECT_TRUE(testsupport::looksLikeReference(*words, kReference, "home", "preview_plain_line"));
  EXPECT_TRUE(testsupport::looksLikeReference(*sealed, kReference, "home", "preview_encrypted_opened"));
}

// A new message rebinds its shown row: the frame after it paints the new last-message line and
// unread badge, and leaves the avatar beside them, which did not change, unpainted; so too in a
// row that has just moved up (the requests banner above it went) without being laid out anew.
TEST_F(HomeListPreviewsGuiTest, ANewMessagePaintsItsRowsNewLineAndBadgeButNotItsAvatar) {
  // On an event day the seasonal layer over the home repaints all of it every frame.
  platform::state::notifierOf(container_, seasonalTouchesEnabledProvider).setEnabled(false);
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  signIn("demo1@example.com");
  const std::string two = directWith("demo2@example.com");
  sendAs("demo2@example.com", two, {{"type", "text"}, {"text", "first"}});
  refreshList();
  auto& home = showHome();
  Gtk::Widget* row = rowOf(home, "Demo Two");
  auto* preview = previewOf(row);
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return preview->text() == "first"; }));
  auto* line = findWidget<Gtk::Label>(preview, [](Gtk::Label& l) { return l.get_style_context()->has_class("home-row-preview"); });
  auto* badge = findWidget<Gtk::Label>(row, [](Gtk::Label& l) { return l.get_style_context()->has_class("home-unread-badge"); });
  auto* avatar = findWidget<AvatarView>(row, [](AvatarView&) { return true; });
  ASSERT_TRUE(line && badge && avatar);
  const std::string badgeBefore = badge->get_text();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilIdle());
  // Whatever the list refreshes after the message is answered before the counting starts.
  auto& conversations = platform::state::notifierOf(container_, conversationsProvider);
  ASSERT_TRUE(pumpUntilDone([&] { return !conversations.eventRefreshQueued() && platform::http::exchangesInFlight() == 0; }));
  ASSERT_TRUE(pumpUntilIdle());
  // The sections that came with their data fade in over frames of their own (the activity card
  // once the stats answer, and its flow box's clip reaches up over the rows above it): the count
  // starts after the last of them has painted.
  ASSERT_TRUE(pumpUntilDone([&] {
    return !findWidget<HomeContentFadeIn>(window_.get(), [](HomeContentFadeIn& f) { return f.fading(); });
  }));
  testsupport::PointerShield shield(*window_);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilIdle());
  testsupport::ExposeWatch exposes(*window_);
  int lineDraws = 0, badgeDraws = 0, avatarDraws = 0;
  auto count = [](int& n) { return [&n](const Cairo::RefPtr<Cairo::Context>&) { return ++n, false; }; };
  auto a = line->signal_draw().connect(count(lineDraws), false);
  auto b = badge->signal_draw().connect(count(badgeDraws), false);
  auto c = avatar->signal_draw().connect(count(avatarDraws), false);
  int sent = 0;
  auto newMessage = [&](const char* where) {
    for (int round = 1; round <= 5; ++round) {
      exposes.reset();
      lineDraws = badgeDraws = avatarDraws = 0;
      const std::string text = "second " + std::to_string(++sent);
      sendAs("demo2@example.com", two, {{"type", "text"}, {"text", text}});
      ASSERT_TRUE(pumpUntilDone([&] { return preview->text() == text && lineDraws > 0 && badgeDraws > 0; }))
          << where << ": the new line or badge was not painted: " << lineDraws << " " << badgeDraws;
      ASSERT_TRUE(pumpUntilDone([&] { return !conversations.eventRefreshQueued() && platform::http::exchangesInFlight() == 0; }));
      ASSERT_TRUE(pumpUntilIdle());
      EXPECT_NE(badge->get_text(), badgeBefore);
      if (exposes.cleanRound()) break;
    }
    ASSERT_EQ(exposes.exposes(), 0) << where << ": the display exposed the window in every round";
    EXPECT_EQ(avatarDraws, 0) << where << ": the unchanged avatar was painted again";
  };
  ASSERT_NO_FATAL_FAILURE(newMessage("in place"));
  // Demo One declines the pending request: the banner goes and the row moves up, placed anew
  // with its content as it was laid out.
  const int top = row->get_allocation().get_y();
  for (const auto& k : json(server_->call("GET", "/api/connections", nullptr, token_)["connections"]))
    if (k["status"] == "pending")
      server_->call("POST", "/api/connections/" + k["id"].get<std::string>() + "/decline", json::object(), token_);
  platform::blockOn(platform::state::notifierOf(container_, connectionsProvider).refreshConnections());
  ASSERT_TRUE(pumpUntilDone([&] { return row->get_allocation().get_y() < top; })) << "the row did not move up";
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_NO_FATAL_FAILURE(newMessage("moved"));
  a.disconnect();
  b.disconnect();
  c.disconnect();
  testsupport::screenshot(*window_, "home_row_after_new_message", "home");
}

// A chat this device cannot open reads "Encrypted message".
TEST_F(HomeListPreviewsGuiTest, AnEncryptedChatThisDeviceCannotOpenSaysSo) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  server_->call("POST", "/api/dev/e2e/reset", json::object());
  installE2eAccountService(container_);
  const std::string two = directWith("demo2@example.com");
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", two}, {"on", true}});
  sendAs("demo2@example.com", two,
         {{"type", "text"}, {"encrypted", true}, {"ciphertext", "AAAA"},
          {"e2eHeader", {{"senderIdentity", "AAAA"}, {"nonce", "AAAA"}}}});
  refreshList();
  auto& home = showHome();
  auto* sealed = previewOf(rowOf(home, "Demo Two"));
  ASSERT_NE(sealed, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return sealed->text() == "Encrypted message"; })) << sealed->text();
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(sealed->text(), "Encrypted message");
}

TEST_F(HomeListPreviewsGuiTest, TheCardOpensByLongPressOrSecondaryClickAndEmptyingTheChatDropsItsCachedMedia) {
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  installMediaCacheEvictor(container_);
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  server_->call("POST", "/api/dev/users", {{"email", "helper@example.com"}, {"displayName", "Zed Helper"}, {"isBot", true}});
  const std::string two = directWith("demo2@example.com");
  const std::string url = seedPicture(0x5CCBB4FF);
  sendAs("demo2@example.com", two, picture(url));
  sendAs("demo2@example.com", two, {{"type", "text"}, {"text", "  see the picture  "}});
  const std::string bot = directWith("helper@example.com");
  cache(url);
  ASSERT_TRUE(cached(url));
  auto& home = showHome();
  // The open chat holds the picture too (its controller's messages are purged with the rest).
  auto& chat = platform::state::notifierOf(container_, chatProvider(two));
  ASSERT_TRUE(pumpUntilDone([&] { return chat.state().messages.size() >= 2; }));

  // A long press with the mouse: the card, not the chat.
  auto* row = rowOf(home, "Demo Two");
  ASSERT_NE(row, nullptr);
  GdkWindow* input = testsupport::inputWindowOf(gtk_widget_get_window(GTK_WIDGET(window_->gobj())), GTK_WIDGET(row->gobj()));
  ASSERT_NE(input, nullptr);
  testsupport::sendButton(input, GDK_BUTTON_PRESS, 30, 20);
  ASSERT_TRUE(pumpUntilDone([] { return openChatListActionMenu() != nullptr; }));
  testsupport::sendButton(input, GDK_BUTTON_RELEASE, 30, 20);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_NE(dynamic_cast<HomeScreen*>(app_->visiblePage()), nullptr) << "the release opened the chat";
  Gtk::Widget* card = openChatListActionMenu()->child();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*card));
  ASSERT_TRUE(pumpUntilDone([&] { return card->get_opacity() >= 1.0; }));
  // At the place computed for no anchor, the header trimmed.
  auto* host = AppOverlayHost::of(row);
  ASSERT_NE(host, nullptr);
  const auto at = chatListMenuOrigin(std::nullopt, host->get_allocated_width(), host->get_allocated_height(), 0, 0);
  int x = 0, y = 0;
  ASSERT_TRUE(card->translate_coordinates(*host, 0, 0, x, y));
  EXPECT_NEAR(x, at.x, 1);
  EXPECT_NEAR(y, at.y, 1);
  EXPECT_EQ(card->get_allocated_width(), 300);
  EXPECT_TRUE(showsLabel(card, "Demo Two"));
  EXPECT_TRUE(showsLabel(card, "see the picture"));
  EXPECT_NE(findWidget<Gtk::Widget>(card, [](Gtk::Widget& w) { return w.get_name() == "ChatListDeleteTile"; }), nullptr);
  testsupport::screenshot(*window_, "chat_list_card", "home");
  EXPECT_TRUE(testsupport::looksLikeReference(*card, kReference, "home", "chat_list_card"));

  // A tap beside the card closes it without an action.
  openChatListActionMenu()->tapBarrier();
  ASSERT_TRUE(pumpUntilDone([] { return openChatListActionMenu() == nullptr && ModalLayer::top() == nullptr; }));

  // A secondary click on a bot's row: the card without "Delete chat".
  auto* botRow = rowOf(home, "Zed Helper");
  ASSERT_NE(botRow, nullptr);
  GdkEventButton e{};
  e.type = GDK_BUTTON_RELEASE;
  e.button = 3;
  botRow->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([] { return openChatListActionMenu() != nullptr; }));
  card = openChatListActionMenu()->child();
  EXPECT_TRUE(showsLabel(card, "Say hi to Zed Helper"));
  EXPECT_EQ(findWidget<Gtk::Widget>(card, [](Gtk::Widget& w) { return w.get_name() == "ChatListDeleteTile"; }), nullptr);
  ModalLayer::closeTop();
  ASSERT_TRUE(pumpUntilDone([] { return openChatListActionMenu() == nullptr; }));

  // "Empty chat": the card closes first, then the question; the chat's cached picture goes.
  botRow = nullptr;
  row->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([] { return openChatListActionMenu() != nullptr; }));
  auto* tile = findWidget<Gtk::Button>(openChatListActionMenu()->child(),
                                       [](Gtk::Button& b) { return b.get_name() == "ChatListEmptyTile"; });
  ASSERT_NE(tile, nullptr);
  tile->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return openChatListActionMenu() == nullptr && topModal() && showsLabel(topModal(), "Empty this chat?"); }));
  auto* confirm = buttonLabelled(topModal(), "Empty chat");
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !cached(url); })) << "the emptied chat's picture stays in the media cache";
  EXPECT_TRUE(pumpUntilDone([] { return AppToast::current() != nullptr; }));
  MediaCache::setRootsForTesting({}, {});
}

// Emptying a chat takes every file of its media off this device: the cached pictures, their HQ
// originals, its stickers and the copies kept for what this device sent in it. The copy kept for
// another chat's message, and a file of the user's own that a send registered as it was, stay.
TEST_F(HomeListPreviewsGuiTest, EmptyingAChatRemovesItsHqOriginalsStickersAndTheSendersKeptCopies) {
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  setSentMediaPreviewRootForTesting(dir_.path() / "cache");
  installMediaCacheEvictor(container_);
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  server_->call("POST", "/api/dev/users", {{"email", "friend@example.com"}, {"displayName", "Fran Friend"}, {"isBot", true}});
  const std::string two = directWith("demo2@example.com");
  const std::string other = directWith("friend@example.com");
  const std::string shown = seedPicture(0x5CCBB4FF), original = seedPicture(0xE35D6AFF);
  json hq = picture(shown);
  hq["media"]["quality"] = "hq";
  hq["media"]["hqUrl"] = original;
  hq["media"]["hqMimeType"] = "image/png";
  sendAs("demo2@example.com", two, hq);
  const std::string sticker = "/api/stickers/files/birds/robin.webp";
  sendAs("demo2@example.com", two,
         {{"type", "sticker"}, {"sticker", {{"packId", "birds"}, {"file", "robin.webp"}, {"url", sticker}}}});
  // What this device sent, with the copies the upload keeps for the sender's own bubbles.
  const std::string mine = seedPicture(0x3A8DDEFF), elsewhere = seedPicture(0x8A3ADEFF), asItWas = seedPicture(0x1E1E1EFF);
  sendAs("demo1@example.com", two, picture(mine));
  sendAs("demo1@example.com", two, picture(asItWas));
  sendAs("demo1@example.com", other, picture(elsewhere));
  const std::filesystem::path picked = dir_.path() / "picked.png";
  testsupport::writeFile(picked, "the picked picture");
  const std::filesystem::path keptMine = platform::blockOn(persistSentMediaPreview(picked.string(), mine));
  const std::filesystem::path keptElsewhere = platform::blockOn(persistSentMediaPreview(picked.string(), elsewhere));
  SentMediaLocalRegistry::instance().registerPath(mine, keptMine.string());
  SentMediaLocalRegistry::instance().registerPath(asItWas, picked.string());
  for (const auto& url : {shown, original, sticker}) cache(url);
  ASSERT_TRUE(cached(original) && cached(sticker));
  auto& chat = platform::state::notifierOf(container_, chatProvider(two));
  ASSERT_TRUE(pumpUntilDone([&] { return chat.state().messages.size() >= 4; }));
  showHome();

  auto view = std::make_shared<int>(0);
  emptyChatOnDevice(app_, view, two, container_).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() && showsLabel(topModal(), "Empty this chat?"); }));
  auto* confirm = buttonLabelled(topModal(), "Empty chat");
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return AppToast::current() != nullptr; }));
  EXPECT_FALSE(cached(shown));
  EXPECT_FALSE(cached(original)) << "the HQ original";
  EXPECT_FALSE(cached(sticker)) << "the sticker";
  EXPECT_FALSE(std::filesystem::exists(keptMine)) << "the copy kept for the sender";
  EXPECT_TRUE(std::filesystem::exists(keptElsewhere)) << "another chat's copy";
  EXPECT_TRUE(std::filesystem::exists(picked)) << "the user's own file";
  setSentMediaPreviewRootForTesting({});
  MediaCache::setRootsForTesting({}, {});
}

// More media than the first page of 60: every item is hidden here and its file evicted.
TEST_F(HomeListPreviewsGuiTest, DeleteAllMediaHidesEveryPageNotOnlyTheFirst) {
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const std::string two = directWith("demo2@example.com");
  const std::string twoId = userIdOf("demo2@example.com");
  ContactPrefs{}.unhideAllMedia(two);
  const std::string oldest = seedPicture(0xE35D6AFF), newest = seedPicture(0x3A8DDEFF);
  constexpr int kItems = 65;
  for (int i = 0; i < kItems; ++i) sendAs("demo2@example.com", two, picture(i == 0 ? oldest : newest));
  cache(oldest);
  cache(newest);
  showHome();
  refreshList();
  pushAppPage(appNavigator(), contactInfoPage(twoId, two)).detach();
  ContactInfoScreen* page = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->mediaState() == ContactInfoScreen::MediaState::loaded; }));
  EXPECT_EQ(page->previewItems().size(), 60u) << "the preview holds the first page";
  page->deleteAllMediaRow()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topModal() != nullptr; }));
  auto* del = buttonLabelled(topModal(), "Delete");
  ASSERT_NE(del, nullptr);
  del->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<ContactInfoScreen*>(app_->visiblePage()) == nullptr; }));
  EXPECT_EQ(container_.read(hiddenMessagesProvider(two)).size(), static_cast<std::size_t>(kItems));
  EXPECT_FALSE(cached(oldest)) << "the oldest picture is beyond the first page";
  EXPECT_FALSE(cached(newest));
  ContactPrefs{}.unhideAllMedia(two);
  popToHome(appNavigator());
  ASSERT_TRUE(pumpUntilIdle());
  MediaCache::setRootsForTesting({}, {});
}

}  // namespace
