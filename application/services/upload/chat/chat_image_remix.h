#pragma once
// A picture already in a conversation, edited and sent again as a new image message: a private
// editable copy of the gallery item ("chat_edit_<ms>.<ext>"), then a background upload-queue job
// that uploads the edited file and sends it, as the chat's pictures go now: encrypted in an
// end-to-end chat, plain in one that is not (any more). A picture that came encrypted, sent
// before the conversation is listed, goes up encrypted and only inside an encrypted envelope.
#include <functional>
#include <string>

#include "application/core/media_viewer/gallery_media_item.h"
#include "application/core/upload/media_upload_port.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

// The local file of the item: the one this device sent (still registered), its local path, or
// the authenticated media cache's (downloaded when needed; an encrypted picture decrypted).
platform::Task<std::string> resolveGalleryImagePath(platform::state::ProviderContainer& container, GalleryMediaItem item);

// A copy of the item's picture in the camera's private folder; its extension follows the bytes
// (png, webp, else jpg), so a PNG never travels under a .jpg name. Failures propagate.
platform::Task<std::string> prepareGalleryImageForEdit(platform::state::ProviderContainer& container,
                                                       GalleryMediaItem item);

// The ".png" / ".webp" / ".jpg" choice: the bytes' kind when they have one, else the path's end.
std::string galleryEditExtension(const std::string& path, const std::string& detectedFormat);

// The edited file's name: the original's name (when not blank) with the edited file's extension,
// else "edited.jpg".
std::string galleryEditedFileName(const std::string& originalName, const std::string& editedPath);

struct EditedChatImage {
  std::string path;
  std::string fileName;
  std::string caption;
  // The original was end-to-end encrypted: while the conversation is not listed, the edit does
  // not leave the device in clear.
  bool fromEncryptedChat = false;
};

// Queues the upload and the send; returns at once. `onError` gets the failure and the queue's
// text for the user.
void enqueueEditedChatImage(std::string conversationId, std::function<void()> onComplete,
                            MediaUploadErrorFn onError, platform::state::ProviderContainer& container,
                            EditedChatImage result);

}  // namespace vantrel
