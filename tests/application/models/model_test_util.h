#pragma once
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "application/models/common/parse_error.h"

namespace modeltest {

inline nlohmann::json J(const char* text) { return nlohmann::json::parse(text); }

// Runs `parse` and checks it fails with the given kind, naming `key` in the message.
template <class F>
void expectParseError(F&& parse, vantrel::ParseError::Kind kind, const std::string& key) {
  try {
    parse();
    ADD_FAILURE() << "parse did not fail (expected an error on " << key << ")";
  } catch (const vantrel::ParseError& e) {
    EXPECT_EQ(e.kind(), kind) << e.what();
    EXPECT_EQ(e.key(), key) << e.what();
    EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
  }
}

// A message that fills every field.
constexpr const char* kFullMessage = R"({"id":"m1","conversationId":"c1","senderId":"u1","type":"text",
      "text":"hello","createdAt":"2024-05-01T10:00:00.000Z",
      "media":{"url":"/m","size":"2048","fileKey":"k","fileNonce":"n","quality":"hq","hqUrl":"/hq"},
      "location":{"lat":47.5,"lng":19.25,"isLive":true,"sessionId":"s","expiresAt":"2024-05-01T11:00:00Z"},
      "galleryAlbum":{"albumId":"a","token":"t","keyB64":"a2V5","count":2,"coverJpegs":["c1","c2"]},
      "contact":{"name":"Anna","phones":["+36 1"],"emails":["a@x"]},
      "sticker":{"packId":"p","file":"f","url":"/s/f","size":96,"label":"cat"},
      "emoji":{"packId":"p","id":"e","label":"wave"},
      "replyTo":{"messageId":"m0","senderId":"u2","preview":"hi","type":"image","thumbUrl":"/t"},
      "imdbPreviews":[{"imdbId":"tt1","title":"Film","year":"1999","poster":"/p"}],
      "youtubePreviews":[{"videoId":"v","title":"Clip","viewCount":12345}],
      "linkPreviews":[{"url":"https://x","title":"X","width":640}],
      "forwarded":true,"mentions":["u2"],"editedAt":"2024-05-01T10:05:00.123456Z","deleted":true,
      "deliveredTo":[{"userId":"u2","at":"2024-05-01T10:00:01Z"}],
      "readBy":[{"userId":"u2","at":"2024-05-01T10:00:02Z"}],
      "reactions":[{"userId":"u2","emoji":"x"}],
      "transcript":"tr","translations":{"hu":"szia"},"encrypted":true,"ciphertext":"cx",
      "e2eHeader":{"v":1,"k":"z"},"e2eDeliveries":[{"device":"d1"}],"clientSendId":"tmp",
      "bubbleEffect":"sight","stickerSize":110})";

constexpr auto kType = vantrel::ParseError::Kind::type;
constexpr auto kFormat = vantrel::ParseError::Kind::format;

}  // namespace modeltest
