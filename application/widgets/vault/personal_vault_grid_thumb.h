#pragma once
// One tile of the unlocked vault's grid. Vault files lie encrypted on the server, so the tile
// asks for a decrypted local file and shows that: a video from its encrypted thumbnail (never its
// full file), an image from its full file. A corner mark tells whether the item is kept on this
// device. Loading starts after the tile's first frame and again when the item's files or offline
// pin change; a tile gone meanwhile ignores the result.
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class OfflineMediaPlaceholder;

struct PersonalVaultGridThumbSpec {
  std::string itemId, type, blobUrl;
  std::optional<std::string> thumbUrl;
  std::string blobNonce;
  bool keepOffline = false;
  bool operator==(const PersonalVaultGridThumbSpec&) const = default;
};

// What the tile asks of the vault's blob cache: one slot of one item, decrypted with the key.
struct PersonalVaultMaterializeRequest {
  std::string itemId;
  std::string slot;  // "full" or "thumb"
  std::string url;
  std::optional<std::string> nonce;      // none: the payload carries its own
  std::optional<std::string> extension;  // ".jpg" for a thumbnail, none for a full image
  bool offline = false;
  std::string masterKey;
};
// The decrypted file's path; throws when it cannot be made.
using PersonalVaultMaterialize = std::function<platform::Task<std::string>(PersonalVaultMaterializeRequest)>;

class PersonalVaultGridThumb : public Gtk::Overlay {
 public:
  PersonalVaultGridThumb(platform::state::ProviderContainer& container, PersonalVaultGridThumbSpec spec,
                         PersonalVaultMaterialize materialize, int decodeWidth);
  ~PersonalVaultGridThumb() override;
  // New settings from the grid; a change of files, id or pin loads again.
  void update(PersonalVaultGridThumbSpec spec);

  const PersonalVaultGridThumbSpec& spec() const { return spec_; }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  bool showsPicture() const { return static_cast<bool>(picture_); }
  // "kept" (download-done) or "cloud".
  std::string cornerMark() const { return spec_.keepOffline ? "kept" : "cloud"; }
  int loads() const { return loads_; }  // the requests made so far

 private:
  class Picture;
  void load();
  platform::Task<void> loadTask(PersonalVaultMaterializeRequest request, int generation);
  void applyLook();

  platform::state::ProviderContainer& container_;
  PersonalVaultGridThumbSpec spec_;
  PersonalVaultMaterialize materialize_;
  int decodeWidth_;
  bool loading_ = true, failed_ = false;
  int generation_ = 0, loads_ = 0;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  OfflineMediaPlaceholder* placeholder_ = nullptr;
  Picture* pictureArea_ = nullptr;
  Gtk::Image mark_;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

}  // namespace vantrel
