#pragma once
// One group conversation: its picture, name and members, the uploads running for it, and the
// actions on it. A group admin changes or removes the picture, renames the group, adds and
// removes members; every member sets the chat's wallpaper and leaves. The page keeps no copy of
// the group: it redraws from the conversation list, which every change reloads. The server
// decides who may do what; the page only hides the admin actions from the others.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <nlohmann/json.hpp>

#include "application/core/home/group_info_rules.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class AvatarView;

class GroupInfoScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "GroupInfoScreen";
  explicit GroupInfoScreen(const AppPage& page);

  const std::string& conversationId() const { return conversationId_; }
  // Whether the group is still in the list (else the "no longer in this group" page shows).
  bool showsGroup() const { return stack_.get_visible_child_name() == "group"; }
  std::string shownName() const { return name_.get_text(); }
  std::string memberCountText() const { return count_.get_text(); }
  // The member rows' display names, in the order shown.
  std::vector<std::string> memberNames() const { return shownMembers_; }
  bool uploadingPicture() const { return uploading_; }
  // Test hooks for what the page reaches through dialogs and pickers.
  platform::Task<void> changeAvatarFrom(std::string path);

 private:
  void refresh();
  void rebuildMembers(const GroupInfoView& view, const Conversation& group, const std::string& me);
  platform::Task<void> changeAvatar();
  platform::Task<void> removeAvatar();
  platform::Task<void> rename(std::string current);
  platform::Task<void> addMembers(std::vector<AppUser> candidates);
  // Takes the user out of the group on the server and reloads; false (and a toast) on refusal.
  platform::Task<bool> dropMember(std::string userId);
  platform::Task<void> removeMember(std::string userId, std::string displayName);
  platform::Task<void> leave(std::string me);
  platform::Task<void> patchGroup(nlohmann::json body);
  platform::Task<void> reloadList();

  std::string conversationId_;
  platform::state::WatchScope scope_;
  bool uploading_ = false;
  std::string membersKey_;
  std::vector<std::string> shownMembers_;

  Gtk::Stack stack_;
  Gtk::Label title_;
  AvatarView* avatar_ = nullptr;
  Gtk::Button camera_;
  Gtk::Box cameraSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button removePhoto_;
  Gtk::Label name_;
  Gtk::Button renameButton_;
  Gtk::Label count_;
  Gtk::Button* addRow_ = nullptr;
  Gtk::Box members_{Gtk::ORIENTATION_VERTICAL, 0};
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
