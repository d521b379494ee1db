#pragma once
// The album service: an album's member list, members downloaded and decrypted into the member
// cache (gallery_albums/<album id>/ under the app's data folder), and the chat payload that
// shares an album with up to three embedded cover JPEGs. Plain GETs with the album token as a
// query, never the chat server's bearer token.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/chat/gallery_album_ref.h"
#include "application/core/media/gallery_album_link.h"
#include "platform/async/task.h"

namespace vantrel {

struct GalleryAlbumMember {
  std::int64_t index = 0;
  std::string kind = "image";  // "video" or anything else (an image)
  std::string name = "item";
  std::string mime = "application/octet-stream";
  std::int64_t size = 0;
  bool operator==(const GalleryAlbumMember&) const = default;
};

struct GalleryAlbumContents {
  std::vector<GalleryAlbumMember> members;
  std::string title;
};

namespace GalleryAlbumClient {

// Limits of the album requests: the service must answer the list within the first, a member
// within the second.
inline constexpr std::chrono::milliseconds kLoadTimeout{30000};
inline constexpr std::chrono::milliseconds kMemberTimeout{180000};
inline constexpr std::size_t kMaxMemberBytes = 512u * 1024 * 1024;
inline constexpr const char* kBaseUrlPref = "gallery_album_service_url";

// The album service's origin: the preference, else VANTREL_ALBUM_SERVICE_URL, else the chat
// server's origin.
std::string baseUrl();
// The opened members' plaintext copies, one folder per album (the storage page's media cache).
std::filesystem::path memberCacheDir();
// Tests point the member cache elsewhere (empty restores the default) and shorten the limits
// (zero restores them).
void setCacheRootForTesting(const std::filesystem::path& root);
void setTimeoutsForTesting(std::chrono::milliseconds load, std::chrono::milliseconds member);

// The album JSON's members and title (the ref's title without one). Fails with "Album is gone
// or the link expired" for any status but 200, and for an id that is not plain letters and digits.
platform::Task<GalleryAlbumContents> load(GalleryAlbumRef ref);
// Parses the album JSON (throws std::invalid_argument / nlohmann type errors as `load` does).
GalleryAlbumContents parseAlbumJson(const nlohmann::json& body, const std::string& fallbackTitle);
// The decrypted member, from the cache or freshly downloaded.
platform::Task<std::filesystem::path> downloadMember(GalleryAlbumRef ref, GalleryAlbumMember member);
std::filesystem::path cachedMemberFile(const GalleryAlbumRef& ref, const GalleryAlbumMember& member);
std::optional<std::filesystem::path> cachedMemberIfPresent(const GalleryAlbumRef& ref, const GalleryAlbumMember& member);
platform::Task<std::vector<std::string>> previewCovers(GalleryAlbumRef ref, std::vector<GalleryAlbumMember> members);
platform::Task<nlohmann::json> messagePayload(GalleryAlbumLink link);

// Makes `messagePayload` the payload of shared albums (core/home/incoming_share_dispatch.h); the
// media screens feature calls it when it registers.
void installShareAlbumPayloadLoader();

}  // namespace GalleryAlbumClient
}  // namespace vantrel
