#pragma once
// The media bank shelf's selection: the mode, the ticked ids, and which loaded items an action on
// the selection reaches (ids no longer loaded are left out).
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/models/media/media_bank_item.h"

namespace vantrel {

class MediaBankSelection {
 public:
  bool active() const { return mode_; }
  const std::set<std::string>& ids() const { return ids_; }
  bool contains(const std::string& id) const { return ids_.count(id) > 0; }
  void enter(const std::optional<std::string>& id = std::nullopt);
  void exit();
  void toggle(const std::string& id);
  void selectMany(const std::vector<std::string>& ids);

 private:
  bool mode_ = false;
  std::set<std::string> ids_;
};

// The loaded items whose ids are in `ids`, in the items' order.
std::vector<MediaBankItem> mediaBankItemsWithIds(const std::vector<MediaBankItem>& items,
                                                 const std::set<std::string>& ids);

// How a tile shows an item: its picture, its poster with the video badge, or a file tile (a
// bank item that is neither a photo nor a video, e.g. a PDF from the share hand-off).
enum class MediaBankTileKind { picture, video, file };
MediaBankTileKind mediaBankTileKind(const MediaBankItem& item);

}  // namespace vantrel
