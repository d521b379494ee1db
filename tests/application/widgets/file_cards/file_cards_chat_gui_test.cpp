// The file cards in a real chat against the development server: a peer sends two voice
// messages, a PDF, an EPUB, an Android package and a plain file; the chat shows the player, the
// rendered first page, the book's own title, the package card and the generic row. Playing the
// older voice message plays the cached file (never a URL with the token) and hands on to the
// newer one at its end; tapping the package downloads it with the card's progress track.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <functional>

#include "application/core/chat/file_cards/apk_download_progress.h"
#include "application/core/chat/file_cards/apk_icon.h"
#include "application/core/chat/file_cards/mdx_header_cache.h"
#include "application/core/chat/file_cards/voice_auto_play.h"
#include "application/screens/chat/chat_screen.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/voice/audio_player.h"
#include "application/widgets/file_cards/file_card_host.h"
#include "application/widgets/file_cards/text_file_peek.h"
#include "support/pointer_events.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"
#include "tests/application/widgets/file_cards/file_card_fixtures.h"

using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;

namespace {

std::string base64(const std::string& bytes) {
  gchar* b = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = b;
  g_free(b);
  return out;
}

class FileCardsChatGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  FileCardsChatGuiTest() : ChatPageTest(900, 1100) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::setDefaultAudioSinkForTesting("fakesink");
    vantrel::MediaCache::setRootsForTesting(cacheDir_.path() / "support", cacheDir_.path() / "cache");
  }
  void TearDown() override {
    closePage();
    vantrel::setDefaultAudioSinkForTesting("");
    vantrel::MediaCache::setRootsForTesting({}, {});
    ChatTest::TearDown();
  }

  // Stores the bytes on the server and has the peer send them as a message of `type`.
  std::string peerSendsFile(const std::string& conv, const std::string& type, const std::string& bytes, json media) {
    auto stored = server_->call("POST", "/api/dev/media-file-bytes",
                                {{"base64", base64(bytes)}, {"name", media["name"]}, {"contentType", media["mimeType"]}});
    media["url"] = stored["url"];
    media["size"] = stored["size"];
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", "demo2@example.com"},
                              {"event", "message:send"},
                              {"payload", {{"conversationId", conv}, {"type", type}, {"media", media}}}});
    return ack["message"]["id"].get<std::string>();
  }
  const vantrel::BubblePaintOp* playerOf(const std::string& id) {
    auto* b = bubbleOf(id);
    if (!b) return nullptr;
    for (const auto& op : b->layoutAt(b->get_allocated_width())->ops)
      if (op.kind == vantrel::BubblePaintOp::card && op.cardKind == vantrel::BubbleCard::audio) return &op;
    return nullptr;
  }
  // Presses the centre of a card part of a message's bubble, as a click would.
  bool pressCard(const std::string& id, vantrel::BubbleCardPart part) {
    auto* b = bubbleOf(id);
    if (!b) return false;
    auto layout = b->layoutAt(b->get_allocated_width());
    for (const auto& h : layout->hits)
      if (h.kind == vantrel::BubbleHit::card && h.index == static_cast<int>(part))
        return b->activateAt(h.rect.x + h.rect.w / 2, h.rect.y + h.rect.h / 2);
    return false;
  }
  const vantrel::MediaInfo& mediaOf(const std::string& conv, const std::string& id) {
    for (const auto& m : state(conv).messages)
      if (m.id == id) return *m.media;
    throw std::runtime_error("no message " + id);
  }
  // The texts a message's bubble draws at its current width.
  std::vector<std::string> bubbleTexts(const std::string& id) {
    std::vector<std::string> out;
    auto* b = bubbleOf(id);
    if (!b) return out;
    for (const auto& op : b->layoutAt(b->get_allocated_width())->ops)
      if ((op.kind == vantrel::BubblePaintOp::text || op.kind == vantrel::BubblePaintOp::card) && op.layout.layout)
        out.push_back(pango_layout_get_text(op.layout.layout.get()));
    return out;
  }
  bool draws(const std::string& id, const std::string& text) {
    const auto texts = bubbleTexts(id);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The first tap region of a message's bubble that `match` accepts.
  std::optional<vantrel::BubbleHit> hitOf(const std::string& id, const std::function<bool(const vantrel::BubbleHit&)>& match) {
    auto* b = bubbleOf(id);
    if (!b) return std::nullopt;
    for (const auto& h : b->layoutAt(b->get_allocated_width())->hits)
      if (match(h)) return h;
    return std::nullopt;
  }
  // The input window of a message's bubble, where the display's pointer events arrive.
  GdkWindow* inputOf(const std::string& id) {
    auto* b = bubbleOf(id);
    return b ? testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(b->gobj())) : nullptr;
  }
  void shot(const std::string& name) {
    ASSERT_TRUE(pumpUntilIdle());
    testsupport::chatpage::screenshot(*window_, "file_cards", name);
  }

  testsupport::ScopedHome home_;  // saved files land in this home's Downloads, not the user's
  testsupport::TempDir cacheDir_;
};

