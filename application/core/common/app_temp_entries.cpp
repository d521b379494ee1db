#include "application/core/common/app_temp_entries.h"

#include <algorithm>
#include <mutex>

namespace vantrel {

namespace fs = std::filesystem;

namespace {

std::mutex gMutex;
std::vector<fs::path>& entries() {
  static std::vector<fs::path> list;
  return list;
}

// The folder resolved, the name as it is: an entry that is a link is compared as the link.
fs::path keyOf(const fs::path& p) {
  std::error_code ec;
  const fs::path parent = fs::weakly_canonical(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec);
  return (ec ? p.parent_path() : parent) / p.filename();
}

}  // namespace

void recordAppTempEntry(const fs::path& path) {
  const fs::path key = keyOf(path);
  std::lock_guard lock(gMutex);
  auto& list = entries();
  if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
}

bool isRecordedAppTempEntry(const fs::path& path) {
  const fs::path key = keyOf(path);
  std::lock_guard lock(gMutex);
  const auto& list = entries();
  return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace vantrel
