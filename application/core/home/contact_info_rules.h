#pragma once
// What the contact page shows about one contact: the shown name, the battery line, the client
// labels; and the page's address (the contact's user id and the conversation id).
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/core/chat/search/chat_search.h"
#include "application/core/shell/app_page.h"
#include "application/models/social/app_user.h"

namespace vantrel {

inline constexpr const char* kContactInfoPageType = "ContactInfoScreen";
AppPage contactInfoPage(const std::string& userId, const std::string& conversationId);
struct ContactInfoIds {
  std::string userId;
  std::string conversationId;
};
// None for an argument that names no contact and conversation.
std::optional<ContactInfoIds> contactInfoIdsOf(const AppPage& page);

// The nickname when there is one, else the display name, else "..." (contact not known yet).
std::string contactShownName(const std::optional<std::string>& nickname, const AppUser* contact);

// Battery: alert at 13 % or below; the colour after clamping to 0..100: red up to 13, deep
// orange up to 34, orange up to 64, green above.
bool contactBatteryAlert(std::int64_t percent);
std::uint32_t contactBatteryColour(std::int64_t percent);

// The labels of a clients answer ({"clients": [...]}), trimmed, without blanks and "unknown"
// in any letter case.
std::vector<std::string> activeClientLabels(const nlohmann::json& body);
// The contact's last client label, trimmed; none when blank.
std::optional<std::string> lastKnownClientLabel(const AppUser& contact);

// The media preview: the items not hidden on this device, in server order.
std::vector<MediaGridItem> visibleContactMedia(const std::vector<MediaGridItem>& items,
                                               const std::set<std::string>& hiddenMessageIds);
// At most four square tiles 8 apart across `width`; the last one is badged with the rest.
inline constexpr std::size_t kContactMediaPreviewTiles = 4;
inline constexpr double kContactMediaPreviewGap = 8;
struct ContactMediaPreviewLayout {
  std::size_t shown = 0;
  std::size_t remaining = 0;
  double side = 0;
};
ContactMediaPreviewLayout contactMediaPreviewLayout(std::size_t items, double width);
// "+N" for the last tile, empty when nothing is left over.
std::string contactMediaRemainingBadge(std::size_t remaining);
// The URLs this device may hold for the items, in order: each item's url, then its thumbnail's.
std::vector<std::string> contactMediaCacheUrls(const std::vector<MediaGridItem>& items);

}  // namespace vantrel