TEST_F(FileCardsChatGuiTest, AudioPdfEpubAndApkShowTheirCardsAndPlay) {
  signIn();
  const auto conv = newGroup("files");
  const auto dir = testsupport::outDir() / "file_cards_chat";
  std::filesystem::create_directories(dir);
  filecardfixtures::writePdf(dir / "report.pdf");
  const std::string pdfBytes = testsupport::readFile(dir / "report.pdf");
  const auto v1 = peerSendsFile(conv, "audio", filecardfixtures::wavBytes(900),
                                {{"name", "voice-message-1.wav"}, {"mimeType", "audio/wav"}, {"durationMs", 900}});
  const auto v2 = peerSendsFile(conv, "audio", filecardfixtures::wavBytes(700),
                                {{"name", "voice-message-2.wav"}, {"mimeType", "audio/wav"}, {"durationMs", 700}});
  const auto pdf = peerSendsFile(conv, "file", pdfBytes, {{"name", "Q3 report.pdf"}, {"mimeType", "application/pdf"}});
  const auto epub = peerSendsFile(conv, "file", filecardfixtures::epubBytes("The Long Way Home", "Mara Quill"),
                                  {{"name", "long-way.epub"}, {"mimeType", "application/epub+zip"}});
  const std::string apkData = filecardfixtures::apkBytes();
  const auto apk = peerSendsFile(conv, "file", apkData,
                                 {{"name", "tracker-2.4.apk"}, {"mimeType", "application/vnd.android.package-archive"},
                                  {"appName", "Cat Tracker"}, {"appVersion", "2.4.1"}});
  const auto txt = peerSendsFile(conv, "file", "shopping list\n", {{"name", "list.txt"}, {"mimeType", "text/plain"}});
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->bodyPage() == "list" && state(conv).messages.size() >= 6; }));
  auto cards = std::dynamic_pointer_cast<vantrel::FileCardHost>(screen_->bubbles().cards);
  ASSERT_TRUE(cards);
  const auto pdfMedia = mediaOf(conv, pdf);
  const auto epubMedia = mediaOf(conv, epub);
  const auto apkMedia = mediaOf(conv, apk);
  // A received file: the page is rendered from the authenticated download, the book's title read
  // from the downloaded file; the package is not downloaded for its icon.
  ASSERT_TRUE(pumpUntilDone([&] {
    return cards->pdfSettled(pdfMedia.url) && cards->epubMeta(epubMedia.url) && cards->apkIconSettled(apkMedia);
  }));
  EXPECT_TRUE(cards->pdfHasPage(pdfMedia.url));
  EXPECT_EQ(cards->epubMeta(epubMedia.url)->title, "The Long Way Home");
  EXPECT_EQ(cards->epubMeta(epubMedia.url)->author, "Mara Quill");
  EXPECT_FALSE(cards->apkHasIcon(apkMedia));
  ASSERT_TRUE(bubbleOf(txt));
  shot("file_cards_chat");

  // Play the older voice message: it plays the cached file and hands on to the newer one.
  ASSERT_TRUE(bubbleOf(v1) && bubbleOf(v2));
  ASSERT_TRUE(pressCard(v1, vantrel::BubbleCardPart::play));
  ASSERT_TRUE(pumpUntilDone([&] { return cards->audioFor(v1) && cards->audioFor(v1)->loaded(); }));
  const auto source = cards->audioFor(v1)->source();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->find("token"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(*source)) << *source;
  EXPECT_EQ(source->rfind((cacheDir_.path() / "cache").string(), 0), 0u) << *source;
  ASSERT_TRUE(pumpUntilDone([&] { return cards->audioFor(v1)->view().state == vantrel::AudioPlayerState::completed; }));
  EXPECT_EQ(cards->audioFor(v1)->view().positionMs, 0);
  ASSERT_TRUE(pumpUntilDone([&] { return cards->audioFor(v2) && cards->audioFor(v2)->loaded(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return cards->audioFor(v2)->view().state == vantrel::AudioPlayerState::completed; }));
  // The newest one ends the chain.
  EXPECT_EQ(container_->read(vantrel::voiceAutoPlayProvider), std::nullopt);

  std::filesystem::create_directories(home_.home() / "Downloads");
  // The package downloads on a tap with its progress in the registry, once at a time.
  const std::string key = vantrel::apkDownloadKey(apkMedia.url, apkMedia.name);
  ASSERT_TRUE(pressCard(apk, vantrel::BubbleCardPart::open));
  EXPECT_TRUE(container_->read(vantrel::apkDownloadProgressProvider).contains(key));
  ASSERT_TRUE(pumpUntilDone([&] { return !container_->read(vantrel::apkDownloadProgressProvider).contains(key); }));
  EXPECT_TRUE(vantrel::MediaCache::isCachedForMedia(nullptr, apkMedia));
  // Then it is saved to the downloads folder (the name is reserved empty first, then filled).
  const auto saved = home_.home() / "Downloads" / "tracker-2.4.apk";
  ASSERT_TRUE(pumpUntilDone([&] {
    std::error_code ec;
    return std::filesystem::file_size(saved, ec) == apkData.size() && !ec;
  }));
  EXPECT_EQ(testsupport::readFile(saved), apkData);
  shot("file_cards_chat_after_play");
  host_->remove();
  delete screen_;
  screen_ = nullptr;
}

