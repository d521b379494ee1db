#pragma once
// "Profile": the photo (pick, upload as it is, or remove), the read-aloud voice, the display name
// and the password. Every change is one PATCH of the profile; the server's answer becomes the
// session's user, so every view that shows the user redraws.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <string_view>

#include "application/widgets/kit/settings_choice_picker.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class AvatarView;
class SettingsNavTile;

class SettingsProfileScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsProfileScreen";
  SettingsProfileScreen();
  ~SettingsProfileScreen() override;

  // The flows behind the rows; tests answer their dialogs.
  platform::Task<void> changeName();
  platform::Task<void> changePassword();
  platform::Task<void> setVoiceSex(std::optional<std::string> voice);
  platform::Task<void> removeAvatar();
  // Uploads the picture at `path` as it is and makes it the photo.
  platform::Task<void> useAvatar(std::string path);
  // The picked picture goes through the avatar crop first; its output is uploaded, then deleted.
  platform::Task<void> cropAndUseAvatar(std::string picked);

  SettingsNavTile* removeAvatarRow() const { return removeRow_; }
  SettingsChoicePicker<std::optional<std::string>>& voicePicker() { return *voice_; }
  std::string shownName() const { return name_.get_text(); }
  bool busy() const { return busy_; }

 private:
  void sync();
  platform::Task<void> changeAvatar();
  platform::Task<void> patchProfile(nlohmann::json body, bool applyAlways = false);

  platform::state::WatchScope scope_;
  AvatarView* avatar_ = nullptr;
  Gtk::Label name_;
  Gtk::Label email_;
  Gtk::Box* photoRows_ = nullptr;
  SettingsNavTile* removeRow_ = nullptr;
  SettingsChoicePicker<std::optional<std::string>>* voice_ = nullptr;
  bool busy_ = false;
  sigc::connection dividerSync_;
  platform::Lifetime life_;
};

}  // namespace vantrel
