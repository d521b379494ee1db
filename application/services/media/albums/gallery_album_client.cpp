#include "application/services/media/albums/gallery_album_client.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "application/core/errors/app_errors.h"
#include "application/core/home/incoming_share_dispatch.h"
#include "application/core/transport/server_config.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/services/media/albums/gallery_album_crypto.h"
#include "platform/async/delay.h"
#include "platform/async/worker_pool.h"
#include "platform/http/client.h"
#include "platform/prefs/atomic_file.h"
#include "platform/prefs/preferences.h"
#include "platform/image/picture_decode.h"

namespace vantrel::GalleryAlbumClient {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMaxCoverSourceBytes = 8 * 1024 * 1024;

std::mutex rootMutex;
fs::path cacheRootOverride;
std::chrono::milliseconds loadLimit = kLoadTimeout;
std::chrono::milliseconds memberLimit = kMemberTimeout;

fs::path cacheRoot() {
  std::lock_guard<std::mutex> lock(rootMutex);
  if (!cacheRootOverride.empty()) return cacheRootOverride;
  return fs::path(g_get_user_data_dir()) / "one.brennic.vantrel" / "gallery_albums";
}

// Ids reach a path and a folder name: only the form the https link allows.
void requirePlainId(const std::string& id) {
  const bool ok = !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return c < 128 && std::isalnum(c);
  });
  if (!ok) throw std::invalid_argument("Album id must be letters and digits");
}

platform::http::Client& client() {
  static platform::http::Client c([] {
    platform::http::ClientOptions o;
    o.connectTimeout = std::chrono::milliseconds(15000);
    o.receiveTimeout = std::chrono::milliseconds(30000);
    return o;
  }());
  return c;
}

// An HTTP failure carrying the album's own message.
[[noreturn]] void failHttp(const platform::http::RequestFailure& f, const std::string& message) {
  throw platform::http::RequestFailure(f.request, f.response, f.kind, message, f.error);
}

std::optional<std::string> coverJpeg(const std::string& bytes) {
  GError* err = nullptr;
  std::optional<std::string> out;
  // Decoded at the cover's width.
  if (GdkPixbuf* scaled = platform::image::decodeBytes(bytes.data(), bytes.size(), 240, -1, &err)) {
    gchar* buf = nullptr;
    gsize len = 0;
    if (gdk_pixbuf_save_to_buffer(scaled, &buf, &len, "jpeg", &err, "quality", "55", nullptr)) {
      out = std::string(buf, len);
      g_free(buf);
    }
    g_object_unref(scaled);
  }
  g_clear_error(&err);
  return out;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string baseUrl() {
  if (auto v = platform::prefs::Preferences::instance().getString(kBaseUrlPref); v && !v->empty()) return *v;
  if (const char* env = g_getenv("VANTREL_ALBUM_SERVICE_URL"); env && *env) return env;
  return serverBaseUrl();
}

fs::path memberCacheDir() { return cacheRoot(); }

void setCacheRootForTesting(const fs::path& root) {
  std::lock_guard<std::mutex> lock(rootMutex);
  cacheRootOverride = root;
}

void setTimeoutsForTesting(std::chrono::milliseconds load, std::chrono::milliseconds member) {
  loadLimit = load.count() > 0 ? load : kLoadTimeout;
  memberLimit = member.count() > 0 ? member : kMemberTimeout;
}

GalleryAlbumContents parseAlbumJson(const nlohmann::json& body, const std::string& fallbackTitle) {
  if (!body.is_object()) throw std::invalid_argument("Album answer is not an object");
  GalleryAlbumContents out;
  out.title = fallbackTitle;
  if (body.contains("title") && !body["title"].is_null()) out.title = body["title"].get<std::string>();
  if (body.contains("members") && !body["members"].is_null()) {
    for (const auto& m : body.at("members")) {
      if (!m.is_object() || !m.contains("index") || !m["index"].is_number())
        throw std::invalid_argument("Album member without index");
      GalleryAlbumMember member;
      member.index = static_cast<std::int64_t>(m["index"].get<double>());
      auto text = [&](const char* key, std::string& field) {
        if (m.contains(key) && !m[key].is_null()) field = m[key].get<std::string>();
      };
      text("kind", member.kind);
      text("name", member.name);
      text("mime", member.mime);
      if (m.contains("size") && !m["size"].is_null()) {
        if (!m["size"].is_number()) throw std::invalid_argument("Album member size is not a number");
        member.size = static_cast<std::int64_t>(m["size"].get<double>());
      }
      out.members.push_back(std::move(member));
    }
  }
  return out;
}

platform::Task<GalleryAlbumContents> load(GalleryAlbumRef ref) {
  requirePlainId(ref.albumId);
  platform::http::RequestOptions o;
  o.query = {{"token", ref.token}};
  o.totalTimeout = loadLimit;
  o.maxBodyBytes = 4u * 1024 * 1024;
  const std::string url = baseUrl() + "/api/albums/" + platform::http::pathSegment(ref.albumId);
  platform::http::Response res;
  try {
    auto call = client().get(url, std::move(o));
    res = co_await std::move(call);
  } catch (const platform::http::RequestFailure& f) {
    if (f.kind == platform::http::FailureKind::badResponse) failHttp(f, "Album is gone or the link expired");
    throw;
  }
  if (res.status != 200) throw StateError("Album is gone or the link expired");
  co_return parseAlbumJson(res.data, ref.title);
}

fs::path cachedMemberFile(const GalleryAlbumRef& ref, const GalleryAlbumMember& member) {
  requirePlainId(ref.albumId);
  const fs::path dir = cacheRoot() / ref.albumId;
  fs::create_directories(dir);
  return dir / (std::to_string(member.index) + (member.kind == "video" ? ".mp4" : ".jpg"));
}

std::optional<fs::path> cachedMemberIfPresent(const GalleryAlbumRef& ref, const GalleryAlbumMember& member) {
  const fs::path p = cachedMemberFile(ref, member);
  std::error_code ec;
  if (fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0 && !ec) return p;
  return std::nullopt;
}

platform::Task<fs::path> downloadMember(GalleryAlbumRef ref, GalleryAlbumMember member) {
  if (auto cached = cachedMemberIfPresent(ref, member)) co_return *cached;
  const fs::path target = cachedMemberFile(ref, member);
  platform::http::RequestOptions o;
  o.query = {{"token", ref.token}};
  o.totalTimeout = memberLimit;
  o.maxBodyBytes = kMaxMemberBytes;
  o.responseType = platform::http::ResponseType::bytes;
  const std::string url = baseUrl() + "/api/albums/" + platform::http::pathSegment(ref.albumId) + "/members/" + std::to_string(member.index);
  platform::http::Response res;
  try {
    auto call = client().get(url, std::move(o));
    res = co_await std::move(call);
  } catch (const platform::http::RequestFailure& f) {
    if (f.kind == platform::http::FailureKind::badResponse) failHttp(f, "Could not download " + member.name);
    throw;
  }
  if (res.status != 200) throw StateError("Could not download " + member.name);
  const auto key = GalleryAlbumCrypto::keyFromUrl(ref.keyB64);
  GalleryAlbumCrypto::Bytes blob(res.body.begin(), res.body.end());
  res.body.clear();
  auto opening = GalleryAlbumCrypto::open(std::move(blob), key);
  const auto plain = co_await std::move(opening);
  // Temp file and rename: a reader never sees half a member under its final name.
  std::string error;
  if (!platform::prefs::writeFileAtomically(target, std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()), &error))
    throw std::runtime_error("Could not store " + member.name + ": " + error);
  co_return target;
}