// A peer's diagnostic capture: the card reads the header line of the authenticated download and
// plans again with its labels; its button saves the file to the downloads folder.
TEST_F(FileCardsChatGuiTest, ADiagnosticCaptureShowsItsHeaderAndSavesOnItsButton) {
  vantrel::MdxHeaderCache::instance().clear();
  signIn();
  const auto conv = newGroup("captures");
  const std::string capture =
      R"({"magic":"MDX1","brand":"Fairline","model":"FL-7","deviceName":"kitchen tablet","appLabel":"Cat Tracker"})"
      "\nframe 1\nframe 2\n";
  const auto id = peerSendsFile(conv, "file", capture, {{"name", "session-0412.mdx"}, {"mimeType", "application/x-brennic-mdx"}});
  // A capture whose first line is no header keeps the labels of its media fields.
  const auto bare = peerSendsFile(conv, "file", "not a header\n", {{"name", "trace.mdxd"}, {"mimeType", "application/x-brennic-mdxd"}});
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->bodyPage() == "list" && bubbleOf(id); }));
  auto cards = std::dynamic_pointer_cast<vantrel::FileCardHost>(screen_->bubbles().cards);
  ASSERT_TRUE(cards);
  const auto media = mediaOf(conv, id);
  ASSERT_TRUE(pumpUntilDone([&] { return cards->mdxSettled(media); }));
  ASSERT_TRUE(cards->mdxHeader(media));
  ASSERT_TRUE(pumpUntilDone([&] { return draws(id, "Cat Tracker"); })) << "the card did not plan again";
  EXPECT_TRUE(draws(id, "Fairline \u00B7 FL-7 \u00B7 kitchen tablet"));
  EXPECT_TRUE(draws(id, ".mdx \u00B7 0 KB"));
  EXPECT_TRUE(draws(id, "Download"));
  const auto bareMedia = mediaOf(conv, bare);
  ASSERT_TRUE(pumpUntilDone([&] { return cards->mdxSettled(bareMedia); }));
  EXPECT_FALSE(cards->mdxHeader(bareMedia));
  EXPECT_TRUE(draws(bare, "Diagnostic capture"));
  EXPECT_TRUE(draws(bare, ".mdxd \u00B7 0 KB"));
  shot("mdx_card");

  std::filesystem::create_directories(home_.home() / "Downloads");
  ASSERT_TRUE(pressCard(id, vantrel::BubbleCardPart::download));
  const auto saved = home_.home() / "Downloads" / "session-0412.mdx";
  ASSERT_TRUE(pumpUntilDone([&] {
    std::error_code ec;
    return std::filesystem::file_size(saved, ec) == capture.size() && !ec;
  }));
  EXPECT_EQ(testsupport::readFile(saved), capture);
  host_->remove();
  delete screen_;
  screen_ = nullptr;
}

