/*
 * Reads media and location descriptors from JSON, writes them back in a fixed key order and
 * combines two copies of one descriptor. fromJson turns some malformed values into none or zero
 * and refuses others with a parse error that names the field. Its results then feed toJson, the
 * choice of the hq file to download, the check whether a live location is still active, and the
 * merges. The merges work field by field and accept a missing side.
 */
#include <gtest/gtest.h>

#include "application/models/chat/location_info.h"
#include "application/models/chat/media_info.h"
#include "tests/application/models/model_test_util.h"

namespace vantrel {
namespace {

using modeltest::J;
using modeltest::kType;

TEST(MediaInfo, ReadsLenientFields) {
  // Numbers may come as text and fractions are rounded, so "2048" and 2047.6 both give 2048. "12s"
  // is no number and leaves the duration unset without failing the whole descriptor.
  auto m = MediaInfo::fromJson(J(R"({"url":"/m/1","size":"2048","width":2047.6,"height":-0.5,
      "durationMs":"12s","name":"","mimeType":5,"thumbUrl":" ","hqSize":null})"));
  EXPECT_EQ(m.url, "/m/1");
  EXPECT_EQ(m.size, 2048);
  EXPECT_EQ(m.width, 2048);
  EXPECT_EQ(m.height, -1);  // halves away from zero
  EXPECT_EQ(m.durationMs, std::nullopt);
  // Empty text counts as no value, but a single space does not, as thumbUrl shows.
  EXPECT_EQ(m.name, std::nullopt);
  // A number is turned into text here, whereas a url that is a number is refused in the next test.
  EXPECT_EQ(m.mimeType, "5");
  EXPECT_EQ(m.thumbUrl, " ");  // not trimmed
  EXPECT_EQ(m.hqSize, std::nullopt);
  EXPECT_FALSE(m.encryptedFile);
}

TEST(MediaInfo, RejectsMissingUrlAndMistypedEncryptedFlag) {
  // Each pair is the input and the field the error has to name. The url has to be present as text,
  // and encryptedFile has to be a real boolean: 1 is not read as true.
  const char* bad[][2] = {
      {R"({"size":1})", "url"},
      {R"({"url":null})", "url"},
      {R"({"url":7})", "url"},
      {R"({"url":"/m","encryptedFile":"yes"})", "encryptedFile"},
      {R"({"url":"/m","encryptedFile":1})", "encryptedFile"},
  };
  for (const auto& b : bad)
    modeltest::expectParseError([&] { MediaInfo::fromJson(J(b[0])); }, kType, b[1]);
}

TEST(MediaInfo, InfersEncryptedFileFromKeyAndNonce) {
  // The flag is worked out only when it is missing or null, and then needs both a key and a nonce
  // that are not null. A flag that is given wins, even false beside a full key and nonce.
  struct Case {
    const char* json;
    bool want;
  } cases[] = {
      {R"({"url":"/m","fileKey":"k","fileNonce":"n"})", true},
      {R"({"url":"/m","fileKey":"","fileNonce":""})", true},  // empty texts still count
      {R"({"url":"/m","fileKey":"k","fileNonce":"n","encryptedFile":null})", true},
      {R"({"url":"/m","fileKey":"k","fileNonce":"n","encryptedFile":false})", false},
      {R"({"url":"/m","fileKey":"k"})", false},
      {R"({"url":"/m","fileKey":"k","fileNonce":null})", false},
      {R"({"url":"/m","encryptedFile":true})", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MediaInfo::fromJson(J(c.json)).encryptedFile, c.want) << c.json;
  auto empty = MediaInfo::fromJson(J(R"({"url":"/m","fileKey":"","fileNonce":""})"));
  // The flag was inferred from the fields as sent, while the empty key itself is stored as none. A
  // descriptor can thus be marked encrypted and hold no key, so code using the flag has to check
  // the key as well.
  EXPECT_EQ(empty.fileKey, std::nullopt);
}

TEST(MediaInfo, WritesFixedKeyOrder) {
  MediaInfo plain;
  plain.url = "/m/1";
  plain.size = 10;
  // The eight basic keys are written even when null. The encryption, hq and app keys are left out
  // when unset, and so is an encryptedFile that is false.
  EXPECT_EQ(plain.toJson().dump(),
            R"({"url":"/m/1","thumbUrl":null,"mimeType":null,"size":10,"name":null,"durationMs":null,)"
            R"("width":null,"height":null})");

  // The keys come in the reverse of the expected order, so the output order cannot be taken from
  // the input. encryptedFile is not sent at all; the true in the output is inferred from the key
  // and nonce.
  auto full = MediaInfo::fromJson(J(R"({"appVersion":"2","appName":"A","hqFileNonce":"hn","hqFileKey":"hk",
      "hqMimeType":"image/png","hqSize":9,"hqUrl":"/hq","quality":"hq","fileNonce":"n","fileKey":"k",
      "height":2,"width":1,"durationMs":3,"name":"f","size":4,"mimeType":"image/jpeg","thumbUrl":"/t","url":"/m"})"));
  EXPECT_EQ(full.toJson().dump(),
            R"({"url":"/m","thumbUrl":"/t","mimeType":"image/jpeg","size":4,"name":"f","durationMs":3,)"
            R"("width":1,"height":2,"encryptedFile":true,"fileKey":"k","fileNonce":"n","quality":"hq",)"
            R"("hqUrl":"/hq","hqSize":9,"hqMimeType":"image/png","hqFileKey":"hk","hqFileNonce":"hn",)"
            R"("appName":"A","appVersion":"2"})");
  // The written form reads back to the same descriptor.
  EXPECT_EQ(MediaInfo::fromJson(nlohmann::json::parse(full.toJson().dump())).toJson(), full.toJson());
}

TEST(MediaInfo, HqOriginalAndDownload) {
  auto base = MediaInfo::fromJson(J(R"({"url":"/m","thumbUrl":"/t","mimeType":"image/jpeg","size":100,
      "name":"a.jpg","width":10,"height":20,"durationMs":5,"fileKey":"k","fileNonce":"n","quality":"hq",
      "hqUrl":"  /hq  ","appName":"x"})"));
  EXPECT_TRUE(base.hasHqOriginal());
  // The result describes the hq file alone. Type and size fall back to the main file's when the hq
  // ones are missing, name, width and app name are carried over, and the thumbnail, duration,
  // quality and hq fields are dropped.
  auto hq = base.hqDownloadMedia();
  // The url was sent with spaces around it and is trimmed.
  EXPECT_EQ(hq.url, "/hq");
  EXPECT_EQ(hq.mimeType, "image/jpeg");  // no hqMimeType: the descriptor's own
  EXPECT_EQ(hq.size, 100);
  EXPECT_EQ(hq.name, "a.jpg");
  EXPECT_EQ(hq.width, 10);
  EXPECT_EQ(hq.appName, "x");
  EXPECT_EQ(hq.thumbUrl, std::nullopt);
  EXPECT_EQ(hq.durationMs, std::nullopt);
  EXPECT_EQ(hq.quality, std::nullopt);
  EXPECT_EQ(hq.hqUrl, std::nullopt);
  EXPECT_EQ(hq.fileKey, std::nullopt);  // the hq file has no keys of its own
  // The main file here is encrypted, but that says nothing about the hq file, which is marked
  // encrypted only by its own key and nonce.
  EXPECT_FALSE(hq.encryptedFile);

  // No quality is given, yet the hq file is still chosen: hqDownloadMedia goes by hqUrl alone,
  // while hasHqOriginal also wants quality to be "hq", as the last check of this test shows.
  auto enc = MediaInfo::fromJson(J(R"({"url":"/m","hqUrl":"/hq","hqMimeType":"image/png","hqSize":7,
      "hqFileKey":"hk","hqFileNonce":"hn"})")).hqDownloadMedia();
  EXPECT_EQ(enc.mimeType, "image/png");
  EXPECT_EQ(enc.size, 7);
  EXPECT_EQ(enc.fileKey, "hk");
  EXPECT_TRUE(enc.encryptedFile);

  auto blank = MediaInfo::fromJson(J(R"({"url":"/m","quality":"hq","hqUrl":"   ","thumbUrl":"/t"})"));
  EXPECT_FALSE(blank.hasHqOriginal());
  // With a blank hqUrl the descriptor comes back unchanged, thumbnail included, so a caller gets
  // something to download either way.
  EXPECT_EQ(blank.hqDownloadMedia().toJson(), blank.toJson());
  EXPECT_FALSE(MediaInfo::fromJson(J(R"({"url":"/m","hqUrl":"/hq"})")).hasHqOriginal());
}

TEST(MediaInfo, MergePrefersFilledNewerValues) {
  // The empty url reads without an error, since only a missing or mistyped one is refused. In the
  // merge it counts as not filled, and the older url is used.
  auto newer = MediaInfo::fromJson(J(R"({"url":"","thumbUrl":"/t2","size":5,"encryptedFile":false})"));
  auto older = MediaInfo::fromJson(J(R"({"url":"/m","thumbUrl":"/t1","mimeType":"video/mp4","size":4,
      "width":3,"fileKey":"k","fileNonce":"n"})"));
  auto m = mergeMediaInfo(newer, older);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->url, "/m");
  EXPECT_EQ(m->thumbUrl, "/t2");
  EXPECT_EQ(m->mimeType, "video/mp4");
  // Both sides have a size, 5 and 4, and the newer one wins; width exists only in the older one
  // and is taken from there.
  EXPECT_EQ(m->size, 5);
  EXPECT_EQ(m->width, 3);
  EXPECT_EQ(m->fileKey, "k");
  EXPECT_TRUE(m->encryptedFile);  // a newer false never clears an older true
  EXPECT_EQ(mergeMediaInfo(std::nullopt, older)->url, "/m");
  EXPECT_EQ(mergeMediaInfo(newer, std::nullopt)->thumbUrl, "/t2");
  EXPECT_FALSE(mergeMediaInfo(std::nullopt, std::nullopt));
}

TEST(LocationInfo, ReadsCoordinatesLeniently) {
  // Coordinates are stricter than the media numbers: only a JSON number counts, and anything else
  // reads as 0 without an error. A result of 0, 0 can therefore mean a missing position as well as
  // a real one.
  struct Case {
    const char* json;
    double lat, lng;
  } cases[] = {
      {R"({"lat":47.5,"lng":19})", 47.5, 19},
      {R"({"lat":"47.5","lng":"19"})", 0, 0},  // text, even of a number, reads as 0
      {R"({"isLive":true})", 0, 0},
      {R"({"lat":null,"lng":[1]})", 0, 0},
  };
  for (const auto& c : cases) {
    auto l = LocationInfo::fromJson(J(c.json));
    EXPECT_EQ(l.lat, c.lat) << c.json;
    EXPECT_EQ(l.lng, c.lng) << c.json;
  }
  EXPECT_FALSE(LocationInfo::fromJson(J(R"({"lat":1,"isLive":"true"})")).isLive);
  // Text that is no time leaves expiresAt unset; a time field of the wrong type is another matter,
  // as endedAt in the next test shows.
  EXPECT_FALSE(LocationInfo::fromJson(J(R"({"lat":1,"expiresAt":"soon"})")).expiresAt);
}

TEST(LocationInfo, RejectsMistypedOptionalFields) {
  // Unlike the coordinates, these fields are not replaced by a default when their type is wrong.
  // The whole location is refused, and the error names the field.
  const char* bad[][2] = {
      {R"({"lat":1,"accuracy":"5"})", "accuracy"}, {R"({"lat":1,"label":3})", "label"},
      {R"({"lat":1,"capturedAt":1})", "capturedAt"}, {R"({"lat":1,"sessionId":true})", "sessionId"},
      {R"({"lat":1,"endedAt":0})", "endedAt"},
  };
  for (const auto& b : bad)
    modeltest::expectParseError([&] { LocationInfo::fromJson(J(b[0])); }, kType, b[1]);
}

TEST(LocationInfo, WritesFixedKeyOrder) {
  // The keys are again sent out of order. Whole numbers come back as 47.0 because the fields are
  // doubles, and 12:00 at +02:00 is written as 10:00 UTC. capturedAt is plain text that is never
  // parsed, so "cap" survives.
  auto l = LocationInfo::fromJson(J(R"({"capturedAt":"cap","updatedAt":"2024-05-01T10:00:00Z",
      "endedAt":"2024-05-01T11:00:00.5Z","expiresAt":"2024-05-01T12:00:00+02:00","sessionId":"s",
      "isLive":true,"heading":4,"speed":3,"altitude":2,"accuracy":1,"label":"Home","lng":19.25,"lat":47})"));
  EXPECT_EQ(l.toJson().dump(),
            R"({"lat":47.0,"lng":19.25,"label":"Home","accuracy":1.0,"altitude":2.0,"speed":3.0,"heading":4.0,)"
            R"("isLive":true,"sessionId":"s","expiresAt":"2024-05-01T10:00:00.000Z",)"
            R"("endedAt":"2024-05-01T11:00:00.500Z","updatedAt":"2024-05-01T10:00:00.000Z","capturedAt":"cap"})");
  // Unset fields are left out, and isLive is written only when true.
  EXPECT_EQ(LocationInfo::fromJson(J(R"({"lat":1,"lng":2,"isLive":false})")).toJson().dump(),
            R"({"lat":1.0,"lng":2.0})");
}

TEST(LocationInfo, LiveSessionIsActive) {
  auto now = *parseIsoTime("2024-05-01T12:00:00Z");
  // The end is inclusive: a session that expires at exactly 12:00:00 is still active at that
  // moment, one that expired a second earlier is not. Without an expiry it stays active, an
  // endedAt in the past closes it even before the expiry, and a future expiry alone does not make
  // a location live.
  struct Case {
    const char* json;
    bool want;
  } cases[] = {
      {R"({"isLive":true})", true},
      {R"({"isLive":true,"expiresAt":"2024-05-01T12:00:00Z"})", true},
      {R"({"isLive":true,"expiresAt":"2024-05-01T11:59:59Z"})", false},
      {R"({"isLive":true,"expiresAt":"2024-05-01T13:00:00Z","endedAt":"2024-05-01T11:00:00Z"})", false},
      {R"({"lat":1,"expiresAt":"2024-05-01T13:00:00Z"})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LocationInfo::fromJson(J(c.json)).isLiveActive(now), c.want) << c.json;
}

TEST(LocationInfo, MergeE2eWireShell) {
  auto shell = LocationInfo::fromJson(J(R"({"lat":0,"lng":0,"isLive":true,"sessionId":"s1","label":"shell",
      "expiresAt":"2024-05-01T13:00:00Z","updatedAt":"2024-05-01T10:00:00.000Z"})"));
  // The inner time is 400 microseconds later than the shell's. Compared in microseconds the inner
  // one would win, but both fall in the same millisecond, which counts as a tie.
  auto inner = LocationInfo::fromJson(J(R"({"lat":47,"lng":19,"accuracy":5,"sessionId":"s2",
      "endedAt":"2024-05-01T12:00:00Z","updatedAt":"2024-05-01T10:00:00.000400Z"})"));
  auto m = LocationInfo::mergeE2eWireShell(shell, inner);
  ASSERT_TRUE(m);
  // The position comes from the inner location; the shell carries only zeros.
  EXPECT_EQ(m->lat, 47);
  EXPECT_EQ(m->lng, 19);
  EXPECT_EQ(m->label, "shell");  // inner has none
  EXPECT_EQ(m->accuracy, 5);
  EXPECT_TRUE(m->isLive);
  // Both sides have a session id and the shell's wins, the opposite of the coordinates. endedAt
  // falls back to the inner value because the shell has none.
  EXPECT_EQ(m->sessionId, "s1");
  EXPECT_EQ(m->expiresAt, shell.expiresAt);
  EXPECT_EQ(m->endedAt, inner.endedAt);  // the shell has none
  // Same millisecond: the shell's time wins.
  EXPECT_EQ(m->updatedAt, shell.updatedAt);

  // Without a time on the shell there is nothing to compare, so the inner time is used.
  auto onlyInner = shell;
  onlyInner.updatedAt.reset();
  EXPECT_EQ(LocationInfo::mergeE2eWireShell(onlyInner, inner)->updatedAt, inner.updatedAt);
  auto laterShell = shell;
  laterShell.updatedAt = *parseIsoTime("2024-05-01T10:00:01Z");
  EXPECT_EQ(LocationInfo::mergeE2eWireShell(laterShell, inner)->updatedAt, laterShell.updatedAt);
  // With one side missing the other supplies the result: s2 comes from the inner location, s1 from
  // the shell.
  EXPECT_EQ(LocationInfo::mergeE2eWireShell(std::nullopt, inner)->sessionId, "s2");
  EXPECT_EQ(LocationInfo::mergeE2eWireShell(shell, std::nullopt)->sessionId, "s1");
}

}  // namespace
}  // namespace vantrel