platform::Task<std::vector<std::string>> previewCovers(GalleryAlbumRef ref, std::vector<GalleryAlbumMember> members) {
  std::vector<std::string> covers;
  for (const auto& m : members) {
    if (covers.size() >= 3) break;
    if (m.kind != "image" || m.size > kMaxCoverSourceBytes) continue;
    try {
      auto download = downloadMember(ref, m);
      const fs::path file = co_await std::move(download);
      auto job = [file] { return coverJpeg(readAll(file)); };
      auto making = platform::runInWorker(std::move(job));
      auto jpeg = co_await std::move(making);
      if (jpeg) {
        e2ecrypto::Bytes b(jpeg->begin(), jpeg->end());
        covers.push_back(e2ecrypto::base64Encode(b));
      }
    } catch (const std::exception& e) {
      g_debug("GalleryAlbumClient: cover %lld skipped: %s", static_cast<long long>(m.index), e.what());
    }
  }
  co_return covers;
}

platform::Task<nlohmann::json> messagePayload(GalleryAlbumLink link) {
  GalleryAlbumRef ref;
  ref.albumId = link.albumId;
  ref.token = link.token;
  ref.keyB64 = link.keyText;
  ref.title = "Album";
  ref.count = link.count.value_or(0);
  auto first = load(ref);
  GalleryAlbumContents contents = co_await std::move(first);
  if (contents.members.empty()) {
    auto pause = platform::delay(std::chrono::milliseconds(500));
    co_await std::move(pause);
    auto second = load(ref);
    contents = co_await std::move(second);
  }
  if (contents.members.empty()) throw StateError("This album has no photos");
  GalleryAlbumRef loaded = ref;
  loaded.title = contents.title;
  loaded.count = static_cast<std::int64_t>(contents.members.size());
  auto making = previewCovers(loaded, contents.members);
  loaded.coverJpegs = co_await std::move(making);
  nlohmann::json payload;
  payload["type"] = "galleryAlbum";
  payload["galleryAlbum"] = {{"albumId", loaded.albumId}, {"token", loaded.token},   {"keyB64", loaded.keyB64},
                             {"title", loaded.title},     {"count", loaded.count},   {"coverJpegs", loaded.coverJpegs}};
  co_return payload;
}

void installShareAlbumPayloadLoader() { setShareAlbumPayloadLoader(&messagePayload); }

}  // namespace vantrel::GalleryAlbumClient