// A voice message that ends its sender's run has its time row laid over the player's lower right
// corner (the player's own time moves to the top); one inside the run shows the player alone.
TEST_F(FileCardsChatGuiTest, AVoiceMessageEndingARunCarriesItsTimeRowOverThePlayer) {
  signIn();
  const auto conv = newGroup("voices");
  const auto inside = peerSendsFile(conv, "audio", filecardfixtures::wavBytes(500),
                                    {{"name", "voice-message-1.wav"}, {"mimeType", "audio/wav"}, {"durationMs", 500}});
  const auto last = peerSendsFile(conv, "audio", filecardfixtures::wavBytes(500),
                                  {{"name", "voice-message-2.wav"}, {"mimeType", "audio/wav"}, {"durationMs", 500}});
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->bodyPage() == "list" && playerOf(inside) && playerOf(last); }));
  EXPECT_FALSE(playerOf(inside)->bare);
  ASSERT_TRUE(playerOf(last)->bare);
  const vantrel::BubbleRect player = playerOf(last)->rect;
  int overPlayer = 0, below = 0;
  for (const auto& op : bubbleOf(last)->layoutAt(bubbleOf(last)->get_allocated_width())->ops) {
    if (op.kind != vantrel::BubblePaintOp::text || op.rect.x < player.x + player.w / 2) continue;
    if (op.rect.y >= player.y && op.rect.y + op.rect.h <= player.y + player.h + 0.5) ++overPlayer;
    if (op.rect.y >= player.y + player.h) ++below;
  }
  EXPECT_EQ(overPlayer, 1) << "the time row";
  EXPECT_EQ(below, 0);
  shot("voice_bare");
  host_->remove();
  delete screen_;
  screen_ = nullptr;
}

