#include "bench/models/message_fixture.h"

#include <random>
#include <vector>

#include <nlohmann/json.hpp>

namespace benchfixture {
namespace {

using nlohmann::json;

const std::vector<std::string> kWords = {
    "hello", "szia", "holnap", "ma", "este", "megyünk", "the", "cat", "macska", "is", "sleeping", "on",
    "the", "sofa", "again", "képek", "from", "yesterday", "nézd", "meg", "this", "link", "közös", "vacsora",
    "at", "seven", "o'clock", "hozok", "sört", "great", "idea", "köszönöm", "🙂", "see", "you", "soon"};
const std::vector<std::string> kEmojis = {"\xE2\x9D\xA4\xEF\xB8\x8F", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB",
                                          "\xF0\x9F\xA5\xB3", "\xF0\x9F\xA4\xA3", "\xF0\x9F\x98\xAC",
                                          "\xF0\x9F\x91\x8D"};

class Gen {
 public:
  explicit Gen(unsigned seed) : rng_(seed) {}
  int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return range(1, 100) <= percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(range(0, static_cast<int>(v.size()) - 1))]; }

  std::string sentence(int minWords, int maxWords) {
    std::string s;
    int n = range(minWords, maxWords);
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += pick(kWords);
    }
    return s;
  }
  std::string hex(int n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) s += digits[range(0, 15)];
    return s;
  }
  std::string b64(int n) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    for (int i = 0; i < n; ++i) s += digits[range(0, 63)];
    return s;
  }

 private:
  std::mt19937 rng_;
};

std::string isoAt(long long epochMs) {
  // 2024-05-01T00:00:00Z plus an offset, written as the server does (milliseconds, Z).
  long long base = 1714521600000LL + epochMs;
  long long secs = base / 1000, ms = base % 1000;
  long long days = secs / 86400, rem = secs % 86400;
  // Civil date from days since the epoch (Howard Hinnant's algorithm).
  long long z = days + 719468, era = z / 146097, doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ", y, m, d, rem / 3600,
                rem % 3600 / 60, rem % 60, ms);
  return buf;
}

json receipts(Gen& g, const std::vector<std::string>& members, long long atMs) {
  json list = json::array();
  for (const auto& u : members)
    if (g.chance(80)) list.push_back({{"userId", u}, {"at", isoAt(atMs + g.range(500, 90000))}});
  return list;
}

json media(Gen& g, const std::string& kind) {
  std::string id = g.hex(24);
  json m = {{"url", "/api/media/" + id}, {"thumbUrl", "/api/media/" + id + "/thumb"}};
  if (kind == "image") {
    m["mimeType"] = "image/jpeg";
    m["width"] = g.range(640, 4032);
    m["height"] = g.range(480, 3024);
    m["size"] = g.range(80000, 4000000);
    if (g.chance(30)) {
      m["quality"] = "hq";
      m["hqUrl"] = "/api/media/" + g.hex(24);
      m["hqSize"] = g.range(2000000, 12000000);
      m["hqMimeType"] = "image/jpeg";
    }
  } else if (kind == "video") {
    m["mimeType"] = "video/mp4";
    m["width"] = 1280;
    m["height"] = 720;
    m["durationMs"] = g.range(2000, 180000);
    m["size"] = std::to_string(g.range(1000000, 60000000));  // some servers send sizes as text
  } else if (kind == "audio") {
    m["mimeType"] = "audio/ogg";
    m["durationMs"] = g.range(1000, 120000);
    m["size"] = g.range(8000, 900000);
    m["thumbUrl"] = nullptr;
  } else {
    m["mimeType"] = "application/pdf";
    m["name"] = "document-" + g.hex(6) + ".pdf";
    m["size"] = g.range(10000, 9000000);
    m["thumbUrl"] = nullptr;
  }
  return m;
}

}  // namespace

