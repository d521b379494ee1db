#pragma once
// The self-update's pure texts: sizes, time left, the sentence for an error, and the change lines
// grouped by their tags.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/models/app_update/remote_release_info.h"

namespace vantrel {

// 1024-based: "1.50 GB", "12.3 MB", "17 KB", "512 B".
std::string formatByteSize(std::int64_t bytes);
// Always two decimals above bytes, padded on the left to 9 characters: "   1.50 KB".
std::string formatByteSizeProgress(std::int64_t bytes);
// "—", "42s", "3m 5s", "1h 12m".
std::string formatEta(const std::optional<std::chrono::seconds>& eta);
// The sentence for a raw error text (the failure's own words), matched by the usual wording.
std::string formatAppUpdateErrorMessage(bool hungarian, const std::optional<std::string>& raw);

enum class ChangelogCategory { feature, improvement, bugfix, other };
struct ChangelogGroup {
  ChangelogCategory category = ChangelogCategory::other;
  std::vector<std::string> lines;
  bool operator==(const ChangelogGroup&) const = default;
};
// "[feature] Dark mode" goes to feature (any case, white space after the tag required); the rest
// to other; one group per non-empty category in the fixed order.
std::vector<ChangelogGroup> parseChangelogGroups(const std::vector<std::string>& lines);

// The percentage the progress texts show: progress × 100 rounded, 0..100.
int progressPercent(const AppUpdateSnapshot& s);

}  // namespace vantrel