// Holding a press on a peer's text file previews its first 8192 bytes (read from the
// authenticated download) over the app until the press ends; no menu opens and no viewer.
TEST_F(FileCardsChatGuiTest, HoldingATextFilesRowPreviewsItsStartUntilReleased) {
  signIn();
  const auto conv = newGroup("notes");
  std::string notes;
  for (int i = 1; notes.size() < 9000; ++i) notes += "line " + std::to_string(i) + ": the quick brown fox\n";
  const auto txt = peerSendsFile(conv, "file", notes, {{"name", "notes.txt"}, {"mimeType", "text/plain"}});
  const auto bin = peerSendsFile(conv, "file", std::string("\x7F" "ELF\0\0\1", 7), {{"name", "tool.log"}, {"mimeType", "text/plain"}});
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->bodyPage() == "list" && bubbleOf(txt) && bubbleOf(bin) && inputOf(txt); }));
  auto cards = std::dynamic_pointer_cast<vantrel::FileCardHost>(screen_->bubbles().cards);
  ASSERT_TRUE(cards);
  int opened = 0;
  screen_->bubbles().callbacks.onOpenMedia = [&](const vantrel::Message&) { ++opened; };
  const auto row = hitOf(txt, [](const vantrel::BubbleHit& h) { return h.holdToPeek; });
  ASSERT_TRUE(row);
  EXPECT_FALSE(hitOf(txt, [](const vantrel::BubbleHit& h) { return h.kind == vantrel::BubbleHit::media && !h.holdToPeek; }));
  const double x = row->rect.x + row->rect.w / 2, y = row->rect.y + row->rect.h / 2;
  testsupport::sendButton(inputOf(txt), GDK_BUTTON_PRESS, x, y);
  ASSERT_TRUE(pumpUntilDone([&] { return cards->peek() != nullptr; })) << "the long press did not peek";
  auto* peek = cards->peek();
  EXPECT_TRUE(bubbleOf(txt)->peeking());
  EXPECT_EQ(peek->get_parent(), host_);
  EXPECT_EQ(peek->title(), "notes.txt");
  ASSERT_TRUE(pumpUntilDone([&] { return peek->state() != vantrel::TextFilePeek::State::loading; }));
  EXPECT_EQ(peek->state(), vantrel::TextFilePeek::State::text);
  EXPECT_EQ(peek->bodyText(), notes.substr(0, 8192));
  // A second hold while it shows adds no other peek.
  EXPECT_TRUE(cards->beginPeek(bubbleOf(txt)->input(), *bubbleOf(txt)));
  EXPECT_EQ(cards->peek(), peek);
  shot("text_file_peek");
  testsupport::sendButton(inputOf(txt), GDK_BUTTON_RELEASE, x, y);
  ASSERT_TRUE(pumpUntilDone([&] { return cards->peek() == nullptr; }));
  EXPECT_FALSE(bubbleOf(txt)->peeking());
  EXPECT_EQ(bubbleOf(txt)->openMenu(), nullptr);
  EXPECT_EQ(opened, 0);
  // Content that looks binary is refused with one line.
  const auto binRow = hitOf(bin, [](const vantrel::BubbleHit& h) { return h.holdToPeek; });
  ASSERT_TRUE(binRow);
  const double bx = binRow->rect.x + binRow->rect.w / 2, by = binRow->rect.y + binRow->rect.h / 2;
  testsupport::sendButton(inputOf(bin), GDK_BUTTON_PRESS, bx, by);
  ASSERT_TRUE(pumpUntilDone([&] { return cards->peek() && cards->peek()->state() != vantrel::TextFilePeek::State::loading; }));
  EXPECT_EQ(cards->peek()->state(), vantrel::TextFilePeek::State::binary);
  EXPECT_EQ(cards->peek()->bodyText(), "This doesn\u2019t look like text");
  testsupport::sendButton(inputOf(bin), GDK_BUTTON_RELEASE, bx, by);
  ASSERT_TRUE(pumpUntilDone([&] { return cards->peek() == nullptr; }));
  // A plain click still opens the file.
  testsupport::sendButton(inputOf(txt), GDK_BUTTON_PRESS, x, y);
  testsupport::sendButton(inputOf(txt), GDK_BUTTON_RELEASE, x, y);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(cards->peek(), nullptr);
  host_->remove();
  delete screen_;
  screen_ = nullptr;
}

// A click on a book's cover opens it with a ripple in the cover's shape that starts and ends.
TEST_F(FileCardsChatGuiTest, ClickingABookRipplesInsideItsCover) {
  signIn();
  const auto conv = newGroup("books");
  const auto epub = peerSendsFile(conv, "file", filecardfixtures::epubBytes("Salt and Stone", "Ines Var"),
                                  {{"name", "salt.epub"}, {"mimeType", "application/epub+zip"}});
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->bodyPage() == "list" && bubbleOf(epub) && inputOf(epub); }));
  int opened = 0;
  screen_->bubbles().callbacks.onOpenMedia = [&](const vantrel::Message&) { ++opened; };
  const auto cover = hitOf(epub, [](const vantrel::BubbleHit& h) { return h.kind == vantrel::BubbleHit::media; });
  ASSERT_TRUE(cover);
  ASSERT_TRUE(cover->inkRadii);
  EXPECT_EQ(*cover->inkRadii, (vantrel::CornerRadii{2, 10, 10, 2}));
  EXPECT_EQ(cover->ink.w, 149);
  auto* book = bubbleOf(epub);
  EXPECT_FALSE(book->rippleProgress());
  const double x = cover->rect.x + 40, y = cover->rect.y + 60;
  testsupport::sendButton(inputOf(epub), GDK_BUTTON_PRESS, x, y);
  testsupport::sendButton(inputOf(epub), GDK_BUTTON_RELEASE, x, y);
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(book->rippleProgress());
  ASSERT_TRUE(pumpUntilDone([&] { return book->rippleProgress().value_or(0) > 0; }));
  ASSERT_TRUE(pumpUntilDone([&] { return !book->rippleProgress(); }));
  host_->remove();
  delete screen_;
  screen_ = nullptr;
}

}  // namespace
