#pragma once
// Choices about contacts that stay on this device: a nickname and a picture per user, and per
// conversation the messages whose media this device no longer shows. Nothing here reaches the
// server. The providers cache what they read until a writer marks them stale.
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class ContactPrefs {
 public:
  static std::string nicknameKey(const std::string& userId) { return "contact_nick_" + userId; }
  static std::string avatarKey(const std::string& userId) { return "contact_avatar_" + userId; }
  // <application support>/contact_avatars
  static std::filesystem::path avatarDirectory();
  // Tests keep the pictures elsewhere (empty: the default again).
  static void setAvatarDirectoryForTesting(std::filesystem::path dir);
  // The stored file's name: the user id and the source file's extension ("jpg" without one).
  // Refuses (std::invalid_argument) an id that is not a plain file name.
  static std::string avatarFileName(const std::string& userId, const std::string& sourcePath);

  std::optional<std::string> nickname(const std::string& userId) const;
  // Stores the trimmed text; none or only white space removes the nickname.
  void setNickname(const std::string& userId, const std::optional<std::string>& text) const;
  // The stored path; whether the file is still there is the reader's question.
  std::optional<std::string> localAvatarPath(const std::string& userId) const;
  // Copies the picture into the avatar folder (created on first use), stores its path and
  // returns it. A failed copy throws and stores nothing.
  platform::Task<std::string> saveLocalAvatar(std::string userId, std::string sourcePath) const;

  std::set<std::string> hiddenMessageIds(const std::string& conversationId) const;
  void hideMessage(const std::string& conversationId, const std::string& messageId) const;
  void unhideAllMedia(const std::string& conversationId) const;

  bool operator==(const ContactPrefs&) const = default;
};

extern const platform::state::Provider<ContactPrefs> contactPrefsProvider;
extern const platform::state::ProviderFamily<std::optional<std::string>, std::string> contactNicknameProvider;
extern const platform::state::ProviderFamily<std::optional<std::string>, std::string> contactAvatarPathProvider;

}  // namespace vantrel
