#pragma once
// Adding photos and videos to the open vault: the Ubuntu Touch gallery picker on a phone, the
// desktop's file chooser elsewhere; each file checked and handed to the upload queue as its own
// job under "personal-vault", a video under 100 MiB prepared first as the vault's video upload
// mode says. Jobs outlive the screen; their toasts show only while it lives.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/vault/vault_feature.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

struct VaultPickedFile {
  std::string path;
  std::string name;  // empty: the path's last part
  bool video = false;
};
using VaultFilePicker = std::function<platform::Task<std::vector<VaultPickedFile>>(Gtk::Widget* context)>;
// Tests stand in for the pickers; none restores them.
void setVaultFilePickerForTesting(VaultFilePicker picker);

inline constexpr std::int64_t kVaultVideoDirectUploadBytes = 104'857'600;

// How a picked file is prepared: a video under 100 MiB compressed or kept as the original (a
// lossless remux only when its codecs need it) as the mode says; images and larger videos not.
enum class VaultUploadPreparation { none, compress, original };
VaultUploadPreparation vaultUploadPreparation(const std::string& kind, std::int64_t size, VaultVideoUploadMode mode);

// "video" when the lower-cased path ends in .mp4, .mov, .mkv, .webm or .m4v, else "image".
std::string vaultPickedKind(const std::string& path);

// What a file's first bytes say it is: "image" (JPEG, PNG, GIF, WebP, HEIC/AVIF), "video" (an
// ISO or QuickTime movie, Matroska/WebM) or none (a PDF, a document, anything else), whatever its
// name says.
std::optional<std::string> vaultFileKindOf(std::string_view head);

// Picks with the session held open, then starts one upload per picked file in order.
platform::Task<void> pickAndUploadToVault(platform::state::ProviderContainer& container, Gtk::Widget* screen,
                                          std::weak_ptr<void> screenAlive);
// Checks, stages and enqueues one file.
platform::Task<void> enqueueVaultUpload(platform::state::ProviderContainer& container, Gtk::Widget* screen,
                                        std::weak_ptr<void> screenAlive, std::string path, std::string kind,
                                        std::string fileName);

}  // namespace vantrel
