#include "application/core/home/group_info_rules.h"

#include <algorithm>

namespace vantrel {

namespace {

bool holds(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

GroupInfoView groupInfoViewFor(const Conversation& group, const std::string& meId, const std::vector<AppUser>& users,
                               const std::string& fallbackName) {
  GroupInfoView view;
  view.shownName = group.name && !group.name->empty() ? *group.name : fallbackName;
  view.iAmAdmin = !meId.empty() && holds(group.admins, meId);
  for (const auto& u : users) {
    if (holds(group.members, u.id))
      view.members.push_back(u);
    else if (u.isActive)
      view.candidates.push_back(u);
  }
  std::stable_sort(view.members.begin(), view.members.end(),
                   [](const AppUser& a, const AppUser& b) { return a.displayName < b.displayName; });
  return view;
}

GroupMemberRole groupMemberRole(const Conversation& group, const AppUser& member) {
  if (holds(group.admins, member.id)) return GroupMemberRole::admin;
  return member.isBot ? GroupMemberRole::bot : GroupMemberRole::member;
}

bool groupMemberRemovable(const GroupInfoView& view, const AppUser& member, const std::string& meId) {
  return view.iAmAdmin && member.id != meId;
}

}  // namespace vantrel
