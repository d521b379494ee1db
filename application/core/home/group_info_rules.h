#pragma once
// What the group page derives from the conversation, the signed-in user and the users list:
// the shown name, whether I administer the group, the members (as far as the users list knows
// them) and the candidates to add; and the page's address.
#include <string>
#include <vector>

#include "application/core/shell/app_page.h"
#include "application/models/social/app_user.h"
#include "application/models/social/conversation.h"

namespace vantrel {

inline constexpr const char* kGroupInfoPageType = "GroupInfoScreen";
inline AppPage groupInfoPage(const std::string& conversationId) { return AppPage{kGroupInfoPageType, conversationId}; }

enum class GroupMemberRole { admin, bot, member };

struct GroupInfoView {
  std::string shownName;  // the group's name, else "Group"/"Csoport"
  bool iAmAdmin = false;
  // Known members sorted by display name by character codes (capitals first).
  std::vector<AppUser> members;
  // Active users who are not members, in the users list's order.
  std::vector<AppUser> candidates;
};

GroupInfoView groupInfoViewFor(const Conversation& group, const std::string& meId, const std::vector<AppUser>& users,
                               const std::string& fallbackName);
GroupMemberRole groupMemberRole(const Conversation& group, const AppUser& member);
// Whether my row for `member` carries the remove button: an admin's, on every row but my own.
bool groupMemberRemovable(const GroupInfoView& view, const AppUser& member, const std::string& meId);

}  // namespace vantrel
