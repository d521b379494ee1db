/*
 * Checks when the chat list words its preview on the device instead of taking the server's text,
 * what each message type reads as there, and how a book's title is drawn from its media. Messages
 * and media are parsed from JSON fragments, so the parser's defaults take part in the results. The
 * first two tests run tables and print the failing input; the last one checks book endings
 * directly.
 */
#include "application/core/chat/previews/message_list_preview.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "application/core/chat/previews/epub_media.h"

namespace {

using namespace vantrel;

Message msg(const char* fields) {
  // A complete text message that the fragment is laid over. The update replaces top-level keys
  // whole, so a fragment giving "media" must give all of it.
  nlohmann::json j = {{"id", "m1"}, {"conversationId", "c1"}, {"senderId", "u1"},
                      {"type", "text"}, {"createdAt", "2024-05-01T10:00:00Z"}};
  j.update(nlohmann::json::parse(fields));
  return Message::fromJson(j);
}

TEST(MessageListPreview, WhenTheListPreviewsOnTheDevice) {
  struct Case {
    bool e2e;
    bool hasLastMessage;
    std::optional<std::string> serverPreview;
    bool local;
  };
  // The device takes over when encryption is on, a last message exists and the server's text tells
  // nothing: missing, blank, or the placeholder with or without its lock. "See you" on an
  // encrypted chat still counts as real text.
  const Case cases[] = {
      {true, true, "Encrypted message", true},
      {true, true, "  \U0001F512 Encrypted message  ", true},
      {true, true, " \n", true},
      {true, true, std::nullopt, true},
      {true, true, "See you", false},
      {true, false, std::nullopt, false},
      {false, true, std::nullopt, false},
      {false, true, "Encrypted message", false},
  };
  for (const auto& c : cases) {
    Conversation conv;
    conv.id = "c1";
    conv.type = "direct";
    conv.e2eEnabled = c.e2e;
    if (c.hasLastMessage) conv.lastMessageAt = nowTimestamp();
    conv.lastMessagePreview = c.serverPreview;
    EXPECT_EQ(shouldUseLocalE2eListPreview(conv), c.local) << c.e2e << c.hasLastMessage << c.serverPreview.value_or("<none>");
  }
}

TEST(MessageListPreview, TextOfEachMessageType) {
  struct Case {
    const char* fields;
    std::string preview;
  };
  // Deletion outranks both encryption and type. A book is recognised by name, MIME type or URL
  // without regard to letter case; with a blank name and the URL "/f/1" no title can be found,
  // hence "Book". Types without a preview give an empty string.
  const Case cases[] = {
      {R"({"text":"  see you  "})", "see you"},
      {R"({"encrypted":true})", "\U0001F512 Encrypted message"},
      {R"({"deleted":true,"encrypted":true})", "Message deleted"},
      {R"({"deleted":true,"type":"image"})", "Message deleted"},
      {R"({"type":"code","text":"int\n  x;"})", "int x;"},
      {R"({"type":"image"})", "\U0001F4F7 Photo"},
      {R"({"type":"video"})", "\U0001F3A5 Video"},
      {R"({"type":"audio"})", "\U0001F3A4 Voice message"},
      {R"({"type":"file","media":{"url":"/f/1","name":"Dune.EPUB"}})", "\U0001F4D6 Dune"},
      {R"({"type":"file","media":{"url":"/f/1","mimeType":"application/EPUB+zip","name":" "}})", "\U0001F4D6 Book"},
      {R"({"type":"file","media":{"url":"/books/Emma.epub"}})", "\U0001F4D6 Emma"},
      {R"({"type":"file","media":{"url":"/f/2","mimeType":"application/pdf"}})", "\U0001F4CE File"},
      {R"({"type":"file","media":{"url":"/f/2","name":"a.pdf"}})", "\U0001F4CE a.pdf"},
      {R"({"type":"location","location":{"lat":1,"lng":2,"label":"Home"}})", "\U0001F4CD Location"},
      {R"({"type":"contact"})", "\U0001F464 Contact"},
      {R"({"type":"sticker"})", "Sticker"},
      {R"({"type":"emoji","emoji":{"packId":"p","id":"wave"}})", ":wave:"},
      {R"({"type":"emoji"})", "Emoji"},
      {R"({"type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":4}})", ""},
      {R"({"type":"poll","text":"?"})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(messageListPreview(msg(c.fields)), c.preview) << c.fields;
}

TEST(MessageListPreview, EpubTitles) {
  auto media = [](const char* j) { return MediaInfo::fromJson(nlohmann::json::parse(j)); };
  EXPECT_FALSE(isEpubMedia(media(R"({"url":"/f/1","name":"book.epub "})")));  // the name is not trimmed
  EXPECT_TRUE(isEpubMedia(media(R"({"url":"/f/1.EPUB"})")));
  EXPECT_EQ(epubFallbackTitle(media(R"({"url":"/f/1","name":".epub"})")), ".epub");  // nothing before the ending
  // A URL with nothing before the ending falls back to "Book", unlike a name, which is returned as
  // it stands.
  EXPECT_EQ(epubFallbackTitle(media(R"({"url":"/f/.epub"})")), "Book");
  EXPECT_EQ(epubFallbackTitle(media(R"({"url":"Saga.epub"})")), "Saga");
}

}  // namespace
