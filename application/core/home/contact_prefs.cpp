/*
 * Keeps choices about contacts and conversations in the preferences; pictures are copied into a
 * folder and only their path is stored as a preference. ContactPrefs has no data members, so every
 * instance works on the same stored values, including the temporary ones the providers create. The
 * writers here do not touch the nickname and picture providers, so a caller that needs fresh
 * values from those must invalidate them after a write.
 */
#include "application/core/home/contact_prefs.h"

#include <stdexcept>
#include <system_error>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "application/core/chat/hidden_messages.h"
#include "application/core/local_db/local_db.h"
#include "platform/async/worker_pool.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

platform::prefs::Preferences& prefs() { return platform::prefs::Preferences::instance(); }

std::string trimmed(const std::string& s) {
  const auto* ws = " \t\n\r\f\v";
  const auto a = s.find_first_not_of(ws);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// A static inside the function exists from the first call on, whatever the order in which other
// globals are built. Empty means no override.
fs::path& avatarDirectoryOverride() {
  static fs::path dir;
  return dir;
}

}  // namespace

fs::path ContactPrefs::avatarDirectory() {
  if (!avatarDirectoryOverride().empty()) return avatarDirectoryOverride();
  return fs::path(LocalDb::applicationSupportDirectory()) / "contact_avatars";
}

void ContactPrefs::setAvatarDirectoryForTesting(fs::path dir) { avatarDirectoryOverride() = std::move(dir); }

std::string ContactPrefs::avatarFileName(const std::string& userId, const std::string& sourcePath) {
  // The id names a file in the folder: never a path of its own.
  if (userId.empty() || userId == "." || userId == ".." || userId.find('/') != std::string::npos ||
      userId.find('\0') != std::string::npos)
    throw std::invalid_argument("not a usable user id for a contact picture");
  // The extension of the source's file name; a dot in a folder name above it does not count.
  const std::string name = fs::path(sourcePath).filename().string();
  const auto dot = name.rfind('.');
  // photo.png gives png; photo without a dot and photo. with nothing after it both give jpg.
  const std::string ext = dot == std::string::npos || dot + 1 == name.size() ? "jpg" : name.substr(dot + 1);
  return userId + "." + ext;
}

std::optional<std::string> ContactPrefs::nickname(const std::string& userId) const {
  return prefs().getString(nicknameKey(userId));
}

void ContactPrefs::setNickname(const std::string& userId, const std::optional<std::string>& text) const {
  const std::string t = text ? trimmed(*text) : std::string();
  if (t.empty()) prefs().remove(nicknameKey(userId));
  else prefs().setString(nicknameKey(userId), t);
}

std::optional<std::string> ContactPrefs::localAvatarPath(const std::string& userId) const {
  return prefs().getString(avatarKey(userId));
}

platform::Task<std::string> ContactPrefs::saveLocalAvatar(std::string userId, std::string sourcePath) const {
  // A refused id throws here, before anything is copied or stored.
  const fs::path dest = avatarDirectory() / avatarFileName(userId, sourcePath);
  // The worker gets its own copies of both paths, so it does not depend on this coroutine's
  // variables.
  auto copy = platform::runInWorker([source = sourcePath, dest] {
    fs::create_directories(dest.parent_path());
    // Copied next to its place first, so a failed copy leaves the former picture whole.
    const fs::path part = dest.string() + ".part";
    std::error_code ec;
    fs::copy_file(source, part, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      fs::remove(part, ec);
      throw std::system_error(ec, "contact picture copy");
    }
    // Both names lie in the same folder, so the rename swaps in the finished file in one step, and
    // a reader finds the former picture or the new one but no half-written file.
    fs::rename(part, dest);
    return dest.string();
  });
  std::string stored = co_await std::move(copy);
  // Stored only after the worker has finished, so the preference does not name a new picture
  // before it is in place.
  prefs().setString(avatarKey(userId), stored);
  co_return stored;
}

std::set<std::string> ContactPrefs::hiddenMessageIds(const std::string& conversationId) const {
  return loadHiddenMessages(conversationId);
}

void ContactPrefs::hideMessage(const std::string& conversationId, const std::string& messageId) const {
  auto ids = hiddenMessageIds(conversationId);
  // The whole set is read, extended and written back as one JSON array; hiding a message twice
  // leaves one entry.
  ids.insert(messageId);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& id : ids) list.push_back(id);
  prefs().setString(hiddenMessagesKey(conversationId), list.dump());
}

void ContactPrefs::unhideAllMedia(const std::string& conversationId) const {
  prefs().remove(hiddenMessagesKey(conversationId));
}

const platform::state::Provider<ContactPrefs> contactPrefsProvider([](platform::state::Ref&) { return ContactPrefs{}; },
                                                                  {.name = "contactPrefs"});

// One value per user id, read through a temporary ContactPrefs. The family below does the same for
// the picture path.
const platform::state::ProviderFamily<std::optional<std::string>, std::string> contactNicknameProvider(
    [](platform::state::Ref&, const std::string& userId) { return ContactPrefs{}.nickname(userId); },
    {.name = "contactNickname", .scope = platform::state::Scope::session});

const platform::state::ProviderFamily<std::optional<std::string>, std::string> contactAvatarPathProvider(
    [](platform::state::Ref&, const std::string& userId) { return ContactPrefs{}.localAvatarPath(userId); },
    {.name = "contactAvatarPath", .scope = platform::state::Scope::session});

}  // namespace vantrel
