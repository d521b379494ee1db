// The contact page's picture: the full-size view (this device's picture of the contact, else the
// server's) and the change, which goes pick, avatar crop, then a copy kept on this device only.
#include <filesystem>

#include "application/core/home/contact_prefs.h"
#include "application/core/upload/upload_private_files.h"
#include "application/screens/capture/editors/avatar_crop_screen.h"
#include "application/screens/home/contact_info_screen.h"
#include "application/widgets/home/info_page_parts.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "platform/state/state.h"

namespace vantrel {

std::optional<ContactInfoScreen::FullSizePicture> ContactInfoScreen::fullSizePicture() {
  const auto who = contact();
  if (!who) return std::nullopt;
  if (!bot_) {
    const auto path = scope_.read(contactAvatarPathProvider(userId_));
    std::error_code ec;
    if (path && !path->empty() && std::filesystem::is_regular_file(*path, ec))
      return FullSizePicture{std::nullopt, *path};
  }
  if (who->avatarUrl && !who->avatarUrl->empty()) return FullSizePicture{*who->avatarUrl, std::nullopt};
  return std::nullopt;
}

platform::Task<void> ContactInfoScreen::openAvatarFullSize() {
  const auto picture = fullSizePicture();
  if (!picture) co_return;
  auto open = openAvatarViewer(picture->url, picture->localPath);
  co_await platform::guarded(lifetime_, std::move(open));
}

platform::Task<void> ContactInfoScreen::changeAvatar() {
  if (bot_ || acting_) co_return;
  auto picked = pickPictureFile(*this);
  const auto path = co_await platform::guarded(lifetime_, std::move(picked));
  if (!path || path->empty()) co_return;
  auto run = cropAndChangeAvatar(*path);
  co_await std::move(run);
}

platform::Task<void> ContactInfoScreen::cropAndChangeAvatar(std::string picked) {
  auto crop = AvatarCropScreen::open(std::move(picked));
  const auto cropped = co_await platform::guarded(lifetime_, std::move(crop));
  if (!cropped) co_return;
  // The contact keeps its own copy; the crop's working file goes once that is made (or failed).
  struct Drop {
    std::string path;
    ~Drop() { UploadPrivateFiles::removeQuietly(path); }
  } drop{*cropped};
  auto save = changeAvatarFrom(*cropped);
  co_await std::move(save);
}

platform::Task<void> ContactInfoScreen::changeAvatarFrom(std::string path) {
  if (bot_ || acting_) co_return;
  acting_ = true;
  refresh();
  std::exception_ptr failure;
  try {
    auto save = ContactPrefs{}.saveLocalAvatar(userId_, std::move(path));
    co_await platform::guarded(lifetime_, std::move(save));
    // Every view of this contact's picture reads it again.
    scope_.container().invalidate(contactAvatarPathProvider(userId_));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  acting_ = false;
  refresh();
  // No toast: the failure goes to the global error hooks.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
