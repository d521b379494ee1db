/*
 * Loads the server's wallpaper list, turns it into a catalog and brings this device's files and
 * download marks into line with it. The notifier's build() fetches the body, settles the baseline
 * for "new", parses, and only then touches marks and files, so a body that fails to parse changes
 * neither. Marks go by image id while pruning goes by category and file name; the parser therefore
 * admits only images for which both lead to the same local file.
 */
#include "application/core/appearance/wallpaper_catalog.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "platform/async/guarded.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/transport/api_client.h"
#include "platform/async/clock.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Missing and null both read as empty, which the caller can drop; another type throws and fails
// the whole catalog. An image with id "" is skipped, one with id 7 stops the parse.
std::string textOf(const json& o, const char* key) {
  if (!o.contains(key) || o[key].is_null()) return {};
  if (!o[key].is_string()) throw std::runtime_error(std::string("catalog: ") + key + " is not text");
  return o[key].get<std::string>();
}

const json& listOf(const json& o, const char* key) {
  // Static because the function returns a reference, which must stay valid after the call.
  static const json empty = json::array();
  if (!o.contains(key) || o[key].is_null()) return empty;
  if (!o[key].is_array()) throw std::runtime_error(std::string("catalog: ") + key + " is not a list");
  return o[key];
}

}  // namespace

std::string formatWallpaperCategoryName(const std::string& id) {
  std::string s = id;
  std::replace(s.begin(), s.end(), '_', ' ');
  s = trimmedText(s);
  // For "__" the replaced and trimmed text is empty, so the id is returned, and s[0] below has a
  // character to work on.
  if (s.empty()) return id;
  s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

// The pointer leads into this catalog and holds only while its vectors stay unchanged. Searching
// `categories` is enough, as those left out of it have no images.
const ChatBackgroundImage* ChatBackgroundCatalog::findById(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  for (const auto& c : categories)
    for (const auto& i : c.images)
      if (i.id == *id) return &i;
  return nullptr;
}

// Both limits are exclusive and both must be passed. With a baseline of 10 March and now at 12
// March, an upload of 8 March is within the week but older than the baseline, so it is not new.
// Equal times keep their catalog order.
std::vector<ChatBackgroundImage> ChatBackgroundCatalog::newImages(Timestamp now) const {
  std::vector<ChatBackgroundImage> out;
  const Timestamp week = now - std::chrono::hours(24 * 7);
  for (const auto& c : categories)
    for (const auto& i : c.images)
      if (i.uploadedAt > newBaseline && i.uploadedAt > week) out.push_back(i);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.uploadedAt > b.uploadedAt; });
  return out;
}

ChatBackgroundCatalog parseChatBackgroundCatalog(const json& body, Timestamp baseline) {
  ChatBackgroundCatalog catalog;
  catalog.newBaseline = baseline;
  if (body.is_null()) return catalog;
  if (!body.is_object()) throw std::runtime_error("catalog: the body is not an object");
  for (const auto& c : listOf(body, "categories")) {
    if (!c.is_object()) continue;
    ChatBackgroundCategory category;
    category.id = textOf(c, "id");
    category.displayName = formatWallpaperCategoryName(category.id);
    for (const auto& i : listOf(c, "images")) {
      if (!i.is_object()) continue;
      ChatBackgroundImage image;
      image.id = textOf(i, "id");
      image.file = textOf(i, "file");
      image.url = textOf(i, "url");
      const std::string at = textOf(i, "uploadedAt");
      // A missing or unreadable time becomes the zero time, so the image stays in the catalog but
      // is too old to count as new.
      image.uploadedAt = parseIsoTime(at).value_or(Timestamp{});
      image.categoryId = category.id;
      if (image.id.empty() || image.file.empty()) continue;
      // Its local file must be a plain name inside the wallpaper folder, the same one its id names.
      const auto local = localWallpaperFileFor("photo:" + category.id + "/" + image.file);
      // An id of "photo:cats/a.jpg" with the file "b.jpg" is dropped here. If it were kept, the
      // mark would follow a.jpg while pruning spared b.jpg.
      if (!local || localWallpaperFileFor(image.id) != local) continue;
      category.images.push_back(std::move(image));
    }
    // Copied here and moved on the next line; the order must stay, since the move empties
    // `category`.
    if (!category.images.empty()) catalog.categories.push_back(category);
    catalog.allCategories.push_back(std::move(category));
  }
  return catalog;
}

void pruneOrphanWallpaperFiles(const std::vector<ChatBackgroundCategory>& categories) {
  std::set<std::string> keep;
  for (const auto& c : categories)
    for (const auto& i : c.images) keep.insert(c.id + "/" + i.file);
  const fs::path dir = chatWallpapersDirectory();
  std::error_code ec;
  if (!fs::exists(dir, ec)) return;
  // Collected first and removed after the walk, so the directories do not change under the
  // iterator.
  std::vector<fs::path> doomed;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // is_regular_file follows links, so a link to a file needs the second test to be left alone.
    // Directories stay too, even when emptied.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    std::string rel = it->path().lexically_relative(dir).generic_string();
    std::replace(rel.begin(), rel.end(), '\\', '/');
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    if (!rel.empty() && !keep.count(rel)) doomed.push_back(it->path());
  }
  // A file that cannot be removed is passed over, and the next prune finds it again.
  for (const auto& p : doomed) fs::remove(p, ec);
}

// Watching the signed-in user, though the value is not used, makes a change of user load the
// catalog again.
platform::Task<ChatBackgroundCatalog> ChatBackgroundCatalogNotifier::build() {
  (void)ref().watch(signedInUserInputProvider);
  auto api = requireApi(ref());
  auto get = apiGet(*api, kChatBackgroundsPath);
  // The container may be disposed (sign-out) while the answer is on its way: nothing resumes then.
  const auto res = co_await platform::guarded(*this, std::move(get));
  auto& prefs = platform::prefs::Preferences::instance();
  const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         platform::clock().wallNow().time_since_epoch())
                         .count();
  // The first load on this device stores its own time as the baseline, so images already in the
  // catalog then do not all show as new; later loads reuse the stored value.
  auto baselineMs = prefs.getInt(kChatBackgroundBaselineKey);
  if (!baselineMs) {
    baselineMs = nowMs;
    prefs.setInt(kChatBackgroundBaselineKey, *baselineMs);
  }
  auto catalog = parseChatBackgroundCatalog(res.data, Timestamp(std::chrono::milliseconds(*baselineMs)));
  // An empty catalog says nothing about what this device keeps: nothing is forgotten or removed.
  if (!catalog.categories.empty()) {
    auto& downloads = platform::state::notifierOf(ref().container(), chatWallpaperDownloadsProvider);
    std::set<std::string> ids;
    for (const auto& c : catalog.categories)
      for (const auto& i : c.images) {
        ids.insert(i.id);
        // The mark follows what is on disk, so a file from an earlier run counts as downloaded.
        if (localPathForWallpaperId(i.id)) downloads.markDownloaded(i.id);
      }
    downloads.retainOnly(ids);
    pruneOrphanWallpaperFiles(catalog.categories);
  }
  co_return catalog;
}

const platform::state::AsyncNotifierProvider<ChatBackgroundCatalogNotifier> chatBackgroundCatalogProvider(
    {.name = "chatBackgroundCatalog", .scope = platform::state::Scope::session});

}  // namespace vantrel