std::string serverMessagesJson(std::size_t count) {
  Gen g(20240501);
  const std::vector<std::string> members = {"65f0c1a2b3c4d5e6f7a8b9c0", "65f0c1a2b3c4d5e6f7a8b9c1",
                                            "65f0c1a2b3c4d5e6f7a8b9c2"};
  const std::string conversationId = "6600aa11bb22cc33dd44ee55";
  json list = json::array();
  long long at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    at += g.range(2000, 600000);
    const std::string& sender = g.pick(members);
    json m = {{"id", "66" + g.hex(22)},
              {"conversationId", conversationId},
              {"senderId", sender},
              {"createdAt", isoAt(at)},
              {"clientSendId", "tmp-" + g.hex(12)}};
    int kind = g.range(1, 100);
    if (kind <= 60) {
      m["type"] = "text";
      m["text"] = g.chance(10) ? g.sentence(40, 90) : g.sentence(1, 14);
      if (g.chance(8))
        m["linkPreviews"] = json::array({{{"url", "https://example.org/" + g.hex(8)},
                                          {"kind", "link"},
                                          {"title", g.sentence(3, 8)},
                                          {"description", g.sentence(8, 20)},
                                          {"imageUrl", "https://example.org/i/" + g.hex(8) + ".jpg"},
                                          {"siteName", "Example"},
                                          {"width", "1200"},
                                          {"height", 630}}});
      if (g.chance(3))
        m["youtubePreviews"] =
            json::array({{{"videoId", g.hex(11)}, {"title", g.sentence(3, 9)}, {"viewCount", g.range(10, 9000000)}}});
    } else if (kind <= 72) {
      m["type"] = "image";
      m["media"] = media(g, "image");
      if (g.chance(30)) m["text"] = g.sentence(1, 8);
    } else if (kind <= 77) {
      m["type"] = "video";
      m["media"] = media(g, "video");
    } else if (kind <= 82) {
      m["type"] = "audio";
      m["media"] = media(g, "audio");
      if (g.chance(40)) m["transcript"] = g.sentence(5, 30);
    } else if (kind <= 85) {
      m["type"] = "file";
      m["media"] = media(g, "file");
    } else if (kind <= 90) {
      m["type"] = "sticker";
      m["sticker"] = {{"packId", "cats"}, {"file", "cat_" + std::to_string(g.range(1, 40)) + ".webp"},
                      {"url", nullptr}, {"size", nullptr}, {"label", nullptr}};
      m["stickerSize"] = g.range(80, 240);
    } else if (kind <= 93) {
      m["type"] = "emoji";
      m["emoji"] = {{"packId", "yellow_heads"}, {"id", "wave_" + std::to_string(g.range(1, 20))}, {"label", "wave"}};
    } else if (kind <= 96) {
      m["type"] = "location";
      m["location"] = {{"lat", 47.4979 + g.range(-1000, 1000) / 10000.0},
                       {"lng", 19.0402 + g.range(-1000, 1000) / 10000.0},
                       {"label", "Budapest"},
                       {"accuracy", g.range(3, 40)}};
    } else if (kind <= 98) {
      m["type"] = "contact";
      m["contact"] = {{"name", "Kovács Anna"}, {"phones", {"+36 30 123 4567"}}, {"emails", {"anna@example.org"}}};
    } else {
      m["type"] = "system";
      m["text"] = "member added";
    }
    // The server fills absent nested records with nulls.
    for (const char* k : {"location", "galleryAlbum", "contact", "sticker", "emoji", "media", "replyTo"})
      if (!m.contains(k)) m[k] = nullptr;
    if (g.chance(15))
      m["replyTo"] = {{"messageId", "66" + g.hex(22)},
                      {"senderId", g.pick(members)},
                      {"preview", g.sentence(1, 10)},
                      {"type", "text"},
                      {"thumbUrl", nullptr}};
    if (g.chance(30)) {
      json r = json::array();
      int n = g.range(1, 4);
      for (int k = 0; k < n; ++k) r.push_back({{"userId", g.pick(members)}, {"emoji", g.pick(kEmojis)}, {"at", isoAt(at + 5000)}});
      m["reactions"] = std::move(r);
    } else {
      m["reactions"] = json::array();
    }
    m["deliveredTo"] = receipts(g, members, at);
    m["readBy"] = receipts(g, members, at + 1000);
    m["mentions"] = json::array();
    m["forwarded"] = g.chance(3);
    m["deleted"] = false;
    m["editedAt"] = g.chance(5) ? json(isoAt(at + 30000)) : json(nullptr);
    m["translations"] = g.chance(5) ? json{{"hu", g.sentence(3, 12)}} : json::object();
    if (g.chance(20)) {
      m["encrypted"] = true;
      m["ciphertext"] = g.b64(g.range(80, 600));
      m["e2eHeader"] = {{"v", 1}, {"alg", "aes-256-gcm"}, {"iv", g.b64(16)}, {"senderDevice", g.hex(16)}};
      json deliveries = json::array();
      for (int k = 0; k < 3; ++k) deliveries.push_back({{"deviceId", g.hex(16)}, {"wrappedKey", g.b64(60)}});
      m["e2eDeliveries"] = std::move(deliveries);
    } else {
      m["encrypted"] = false;
    }
    list.push_back(std::move(m));
  }
  return list.dump();
}

}  // namespace benchfixture
