#include "application/core/media/media_bank_selection.h"

namespace vantrel {

void MediaBankSelection::enter(const std::optional<std::string>& id) {
  mode_ = true;
  if (id) ids_.insert(*id);
}

void MediaBankSelection::exit() {
  mode_ = false;
  ids_.clear();
}

void MediaBankSelection::toggle(const std::string& id) {
  if (!ids_.erase(id)) ids_.insert(id);
}

void MediaBankSelection::selectMany(const std::vector<std::string>& ids) {
  mode_ = true;
  ids_.insert(ids.begin(), ids.end());
}

std::vector<MediaBankItem> mediaBankItemsWithIds(const std::vector<MediaBankItem>& items,
                                                 const std::set<std::string>& ids) {
  std::vector<MediaBankItem> out;
  for (const auto& i : items)
    if (ids.count(i.id)) out.push_back(i);
  return out;
}

MediaBankTileKind mediaBankTileKind(const MediaBankItem& item) {
  if (item.type == "video") return MediaBankTileKind::video;
  const std::string mime = item.media.mimeType.value_or("");
  if (item.type == "image" && (mime.empty() || mime.rfind("image/", 0) == 0)) return MediaBankTileKind::picture;
  return MediaBankTileKind::file;
}

}  // namespace vantrel
